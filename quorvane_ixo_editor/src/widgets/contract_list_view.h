#pragma once

#include "models/contract.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;

namespace ixo {

namespace ui {
class Button;
}

class ContractListModel;
class ContractRowDelegate;

// The column of contracts at the left of the editor: "Novo Contrato", then
// the rows or "Nenhum contrato ainda.". Draws what it is given and reports
// taps through its callbacks.
class ContractListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 280;

    explicit ContractListView(QWidget* parent = nullptr);

    void setContracts(QList<Contract> contracts, std::optional<QString> selectedId);

    std::function<void(Contract)> onSelect;
    std::function<void()> onCreate;

    QListView* listView() const { return _list; }
    ContractListModel* model() const { return _model; }
    ContractRowDelegate* delegate() const { return _delegate; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _render();

    ContractListModel* _model;
    ContractRowDelegate* _delegate;
    ui::Button* _createButton;
    QListView* _list;
    QLabel* _emptyText;
};

}  // namespace ixo
