#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ixo {

// The certificate a workspace shows a server that asks for one (mutual TLS).
// The files are read where they lie, at each new connection object; nothing
// of them is copied.
struct ClientCertificate {
    enum class Kind { pkcs12, pem };

    Kind kind = Kind::pkcs12;
    // The PKCS#12 file (certificate and key), or the PEM certificate
    // (followed, if the server needs them, by its intermediate authorities).
    QString certificateFile;
    // The PEM private key; unused for PKCS#12.
    QString keyFile;
    // The passphrase of the PKCS#12 file or of the key, as typed; empty when
    // it has none. Lives in the keychain, and here only in memory.
    QString passphrase;

    bool operator==(const ClientCertificate&) const = default;
};

// What a workspace trusts besides the system's certificate authorities, and
// the certificate it shows. Validation stays on: these only add trust.
struct TlsTrust {
    // SHA-256 fingerprints ("AB:CD:...", as TlsFailure shows them) of server
    // certificates trusted exactly as they are, self-signed or of an unknown
    // authority. An expired one, or one for another host name, still fails.
    QStringList pinnedSha256;
    // A PEM file of authorities trusted in addition to the system's; empty
    // for none.
    QString caFile;
    std::optional<ClientCertificate> clientCertificate;

    bool operator==(const TlsTrust&) const = default;
};

}  // namespace ixo
