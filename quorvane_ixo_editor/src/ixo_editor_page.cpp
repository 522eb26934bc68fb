#include "ixo_editor_page.h"

#include "client/failure_text.h"
#include "models/example_checker.h"
#include "widgets/contract_detail_view.h"
#include "widgets/contract_filter_model.h"
#include "widgets/contract_form_dialog.h"
#include "widgets/contract_list_view.h"
#include "widgets/example_form_dialog.h"
#include "widgets/failed_save.h"
#include "widgets/project_picker.h"
#include "widgets/shape_diff_view.h"
#include "widgets/sync_target_section.h"

#include "announcement.h"
#include "button.h"
#include "error_banner.h"
#include "icon_button.h"
#include "icons.h"
#include "modal_host.h"
#include "spinner.h"
#include "tab_order.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QShortcut>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>

namespace ixo {

IxoEditorPage::IxoEditorPage(IxoClient client, QWidget* parent)
    : QWidget(parent),
      _client(std::move(client)),
      _loadingIndicator(new ui::Spinner),
      _content(new QWidget),
      _banner(new ui::ErrorBanner),
      _changesStrip(new QFrame),
      _changesText(new QLabel),
      _syncExamplesText(new QLabel),
      _shapeDiff(new ShapeDiffView),
      _picker(new ProjectPicker),
      _syncSlot(new QWidget),
      _list(new ContractListView),
      _detail(new ContractDetailView),
      _placeholder(ui::makeLabel(QStringLiteral("Selecione ou crie um contrato."),
                                 ui::TextStyle::Body, ui::TextTone::Dim)) {
    _nameParts();
    _buildChangesStrip();
    _connectViews();
    _addShortcuts();
    _buildLayout();
    _render();
}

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

// The strip naming what the last sync run changed; each name selects its
// contract, and an updated one's also shows what changed in its shapes.
// Below the names, the examples that no longer fit their new shapes.
void IxoEditorPage::_buildChangesStrip() {
    _changesStrip->setObjectName(QStringLiteral("syncChangesStrip"));
    _changesText->setObjectName(QStringLiteral("syncChangesText"));
    _syncExamplesText->setObjectName(QStringLiteral("syncExamplesText"));
    for (QLabel* label : {_changesText, _syncExamplesText}) {
        ui::makeAlert(label);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        ui::setTextStyle(label, ui::TextStyle::BodySmall);
    }
    connect(_changesText, &QLabel::linkActivated, this, &IxoEditorPage::_openChangeLink);
    // An example's name selects its contract, and only that.
    connect(_syncExamplesText, &QLabel::linkActivated, this, [this](const QString& link) {
        if (link.startsWith(QStringLiteral("contract:"))) {
            _selectContractById(QUrl::fromPercentEncoding(link.mid(9).toLatin1()));
        }
    });
    _shapeDiff->hide();
    auto* closeChanges = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Fechar"));
    closeChanges->setObjectName(QStringLiteral("syncChangesCloseButton"));
    connect(closeChanges, &QAbstractButton::clicked, this, &IxoEditorPage::_closeChanges);
    auto* changesIcon = new QLabel;
    changesIcon->setPixmap(
        ui::icon(QStringLiteral("sync"), ui::Theme::colors().tertiary).pixmap(16, 16));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(_changesText);
    texts->addWidget(_syncExamplesText);
    texts->addWidget(_shapeDiff);
    auto* changesRow = new QHBoxLayout(_changesStrip);
    changesRow->setContentsMargins(16, 0, 8, 8);
    changesRow->setSpacing(8);
    changesRow->addWidget(changesIcon, 0, Qt::AlignTop);
    changesRow->addLayout(texts, 1);
    changesRow->addWidget(closeChanges, 0, Qt::AlignTop);
}

void IxoEditorPage::_openChangeLink(const QString& link) {
    if (!link.startsWith(QStringLiteral("contract:"))) {
        return;
    }
    const QString id = QUrl::fromPercentEncoding(link.mid(9).toLatin1());
    if (_syncChanges && _syncChanges->update(id)) {
        // The same name again closes what it opened.
        if (_diffContractId == id) {
            _diffContractId.reset();
        } else {
            _diffContractId = id;
        }
        _render();
    }
    _selectContractById(id);
}

void IxoEditorPage::_closeChanges() {
    _syncChanges.reset();
    _syncExamples.reset();
    _checkingExamples = false;
    _diffContractId.reset();
    ++_syncCheckGeneration;  // a check under way is dropped
    _render();
}

// What the banner, the picker, the list and the detail report.
void IxoEditorPage::_connectViews() {
    connect(_banner, &ui::ErrorBanner::dismissed, this, [this] {
        _error.reset();
        _failedForm.reset();
        _render();
    });
    connect(_banner, &ui::ErrorBanner::actionTriggered, this, [this] { _reopenFailedForm(); });
    connect(_picker, &ProjectPicker::entryChosen, this,
            [this](const QString& id) { _selectProject(id); });
    connect(_list, &ContractListView::contractChosen, this, [this](Contract contract) {
        _shapeMatch = 0;
        _selectContract(std::move(contract));
    });
    connect(_list, &ContractListView::filterChanged, this, [this] {
        _shapeMatch = 0;
        _render();
    });
    connect(_list, &ContractListView::matchStepRequested, this,
            [this](bool backwards) { _stepMatch(backwards); });
    connect(_list, &ContractListView::createRequested, this, [this] { _createContract(); });
    connect(_detail, &ContractDetailView::editRequested, this, [this] { _editContract(); });
    connect(_detail, &ContractDetailView::deleteRequested, this, [this] { _deleteContract(); });
    connect(_detail, &ContractDetailView::createExampleRequested, this,
            [this] { _createExample(); });
    connect(_detail, &ContractDetailView::editExampleRequested, this,
            [this](ContractExample example) { _editExample(std::move(example)); });
    connect(_detail, &ContractDetailView::deleteExampleRequested, this,
            [this](ContractExample example) { _deleteExample(std::move(example)); });
}

// Keys of the page, anywhere in its window while it is shown and no dialog
// is open. None of them deletes anything.
void IxoEditorPage::_addShortcuts() {
    const auto shortcut = [this](QKeySequence keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, action = std::move(action)] {
            const ui::ModalHost* host = ui::ModalHost::find(this);
            if (!_loading && (host == nullptr || host->count() == 0)) {
                action();
            }
        });
    };
    shortcut(QKeySequence::Find, [this] { _list->focusFilter(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { _createContract(); });
    shortcut(QKeySequence(Qt::Key_F2), [this] { _editContract(); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { _stepMatch(false); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { _stepMatch(true); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), [this] { _loadContracts(); });
}

// The loading indicator, or the content: the banner, the picker beside the
// sync target, the strip of changes, and the list beside the detail.
void IxoEditorPage::_buildLayout() {
    auto* selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(16, 12, 16, 12);
    selectorRow->setSpacing(16);
    selectorRow->addWidget(_picker, 0, Qt::AlignTop);
    selectorRow->addWidget(_syncSlot, 1);
    new QVBoxLayout(_syncSlot);
    _syncSlot->layout()->setContentsMargins(0, 0, 0, 0);

    auto* working = new QHBoxLayout;
    working->setContentsMargins(0, 0, 0, 0);
    working->setSpacing(0);
    working->addWidget(_list);
    working->addWidget(_detail, 1);
    working->addWidget(_placeholder, 1);

    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_banner);
    column->addLayout(selectorRow);
    column->addWidget(_changesStrip);
    column->addLayout(working, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_loadingIndicator, 1, Qt::AlignCenter);
    layout->addWidget(_content, 1);
}

IxoEditorPage::~IxoEditorPage() = default;

void IxoEditorPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(_started, true)) {
        _loadProjects();
        _loadContracts();
    }
}

void IxoEditorPage::_fail() {
    _error = failureText(std::current_exception());
}

QCoro::Task<> IxoEditorPage::_loadProjects() {
    const Guard guard(this);
    const IxoClient client = _client;
    try {
        QList<IxoProject> projects = co_await client.getProjects();
        if (!guard.current()) {
            co_return;
        }
        _projects = std::move(projects);
    } catch (...) {
        if (!guard.current()) {
            co_return;
        }
        _fail();
    }
    _render();
}

QCoro::Task<bool> IxoEditorPage::_loadContracts() {
    const IxoClient client = _client;
    const Guard guard(this, &IxoEditorPage::_contractsGeneration);
    const std::optional<QString> projectId = _projectId;
    _loading = true;
    _render();
    try {
        // The common entry is never sent as a project.
        QList<Contract> contracts;
        if (projectId == IxoProject::commonId) {
            contracts = co_await client.getContracts(std::nullopt, true);
        } else {
            contracts = co_await client.getContracts(projectId, false);
        }
        if (!guard.current()) {
            co_return false;  // gone, or another load has started since
        }
        _contracts = std::move(contracts);
    } catch (...) {
        if (!guard.current()) {
            co_return false;
        }
        _fail();
        _loading = false;
        _render();
        co_return false;
    }
    _loading = false;
    _render();
    co_return true;
}

QCoro::Task<> IxoEditorPage::_reloadAfterSync() {
    const Guard guard(this);
    const QList<Contract> before = _contracts;
    const std::optional<QString> projectId = _projectId;
    const bool applied = co_await _loadContracts();
    if (!guard.current() || !applied || _projectId != projectId) {
        co_return;
    }
    SyncChanges changes = SyncChanges::between(before, _contracts);
    _changedIds.unite(changes.ids());
    _syncChanges = changes;
    _diffContractId.reset();
    _syncExamples.reset();
    _checkExamplesAfterSync(std::move(changes));
}

QCoro::Task<> IxoEditorPage::_checkExamplesAfterSync(SyncChanges changes) {
    const Guard guard(this, &IxoEditorPage::_syncCheckGeneration);
    _checkingExamples = true;
    _render();
    SyncExampleCheck check = co_await SyncExampleCheck::run(_client, std::move(changes));
    if (!guard.current()) {
        co_return;  // gone, closed, or another run's check has started
    }
    _checkingExamples = false;
    _syncExamples = std::move(check);
    _render();
}

void IxoEditorPage::_selectContractById(const QString& id) {
    for (const Contract& contract : std::as_const(_contracts)) {
        if (contract.id == id) {
            _selectContract(contract);
            return;
        }
    }
}

QCoro::Task<> IxoEditorPage::_selectProject(QString id) {
    _projectId = std::move(id);
    _syncChanges.reset();
    _syncExamples.reset();
    _checkingExamples = false;
    _diffContractId.reset();
    ++_syncCheckGeneration;
    _changedIds.clear();
    _selected.reset();
    _examples = {};
    _loadingExamples = false;
    ++_selectionGeneration;
    co_await _loadContracts();
}

void IxoEditorPage::_stepMatch(bool backwards) {
    if (_list->filterModel()->foldedFilter().isEmpty()) {
        return;
    }
    const int current = _detail->currentMatch();
    const int count = _selected ? _detail->matchCount() : 0;
    if (_selected && current >= 0 && (backwards ? current > 0 : current + 1 < count)) {
        _shapeMatch = current + (backwards ? -1 : 1);
        _render();
        return;
    }
    std::optional<Contract> next = _list->nextShown(
        _selected ? std::optional<QString>(_selected->id) : std::nullopt, backwards);
    if (!next) {
        return;
    }
    // Into the next contract at its first match, or its last going back.
    _shapeMatch = backwards ? std::numeric_limits<int>::max() : 0;
    _selectContract(std::move(*next));
}

QCoro::Task<> IxoEditorPage::_selectContract(Contract contract) {
    const IxoClient client = _client;
    const Guard guard(this, &IxoEditorPage::_selectionGeneration);
    const QString id = contract.id;
    _selected = std::move(contract);
    _examples = {};
    _loadingExamples = true;
    _render();
    try {
        QList<ContractExample> examples = co_await client.getExamples(id);
        if (!guard.current()) {
            co_return;  // gone, or another contract was chosen meanwhile
        }
        _examples = std::move(examples);
    } catch (...) {
        if (!guard.current()) {
            co_return;
        }
        _fail();
    }
    _loadingExamples = false;
    _render();
}

QCoro::Task<> IxoEditorPage::_createContract() {
    co_await _openContractForm(std::nullopt);
}

QCoro::Task<> IxoEditorPage::_editContract() {
    if (_selected) {
        co_await _openContractForm(*_selected);
    }
}

QCoro::Task<> IxoEditorPage::_openContractForm(std::optional<Contract> editing,
                                               std::optional<Contract> draft, QString notice) {
    if (_dialogOpen) {
        co_return;
    }
    const Guard guard(this);
    const IxoClient client = _client;
    _dialogOpen = true;
    std::optional<Contract> written = co_await ContractFormDialog::show(
        this, _projects, editing, std::move(draft), std::move(notice));
    if (guard.current()) {
        _dialogOpen = false;
    }
    if (!written) {
        co_return;
    }
    // Sent also when the page is gone by then; only what it shows is skipped.
    const std::optional<QString> projectId = guard.current() ? _projectId : std::nullopt;
    std::exception_ptr failure;
    try {
        if (editing) {
            const Contract updated = co_await client.updateContract(editing->id, *written);
            if (!guard.current()) {
                co_return;
            }
            QList<Contract> contracts;
            contracts.reserve(_contracts.size());
            for (const Contract& contract : std::as_const(_contracts)) {
                contracts.append(contract.id == updated.id ? updated : contract);
            }
            _contracts = std::move(contracts);
            // The detail follows only while it still shows that contract.
            if (_selected && _selected->id == updated.id) {
                _selected = updated;
            }
        } else {
            Contract created = co_await client.createContract(*written);
            // Another entry chosen meanwhile: the contract is on the backend
            // and shows when its entry is chosen again, not in this list.
            if (!guard.current() || _projectId != projectId) {
                co_return;
            }
            // A reload that answered meanwhile may already hold it.
            const bool listed = std::any_of(_contracts.cbegin(), _contracts.cend(),
                                            [&](const Contract& c) { return c.id == created.id; });
            if (!listed) {
                QList<Contract> contracts = _contracts;
                contracts.append(created);
                _contracts = std::move(contracts);
            }
            _selectContract(std::move(created));
            co_return;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.current()) {
        co_return;
    }
    if (failure) {
        FailedForm form;
        form.contract = std::move(written);
        form.editing = std::move(editing);
        co_await _keepFailedForm(failure, std::move(form));
        co_return;
    }
    _render();
}

QCoro::Task<> IxoEditorPage::_deleteContract() {
    if (!_selected) {
        co_return;
    }
    const Guard guard(this);
    const IxoClient client = _client;
    const QString id = _selected->id;
    std::exception_ptr failure;
    try {
        co_await client.deleteContract(id);
        if (!guard.current()) {
            co_return;
        }
        QList<Contract> contracts;
        for (const Contract& contract : std::as_const(_contracts)) {
            if (contract.id != id) {
                contracts.append(contract);
            }
        }
        _contracts = std::move(contracts);
        if (_selected && _selected->id == id) {
            _selected.reset();
            _examples = {};
            _loadingExamples = false;
            ++_selectionGeneration;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.current()) {
        co_return;
    }
    if (failure) {
        co_await _showFailedDelete(failure, std::nullopt);
        co_return;
    }
    _render();
}

QCoro::Task<> IxoEditorPage::_showFailedDelete(std::exception_ptr failure,
                                               std::optional<QString> contractId) {
    const Guard guard(this);
    const bool mayHaveLanded = writeMayHaveLanded(failure);
    if (mayHaveLanded) {
        // The list is read again first, so that it shows whether it went.
        if (!contractId) {
            co_await _loadContracts();
        } else if (_selected && _selected->id == *contractId) {
            co_await _selectContract(*_selected);
        }
        if (!guard.current()) {
            co_return;
        }
    }
    _error = FailedSave::ofDelete(failure, mayHaveLanded);
    _render();
}

QCoro::Task<> IxoEditorPage::_createExample() {
    if (_selected) {
        co_await _openExampleForm(_selected->id, std::nullopt);
    }
}

QCoro::Task<> IxoEditorPage::_editExample(ContractExample example) {
    if (_selected) {
        co_await _openExampleForm(_selected->id, std::move(example));
    }
}

QCoro::Task<> IxoEditorPage::_openExampleForm(QString contractId,
                                              std::optional<ContractExample> editing,
                                              std::optional<ContractExample> draft,
                                              QString notice) {
    if (_dialogOpen) {
        co_return;
    }
    const Guard guard(this);
    const IxoClient client = _client;
    _dialogOpen = true;
    std::optional<ContractExample> written = co_await ExampleFormDialog::show(
        this, contractId, editing, std::move(draft), std::move(notice));
    if (guard.current()) {
        _dialogOpen = false;
    }
    if (!written) {
        co_return;
    }
    std::exception_ptr failure;
    try {
        if (editing) {
            const ContractExample updated =
                co_await client.updateExample(contractId, editing->id, *written);
            if (!guard.current()) {
                co_return;
            }
            // Dropped when another contract is shown by now.
            if (_selected && _selected->id == contractId) {
                QList<ContractExample> examples;
                for (const ContractExample& e : std::as_const(_examples)) {
                    examples.append(e.id == updated.id ? updated : e);
                }
                _examples = std::move(examples);
            }
        } else {
            ContractExample created = co_await client.createExample(contractId, *written);
            if (!guard.current()) {
                co_return;
            }
            if (_selected && _selected->id == contractId) {
                QList<ContractExample> examples = _examples;
                examples.append(std::move(created));
                _examples = std::move(examples);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.current()) {
        co_return;
    }
    if (failure) {
        FailedForm form;
        form.example = std::move(written);
        form.editingExample = std::move(editing);
        form.contractId = contractId;
        co_await _keepFailedForm(failure, std::move(form));
        co_return;
    }
    _render();
}

QCoro::Task<> IxoEditorPage::_keepFailedForm(std::exception_ptr failure, FailedForm form) {
    const Guard guard(this);
    const bool mayHaveLanded = writeMayHaveLanded(failure);
    if (mayHaveLanded) {
        // Shown again only once the list tells whether it landed, so that a
        // second save does not make a copy unseen.
        if (form.contract) {
            co_await _loadContracts();
        } else if (_selected && _selected->id == form.contractId) {
            co_await _selectContract(*_selected);
        }
        if (!guard.current()) {
            co_return;
        }
    }
    FailedSave said = FailedSave::of(failure, mayHaveLanded);
    _error = std::move(said.error);
    form.notice = std::move(said.notice);
    _failedForm = std::move(form);
    _render();
}

void IxoEditorPage::_reopenFailedForm() {
    if (!_failedForm || _dialogOpen) {
        return;
    }
    FailedForm form = std::move(*_failedForm);
    _failedForm.reset();
    _render();
    if (form.contract) {
        _openContractForm(std::move(form.editing), std::move(form.contract),
                          std::move(form.notice));
    } else {
        _openExampleForm(std::move(form.contractId), std::move(form.editingExample),
                         std::move(form.example), std::move(form.notice));
    }
}

QCoro::Task<> IxoEditorPage::_deleteExample(ContractExample example) {
    if (!_selected) {
        co_return;
    }
    const Guard guard(this);
    const IxoClient client = _client;
    const QString contractId = _selected->id;
    std::exception_ptr failure;
    try {
        co_await client.deleteExample(contractId, example.id);
        if (!guard.current()) {
            co_return;
        }
        if (_selected && _selected->id == contractId) {
            QList<ContractExample> examples;
            for (const ContractExample& e : std::as_const(_examples)) {
                if (e.id != example.id) {
                    examples.append(e);
                }
            }
            _examples = std::move(examples);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!guard.current()) {
        co_return;
    }
    if (failure) {
        co_await _showFailedDelete(failure, contractId);
        co_return;
    }
    _render();
}

// One section for the chosen project, for as long as it is chosen: a reload
// of the contracts (after a run, Ctrl+R) keeps it, with a form opened from
// it, its failure text and its running marks. Another entry removes it.
void IxoEditorPage::_renderSyncSection() {
    const bool concrete = _projectId && *_projectId != IxoProject::commonId;
    if (_section != nullptr && (!concrete || _section->projectId() != *_projectId)) {
        // Later: the click that led here may still be running in it.
        _section->hide();
        _section->deleteLater();
        _section = nullptr;
    }
    if (!concrete) {
        _syncSlot->hide();
        return;
    }
    if (_section == nullptr) {
        QPointer<IxoEditorPage> page(this);
        _section = new SyncTargetSection(_client, *_projectId, [page] {
            if (page) {
                page->_reloadAfterSync();
            }
        });
        _syncSlot->layout()->addWidget(_section);
        // Made after the rest of the page, it still reads beside the picker.
        ui::placeTabsAfter(_picker, {_section});
    }
    _syncSlot->show();
}

// The strip's line of examples and its view of shape changes.
void IxoEditorPage::_renderChanges() {
    const QString examples =
        _checkingExamples ? QStringLiteral("Conferindo os exemplos dos contratos atualizados\u2026")
                          : (_syncExamples ? _syncExamples->richText() : QString());
    _syncExamplesText->setText(examples);
    _syncExamplesText->setVisible(!examples.isEmpty());
    ui::announce(_syncExamplesText);

    const auto change = _diffContractId ? _syncChanges->update(*_diffContractId) : std::nullopt;
    if (change && _diffShownFor != change->second.id) {
        const auto& [before, after] = *change;
        _shapeDiff->setChange(
            after.name, ExampleChecker::requestShape(before), ExampleChecker::requestShape(after),
            ExampleChecker::responseShape(before), ExampleChecker::responseShape(after));
        _diffShownFor = after.id;
    }
    if (!change) {
        _diffShownFor.clear();
    }
    _shapeDiff->setVisible(change.has_value());
}

void IxoEditorPage::_render() {
    _loadingIndicator->setVisible(_loading);
    _content->setVisible(!_loading);
    if (_loading) {
        _renderSyncSection();
        return;
    }
    _banner->setVisible(_error.has_value());
    _banner->setText(_error.value_or(QString()));
    _banner->setActionText(_failedForm ? QStringLiteral("Reabrir formulário") : QString());
    _picker->setProjects(_projects, _projectId);
    _renderSyncSection();
    _list->setContracts(_contracts,
                        _selected ? std::optional<QString>(_selected->id) : std::nullopt);
    _list->setChangedIds(_changedIds);
    _changesStrip->setVisible(_syncChanges.has_value());
    if (_syncChanges) {
        _changesText->setText(_syncChanges->richText());
        ui::announce(_changesText);
        _renderChanges();
    }
    _detail->setVisible(_selected.has_value());
    _placeholder->setVisible(!_selected);
    if (_selected) {
        _detail->setContract(*_selected, _examples, _loadingExamples);
        _detail->setMatches(_list->filterModel()->foldedFilter(), _shapeMatch);
    }
}

}  // namespace ixo
