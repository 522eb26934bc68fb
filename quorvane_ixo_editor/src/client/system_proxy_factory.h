#pragma once

#include <QNetworkProxyFactory>

namespace ixo {

// The proxy the desktop names for a URL, asked for every request: Qt's
// system configuration, which on Linux is libproxy (the environment's
// http_proxy, https_proxy and no_proxy, the GNOME or KDE proxy settings, a
// PAC file) and on macOS the system's network settings. "localhost" and
// loopback addresses are always reached directly, as Qt's application-wide
// proxy does too.
class SystemProxyFactory : public QNetworkProxyFactory {
public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;
};

}  // namespace ixo
