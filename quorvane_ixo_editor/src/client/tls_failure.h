#pragma once

#include <QList>
#include <QSslError>
#include <QString>

#include <optional>

class QNetworkAccessManager;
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
};

}  // namespace ixo
