#pragma once

#include "models/contract.h"

#include <QList>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QListView;

namespace ixo {

namespace ui {
class Button;
}

class ContractFilterModel;
class ContractListModel;
class ContractRowDelegate;

// The column of contracts at the left of the editor: "Novo Contrato", the
// filter with its "N de M", then the rows or "Nenhum contrato ainda.". Draws
// what it is given and reports taps through its signals.
//
// Keyboard: Up/Down/Page Up/Page Down/Home/End walk the rows; a row reached
// by keys is selected once the walk has rested for kKeyRest, so holding Down
// does not load the examples of every row passed. "/" in the list and
// Escape in the filter lead to and clear the filter; Enter and Shift+Enter
// in the filter ask for the next and previous match.
class ContractListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;
    static constexpr int kKeyRest = 150;  // ms

    explicit ContractListView(QWidget* parent = nullptr);

    // A new list, and the selected contract's id.
    void setContracts(QList<Contract> contracts, std::optional<QString> selectedId);
    // One row changed (ContractListModel::insertContract and the like): a
    // walk by keys goes on where it is.
    void insertContract(QList<Contract> contracts, int row);
    void updateContract(QList<Contract> contracts, int row);
    void removeContract(QList<Contract> contracts, int row);
    void setSelectedId(std::optional<QString> selectedId);
    // The rows a sync run changed carry a small mark.
    void setChangedIds(QSet<QString> ids);
    // Read-only (offline): "Novo Contrato" disabled; the filter and the rows
    // as ever.
    void setReadOnly(bool readOnly);

    // Puts the keyboard focus in the filter, its text selected.
    void focusFilter();
    // The contract after (or before) the one of `id` among those the filter
    // shows, going round; the first (or last) when `id` is not shown.
    std::optional<Contract> nextShown(const std::optional<QString>& id, bool backwards) const;

    QListView* listView() const { return _list; }
    QLineEdit* filterField() const { return _filter; }
    ContractListModel* model() const { return _model; }
    ContractFilterModel* filterModel() const { return _proxy; }
    ContractRowDelegate* delegate() const { return _delegate; }

signals:
    // A row was tapped, or reached by keys and rested on.
    void contractChosen(ixo::Contract contract);
    // "Novo Contrato".
    void createRequested();
    // The filter's text changed; its folded form is filterModel()->foldedFilter().
    void filterChanged();
    // Enter (Shift+Enter: backwards) in the filter: on to the next match.
    void matchStepRequested(bool backwards);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _render();
    void _followSelection();
    void _selectCurrent();

    ContractListModel* _model;
    ContractFilterModel* _proxy;
    ContractRowDelegate* _delegate;
    ui::Button* _createButton;
    QLineEdit* _filter;
    QLabel* _count;
    QListView* _list;
    QLabel* _emptyText;
    QLabel* _noMatchText;
    QTimer _keyRest;
    bool _movingCurrent = false;
    bool _keyMove = false;
};

}  // namespace ixo
