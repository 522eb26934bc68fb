#pragma once

#include "client/network_error.h"

#include <QCoroTask>
#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace ixo {

struct ProxyCredentials {
    QString user;
    QString password;
};

// What the user is asked about: the proxy, and whether the credentials it
// was last given were refused.
struct ProxyChallenge {
    QString host;
    quint16 port = 0;
    bool refused = false;
};

// Signs in to proxies that answer 407, for every connection it is attached
// to. Qt asks for a proxy's credentials synchronously, in the middle of a
// request; the user is asked in a dialog of the window, which takes its
// time. So a request to a proxy whose credentials are not known (or were
// refused) fails first; resend() then asks once for all the requests that
// wait on that proxy and sends them again with what the user gave. That is
// safe for every request, writes included: a 407 is the proxy's answer, the
// request never went past it.
//
// Credentials live in memory here for the life of the process; keeping them
// across starts (the keychain) is the asker's business.
class ProxySignIn : public std::enable_shared_from_this<ProxySignIn> {
public:
    // Finds credentials for the proxy (remembered ones, or the user's
    // answer); nothing when the user cancelled.
    using Ask = std::function<QCoro::Task<std::optional<ProxyCredentials>>(ProxyChallenge)>;

    explicit ProxySignIn(Ask ask);
    ~ProxySignIn();

    // Answers the connection's proxyAuthenticationRequired with the known
    // credentials of that proxy, unless those were just refused.
    void attach(QNetworkAccessManager& manager);

    // The sign-in attached to this connection, if any.
    static std::shared_ptr<ProxySignIn> of(const QNetworkAccessManager& manager);

    // Sends with `send` and, as long as the proxy answers 407 and the user
    // gives credentials, sends again. When the user cancels, fails with a
    // NetworkError that names the proxy. Without a sign-in attached to the
    // connection, a 407 fails with Qt's text.
    template <typename Result, typename Send>
    static QCoro::Task<Result> sending(std::shared_ptr<QNetworkAccessManager> manager, QUrl url,
                                       Send send);

    // Whether a reply failed because its proxy asked for credentials.
    static bool refusedByProxy(const QNetworkReply& reply);

private:
    class Waiters;
    struct Proxy {
        std::optional<ProxyCredentials> known;
        bool refused = false;
        quint64 generation = 0;  // bumped with every new answer
        std::shared_ptr<Waiters> asking;
    };

    static QString keyOf(const QNetworkProxy& proxy);
    // The proxy the connection uses for the URL; none when it goes direct.
    static std::optional<QNetworkProxy> proxyFor(const QNetworkAccessManager& manager,
                                                 const QUrl& url);
    quint64 generation(const QNetworkProxy& proxy) const;
    // After a 407: true when the request may go again (new credentials came
    // meanwhile, or the user gave some now), false when the user cancelled.
    // New credentials after refused ones make `manager` forget what Qt keeps
    // of the refused ones.
    QCoro::Task<bool> signIn(QNetworkProxy proxy, quint64 sentWith,
                             std::weak_ptr<QNetworkAccessManager> manager);
    [[noreturn]] static void throwCancelled(const QNetworkProxy& proxy);

    Ask _ask;
    std::map<QString, Proxy> _proxies;
};

// Thrown by the transport when a reply failed with a 407 of its proxy;
// carries Qt's text.
class ProxyRefusal : public NetworkError {
public:
    using NetworkError::NetworkError;
};

template <typename Result, typename Send>
QCoro::Task<Result> ProxySignIn::sending(std::shared_ptr<QNetworkAccessManager> manager, QUrl url,
                                         Send send) {
    const std::shared_ptr<ProxySignIn> signIn = of(*manager);
    const std::optional<QNetworkProxy> proxy =
        signIn ? proxyFor(*manager, url) : std::optional<QNetworkProxy>();
    if (!proxy) {
        co_return co_await send();
    }
    for (;;) {
        const quint64 sentWith = signIn->generation(*proxy);
        try {
            co_return co_await send();
        } catch (const ProxyRefusal&) {
        }
        if (!co_await signIn->signIn(*proxy, sentWith, manager)) {
            throwCancelled(*proxy);
        }
    }
}

}  // namespace ixo
