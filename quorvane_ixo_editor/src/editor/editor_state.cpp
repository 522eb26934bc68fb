/*
 * Holds what the editor shows (projects, contracts, the selected contract with its examples, the
 * results of sync runs) and fills it from the backend or, offline, from the history. Loads of the
 * contract list share _contractsGeneration and loads of examples _selectionGeneration, so a newer
 * load makes the older answer fall away. Writes are not counted: they fix the client and the ids
 * before awaiting, then change only what still matches. A list load that cannot reach the backend
 * may lead to an offer to work offline, where writes are refused until _retryOnline() has read a
 * list again.
 */
#include "editor/editor_state.h"

#include "client/load_stages.h"
#include "editor/action.h"
#include "editor/signed_in_client.h"
#include "editor/sync_targets_state.h"
#include "history/history_store.h"

#include <QCoroFuture>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace ixo {

// "ixo.editor": what the editor's state did, at debug level; names ids and
// counts, never a text the user typed or the backend sent.
Q_LOGGING_CATEGORY(ixoEditor, "ixo.editor", QtWarningMsg)

EditorState::EditorState(IxoClient client, QObject* parent)
    : QObject(parent), _session(new SignedInClient(std::move(client), this)) {}

EditorState::~EditorState() = default;

const IxoClient& EditorState::client() const {
    return _session->client();
}

std::optional<QString> EditorState::selectedId() const {
    return _selected ? std::optional<QString>(_selected->id) : std::nullopt;
}

// Gives nothing while no change is open or no run's changes are held; otherwise what the latest
// run did to that one contract.
std::optional<std::pair<Contract, Contract>> EditorState::shownChange() const {
    if (!_diffContractId || !_syncChanges) {
        return std::nullopt;
    }
    return _syncChanges->update(*_diffContractId);
}

// Null without a chosen entry, for the common entry, and for a project whose section was not made
// yet, as can happen offline. value() adds nothing to the map for a missing key.
SyncTargetsState* EditorState::syncTargets() const {
    return _projectId ? _syncTargets.value(*_projectId) : nullptr;
}

// The callback holds a bare `this`. That works because attempt() calls it only after `wanted` has
// confirmed that the state still lives.
std::function<void(QString)> EditorState::_failure() {
    return [this](QString text) { _fail(std::move(text)); };
}

void EditorState::_fail(QString text) {
    _error = std::move(text);
    emit errorChanged();
}

// Signals only a real change: chooseProject() sets true and the _reload() it calls sets true
// again, yet the views hear of it once.
void EditorState::_setLoading(bool loading) {
    if (std::exchange(_loading, loading) != loading) {
        emit loadingChanged();
    }
}

// Starts both loads side by side and waits for neither. A second call does nothing, and
// openOffline() sets _started too, so a start() that comes after it sends no requests.
void EditorState::start() {
    if (!std::exchange(_started, true)) {
        _loadProjects();
        reload();
    }
}

QCoro::Task<> EditorState::_loadProjects() {
    QCoro::Task<std::optional<QList<IxoProject>>> request = attempt(
        StillWanted(this), _offeringOffline(_session->read<QList<IxoProject>>([](IxoClient c) {
            return c.getProjects();
        })),
        _failure());
    std::optional<QList<IxoProject>> projects = co_await request;
    // An answer that arrives after openOffline() is dropped, or it would replace the projects read
    // from the history.
    if (projects && !_offline) {
        _projects = std::move(*projects);
        emit projectsChanged();
        if (_history) {
            _history->recordProjects(_projects);
        }
    }
}

// Passes the request's value or failure on unchanged, and starts the offline offer on the way when
// the failure means the backend could not be reached. The offer is not awaited, so attempt() can
// report the error without waiting for the history.
template <typename T>
QCoro::Task<T> EditorState::_offeringOffline(QCoro::Task<T> request) {
    // Taken before the await, as the state may be destroyed while the request runs; the failure is
    // still passed on then, only the offer is skipped.
    QPointer<EditorState> self(this);
    std::exception_ptr failure;
    try {
        T value = co_await request;
        co_return value;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && backendUnreachable(failure)) {
        self->_offerOffline();
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> EditorState::_offerOffline() {
    if (!_history || _offline || _offlineOffered) {
        co_return;
    }
    const StillWanted wanted(this);
    QFuture<bool> asking = _history->holdsAnything();
    const bool holds = co_await asking;
    // Asked again because things move on while the history answers. At start() the projects and
    // the contracts can both fail and both get this far: the first to resume sets _offlineOffered,
    // the second stops here, and the offer is signalled once.
    if (!wanted() || !holds || _offline || _offlineOffered) {
        co_return;
    }
    _offlineOffered = true;
    emit offlineChanged();
}

QCoro::Task<> EditorState::openOffline() {
    if (!_history || _offline) {
        co_return;
    }
    _started = true;
    // Set before the first await, so that a save, a delete or a selection begun during the reading
    // already takes its offline path. _readOffline() then counts _contractsGeneration up, which
    // drops a backend load of contracts still under way.
    _offline = true;
    _offlineOffered = false;
    _retrying = false;
    _clearSyncChanges();
    _changedIds.clear();
    emit changedIdsChanged();
    _setTargetsReadOnly(true);
    // The failure that led here is what being offline says; a kept form
    // stays, with its failure, for when the backend answers again.
    if (_error && !_failedForm) {
        _error.reset();
        emit errorChanged();
    }
    emit offlineChanged();
    QCoro::Task<> reading = _readOffline(true);
    co_await reading;
}

// Shows what the history holds for the chosen entry. `projects` asks for the list of entries as
// well, which is needed on going offline but not when only the entry changes.
QCoro::Task<> EditorState::_readOffline(bool projects) {
    const StillWanted wanted(this, _contractsGeneration);
    const QPointer<HistoryStore> history = _history;
    if (!history) {
        co_return;
    }
    _setLoading(true);
    if (projects) {
        QFuture<QList<IxoProject>> reading = history->seenProjects();
        QList<IxoProject> seenProjects = co_await reading;
        // The store can be destroyed during the wait while the state lives on, and lastSeen()
        // below still needs it. After that second wait the store is not used again, so only
        // `wanted` is asked.
        if (!wanted() || !history) {
            co_return;
        }
        // (None kept: the ones read from the backend, if any, stay.)
        if (!seenProjects.isEmpty()) {
            _projects = std::move(seenProjects);
            emit projectsChanged();
        }
    }
    // No entry chosen is the list of every contract, as the backend gives it.
    QFuture<SeenContracts> reading = history->lastSeen(_projectId.value_or(QString()));
    SeenContracts seen = co_await reading;
    if (!wanted()) {
        co_return;
    }
    qCDebug(ixoEditor) << "contracts of" << _projectId.value_or(QStringLiteral("no entry"))
                       << "read from the history:" << seen.contracts.size();
    _offlineSince = seen.listLoadedAt;
    _contracts = std::move(seen.contracts);
    emit contractsReset();
    emit offlineChanged();
    // The selection is matched by id and takes the history's copy, so that the detail agrees with
    // the list. A contract the history does not list cannot stay selected.
    if (_selected) {
        const QString id = _selected->id;
        const auto found = std::find_if(_contracts.cbegin(), _contracts.cend(),
                                        [&](const Contract& c) { return c.id == id; });
        if (found != _contracts.cend()) {
            _selectOffline(*found);
        } else {
            _clearSelection();
        }
    }
    _setLoading(false);
}

// Sends no request and leaves the examples empty. _loadingExamples is reset here because a
// select() dropped by the count returns before it would do so itself.
void EditorState::_selectOffline(Contract contract) {
    ++_selectionGeneration;  // examples under way are dropped
    _selected = std::move(contract);
    _examples = {};
    _loadingExamples = false;
    emit selectionChanged();
    emit examplesChanged();
}

// Leaves offline only once a contract list has been read; until then the history's list stays in
// place. There are two guards: `wanted` follows the life of the state, so that _retrying is reset
// even when the answer is dropped, and `current` decides whether the answer itself still counts. A
// call during a running try gives false at once.
QCoro::Task<bool> EditorState::_retryOnline() {
    if (_retrying) {
        co_return false;
    }
    const StillWanted wanted(this);
    _retrying = true;
    emit offlineChanged();
    if (!_session->hasSession()) {
        QCoro::Task<std::optional<IxoClient>> asking = _session->signIn();
        const std::optional<IxoClient> signedIn = co_await asking;
        if (!wanted()) {
            co_return false;
        }
        if (!signedIn) {
            _retrying = false;
            emit offlineChanged();
            co_return false;
        }
    }
    // Another entry chosen meanwhile drops this answer.
    const StillWanted current(this, _contractsGeneration);
    const std::optional<QString> projectId = _projectId;
    // Three cases: no entry asks with (nothing, false), the common entry with (nothing, true), and
    // a project "p7" with ("p7", false). An empty _projectId never equals commonId, so it does not
    // count as common.
    const bool common = projectId == IxoProject::commonId;
    QCoro::Task<std::optional<QList<Contract>>> request =
        attempt(current, _session->read<QList<Contract>>([projectId, common](IxoClient c) {
            return c.getContracts(common ? std::nullopt : projectId, common);
        }),
                _failure());
    std::optional<QList<Contract>> contracts = co_await request;
    if (!wanted()) {
        co_return false;
    }
    _retrying = false;
    if (!contracts || !current() || !_offline) {
        emit offlineChanged();
        co_return false;
    }
    qCDebug(ixoEditor) << "the backend answers again; contracts of"
                       << projectId.value_or(QStringLiteral("no entry"))
                       << "read:" << contracts->size();
    // Must come before the calls below: while _offline is set, select() would take the offline
    // path and _loadProjects() would drop its answer.
    _offline = false;
    _offlineSince.reset();
    _setTargetsReadOnly(false);
    // What the tries said is over; a kept form's failure stays with it.
    if (_error && !_failedForm) {
        _error.reset();
        emit errorChanged();
    }
    emit offlineChanged();
    _contracts = std::move(*contracts);
    emit contractsReset();
    if (_history) {
        _history->recordLoaded(projectId.value_or(QString()), _contracts);
    }
    if (_projectId && *_projectId != IxoProject::commonId) {
        // Asked before _ensureSyncTargets(), since the project is in the map afterwards either
        // way. That also means syncTargets() is not null in the branch below.
        const bool known = _syncTargets.contains(*_projectId);
        _ensureSyncTargets();
        if (known) {
            syncTargets()->load();  // a section made anew reads its own
        }
    }
    emit projectChosen();
    _loadProjects();
    // The selected contract as the backend has it, with its examples.
    if (_selected) {
        const QString id = _selected->id;
        const auto found = std::find_if(_contracts.cbegin(), _contracts.cend(),
                                        [&](const Contract& c) { return c.id == id; });
        if (found != _contracts.cend()) {
            // select() takes the contract by value, so its coroutine owns a copy and does not
            // depend on `found`, which points into _contracts and may not outlast the next load.
            select(*found);
        } else {
            _clearSelection();
        }
    }
    co_return true;
}

// Does nothing without an entry, for the common entry, or for a project already in the map, so it
// can be called on each change of entry. Sections of earlier projects stay in the map, and their
// runs still lead to _reloadAfterSync().
void EditorState::_ensureSyncTargets() {
    // One state of sync targets per concrete project, kept once made.
    if (_projectId && *_projectId != IxoProject::commonId && !_syncTargets.contains(*_projectId)) {
        auto* targets = new SyncTargetsState(_session, *_projectId, this);
        connect(targets, &SyncTargetsState::synced, this,
                [this](const QString& targetName) { _reloadAfterSync(targetName); });
        _syncTargets.insert(*_projectId, targets);
    }
}

void EditorState::_setTargetsReadOnly(bool readOnly) {
    for (SyncTargetsState* targets : std::as_const(_syncTargets)) {
        targets->setReadOnly(readOnly);
    }
}

void EditorState::setHistory(HistoryStore* history) {
    _history = history;
}

HistoryStore* EditorState::history() const {
    return _history;
}

QCoro::Task<bool> EditorState::reload() {
    return _reload(std::nullopt);
}

// Reads the chosen entry's contracts, or tries to get back online when offline. True only when a
// list was read and applied: a failed load and one overtaken by a newer load both give false.
// `syncedBy` is the target whose run caused the reload, if one did.
QCoro::Task<bool> EditorState::_reload(std::optional<QString> syncedBy) {
    if (_offline) {
        QCoro::Task<bool> retrying = _retryOnline();
        const bool live = co_await retrying;
        co_return live;
    }
    const StillWanted wanted(this, _contractsGeneration);
    const std::optional<QString> projectId = _projectId;
    _setLoading(true);
    // The common entry is never sent as a project.
    const bool common = projectId == IxoProject::commonId;
    QCoro::Task<std::optional<QList<Contract>>> request = attempt(
        wanted, _offeringOffline(_session->read<QList<Contract>>([projectId, common](IxoClient c) {
            return c.getContracts(common ? std::nullopt : projectId, common);
        })),
        _failure());
    std::optional<QList<Contract>> contracts = co_await request;
    if (!wanted()) {
        co_return false;  // gone, or another load has started since
    }
    // A list from the backend withdraws a standing offer to work offline. A failure skips this and
    // the block below, so the earlier contracts stay listed beside the error that attempt() has
    // reported.
    if (contracts && std::exchange(_offlineOffered, false)) {
        emit offlineChanged();
    }
    if (contracts) {
        qCDebug(ixoEditor) << "contracts of" << projectId.value_or(QStringLiteral("no entry"))
                           << "read:" << contracts->size();
        _contracts = std::move(*contracts);
        emit contractsReset();
        markLoadStage(LoadStage::contractsShown);
        if (_history) {
            // What a run changed is recorded as its own before the list
            // records what else differs.
            if (syncedBy) {
                _history->recordSynced(*syncedBy, _contracts);
            }
            _history->recordLoaded(projectId.value_or(QString()), _contracts);
        }
    }
    _setLoading(false);
    co_return contracts.has_value();
}

// Finds what a run changed by comparing the lists from before and after it. The copy in `before`
// has to be taken first, as _reload() replaces _contracts. Nothing is compared when the reload was
// not applied or another entry is chosen by then, because the lists would differ for reasons other
// than the run.
QCoro::Task<> EditorState::_reloadAfterSync(QString targetName) {
    const StillWanted wanted(this);
    const QList<Contract> before = _contracts;
    const std::optional<QString> projectId = _projectId;
    QCoro::Task<bool> reloading = _reload(std::move(targetName));
    const bool applied = co_await reloading;
    if (!wanted() || !applied || _projectId != projectId) {
        co_return;
    }
    SyncChanges changes = SyncChanges::between(before, _contracts);
    // Ids gather over several runs while _syncChanges holds the latest one only. When one run
    // changes a and b and the next b and c, _changedIds is {a, b, c} and _syncChanges speaks of b
    // and c.
    _changedIds.unite(changes.ids());
    emit changedIdsChanged();
    _syncChanges = changes;
    _diffContractId.reset();
    _syncExamples.reset();
    _checkExamplesAfterSync(std::move(changes));
}

QCoro::Task<> EditorState::_checkExamplesAfterSync(SyncChanges changes) {
    const StillWanted wanted(this, _syncCheckGeneration);
    _checkingExamples = true;
    // Sent before the first await, so this one signal also announces the _syncChanges that
    // _reloadAfterSync() set just before without a signal of its own.
    emit syncChangesChanged();
    QCoro::Task<SyncExampleCheck> checking = SyncExampleCheck::run(client(), std::move(changes));
    SyncExampleCheck check = co_await checking;
    if (!wanted()) {
        co_return;  // gone, closed, or another run's check has started
    }
    _checkingExamples = false;
    _syncExamples = std::move(check);
    emit syncChangesChanged();
}

// Opens or closes the comparison only for a contract the run updated, but selects the contract in
// any case. With a and b updated, opening a, then b, then b again shows a, then b, then no
// comparison, and b stays selected.
void EditorState::openChange(const QString& id) {
    if (_syncChanges && _syncChanges->update(id)) {
        // The same name again closes what it opened.
        if (_diffContractId == id) {
            _diffContractId.reset();
        } else {
            _diffContractId = id;
        }
        emit syncChangesChanged();
    }
    selectById(id);
}

// _checkingExamples is reset here because a dropped check returns without touching it. _changedIds
// is left alone: closeChanges() keeps the gathered ids, while chooseProject() and openOffline()
// clear them on their own.
void EditorState::_clearSyncChanges() {
    _syncChanges.reset();
    _syncExamples.reset();
    _checkingExamples = false;
    _diffContractId.reset();
    ++_syncCheckGeneration;  // a check under way is dropped
    emit syncChangesChanged();
}

void EditorState::closeChanges() {
    _clearSyncChanges();
}

void EditorState::selectById(const QString& id) {
    for (const Contract& contract : std::as_const(_contracts)) {
        if (contract.id == id) {
            select(contract);
            return;
        }
    }
}

void EditorState::_clearSelection() {
    _selected.reset();
    _examples = {};
    _loadingExamples = false;
    ++_selectionGeneration;  // examples under way are dropped
    emit selectionChanged();
    emit examplesChanged();
}

// What belongs to the earlier entry (changes, ids, selection) is cleared before projectChosen, so
// the views do not pair it with the new one. _contracts is the exception and keeps the old list
// until the load replaces it. Nothing here touches the state after the last await, so no guard is
// needed.
QCoro::Task<> EditorState::chooseProject(QString id) {
    _projectId = std::move(id);
    _clearSyncChanges();
    _changedIds.clear();
    emit changedIdsChanged();
    _clearSelection();
    // Offline, only a project's targets read before show (read-only).
    if (!_offline) {
        _ensureSyncTargets();
    }
    // Loading before the views learn of the choice: the section of the new
    // project shows (and reads its targets) once its contracts are there.
    _setLoading(true);
    emit projectChosen();
    if (_offline) {
        QCoro::Task<> reading = _readOffline(false);
        co_await reading;
        co_return;
    }
    co_await reload();
}

// Shows the contract at once with empty examples and fills them in when they arrive; if reading
// fails, they stay empty. Selecting the contract already shown reads its examples anew, which
// _reloadWhereSaved() relies on.
QCoro::Task<> EditorState::select(Contract contract) {
    if (_offline) {
        _selectOffline(std::move(contract));  // examples are not in the history
        co_return;
    }
    const StillWanted wanted(this, _selectionGeneration);
    const QString id = contract.id;
    _selected = std::move(contract);
    _examples = {};
    _loadingExamples = true;
    emit selectionChanged();
    emit examplesChanged();
    QCoro::Task<std::optional<QList<ContractExample>>> request = attempt(
        wanted,
        _session->read<QList<ContractExample>>([id](IxoClient c) { return c.getExamples(id); }),
        _failure());
    std::optional<QList<ContractExample>> examples = co_await request;
    if (!wanted()) {
        co_return;  // gone, or another contract was chosen meanwhile
    }
    if (examples) {
        _examples = std::move(*examples);
    }
    _loadingExamples = false;
    emit examplesChanged();
}

void EditorState::_replaceContract(const Contract& updated) {
    for (qsizetype row = 0; row < _contracts.size(); ++row) {
        // Compares through std::as_const, since a non-const access would detach a list that shares
        // its data, such as the copy _reloadAfterSync() holds. An id that is not listed changes
        // nothing and sends no signal.
        if (std::as_const(_contracts)[row].id == updated.id) {
            _contracts[row] = updated;
            emit contractUpdated(int(row));
        }
    }
}

void EditorState::_removeContract(const QString& id) {
    // Goes from the end so that a removal does not shift rows still to be visited, and each signal
    // carries the row the contract had just before it went.
    for (qsizetype row = _contracts.size() - 1; row >= 0; --row) {
        if (std::as_const(_contracts)[row].id == id) {
            _contracts.removeAt(row);
            emit contractRemoved(int(row));
        }
    }
}

QCoro::Task<> EditorState::saveContract(std::optional<Contract> editing,
                                        FormOpener<Contract> openForm) {
    // _formOpen is shared with saveExample(), so a contract form and an example form cannot be
    // open at once.
    if (_formOpen || _offline) {
        co_return;
    }
    const StillWanted wanted(this);
    // A copy, because client() refers into the session, which may be gone by the time the form
    // closes. writeFailed() below is given this same client, so it learns which one the write went
    // out with.
    const IxoClient client = this->client();
    _formOpen = true;
    std::optional<Contract> written = co_await openForm();
    if (wanted()) {
        _formOpen = false;
    }
    if (!written) {
        co_return;
    }
    // The state can go offline while the form is open. What was written is then kept instead of
    // sent, with `editing` beside it so that a later save knows whether to update or create.
    if (wanted() && _offline) {
        FailedForm kept;
        kept.contract = std::move(*written);
        kept.editing = std::move(editing);
        _keepOfflineForm(std::move(kept));
        co_return;
    }
    // Sent also when the state is gone by then; only what it holds is skipped.
    const std::optional<QString> projectId = wanted() ? _projectId : std::nullopt;
    std::optional<Contract> saved;
    std::exception_ptr failure;
    try {
        if (editing) {
            saved = co_await client.updateContract(editing->id, *written);
        } else {
            saved = co_await client.createContract(*written);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (wanted()) {
        _contractSaved(projectId, std::move(editing), std::move(*written), std::move(saved),
                       failure);
        _session->writeFailed(failure, client);
    }
}

// Exactly one of `failure` and `saved` is set when saveContract() calls this, which is why `saved`
// is dereferenced unchecked once the failure is dealt with.
void EditorState::_contractSaved(const std::optional<QString>& projectId,
                                 std::optional<Contract> editing, Contract written,
                                 std::optional<Contract> saved, std::exception_ptr failure) {
    if (failure) {
        FailedForm kept;
        kept.contract = std::move(written);
        kept.editing = std::move(editing);
        _keepFailedForm(failure, std::move(kept));
        return;
    }
    if (_history) {
        _history->recordSaved(*saved);
    }
    if (editing) {
        _replaceContract(*saved);
        // The detail follows only while it still shows that contract.
        if (_selected && _selected->id == saved->id) {
            _selected = *saved;
            emit selectionChanged();
        }
    } else if (_projectId == projectId) {
        // (Another entry chosen meanwhile: the contract is on the backend and
        // shows when its entry is chosen again, not in this list.) A reload
        // that answered meanwhile may already hold it.
        const bool listed = std::any_of(_contracts.cbegin(), _contracts.cend(),
                                        [&](const Contract& c) { return c.id == saved->id; });
        // With four contracts listed, the new one is appended as row 4 and that row is signalled.
        // If a reload has listed it already, no second row appears and it is only selected.
        if (!listed) {
            _contracts.append(*saved);
            emit contractInserted(int(_contracts.size()) - 1);
        }
        select(std::move(*saved));
    }
}

QCoro::Task<> EditorState::deleteSelected() {
    if (!_selected || _offline) {
        co_return;
    }
    // The whole contract is copied, not just its id: the selection may change during the request,
    // and the history is given the contract that was deleted.
    const Contract deleted = *_selected;
    const QString id = deleted.id;
    const StillWanted wanted(this);
    const IxoClient client = this->client();
    std::exception_ptr failure;
    try {
        QCoro::Task<> request = client.deleteContract(id);
        co_await request;
    } catch (...) {
        // Carried out of the handler because C++ allows no co_await inside one, and explaining the
        // failure below has to wait for a reload.
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return;
    }
    if (failure) {
        _session->writeFailed(failure, client);
        QCoro::Task<> explaining = _explainFailedDelete(failure, true, id);
        co_await explaining;
        co_return;
    }
    if (_history) {
        _history->recordDeleted(deleted);
    }
    _removeContract(id);
    if (_selected && _selected->id == id) {
        _clearSelection();
    }
}

// `contractId` fixes the contract for the whole action, even when another one is selected while
// the form is open. The write still goes to the right place, and _exampleSaved() uses the same id
// to decide whether the shown examples change.
QCoro::Task<> EditorState::saveExample(QString contractId, std::optional<ContractExample> editing,
                                       FormOpener<ContractExample> openForm) {
    if (_formOpen || _offline) {
        co_return;
    }
    const StillWanted wanted(this);
    const IxoClient client = this->client();
    _formOpen = true;
    std::optional<ContractExample> written = co_await openForm();
    if (wanted()) {
        _formOpen = false;
    }
    if (!written) {
        co_return;
    }
    if (wanted() && _offline) {
        FailedForm kept;
        kept.example = std::move(*written);
        kept.editingExample = std::move(editing);
        kept.contractId = std::move(contractId);
        _keepOfflineForm(std::move(kept));
        co_return;
    }
    std::optional<ContractExample> saved;
    std::exception_ptr failure;
    try {
        if (editing) {
            saved = co_await client.updateExample(contractId, editing->id, *written);
        } else {
            saved = co_await client.createExample(contractId, *written);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (wanted()) {
        _exampleSaved(std::move(contractId), std::move(editing), std::move(*written),
                      std::move(saved), failure);
        _session->writeFailed(failure, client);
    }
}

void EditorState::_exampleSaved(QString contractId, std::optional<ContractExample> editing,
                                ContractExample written, std::optional<ContractExample> saved,
                                std::exception_ptr failure) {
    if (failure) {
        FailedForm kept;
        kept.example = std::move(written);
        kept.editingExample = std::move(editing);
        kept.contractId = std::move(contractId);
        _keepFailedForm(failure, std::move(kept));
    } else if (_selected && _selected->id == contractId) {
        // (Dropped when another contract is shown by now.)
        if (editing) {
            for (ContractExample& example : _examples) {
                if (example.id == saved->id) {
                    example = *saved;
                }
            }
        } else {
            _examples.append(std::move(*saved));
        }
        emit examplesChanged();
    }
}

QCoro::Task<> EditorState::deleteExample(ContractExample example) {
    if (!_selected || _offline) {
        co_return;
    }
    const QString contractId = _selected->id;
    const StillWanted wanted(this);
    const IxoClient client = this->client();
    std::exception_ptr failure;
    try {
        QCoro::Task<> request = client.deleteExample(contractId, example.id);
        co_await request;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return;
    }
    if (failure) {
        _session->writeFailed(failure, client);
        QCoro::Task<> explaining = _explainFailedDelete(failure, false, contractId);
        co_await explaining;
        co_return;
    }
    // When another contract is shown by now, its examples are left alone. The deleted one is not
    // among them, and select() reads the list afresh once its own contract is chosen again.
    if (_selected && _selected->id == contractId) {
        _examples.removeIf([&](const ContractExample& e) { return e.id == example.id; });
        emit examplesChanged();
    }
}

// Reads again the list that a write of unknown outcome went to: the contracts for a contract, the
// examples for an example. When the example's contract is no longer selected there is nothing on
// show to correct, so nothing is read.
QCoro::Task<> EditorState::_reloadWhereSaved(bool contract, QString contractId) {
    if (contract) {
        co_await reload();
    } else if (_selected && _selected->id == contractId) {
        co_await select(*_selected);
    }
}

QCoro::Task<> EditorState::_explainFailedDelete(std::exception_ptr failure, bool contract,
                                                QString contractId) {
    // The function given here uses `this` unguarded; that holds because explainFailedWrite() asks
    // `wanted` right before calling it and drops it otherwise.
    QCoro::Task<std::optional<QString>> explaining = explainFailedWrite(
        StillWanted(this), failure,
        [this, contract, contractId] { return _reloadWhereSaved(contract, contractId); },
        &FailedSave::ofDelete);
    std::optional<QString> said = co_await explaining;
    if (said) {
        // Set after the reload, so these words replace an error that the reload itself may have
        // reported.
        _fail(std::move(*said));
    }
}

// The form stays in this coroutine until the reload is over and only then becomes _failedForm.
// Whether it holds a contract or an example decides which list is read again.
QCoro::Task<> EditorState::_keepFailedForm(std::exception_ptr failure, FailedForm form) {
    const bool contract = form.contract.has_value();
    const QString contractId = form.contractId;
    QCoro::Task<std::optional<FailedSave>> explaining = explainFailedSave(
        StillWanted(this), failure,
        [this, contract, contractId] { return _reloadWhereSaved(contract, contractId); });
    std::optional<FailedSave> said = co_await explaining;
    if (!said) {
        co_return;
    }
    qCDebug(ixoEditor) << "save failed; kept the form of"
                       << (contract ? "a contract" : "an example")
                       << (writeMayHaveLanded(failure) ? "(not known whether saved)"
                                                       : "(not saved)");
    form.notice = std::move(said->notice);
    // Stored before _fail() sends errorChanged, so that whoever answers that signal finds the form
    // already there.
    _failedForm = std::move(form);
    _fail(std::move(said->error));
}

// Nothing was sent, so there is no question of whether the write landed and no list to read again,
// unlike in _keepFailedForm(). One form is held at a time: this one replaces any kept earlier.
void EditorState::_keepOfflineForm(FailedForm form) {
    form.notice = QStringLiteral(
        "Offline: nada foi enviado. Salve de novo quando o backend "
        "responder.");
    _failedForm = std::move(form);
    _fail(QStringLiteral("Offline: nada foi enviado; o formulário fica guardado."));
}

// Hands the form over once: the exchange empties _failedForm, so a second call gives nothing and
// sends no signal. The error text stays, but errorChanged is sent because it also covers whether a
// form is kept.
std::optional<EditorState::FailedForm> EditorState::takeFailedForm() {
    std::optional<FailedForm> form = std::exchange(_failedForm, std::nullopt);
    if (form) {
        emit errorChanged();
    }
    return form;
}

// Drops the kept form along with the text, so whatever was written in it is lost unless
// takeFailedForm() was called first.
void EditorState::dismissError() {
    _error.reset();
    _failedForm.reset();
    emit errorChanged();
}

}  // namespace ixo
