#pragma once

#include "client/ixo_client.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"
#include "widgets/sync_changes.h"
#include "widgets/sync_example_check.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <exception>
#include <optional>

class QLabel;

namespace ixo {

namespace ui {
class ErrorBanner;
class Spinner;
}  // namespace ui

class ContractDetailView;
class ContractListView;
class ProjectPicker;
class ShapeDiffView;
class SyncTargetSection;

// The contract editor, the body of the home screen: it holds what the editor
// shows, runs every request through the signed-in client, and hands the data
// down to the project picker, the contract list and the contract detail.
//
// Every request remembers what it was asked for (the list's generation, the
// selected contract); a result that arrives after that has moved on is
// dropped, so what is shown always belongs to the current selection.
class IxoEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit IxoEditorPage(IxoClient client, QWidget* parent = nullptr);
    ~IxoEditorPage() override;

    const IxoClient& client() const { return _client; }

    // The chosen entry of the project picker ("__global__" for the contracts
    // common to all projects), or none before the first choice.
    const std::optional<QString>& projectId() const { return _projectId; }
    const QList<Contract>& contracts() const { return _contracts; }
    const std::optional<Contract>& selected() const { return _selected; }

    // Where the sync target section of a concrete project goes.
    QWidget* syncTargetSlot() const { return _syncSlot; }
    // The sync target section of the chosen concrete project (hidden with
    // the rest while the contracts load); null otherwise.
    SyncTargetSection* syncTargetSection() const { return _section; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Whether an answer that an action awaited may still change the page: not
    // once the page is gone, nor, for a load or a selection, once a newer one
    // has started. Taken before the action's first co_await and asked after
    // each; a write the action started is sent all the same, only what the
    // page would show of its answer is skipped.
    class Guard {
    public:
        explicit Guard(IxoEditorPage* page) : _page(page) {}
        // Starts a load or a selection: counts `generation` up, and holds
        // only until it is counted up again.
        Guard(IxoEditorPage* page, quint64 IxoEditorPage::*generation)
            : _page(page), _generation(generation), _started(++(page->*generation)) {}

        bool current() const {
            return _page && (_generation == nullptr || _page.data()->*_generation == _started);
        }

    private:
        QPointer<IxoEditorPage> _page;
        quint64 IxoEditorPage::*_generation = nullptr;
        quint64 _started = 0;
    };

    // The parts of the page, built once by the constructor.
    void _nameParts();
    void _buildChangesStrip();
    void _connectViews();
    void _addShortcuts();
    void _buildLayout();

    QCoro::Task<> _loadProjects();
    // True when its answer became the shown list (not superseded, not failed).
    QCoro::Task<bool> _loadContracts();
    // After a successful sync run: reloads and tells what the run changed.
    QCoro::Task<> _reloadAfterSync();
    // Then reads the examples of the contracts whose shapes it changed and
    // names those that no longer fit.
    QCoro::Task<> _checkExamplesAfterSync(SyncChanges changes);
    // A name in the strip: selects its contract, and for an updated one
    // shows (or, when shown, hides) what the run changed in its shapes.
    void _openChangeLink(const QString& link);
    void _closeChanges();
    void _selectContractById(const QString& id);
    QCoro::Task<> _selectProject(QString id);
    QCoro::Task<> _selectContract(Contract contract);
    // A delete that failed: when it may have been carried out, the list it
    // went to (the contracts, or the examples of contractId) is read again
    // before the failure shows.
    QCoro::Task<> _showFailedDelete(std::exception_ptr failure, std::optional<QString> contractId);
    // Enter/F3 (backwards: Shift): the next match of the filter in the
    // selected contract's shapes, else the next contract the filter shows.
    void _stepMatch(bool backwards);
    QCoro::Task<> _createContract();
    QCoro::Task<> _editContract();
    QCoro::Task<> _deleteContract();
    QCoro::Task<> _createExample();
    QCoro::Task<> _editExample(ContractExample example);
    QCoro::Task<> _deleteExample(ContractExample example);

    // A form whose save failed: what it returned and what it was opened for,
    // kept in memory until it is brought back or the banner is closed.
    struct FailedForm {
        std::optional<Contract> contract;               // a contract form's result ...
        std::optional<Contract> editing;                // ... and the contract it edited
        std::optional<ContractExample> example;         // an example form's result ...
        std::optional<ContractExample> editingExample;  // ... the example it edited
        QString contractId;                             // ... and its contract
        QString notice;                                 // why the form is shown again
    };
    // Opens a form (with what a failed save returned, when given) and sends
    // what it returns; a failed save keeps the form.
    QCoro::Task<> _openContractForm(std::optional<Contract> editing,
                                    std::optional<Contract> draft = std::nullopt,
                                    QString notice = {});
    QCoro::Task<> _openExampleForm(QString contractId, std::optional<ContractExample> editing,
                                   std::optional<ContractExample> draft = std::nullopt,
                                   QString notice = {});
    // Shows the failure of a save and keeps its form; when the write may have
    // landed, reloads the list it went to first.
    QCoro::Task<> _keepFailedForm(std::exception_ptr failure, FailedForm form);
    void _reopenFailedForm();
    void _fail();
    void _render();
    void _renderChanges();
    void _renderSyncSection();

    const IxoClient _client;

    QList<IxoProject> _projects;
    std::optional<QString> _projectId;
    QList<Contract> _contracts;
    std::optional<Contract> _selected;
    // The match of the filter the detail scrolls to, counted over the
    // selected contract's request shape, then its response shape; past the
    // last: the last.
    int _shapeMatch = 0;
    QList<ContractExample> _examples;
    bool _loading = true;
    bool _loadingExamples = false;
    std::optional<QString> _error;
    std::optional<FailedForm> _failedForm;
    // What the last sync run of the chosen project changed: named in the
    // strip until it is closed, marked in the list until the project changes.
    std::optional<SyncChanges> _syncChanges;
    QSet<QString> _changedIds;
    // The examples of the run's updated contracts: being read, then checked.
    bool _checkingExamples = false;
    std::optional<SyncExampleCheck> _syncExamples;
    // The updated contract whose shape changes the strip shows, and the one
    // its diff view was last filled for.
    std::optional<QString> _diffContractId;
    QString _diffShownFor;

    bool _started = false;
    // Counts contract loads and selections, so late results can be recognised.
    quint64 _contractsGeneration = 0;
    quint64 _selectionGeneration = 0;
    // Counts checks of examples after a run (and closings of the strip).
    quint64 _syncCheckGeneration = 0;
    // A form dialog is open: no second one opens meanwhile.
    bool _dialogOpen = false;

    ui::Spinner* _loadingIndicator;
    QWidget* _content;
    ui::ErrorBanner* _banner;
    QWidget* _changesStrip;
    QLabel* _changesText;
    QLabel* _syncExamplesText;
    ShapeDiffView* _shapeDiff;
    ProjectPicker* _picker;
    QWidget* _syncSlot;
    SyncTargetSection* _section = nullptr;
    ContractListView* _list;
    ContractDetailView* _detail;
    QLabel* _placeholder;
};

}  // namespace ixo
