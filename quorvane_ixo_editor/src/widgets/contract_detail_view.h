#pragma once

#include "models/contract.h"
#include "models/contract_example.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ixo {

namespace ui {
class Button;
class IconButton;
class Spinner;
}  // namespace ui

class ShapeBox;

// The selected contract: its name with edit and delete, its path, its two
// shapes and its examples with their actions; an example that does not fit
// the shapes carries a tag that shows its differences. Draws what it is given and
// reports every action through its signals.
class ContractDetailView : public QWidget {
    Q_OBJECT
public:
    explicit ContractDetailView(QWidget* parent = nullptr);

    void setContract(Contract contract, QList<ContractExample> examples, bool loadingExamples);
    // Read-only (offline): edit, delete and every example action disabled,
    // "Histórico" and the copy buttons as ever; the examples, which the
    // history does not keep, are said to be out of reach.
    void setReadOnly(bool readOnly);
    bool readOnly() const { return _readOnly; }

    // Shades in both shapes every match of a folded filter text (empty:
    // none) and scrolls to match `current`, counted over the request's
    // matches, then the response's (beyond the last: the last; -1: none).
    void setMatches(const QString& needle, int current);
    int matchCount() const;
    // The match scrolled to, or -1.
    int currentMatch() const;

    ShapeBox* requestShapeBox() const { return _requestShape; }
    ShapeBox* responseShapeBox() const { return _responseShape; }

signals:
    void editRequested();
    void deleteRequested();
    // "Histórico".
    void historyRequested();
    void createExampleRequested();
    void editExampleRequested(ixo::ContractExample example);
    void deleteExampleRequested(ixo::ContractExample example);

private:
    // The parts of the view, built once by the constructor.
    void _connectCopyButtons();
    QHBoxLayout* _buildHeader();
    void _buildPath();
    QHBoxLayout* _buildExamplesHeading();
    QScrollArea* _buildColumn();

    void _render();
    void _rebuildExampleRows();

    Contract _contract;
    QList<ContractExample> _examples;
    bool _loadingExamples = false;
    bool _readOnly = false;

    QList<ContractExample> _shownExamples;
    // The shapes the shown rows were checked against.
    QByteArray _checkedRequestShape;
    QByteArray _checkedResponseShape;
    bool _rowsBuilt = false;
    QLabel* _title;
    ui::IconButton* _edit = nullptr;
    ui::IconButton* _remove = nullptr;
    QLabel* _path;
    ui::IconButton* _copyPath;
    ui::IconButton* _copyRequest;
    ui::IconButton* _copyResponse;
    ui::Button* _addExample = nullptr;
    QScrollArea* _column = nullptr;
    ShapeBox* _requestShape;
    ShapeBox* _responseShape;
    ui::Spinner* _examplesLoading;
    QLabel* _noExamples;
    QWidget* _exampleRows;
    QVBoxLayout* _exampleRowsLayout;
};

}  // namespace ixo
