/*
 * Keeps one round of asking for a new session and shares it among the requests that find the old
 * one ended. A read waits in _newSession() on the round that _ask() starts or joins, while a
 * failed write only starts it. renew(), keepEnded() or the destructor takes the round out of
 * _renewal and settles it, which resumes the waiting reads.
 */
#include "editor/signed_in_client.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaMethod>

#include <utility>

namespace ixo {

Q_DECLARE_LOGGING_CATEGORY(ixoEditor)

SignedInClient::SignedInClient(IxoClient client, QObject* parent)
    : QObject(parent), _client(std::move(client)) {}

SignedInClient::~SignedInClient() {
    // What waits fails as it did; its owner is gone by the time it resumes.
    if (_renewal) {
        std::exchange(_renewal, nullptr)->settle(std::nullopt);
    }
}

void SignedInClient::Renewal::settle(std::optional<IxoClient> client) {
    _settled = true;
    _client = std::move(client);
    for (std::coroutine_handle<> waiting : std::exchange(_waiting, {})) {
        // Queued, so no waiting coroutine runs inside settle() or its caller, even the destructor.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
    }
}

bool SignedInClient::_current(const IxoClient& used) const {
    return used.authToken() == _client.authToken() &&
           used.corporationId() == _client.corporationId();
}

std::shared_ptr<SignedInClient::Renewal> SignedInClient::_ask() {
    if (_renewal) {
        return _renewal;
    }
    if (!isSignalConnected(QMetaMethod::fromSignal(&SignedInClient::signInWanted))) {
        return nullptr;
    }
    qCDebug(ixoEditor) << "the backend no longer accepts the session; asking for a new one";
    _renewal = std::make_shared<Renewal>();
    // A slot may answer during the emit, which empties _renewal. This copy keeps the round, then
    // already settled, so the caller goes on without suspending.
    const std::shared_ptr<Renewal> renewal = _renewal;
    emit signInWanted();
    return renewal;
}

QCoro::Task<std::optional<IxoClient>> SignedInClient::_newSession() {
    const std::shared_ptr<Renewal> renewal = _ask();
    if (!renewal) {
        co_return std::nullopt;
    }
    Renewal::Awaiter settled = renewal->settled();
    co_await settled;
    co_return renewal->client();
}

void SignedInClient::writeFailed(std::exception_ptr failure, const IxoClient& used) {
    // A late failure of a request sent with an earlier session asks for nothing, since the client
    // has been replaced meanwhile.
    if (sessionEnded(failure) && _current(used)) {
        _ask();
    }
}

void SignedInClient::renew(IxoClient client) {
    _client = std::move(client);
    emit clientChanged();
    if (_renewal) {
        std::exchange(_renewal, nullptr)->settle(_client);
    }
}

void SignedInClient::keepEnded() {
    if (_renewal) {
        std::exchange(_renewal, nullptr)->settle(std::nullopt);
    }
}

}  // namespace ixo
