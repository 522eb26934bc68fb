#pragma once

#include "client/ixo_client.h"
#include "models/contract.h"
#include "models/contract_example.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;

namespace ixo {

namespace ui {
class ErrorBanner;
class Spinner;
}  // namespace ui

class ContractDetailView;
class ContractListView;
class EditorState;
class OfflineBanner;
class ProjectPicker;
class SyncChangesStrip;
class SyncTargetSection;

// The contract editor, the body of the home screen: the project picker
// beside the sync targets of the chosen project, the strip of what a sync
// run changed, and the contract list beside the detail. What it shows lives
// in its EditorState; the page lays out the views, keeps them in line with
// the state's signals and turns clicks and keys into the state's actions.
// Offline (read from the history) a banner says so and every action that
// would change something is disabled; the filter and "Histórico" work.
class IxoEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit IxoEditorPage(IxoClient client, QWidget* parent = nullptr);
    ~IxoEditorPage() override;

    EditorState* state() const { return _state; }
    const IxoClient& client() const;

    // The sync target section of the chosen concrete project (hidden with
    // the rest while the contracts load); null otherwise.
    SyncTargetSection* syncTargetSection() const { return _section; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The parts of the page, built once by the constructor.
    void _nameParts();
    void _connectViews();
    void _bindState();
    void _addShortcuts();
    void _buildLayout();

    // Enter/F3 (backwards: Shift): the next match of the filter in the
    // selected contract's shapes, else the next contract the filter shows.
    void _stepMatch(bool backwards);
    void _editContract();
    // "Histórico" of the selected contract; a version chosen to restore
    // opens the contract form with its texts, to be reviewed and saved.
    QCoro::Task<> _showHistory();
    void _createExample();
    void _editExample(ContractExample example);
    // Has the state open a form (with what a failed save returned, when
    // given) and send what it returns.
    void _openContractForm(std::optional<Contract> editing,
                           std::optional<Contract> draft = std::nullopt, QString notice = {});
    void _openExampleForm(QString contractId, std::optional<ContractExample> editing,
                          std::optional<ContractExample> draft = std::nullopt, QString notice = {});
    void _reopenFailedForm();

    // Each brings some views in line with the state.
    void _showLoading();
    void _showError();
    void _showProjects();
    void _showSyncSection();
    void _showContracts();
    void _showSelection();
    void _showMatches();
    void _showOffline();

    EditorState* const _state;

    // The match of the filter the detail scrolls to, counted over the
    // selected contract's request shape, then its response shape; past the
    // last: the last.
    int _shapeMatch = 0;

    ui::Spinner* _loadingIndicator;
    QWidget* _content;
    ui::ErrorBanner* _banner;
    OfflineBanner* _offlineBanner;
    SyncChangesStrip* _changesStrip;
    ProjectPicker* _picker;
    QWidget* _syncSlot;
    SyncTargetSection* _section = nullptr;
    ContractListView* _list;
    ContractDetailView* _detail;
    QLabel* _placeholder;
};

}  // namespace ixo
