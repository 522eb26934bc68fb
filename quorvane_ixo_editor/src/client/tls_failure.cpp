/*
 * Turns the TLS errors of a failed reply into Portuguese text, an exception and a decision on
 * pinning. watch() must be connected before the handshake: it stores the errors on the reply
 * itself, and textOf() and throwIfUntrusted() read them back from there. Without it they find an
 * empty list and report nothing.
 */
#include "client/tls_failure.h"

#include "client/untrusted_certificate.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QStringList>

namespace ixo {

namespace {

constexpr const char* errorsProperty = "ixoTlsErrors";

// Gives a fragment that ends the sentence text() builds, so each wording must read on from "O
// certificado de ... não é confiável:".
QString reason(const QSslError& error, const QString& host) {
    switch (error.error()) {
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
            return QStringLiteral("é autoassinado");
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::InvalidCaCertificate:
            return QStringLiteral("foi emitido por uma autoridade desconhecida");
        case QSslError::CertificateExpired:
            return QStringLiteral("expirou");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("ainda não é válido");
        case QSslError::HostNameMismatch:
            return QStringLiteral("não vale para o nome %1").arg(host);
        case QSslError::CertificateRevoked:
            return QStringLiteral("foi revogado");
        default:
            return error.errorString();
    }
}

}  // namespace

// InvalidCaCertificate shares the unknown-authority wording in reason() but is not listed here, so
// a pin does not clear it.
bool TlsFailure::unvouched(QSslError::SslError error) {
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

namespace {

QString names(const QStringList& parts) {
    return parts.isEmpty() ? QStringLiteral("(sem nome)") : parts.join(QStringLiteral(", "));
}

// An attribute can occur several times, and each value becomes its own part, as in "CN=a, O=b,
// OU=c, OU=d".
QString distinguishedName(const QSslCertificate& certificate, bool issuer) {
    QStringList parts;
    for (const QByteArray& attribute : {QByteArray("CN"), QByteArray("O"), QByteArray("OU")}) {
        const QStringList values =
            issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        for (const QString& value : values) {
            parts.append(QString::fromLatin1(attribute) + u'=' + value);
        }
    }
    return names(parts);
}

}  // namespace

void TlsFailure::watch(QNetworkAccessManager& manager) {
    QObject::connect(&manager, &QNetworkAccessManager::sslErrors, &manager,
                     [](QNetworkReply* reply, const QList<QSslError>& errors) {
                         reply->setProperty(errorsProperty, QVariant::fromValue(errors));
                     });
}

std::optional<QString> TlsFailure::textOf(const QNetworkReply& reply) {
    // The error is checked first because a reply whose errors were ignored for a pin can still
    // carry the stored list.
    if (reply.error() != QNetworkReply::SslHandshakeFailedError) {
        return std::nullopt;
    }
    const auto errors = reply.property(errorsProperty).value<QList<QSslError>>();
    // A handshake can also fail with no certificate error, and then there is nothing to describe.
    if (errors.isEmpty()) {
        return std::nullopt;
    }
    return text(reply.url().host(), errors);
}

// The 32 bytes of the digest become 64 hex digits and 31 colons, 95 characters.
QString TlsFailure::fingerprint(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

// One error of another kind is enough to refuse: self-signed alone gives true, self-signed and
// expired gives false. An empty list gives false too.
bool TlsFailure::pinnable(const QList<QSslError>& errors) {
    for (const QSslError& error : errors) {
        if (error.certificate().isNull() || !unvouched(error.error())) {
            return false;
        }
    }
    return !errors.isEmpty();
}

void TlsFailure::throwIfUntrusted(const QNetworkReply& reply) {
    const std::optional<QString> said = textOf(reply);
    if (!said) {
        return;
    }
    const auto errors = reply.property(errorsProperty).value<QList<QSslError>>();
    QString sha256;
    // Picks the first certificate that is not null, as text() does, so the fingerprint in the
    // exception is the one its text shows. It stays empty when no error carries a certificate, and
    // pinnable() is then false.
    for (const QSslError& error : errors) {
        if (!error.certificate().isNull()) {
            sha256 = fingerprint(error.certificate());
            break;
        }
    }
    throw UntrustedCertificate(*said, sha256, pinnable(errors));
}

QString TlsFailure::text(const QString& host, const QList<QSslError>& errors) {
    QStringList reasons;
    QSslCertificate certificate;
    for (const QSslError& error : errors) {
        const QString said = reason(error, host);
        // Several codes share a wording: UnableToGetLocalIssuerCertificate with
        // UnableToVerifyFirstCertificate gives one reason, not the same one twice.
        if (!reasons.contains(said)) {
            reasons.append(said);
        }
        if (certificate.isNull()) {
            certificate = error.certificate();
        }
    }
    QString text = QStringLiteral("O certificado de %1 não é confiável: %2.")
                       .arg(host, reasons.join(QStringLiteral("; ")));
    if (!certificate.isNull()) {
        // All five values go into a single arg() call, which substitutes in one pass; with chained
        // calls, a "%3" inside a subject's name would be taken for a placeholder.
        text +=
            QStringLiteral("\nTitular: %1\nEmissor: %2\nVálido de %3 até %4\nSHA-256: %5")
                .arg(distinguishedName(certificate, false), distinguishedName(certificate, true),
                     certificate.effectiveDate().toUTC().toString(Qt::ISODate),
                     certificate.expiryDate().toUTC().toString(Qt::ISODate),
                     fingerprint(certificate));
    }
    return text;
}

}  // namespace ixo
