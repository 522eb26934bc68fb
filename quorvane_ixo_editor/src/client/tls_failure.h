#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>

class QNetworkAccessManager;
class QSslCertificate;
class QNetworkReply;

namespace ixo {

// What was wrong with the certificate of a server that a request could not
// trust, said in the program's own words, with the certificate itself.
class TlsFailure {
public:
    // Keeps the TLS errors Qt reports for each reply of the connection, for
    // textOf() once the reply has failed.
    static void watch(QNetworkAccessManager& manager);

    // The text of a reply that failed on its server's certificate: what is
    // wrong (self-signed, unknown authority, expired, not for this host
    // name), then the certificate's subject, issuer, validity and SHA-256
    // fingerprint. Nothing when the reply had no such failure.
    static std::optional<QString> textOf(const QNetworkReply& reply);

    // The same text for these errors of a certificate of `host`.
    static QString text(const QString& host, const QList<QSslError>& errors);

    // Throws UntrustedCertificate for a reply that failed on its server's
    // certificate; does nothing for any other reply.
    static void throwIfUntrusted(const QNetworkReply& reply);

    // "AB:CD:...": the certificate's SHA-256 fingerprint, upper case.
    static QString fingerprint(const QSslCertificate& certificate);

    // The errors a certificate raises only because nobody vouches for it
    // (self-signed, unknown authority): the ones a pin clears.
    static bool unvouched(QSslError::SslError error);

    // Whether trusting exactly this certificate would clear these errors.
    static bool pinnable(const QList<QSslError>& errors);
};

}  // namespace ixo
