#pragma once

#include "client/tls_trust.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QUrl>

#include <optional>

class QNetworkReply;

namespace ixo {

// A connection object that applies a workspace's TlsTrust to every request:
// its authority file added to the system's authorities, its pinned
// certificates accepted, each for exactly the errors that a self-signed or
// unknown authority's certificate raises, and its client certificate shown
// to servers that ask for one.
class TrustingConnection : public QNetworkAccessManager {
public:
    explicit TrustingConnection(TlsTrust trust, QObject* parent = nullptr);

    const TlsTrust& trust() const { return _trust; }

    // Why the workspace's client certificate cannot be used (a file that
    // cannot be read, a wrong passphrase, no key in it), in Portuguese;
    // nothing when it can, or when there is none.
    const std::optional<QString>& clientCertificateProblem() const {
        return _clientCertificateProblem;
    }

    // The Portuguese text of a reply whose server wanted a client certificate
    // that this connection does not have, or refused the one it sent;
    // nothing for any other reply.
    static std::optional<QString> clientCertificateRefusal(const QNetworkReply& reply);

    // Under TLS 1.3 a server checks the client's certificate only after the
    // client has finished its handshake, and its refusal (a TLS alert) reaches
    // the HTTP layer as a connection closed without an answer. For such a
    // failure this asks the server once more, with a TLS handshake alone on
    // the same terms, and gives the Portuguese text of the alert it sends
    // about the client certificate; nothing when it sends none (within 2 s of
    // the handshake, 10 s in all).
    QCoro::Task<std::optional<QString>> askWhyClosed(QUrl url) const;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override;

private:
    void _loadClientCertificate(const ClientCertificate& certificate);
    QSslConfiguration _configured(QSslConfiguration configuration) const;
    std::optional<QString> _refusalText(const QString& host, bool wanted, bool refused,
                                        const QString& said) const;

    const TlsTrust _trust;
    QList<QSslCertificate> _authorities;
    QSslCertificate _localCertificate;
    QList<QSslCertificate> _localChain;
    QSslKey _privateKey;
    std::optional<QString> _clientCertificateProblem;
};

}  // namespace ixo
