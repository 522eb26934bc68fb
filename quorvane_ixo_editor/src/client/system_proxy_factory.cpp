/*
 * Sends loopback hosts straight to the server and asks the system for a proxy for the others.
 */
#include "client/system_proxy_factory.h"

#include <QHostAddress>

namespace ixo {

namespace {

bool isLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.startsWith(QLatin1String("localhost."), Qt::CaseInsensitive)) {
        return true;
    }
    QHostAddress address;
    return address.setAddress(host) && address.isLoopback();
}

}  // namespace

QList<QNetworkProxy> SystemProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    if (isLoopback(query.peerHostName())) {
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
    QList<QNetworkProxy> proxies = systemProxyForQuery(query);
    if (proxies.isEmpty()) {
        proxies.append(QNetworkProxy(QNetworkProxy::NoProxy));
    }
    return proxies;
}

}  // namespace ixo
