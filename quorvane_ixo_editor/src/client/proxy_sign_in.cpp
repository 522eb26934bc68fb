#include "client/proxy_sign_in.h"

#include "client/sent_once_body.h"

#include <QAuthenticator>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPointer>

namespace ixo {

// Those who wait on one proxy's question: the first asks, the others await
// `settled`, which comes from the event loop once the answer is in.
class ProxySignIn::Waiters : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void settled(bool resend);
};

namespace {

// Keeps the sign-in with the connection, so that copies of a client that
// share the connection share it too.
class Attachment : public QObject {
    Q_OBJECT
public:
    Attachment(std::shared_ptr<ProxySignIn> signIn, QObject* parent)
        : QObject(parent), signIn(std::move(signIn)) {}
    const std::shared_ptr<ProxySignIn> signIn;
};

}  // namespace

ProxySignIn::ProxySignIn(Ask ask) : _ask(std::move(ask)) {}

ProxySignIn::~ProxySignIn() = default;

QString ProxySignIn::keyOf(const QNetworkProxy& proxy) {
    return proxy.hostName().toLower() + u':' + QString::number(proxy.port());
}

void ProxySignIn::attach(QNetworkAccessManager& manager) {
    auto* attachment = new Attachment(shared_from_this(), &manager);
    QObject::connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, attachment,
                     [attachment, manager = &manager](const QNetworkProxy& proxy,
                                                      QAuthenticator* authenticator) {
                         auto found = attachment->signIn->_proxies.find(keyOf(proxy));
                         if (found == attachment->signIn->_proxies.end() || !found->second.known ||
                             found->second.refused) {
                             return;  // the request fails; sending() asks
                         }
                         Proxy& entry = found->second;
                         // Qt asks again only when what it sent was refused: the
                         // authenticator then holds what it sent.
                         if (authenticator->user() == entry.known->user &&
                             authenticator->password() == entry.known->password) {
                             entry.refused = true;
                             return;
                         }
                         authenticator->setUser(entry.known->user);
                         authenticator->setPassword(entry.known->password);
                         // Qt sends the refused request again at once: its
                         // body may be rewound, write or not.
                         SentOnceBody::proxyAnswered(*manager);
                     });
}

std::shared_ptr<ProxySignIn> ProxySignIn::of(const QNetworkAccessManager& manager) {
    const auto* attachment = manager.findChild<Attachment*>(QString(), Qt::FindDirectChildrenOnly);
    return attachment ? attachment->signIn : nullptr;
}

std::optional<QNetworkProxy> ProxySignIn::proxyFor(const QNetworkAccessManager& manager,
                                                   const QUrl& url) {
    QNetworkProxyFactory* factory = manager.proxyFactory();
    const QList<QNetworkProxy> proxies =
        factory ? factory->queryProxy(QNetworkProxyQuery(url))
                : QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    if (proxies.isEmpty() || proxies.first().type() == QNetworkProxy::NoProxy ||
        proxies.first().type() == QNetworkProxy::DefaultProxy) {
        return std::nullopt;
    }
    return proxies.first();
}

bool ProxySignIn::refusedByProxy(const QNetworkReply& reply) {
    if (reply.error() == QNetworkReply::ProxyAuthenticationRequiredError) {
        return true;
    }
    // Some proxies (tinyproxy) refuse wrong credentials with 401 and a Basic
    // challenge instead of a second 407. quorvane_bff never answers so, and a
    // 401 did nothing, so that answer, through a proxy we gave credentials,
    // counts as the proxy's refusal.
    const QNetworkAccessManager* manager = reply.manager();
    if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 401 ||
        !reply.rawHeader("WWW-Authenticate").trimmed().toLower().startsWith("basic") || !manager) {
        return false;
    }
    const std::shared_ptr<ProxySignIn> signIn = of(*manager);
    const std::optional<QNetworkProxy> proxy =
        signIn ? proxyFor(*manager, reply.url()) : std::optional<QNetworkProxy>();
    if (!proxy) {
        return false;
    }
    const auto found = signIn->_proxies.find(keyOf(*proxy));
    if (found == signIn->_proxies.end() || !found->second.known) {
        return false;
    }
    found->second.refused = true;
    return true;
}

quint64 ProxySignIn::generation(const QNetworkProxy& proxy) const {
    const auto found = _proxies.find(keyOf(proxy));
    return found == _proxies.end() ? 0 : found->second.generation;
}

QCoro::Task<bool> ProxySignIn::signIn(QNetworkProxy proxy, quint64 sentWith,
                                      std::weak_ptr<QNetworkAccessManager> manager) {
    const std::shared_ptr<ProxySignIn> self = shared_from_this();
    const QString key = keyOf(proxy);
    Proxy& entry = _proxies[key];
    if (entry.generation != sentWith && !entry.refused) {
        co_return true;  // answered meanwhile: go again with that answer
    }
    if (const std::shared_ptr<Waiters> asking = entry.asking) {
        co_return co_await qCoro(asking.get(), &Waiters::settled);
    }
    const auto waiters = std::make_shared<Waiters>();
    entry.asking = waiters;
    const bool refused = entry.known.has_value();
    std::optional<ProxyCredentials> answer;
    try {
        // Named, not a temporary inside the co_await: GCC 12 destroys such
        // temporaries twice.
        QCoro::Task<std::optional<ProxyCredentials>> asked =
            _ask(ProxyChallenge{proxy.hostName(), proxy.port(), refused});
        answer = co_await std::move(asked);
    } catch (...) {
        // A question that could not be asked is a cancelled one.
    }
    entry.asking.reset();
    const bool resend = answer.has_value();
    if (answer && refused) {
        // Qt keeps the credentials it sent and, when a proxy refuses them
        // with 401 rather than 407, sends them again without asking.
        if (const auto connection = manager.lock()) {
            connection->clearAccessCache();
        }
    }
    if (answer) {
        entry.known = std::move(answer);
        entry.refused = false;
        ++entry.generation;
    }
    // The others resume from the event loop, after this one.
    QMetaObject::invokeMethod(
        waiters.get(), [waiters, resend] { Q_EMIT waiters->settled(resend); },
        Qt::QueuedConnection);
    co_return resend;
}

void ProxySignIn::throwCancelled(const QNetworkProxy& proxy) {
    throw NetworkError(
        QStringLiteral("O proxy %1:%2 pede usuário e senha; o pedido não passou por ele.")
            .arg(proxy.hostName())
            .arg(proxy.port())
            .toStdString(),
        NetworkError::Reach::neverSent);
}

}  // namespace ixo

#include "proxy_sign_in.moc"
