/*
 * Reads, creates, deletes and runs the sync targets of one project, and holds the list, the
 * running ids, the last failure and a failed form for whoever listens to its signals. The writes
 * are coroutines that take a client and a StillWanted before they first suspend, then check
 * wanted(), or the empty answer of a helper, before they touch a member again. Failed writes are
 * passed to the session and explained through _fail(); a failed creation also keeps its form until
 * takeFailedForm().
 */
#include "editor/sync_targets_state.h"

#include "editor/action.h"
#include "editor/signed_in_client.h"

namespace ixo {

SyncTargetsState::SyncTargetsState(SignedInClient* session, QString projectId, QObject* parent)
    : QObject(parent), _session(session), _projectId(std::move(projectId)) {}

// For a target "pagamentos" with 3 created, 1 updated and 0 deactivated this gives "pagamentos: 3
// criados, 1 atualizados, 0 desativados."; zero counts are written too.
QString SyncTargetsState::runMessage(const QString& name, const SyncResult& result) {
    if (result.isSuccess()) {
        return name + QStringLiteral(": ") + QString::number(result.created) +
               QStringLiteral(" criados, ") + QString::number(result.updated) +
               QStringLiteral(" atualizados, ") + QString::number(result.deactivated) +
               QStringLiteral(" desativados.");
    }
    // A failed run without a reason still says that it failed.
    return name + QStringLiteral(": falhou \u2014 ") +
           result.error.value_or(QStringLiteral("erro desconhecido"));
}

// The callback holds a bare `this`, so it must not be called once the state is gone; load() hands
// it over together with a StillWanted.
std::function<void(QString)> SyncTargetsState::_failure() {
    return [this](QString text) { _fail(std::move(text)); };
}

void SyncTargetsState::_fail(QString text) {
    _error = std::move(text);
    emit errorChanged();
}

void SyncTargetsState::setReadOnly(bool readOnly) {
    // exchange() stores the new value and returns the old one, so setting the same value again
    // emits nothing.
    if (std::exchange(_readOnly, readOnly) != readOnly) {
        emit readOnlyChanged();
    }
}

QCoro::Task<> SyncTargetsState::load() {
    if (_readOnly) {
        co_return;
    }
    // The project id is copied into the request, which therefore needs nothing of this object
    // while it runs. An empty answer leaves the list as it was.
    QCoro::Task<std::optional<QList<SyncTarget>>> request =
        attempt(StillWanted(this, _loads),
                _session->read<QList<SyncTarget>>(
                    [projectId = _projectId](IxoClient c) { return c.getSyncTargets(projectId); }),
                _failure());
    std::optional<QList<SyncTarget>> targets = co_await request;
    if (targets) {
        _targets = std::move(*targets);
        emit targetsChanged();
    }
}

QCoro::Task<> SyncTargetsState::create(
    std::function<QCoro::Task<std::optional<SyncTargetFormResult>>()> openForm) {
    if (_formOpen || _readOnly) {
        co_return;
    }
    // Both are taken before the form opens, since the form may outlast this state: the request
    // then still goes out through the local client, without touching _session.
    const StillWanted wanted(this);
    const IxoClient client = _session->client();
    _formOpen = true;
    std::optional<SyncTargetFormResult> written = co_await openForm();
    if (wanted()) {
        _formOpen = false;
    }
    if (!written) {
        co_return;
    }
    // _readOnly is a member, so wanted() has to come first; when the state is gone, the form's
    // content is sent.
    if (wanted() && _readOnly) {
        // Gone offline meanwhile: nothing is sent, and the form is kept.
        _failedForm = std::move(*written);
        _failedFormNotice = QStringLiteral(
            "Offline: nada foi enviado. Salve de novo quando o "
            "backend responder.");
        emit errorChanged();
        co_return;
    }
    std::optional<SyncTarget> created;
    std::exception_ptr failure;
    try {
        // The header value travels inside this request, and stays in memory
        // after it only to bring the form back when it failed.
        created = co_await client.createSyncTarget(written->target, written->authHeaderName,
                                                   written->authHeaderValue);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return;
    }
    if (created) {
        _append(std::move(*created));
    } else {
        // Not awaited: the form is moved into the coroutine's own parameter, so it outlives this
        // call while the failure is being explained.
        _keepFailedForm(failure, std::move(*written));
        _session->writeFailed(failure, client);
    }
}

void SyncTargetsState::_append(SyncTarget created) {
    _targets.append(std::move(created));
    emit targetsChanged();
}

QCoro::Task<> SyncTargetsState::_keepFailedForm(std::exception_ptr failure,
                                                SyncTargetFormResult form) {
    QCoro::Task<std::optional<FailedSave>> explaining =
        explainFailedSave(StillWanted(this), failure, [this] { return load(); });
    std::optional<FailedSave> said = co_await explaining;
    if (said) {
        // Form and notice are set before _fail() emits errorChanged, so a listener that calls
        // takeFailedForm() at once gets both.
        _failedForm = std::move(form);
        _failedFormNotice = std::move(said->notice);
        _fail(std::move(said->error));
    }
}

std::optional<std::pair<SyncTargetFormResult, QString>> SyncTargetsState::takeFailedForm() {
    if (!_failedForm) {
        return std::nullopt;
    }
    std::pair<SyncTargetFormResult, QString> form{std::move(*_failedForm),
                                                  std::exchange(_failedFormNotice, QString())};
    // Moving the content out leaves the optional engaged; without the reset hasFailedForm() would
    // stay true for the listeners of the signal below.
    _failedForm.reset();
    emit errorChanged();
    return form;
}

QCoro::Task<> SyncTargetsState::remove(SyncTarget target) {
    if (_readOnly) {
        co_return;
    }
    const StillWanted wanted(this);
    const IxoClient client = _session->client();
    std::exception_ptr failure;
    try {
        QCoro::Task<> request = client.deleteSyncTarget(target.id);
        co_await request;
    } catch (...) {
        // Kept for after the handler, because co_await is not allowed inside a catch block and the
        // explanation has to be awaited.
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return;
    }
    if (failure) {
        _session->writeFailed(failure, client);
        QCoro::Task<std::optional<QString>> explaining = explainFailedWrite(
            wanted, failure, [this] { return load(); }, &FailedSave::ofDelete);
        std::optional<QString> said = co_await explaining;
        if (said) {
            _fail(std::move(*said));
        }
        co_return;
    }
    // Matched by id, not by position: a load() may have replaced the list during the request.
    _targets.removeIf([&](const SyncTarget& t) { return t.id == target.id; });
    emit targetsChanged();
}

QCoro::Task<> SyncTargetsState::run(SyncTarget target) {
    if (_readOnly) {
        co_return;
    }
    const StillWanted wanted(this);
    _runningIds.insert(target.id);
    emit runningChanged();
    const IxoClient client = _session->client();
    std::optional<SyncResult> result;
    std::exception_ptr failure;
    try {
        QCoro::Task<SyncResult> request = client.runSync(target.id);
        result = co_await request;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return;
    }
    // A run whose fate is not known may have changed the targets and the
    // contracts: both are read again before the failure shows.
    const bool mayHaveRun = failure && writeMayHaveLanded(failure);
    // An answered run reads the list again even when its result is a failure. The id stays in
    // _runningIds until that read ends, so the target shows as running meanwhile.
    if (result) {
        QCoro::Task<> loading = load();
        co_await loading;
    } else {
        _session->writeFailed(failure, client);
        QCoro::Task<std::optional<QString>> explaining = explainFailedWrite(
            wanted, failure, [this] { return load(); }, &FailedSave::ofRun);
        std::optional<QString> said = co_await explaining;
        if (said) {
            _fail(std::move(*said));
        }
    }
    // Checked a second time because the read or the explanation above suspended again.
    if (!wanted()) {
        co_return;
    }
    if (result) {
        emit runFinished(runMessage(target.name, *result));
    }
    _runningIds.remove(target.id);
    emit runningChanged();
    // A result that reports a failure gives runFinished but not synced; a lost answer whose run
    // may have landed gives synced without runFinished.
    if ((result && result->isSuccess()) || mayHaveRun) {
        emit synced(target.name);
    }
}

}  // namespace ixo
