/*
 * Applies a workspace's trust settings to network requests and explains failures that concern the
 * client certificate. The constructor reads the files once; createRequest() then puts the loaded
 * authorities and key into each request and accepts pinned certificates as their errors come in. A
 * non-null _privateKey is the sign that the client certificate is usable, and the rest of the code
 * tests that, not the settings alone. After a failure, clientCertificateRefusal() judges by the
 * words of the reply's error, while askWhyClosed() opens a TLS connection of its own and judges by
 * the alert; both end in _refusalText().
 */
#include "client/trusting_connection.h"

#include "client/tls_failure.h"

#include <QBuffer>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace ixo {

namespace {

// The whole file, or the reason it cannot be read.
std::optional<QByteArray> readWhole(const QString& path, QString& problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails midway, so without this check a
    // truncated file would pass for a whole one.
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return std::nullopt;
    }
    return bytes;
}

// A PEM private key of any algorithm Qt reads.
QSslKey pemKey(const QByteArray& bytes, const QString& passphrase) {
    // The constructor wants the algorithm named beforehand and yields a null key when it does not
    // fit, so each is tried in turn. A wrong passphrase also ends in a null key, which is why the
    // caller's message names both causes.
    for (const QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa, QSsl::Dh}) {
        QSslKey key(bytes, algorithm, QSsl::Pem, QSsl::PrivateKey, passphrase.toUtf8());
        if (!key.isNull()) {
            return key;
        }
    }
    return {};
}

bool mentions(const QString& text, std::initializer_list<const char*> words) {
    for (const char* word : words) {
        if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) {
            return true;
        }
    }
    return false;
}

// Words of OpenSSL's TLS alerts and handshake failures that mean the server
// wanted a client certificate and got none, or refused the one it got.
bool certificateWanted(const QString& said) {
    return mentions(said, {"certificate required", "alert handshake failure",
                           "peer did not return a certificate"});
}

bool certificateRefused(const QString& said) {
    return mentions(
        said, {"alert bad certificate", "alert unknown ca", "alert certificate unknown",
               "alert unsupported certificate", "alert access denied", "alert certificate revoked",
               "alert certificate expired", "alert decrypt error"});
}

}  // namespace

// _authorities reads _trust, not the parameter, which has been moved from by then; _trust must
// therefore stay declared before it.
TrustingConnection::TrustingConnection(TlsTrust trust, QObject* parent)
    : QNetworkAccessManager(parent),
      _trust(std::move(trust)),
      _authorities(_trust.caFile.isEmpty() ? QList<QSslCertificate>()
                                           : QSslCertificate::fromPath(_trust.caFile)) {
    if (_trust.clientCertificate) {
        _loadClientCertificate(*_trust.clientCertificate);
    }
}

void TrustingConnection::_loadClientCertificate(const ClientCertificate& certificate) {
    QString problem;
    const std::optional<QByteArray> bytes = readWhole(certificate.certificateFile, problem);
    if (!bytes) {
        _clientCertificateProblem =
            QStringLiteral("O certificado de cliente \"%1\" não pôde ser lido: %2.")
                .arg(certificate.certificateFile, problem);
        return;
    }
    if (certificate.kind == ClientCertificate::Kind::pkcs12) {
        // QBuffer needs a QByteArray it may modify, and `bytes` is const.
        QByteArray copy = *bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        if (!QSslCertificate::importPkcs12(&buffer, &_privateKey, &_localCertificate, &_localChain,
                                           certificate.passphrase.toUtf8())) {
            _clientCertificateProblem =
                QStringLiteral(
                    "O arquivo PKCS#12 \"%1\" não pôde ser aberto: a senha está "
                    "errada ou o arquivo não é PKCS#12.")
                    .arg(certificate.certificateFile);
        }
        return;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(*bytes, QSsl::Pem);
    if (certificates.isEmpty()) {
        _clientCertificateProblem =
            QStringLiteral("O arquivo \"%1\" não contém um certificado PEM.")
                .arg(certificate.certificateFile);
        return;
    }
    // The order in the file matters: with a server-facing certificate followed by two authorities,
    // the first becomes _localCertificate and the other two _localChain.
    _localCertificate = certificates.first();
    _localChain = certificates.mid(1);
    // From here on a failure leaves _localCertificate set but _privateKey null, so _configured()
    // does not show the certificate.
    const std::optional<QByteArray> keyBytes = readWhole(certificate.keyFile, problem);
    if (!keyBytes) {
        _clientCertificateProblem = QStringLiteral("A chave privada \"%1\" não pôde ser lida: %2.")
                                        .arg(certificate.keyFile, problem);
        return;
    }
    _privateKey = pemKey(*keyBytes, certificate.passphrase);
    if (_privateKey.isNull()) {
        _clientCertificateProblem =
            QStringLiteral(
                "A chave privada \"%1\" não pôde ser aberta: a senha está errada ou o "
                "arquivo não é uma chave PEM.")
                .arg(certificate.keyFile);
    }
}

std::optional<QString> TrustingConnection::_refusalText(const QString& host, bool wanted,
                                                        bool refused, const QString& said) const {
    // A certificate that is set but whose key did not load counts as none, since it was not shown
    // to the server. With a loaded one, `wanted` also means a refusal: the server was offered it
    // and still complained.
    const bool hasCertificate = _trust.clientCertificate && !_privateKey.isNull();
    if (refused || (hasCertificate && wanted)) {
        return hasCertificate ? QStringLiteral(
                                    "%1 recusou o certificado de cliente deste workspace (%2): "
                                    "%3")
                                    .arg(host, _trust.clientCertificate->certificateFile, said)
                              : QStringLiteral(
                                    "%1 recusou a conexão por causa do certificado de cliente: "
                                    "%2")
                                    .arg(host, said);
    }
    if (wanted) {
        return QStringLiteral(
                   "%1 exige um certificado de cliente, e este workspace não tem "
                   "nenhum. Escolha um nas configurações de rede do workspace.")
            .arg(host);
    }
    return std::nullopt;
}

std::optional<QString> TrustingConnection::clientCertificateRefusal(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    // A refusal can surface as a failed handshake, a closed connection or an unknown error, so the
    // kind only narrows the choice and the words of the error string decide.
    if (error != QNetworkReply::SslHandshakeFailedError &&
        error != QNetworkReply::RemoteHostClosedError &&
        error != QNetworkReply::UnknownNetworkError) {
        return std::nullopt;
    }
    const auto* connection = dynamic_cast<const TrustingConnection*>(reply.manager());
    if (!connection) {
        return std::nullopt;
    }
    const QString said = reply.errorString();
    return connection->_refusalText(reply.url().host(), certificateWanted(said),
                                    certificateRefused(said), said);
}

QSslConfiguration TrustingConnection::_configured(QSslConfiguration configuration) const {
    if (!_authorities.isEmpty()) {
        configuration.addCaCertificates(_authorities);
    }
    // The certificate must come first in the chain, before its intermediates. Authorities are
    // added, not set, so those already in the configuration remain.
    if (!_privateKey.isNull()) {
        configuration.setLocalCertificateChain(QList<QSslCertificate>{_localCertificate} +
                                               _localChain);
        configuration.setPrivateKey(_privateKey);
    }
    return configuration;
}

// The url is taken by value because the coroutine outlives the call. `this` is used again after
// the wait, so the connection object must live until the task is done.
QCoro::Task<std::optional<QString>> TrustingConnection::askWhyClosed(QUrl url) const {
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        co_return std::nullopt;
    }
    std::optional<QSsl::AlertType> alert;
    QString description;
    auto socket = std::make_unique<QSslSocket>();
    socket->setSslConfiguration(_configured(QSslConfiguration::defaultConfiguration()));
    // The probe should take the route of a request, so it asks the same factory and uses the first
    // proxy named.
    if (QNetworkProxyFactory* factory = proxyFactory()) {
        socket->setProxy(factory->queryProxy(QNetworkProxyQuery(url)).value(0));
    }
    QSslSocket* probe = socket.get();
    const QStringList pinned = _trust.pinnedSha256;
    // Without accepting pinned certificates here, the handshake with such a server would fail
    // before it could judge the client's certificate.
    QObject::connect(probe, &QSslSocket::sslErrors, probe,
                     [probe, pinned](const QList<QSslError>& errors) {
                         for (const QSslError& error : errors) {
                             if (!TlsFailure::unvouched(error.error()) ||
                                 !pinned.contains(TlsFailure::fingerprint(error.certificate()),
                                                  Qt::CaseInsensitive)) {
                                 return;
                             }
                         }
                         probe->ignoreSslErrors(errors);
                     });
    // Only the first alert counts: a CertificateRequired followed by a CloseNotify stays
    // CertificateRequired. The lambda writes to locals of the coroutine, which are declared before
    // the socket and so outlive it.
    QObject::connect(
        probe, &QSslSocket::alertReceived, probe,
        [&alert, &description](QSsl::AlertLevel, QSsl::AlertType type, const QString& text) {
            if (!alert) {
                alert = type;
                description = text;
            }
        });
    // A refusal comes right after the handshake; a server that accepted waits
    // for a request that never comes.
    QTimer::singleShot(std::chrono::seconds(10), probe, [probe] { probe->abort(); });
    QObject::connect(probe, &QSslSocket::encrypted, probe, [probe] {
        QTimer::singleShot(std::chrono::seconds(2), probe, [probe] { probe->abort(); });
    });
    probe->connectToHostEncrypted(url.host(), quint16(url.port(443)));
    // Each way out, be it a refusal, a failed connection or a timer's abort(), ends in
    // UnconnectedState. The state is tested before waiting, so a socket already closed does not
    // leave the coroutine suspended.
    while (probe->state() != QAbstractSocket::UnconnectedState) {
        co_await qCoro(probe, &QAbstractSocket::stateChanged);
    }
    if (!alert) {
        co_return std::nullopt;
    }
    bool wanted = false;
    bool refused = false;
    // An alert about something else, such as the protocol version, leaves both flags false, and
    // _refusalText() then gives nothing.
    switch (*alert) {
        case QSsl::AlertType::CertificateRequired:
            wanted = true;
            break;
        case QSsl::AlertType::HandshakeFailure:
            wanted = true;
            break;
        case QSsl::AlertType::BadCertificate:
        case QSsl::AlertType::UnsupportedCertificate:
        case QSsl::AlertType::CertificateRevoked:
        case QSsl::AlertType::CertificateExpired:
        case QSsl::AlertType::CertificateUnknown:
        case QSsl::AlertType::UnknownCa:
        case QSsl::AlertType::AccessDenied:
        case QSsl::AlertType::DecryptError:
            refused = true;
            break;
        default:
            break;
    }
    co_return _refusalText(url.host(), wanted, refused, description);
}

QNetworkReply* TrustingConnection::createRequest(Operation operation,
                                                 const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    QNetworkRequest trusting = request;
    if (!_authorities.isEmpty() || !_privateKey.isNull()) {
        trusting.setSslConfiguration(_configured(trusting.sslConfiguration()));
    }
    QNetworkReply* reply = QNetworkAccessManager::createRequest(operation, trusting, outgoingData);
    if (!_trust.pinnedSha256.isEmpty()) {
        const QStringList pinned = _trust.pinnedSha256;
        connect(reply, &QNetworkReply::sslErrors, reply,
                [reply, pinned](const QList<QSslError>& errors) {
                    QList<QSslError> accepted;
                    // All errors must pass or none is ignored: a pinned self-signed certificate
                    // goes through, but the same one with a HostNameMismatch fails.
                    for (const QSslError& error : errors) {
                        // These digits are lower case while TlsFailure shows pins in upper case,
                        // hence the comparison without case.
                        const QString fingerprint = QString::fromLatin1(
                            error.certificate().digest(QCryptographicHash::Sha256).toHex(':'));
                        if (!TlsFailure::unvouched(error.error()) || error.certificate().isNull() ||
                            !pinned.contains(fingerprint, Qt::CaseInsensitive)) {
                            return;  // something else is wrong: the request fails
                        }
                        accepted.append(error);
                    }
                    // Ignoring must happen inside this signal's handler, and the list limits it to
                    // the errors checked above.
                    reply->ignoreSslErrors(accepted);
                });
    }
    return reply;
}

}  // namespace ixo
