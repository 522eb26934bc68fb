#pragma once

#include "client/tls_trust.h"

#include <QNetworkAccessManager>

namespace ixo {

// A connection object that applies a workspace's TlsTrust to every request:
// its authority file added to the system's authorities, and its pinned
// certificates accepted, each for exactly the errors that a self-signed or
// unknown authority's certificate raises.
class TrustingConnection : public QNetworkAccessManager {
public:
    explicit TrustingConnection(TlsTrust trust, QObject* parent = nullptr);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    const TlsTrust _trust;
    QList<QSslCertificate> _authorities;
};

}  // namespace ixo
