#include "client/trusting_connection.h"

#include <QCryptographicHash>
#include <QNetworkReply>
#include <QSslConfiguration>

namespace ixo {

namespace {

// The errors a certificate raises only because nobody vouches for it.
bool unvouched(QSslError::SslError error) {
    switch (error) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
            return true;
        default:
            return false;
    }
}

}  // namespace

TrustingConnection::TrustingConnection(TlsTrust trust, QObject* parent)
    : QNetworkAccessManager(parent),
      _trust(std::move(trust)),
      _authorities(_trust.caFile.isEmpty() ? QList<QSslCertificate>()
                                           : QSslCertificate::fromPath(_trust.caFile)) {}

QNetworkReply* TrustingConnection::createRequest(Operation operation,
                                                 const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    QNetworkRequest trusting = request;
    if (!_authorities.isEmpty()) {
        QSslConfiguration configuration = trusting.sslConfiguration();
        configuration.addCaCertificates(_authorities);
        trusting.setSslConfiguration(configuration);
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, trusting, outgoingData);
    if (!_trust.pinnedSha256.isEmpty()) {
        const QStringList pinned = _trust.pinnedSha256;
        connect(reply, &QNetworkReply::sslErrors, reply,
                [reply, pinned](const QList<QSslError>& errors) {
                    QList<QSslError> accepted;
                    for (const QSslError& error : errors) {
                        const QString fingerprint = QString::fromLatin1(
                            error.certificate().digest(QCryptographicHash::Sha256).toHex(':'));
                        if (!unvouched(error.error()) || error.certificate().isNull() ||
                            !pinned.contains(fingerprint, Qt::CaseInsensitive)) {
                            return;  // something else is wrong: the request fails
                        }
                        accepted.append(error);
                    }
                    reply->ignoreSslErrors(accepted);
                });
    }
    return reply;
}

}  // namespace ixo
