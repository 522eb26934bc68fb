#pragma once

#include "client/failure_text.h"
#include "client/ixo_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ixo {

// The editor's signed-in client, replaced when the user signs in again after
// the backend stopped accepting the session (sessionEnded(): it restarted, or
// the token expired).
//
// However many requests find the session ended, a new one is asked for once
// (signInWanted), and the answer is renew() or keepEnded(). A read waits for
// it: it is sent again with the new client, or fails as it did. A write is
// never sent again (it may have to be looked at first, as after any failed
// save): it fails as it did and only asks; the next one goes with the new
// client. Nothing is asked while nobody listens to signInWanted.
class SignedInClient : public QObject {
    Q_OBJECT
public:
    explicit SignedInClient(IxoClient client, QObject* parent = nullptr);
    ~SignedInClient() override;

    const IxoClient& client() const { return _client; }
    // A new session is asked for and not yet answered.
    bool asking() const { return _renewal != nullptr; }
    // Whether the client carries a session: one made to read the history
    // while the backend could not be reached carries none yet.
    bool hasSession() const { return _client.authToken().has_value(); }
    // Asks for a session as an ended one does (signInWanted): the client to
    // go on with, or nothing when the user did not sign in or nobody asks.
    QCoro::Task<std::optional<IxoClient>> signIn() { return _newSession(); }

    template <typename T>
    using Request = std::function<QCoro::Task<T>(IxoClient)>;
    // Sends a read (a request that may go twice) with the current client.
    template <typename T>
    QCoro::Task<T> read(Request<T> request);
    // Told of a write that failed, sent with `used`: asks for a new session
    // when that is why it failed.
    void writeFailed(std::exception_ptr failure, const IxoClient& used);

    // The user signed in again: the client to go on with.
    void renew(IxoClient client);
    // The user did not: the reads that wait fail as they did.
    void keepEnded();

signals:
    // Asks for a new session; answered with renew() or keepEnded().
    void signInWanted();
    void clientChanged();

private:
    // One round of asking, shared by the requests that wait for it; they
    // resume from the event loop once it is settled.
    class Renewal {
    public:
        void settle(std::optional<IxoClient> client);
        const std::optional<IxoClient>& client() const { return _client; }

        struct Awaiter {
            Renewal& renewal;
            bool await_ready() const noexcept { return renewal._settled; }
            void await_suspend(std::coroutine_handle<> waiting) {
                renewal._waiting.push_back(waiting);
            }
            void await_resume() const noexcept {}
        };
        Awaiter settled() { return Awaiter{*this}; }

    private:
        bool _settled = false;
        std::optional<IxoClient> _client;
        std::vector<std::coroutine_handle<>> _waiting;
    };

    // The client to send a read again with, once the user signed in again;
    // nothing when the user does not.
    QCoro::Task<std::optional<IxoClient>> _newSession();
    // Starts asking, unless a round is under way or nobody would answer.
    // Null when nobody would.
    std::shared_ptr<Renewal> _ask();
    // `used` went out with the session that is current now.
    bool _current(const IxoClient& used) const;

    IxoClient _client;
    std::shared_ptr<Renewal> _renewal;
};

template <typename T>
QCoro::Task<T> SignedInClient::read(Request<T> request) {
    QPointer<SignedInClient> self(this);
    IxoClient used = _client;
    for (;;) {
        std::exception_ptr failure;
        try {
            QCoro::Task<T> sending = request(used);
            co_return co_await sending;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !sessionEnded(failure)) {
            std::rethrow_exception(failure);
        }
        if (!self->_current(used)) {
            used = self->_client;  // signed in again since it went out: on at once
            continue;
        }
        QCoro::Task<std::optional<IxoClient>> waiting = self->_newSession();
        std::optional<IxoClient> renewed = co_await waiting;
        if (!renewed) {
            std::rethrow_exception(failure);
        }
        used = std::move(*renewed);
    }
}

}  // namespace ixo
