/*
 * Binds one EditorState to the views of the contract editor. A click or key calls an action of the
 * state; the state's signal then runs a _show method, which reads the state again and hands its
 * view the present values. The filter differs: its text lives in the list, and _showMatches
 * carries it to the detail with _shapeMatch, which the page keeps itself. Forms go through the
 * state as well, which is given a callback that opens the dialog. The state's start() is called
 * when the page is shown, not when it is built.
 */
#include "ixo_editor_page.h"

#include "editor/action.h"
#include "editor/editor_state.h"
#include "item_models/contract_filter_model.h"
#include "models/ixo_project.h"
#include "widgets/contract_detail_view.h"
#include "widgets/contract_form_dialog.h"
#include "widgets/contract_list_view.h"
#include "widgets/example_form_dialog.h"
#include "widgets/history_dialog.h"
#include "widgets/offline_banner.h"
#include "widgets/project_picker.h"
#include "widgets/sync_changes_strip.h"
#include "widgets/sync_target_section.h"

#include "button.h"
#include "error_banner.h"
#include "modal_host.h"
#include "spinner.h"
#include "tab_order.h"
#include "text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace ixo {

// The state is declared before the widgets in the class and so is made before them, which the
// strip needs, since it takes the state. The widgets start without a parent; the layouts of
// _buildLayout adopt them.
IxoEditorPage::IxoEditorPage(IxoClient client, QWidget* parent)
    : QWidget(parent),
      _state(new EditorState(std::move(client), this)),
      _loadingIndicator(new ui::Spinner),
      _content(new QWidget),
      _banner(new ui::ErrorBanner),
      _offlineBanner(new OfflineBanner),
      _changesStrip(new SyncChangesStrip(_state)),
      _picker(new ProjectPicker),
      _syncSlot(new QWidget),
      _list(new ContractListView),
      _detail(new ContractDetailView),
      _placeholder(ui::makeLabel(QStringLiteral("Selecione ou crie um contrato."),
                                 ui::TextStyle::Body, ui::TextTone::Dim)) {
    _nameParts();
    _connectViews();
    _addShortcuts();
    _buildLayout();
    // Last, because it runs the _show methods at once: _showSyncSection adds to the layout that
    // _buildLayout gives _syncSlot, and setVisible(true) on a widget still without a parent would
    // open it as a window of its own.
    _bindState();
}

IxoEditorPage::~IxoEditorPage() = default;

const IxoClient& IxoEditorPage::client() const {
    return _state->client();
}

// Qt's findChild and the id selectors of style sheets go by these names, so whatever looks a part
// up by name has to change along with them.
void IxoEditorPage::_nameParts() {
    setObjectName(QStringLiteral("ixoEditorPage"));
    _loadingIndicator->setObjectName(QStringLiteral("editorLoadingIndicator"));
    _content->setObjectName(QStringLiteral("editorContent"));
    _banner->setObjectName(QStringLiteral("editorErrorBanner"));
    _banner->actionButton()->setObjectName(QStringLiteral("reopenFormButton"));
    _syncSlot->setObjectName(QStringLiteral("syncTargetSlot"));
    _placeholder->setObjectName(QStringLiteral("noSelectionText"));
    _placeholder->setAlignment(Qt::AlignCenter);
}
// What the banner, the picker, the list and the detail report.
void IxoEditorPage::_connectViews() {
    connect(_banner, &ui::ErrorBanner::dismissed, _state, &EditorState::dismissError);
    connect(_banner, &ui::ErrorBanner::actionTriggered, this, [this] { _reopenFailedForm(); });
    connect(_offlineBanner, &OfflineBanner::openRequested, this, [this] { _state->openOffline(); });
    connect(_offlineBanner, &OfflineBanner::retryRequested, this, [this] { _state->reload(); });
    connect(_picker, &ProjectPicker::entryChosen, this,
            [this](const QString& id) { _state->chooseProject(id); });
    connect(_list, &ContractListView::contractChosen, this, [this](Contract contract) {
        // Set before the selection changes, because _showSelection passes it on to the detail: a
        // match number counted in the old contract means nothing in the new one.
        _shapeMatch = 0;
        _state->select(std::move(contract));
    });
    connect(_list, &ContractListView::filterChanged, this, [this] {
        // The old number counted matches of the old text, so a new text starts again at the first
        // match of the contract shown.
        _shapeMatch = 0;
        _showMatches();
    });
    connect(_list, &ContractListView::matchStepRequested, this,
            [this](bool backwards) { _stepMatch(backwards); });
    connect(_list, &ContractListView::createRequested, this,
            [this] { _openContractForm(std::nullopt); });
    connect(_detail, &ContractDetailView::editRequested, this, [this] { _editContract(); });
    connect(_detail, &ContractDetailView::historyRequested, this, [this] { _showHistory(); });
    connect(_detail, &ContractDetailView::deleteRequested, _state, &EditorState::deleteSelected);
    connect(_detail, &ContractDetailView::createExampleRequested, this,
            [this] { _createExample(); });
    connect(_detail, &ContractDetailView::editExampleRequested, this,
            [this](ContractExample example) { _editExample(std::move(example)); });
    connect(_detail, &ContractDetailView::deleteExampleRequested, _state,
            &EditorState::deleteExample);
}

// Each change of the state brings the views it concerns in line.
void IxoEditorPage::_bindState() {
    connect(_state, &EditorState::loadingChanged, this, &IxoEditorPage::_showLoading);
    connect(_state, &EditorState::errorChanged, this, &IxoEditorPage::_showError);
    connect(_state, &EditorState::projectsChanged, this, &IxoEditorPage::_showProjects);
    // The sync targets belong to the chosen project, so the section is renewed along with the
    // picker.
    connect(_state, &EditorState::projectChosen, this, [this] {
        _showProjects();
        _showSyncSection();
    });
    connect(_state, &EditorState::contractsReset, this, &IxoEditorPage::_showContracts);
    // One row at a time, the list shared with the state's.
    connect(_state, &EditorState::contractInserted, this,
            [this](int row) { _list->insertContract(_state->contracts(), row); });
    connect(_state, &EditorState::contractUpdated, this,
            [this](int row) { _list->updateContract(_state->contracts(), row); });
    // The list passed no longer holds the contract, and row is where it was: removing row 2 of 5
    // hands over 4 contracts and the number 2.
    connect(_state, &EditorState::contractRemoved, this,
            [this](int row) { _list->removeContract(_state->contracts(), row); });
    connect(_state, &EditorState::selectionChanged, this, &IxoEditorPage::_showSelection);
    connect(_state, &EditorState::examplesChanged, this, &IxoEditorPage::_showSelection);
    connect(_state, &EditorState::changedIdsChanged, this,
            [this] { _list->setChangedIds(_state->changedIds()); });
    connect(_state, &EditorState::offlineChanged, this, &IxoEditorPage::_showOffline);
    // Signals tell later changes only, so each view is first filled from the state as it is now.
    _showLoading();
    _showOffline();
    _showError();
    _showProjects();
    _showSyncSection();
    _showContracts();
    _showSelection();
}

// Keys of the page, anywhere in its window while it is shown and no dialog
// is open. None of them deletes anything.
void IxoEditorPage::_addShortcuts() {
    // Each shortcut is a child of the page and is checked when the key is pressed, not when it is
    // added, so a dialog opened or a load begun since then blocks it.
    const auto shortcut = [this](QKeySequence keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, action = std::move(action)] {
            // Looked up at each press, as the page may not be in its final window while the
            // constructor runs. Without a host no dialog counts as open.
            const ui::ModalHost* host = ui::ModalHost::find(this);
            if (!_state->loading() && (host == nullptr || host->count() == 0)) {
                action();
            }
        });
    };
    shortcut(QKeySequence::Find, [this] { _list->focusFilter(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { _openContractForm(std::nullopt); });
    shortcut(QKeySequence(Qt::Key_F2), [this] { _editContract(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { _stepMatch(false); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { _stepMatch(true); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { _state->reload(); });
}
// The loading indicator, or the content: the banner, the picker beside the
// sync target, the strip of changes, and the list beside the detail.
void IxoEditorPage::_buildLayout() {
    auto* selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(16, 12, 16, 12);
    selectorRow->setSpacing(16);
    selectorRow->addWidget(_picker, 0, Qt::AlignTop);
    selectorRow->addWidget(_syncSlot, 1);
    // The slot starts empty; _showSyncSection puts the section into this layout and takes it for
    // granted.
    new QVBoxLayout(_syncSlot);
    _syncSlot->layout()->setContentsMargins(0, 0, 0, 0);

    auto* working = new QHBoxLayout;
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    working->addWidget(_list);
    // The detail and the placeholder both stretch, but _showSelection shows just one of them, and
    // a hidden widget takes no room in a layout.
    working->addWidget(_detail, 1);
    working->addWidget(_placeholder, 1);

    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_banner);
    column->addWidget(_offlineBanner);
    column->addLayout(selectorRow);
    column->addWidget(_changesStrip);
    column->addLayout(working, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_loadingIndicator, 1, Qt::AlignCenter);
    layout->addWidget(_content, 1);
}
// Qt sends a show event each time the page is shown again after being hidden, so start() can be
// called more than once.
void IxoEditorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _state->start();
}

// Moves within the selected contract while it has a further match that way, else to the next
// contract shown. With 3 matches and the detail at 1, forward gives 2; from 2, as 2 + 1 < 3 fails,
// it moves on to another contract. Going back from 0 leaves the contract too.
void IxoEditorPage::_stepMatch(bool backwards) {
    if (_list->filterModel()->foldedFilter().isEmpty()) {
        return;
    }
    const std::optional<Contract>& selected = _state->selected();
    // Asked of the detail rather than read from _shapeMatch, which may hold the largest int after
    // a step back; adding 1 to that would overflow.
    const int current = _detail->currentMatch();
    const int count = selected ? _detail->matchCount() : 0;
    if (selected && current >= 0 && (backwards ? current > 0 : current + 1 < count)) {
        _shapeMatch = current + (backwards ? -1 : 1);
        _showMatches();
        return;
    }
    // Nothing changes when the list has no contract to go to, so the match shown stays as it is.
    std::optional<Contract> next = _list->nextShown(_state->selectedId(), backwards);
    if (!next) {
        return;
    }
    // Into the next contract at its first match, or its last going back.
    _shapeMatch = backwards ? std::numeric_limits<int>::max() : 0;
    // The detail gets the new _shapeMatch through _showSelection, once it has the new contract.
    _state->select(std::move(*next));
}

void IxoEditorPage::_editContract() {
    if (_state->selected()) {
        _openContractForm(*_state->selected());
    }
}

// Runs on after the click that started it has returned. What is read before the wait may be out of
// date after it, so the selection, the list and the offline state are all read again.
QCoro::Task<> IxoEditorPage::_showHistory() {
    if (!_state->selected() || _state->formOpen()) {
        co_return;
    }
    // A copy, since the selection may change or go while the dialog is open.
    const Contract shown = *_state->selected();
    const StillWanted wanted(this);
    QCoro::Task<std::optional<ContractVersion>> choosing =
        HistoryDialog::show(this, _state->history(), shown, _state->offline());
    std::optional<ContractVersion> chosen = co_await choosing;
    // wanted() is asked first: the page may be gone after the wait, and then _state must not be
    // read.
    if (!wanted() || !chosen || _state->offline()) {
        co_return;
    }
    // Saved over the contract while the list holds it; else (deleted since)
    // as a new one.
    const QList<Contract>& listed = _state->contracts();
    const bool present = std::any_of(listed.cbegin(), listed.cend(), [&](const Contract& c) {
        return c.id == chosen->contract.id;
    });
    std::optional<Contract> editing;
    if (present) {
        // The selected record is preferred while it is still the same contract, as it may have
        // been updated during the dialog. If the user has moved to another contract, the copy
        // taken before the wait stands in.
        editing = _state->selected() && _state->selected()->id == chosen->contract.id
                      ? *_state->selected()
                      : shown;
    }
    // The old version goes in as the draft, apart from the contract being edited, so nothing is
    // saved until the user saves the form. An empty editing makes that save create a contract.
    _openContractForm(std::move(editing), chosen->contract,
                      QStringLiteral("Versão de %1: revise e salve para restaurá-la.")
                          .arg(HistoryDialog::entryText(chosen->entry)));
}

void IxoEditorPage::_createExample() {
    if (_state->selected()) {
        _openExampleForm(_state->selected()->id, std::nullopt);
    }
}

void IxoEditorPage::_editExample(ContractExample example) {
    if (_state->selected()) {
        _openExampleForm(_state->selected()->id, std::move(example));
    }
}

// The state opens the form and sends what it returns, also once the page is
// gone by then.
void IxoEditorPage::_openContractForm(std::optional<Contract> editing,
                                      std::optional<Contract> draft, QString notice) {
    // editing is copied into both the call and the callback, not moved: the order in which
    // arguments are evaluated is not fixed, so a move in one could leave the other with an emptied
    // value.
    _state->saveContract(editing, [this, editing, draft, notice] {
        return ContractFormDialog::show(this, _state->projects(), editing, draft, notice);
    });
}

void IxoEditorPage::_openExampleForm(QString contractId, std::optional<ContractExample> editing,
                                     std::optional<ContractExample> draft, QString notice) {
    _state->saveExample(contractId, editing, [this, contractId, editing, draft, notice] {
        return ExampleFormDialog::show(this, contractId, editing, draft, notice);
    });
}

void IxoEditorPage::_reopenFailedForm() {
    // All checks come before takeFailedForm(), which takes the form out of the state; returning
    // after it would lose what the user typed. They also ensure there is a form to dereference.
    if (_state->formOpen() || !_state->failedForm() || _state->offline()) {
        return;
    }
    EditorState::FailedForm form = *_state->takeFailedForm();
    // A failed contract save carries a contract; without one the form is that of an example.
    if (form.contract) {
        _openContractForm(std::move(form.editing), std::move(form.contract),
                          std::move(form.notice));
    } else {
        _openExampleForm(std::move(form.contractId), std::move(form.editingExample),
                         std::move(form.example), std::move(form.notice));
    }
}

void IxoEditorPage::_showLoading() {
    _loadingIndicator->setVisible(_state->loading());
    _content->setVisible(!_state->loading());
}

void IxoEditorPage::_showError() {
    // Its words first, so that it never shows empty to a screen reader.
    _banner->setText(_state->error().value_or(QString()));
    // Offline the form stays kept, to be brought back once live.
    _banner->setActionText(_state->failedForm() && !_state->offline()
                               ? QStringLiteral("Reabrir formulário")
                               : QString());
    // Visibility follows the error alone, so a kept form without an error does not bring the
    // banner up.
    _banner->setVisible(_state->error().has_value());
}

void IxoEditorPage::_showProjects() {
    _picker->setProjects(_state->projects(), _state->projectId());
}

// One section for the chosen project, for as long as it is chosen: a reload
// of the contracts (after a run, Ctrl+R) keeps it. Another entry removes it;
// what it showed stays in the project's SyncTargetsState.
void IxoEditorPage::_showSyncSection() {
    // The sections are told apart by the address of their state: the same one keeps the section,
    // another replaces it, and null leaves the slot hidden.
    SyncTargetsState* targets = _state->syncTargets();
    if (_section != nullptr && _section->state() != targets) {
        // Later: the click that led here may still be running in it.
        _section->hide();
        _section->deleteLater();
        // Cleared at once, though the widget lives until the event loop deletes it, so that a new
        // section can be made below.
        _section = nullptr;
    }
    if (targets == nullptr) {
        _syncSlot->hide();
        return;
    }
    if (_section == nullptr) {
        _section = new SyncTargetSection(targets);
        _syncSlot->layout()->addWidget(_section);
        // Made after the rest of the page, it still reads beside the picker.
        ui::placeTabsAfter(_picker, {_section});
    }
    // Needed here as well as in _showOffline, which reaches only a section that exists already;
    // one made while offline would otherwise start enabled.
    _section->setEnabled(!_state->offline());
    _syncSlot->show();
}

// The banner says whether reading offline is offered or on; offline, what
// would change something is disabled.
void IxoEditorPage::_showOffline() {
    // Being offline goes before the offer to read offline, so the offer shows only while live.
    const bool offline = _state->offline();
    if (offline) {
        _offlineBanner->showOffline(_state->offlineSince(), _state->retrying());
    } else if (_state->offlineOffered()) {
        _offlineBanner->showOffered();
    } else {
        _offlineBanner->showNothing();
    }
    _list->setReadOnly(offline);
    _detail->setReadOnly(offline);
    if (_section != nullptr) {
        _section->setEnabled(!offline);
    }
    // The banner's button depends on being offline as well as on the error, so it is worked out
    // again here.
    _showError();
}

void IxoEditorPage::_showContracts() {
    _list->setContracts(_state->contracts(), _state->selectedId());
}

// Also runs when only the examples change, so the contract is then set again with the same
// _shapeMatch. Without a selection the detail is hidden, not emptied.
void IxoEditorPage::_showSelection() {
    const std::optional<Contract>& selected = _state->selected();
    _list->setSelectedId(_state->selectedId());
    _detail->setVisible(selected.has_value());
    _placeholder->setVisible(!selected);
    if (selected) {
        _detail->setContract(*selected, _state->examples(), _state->loadingExamples());
        // After setContract, so that the matches are sought in the contract now shown.
        _showMatches();
    }
}

// _shapeMatch may lie past the last match, as after a step back into a contract; the detail then
// settles on the last one, and currentMatch() tells _stepMatch where that is.
void IxoEditorPage::_showMatches() {
    if (_state->selected()) {
        _detail->setMatches(_list->filterModel()->foldedFilter(), _shapeMatch);
    }
}

}  // namespace ixo
