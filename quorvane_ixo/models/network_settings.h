#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ixo {

// How a workspace's client certificate is kept on disk.
enum class ClientCertificateKind {
    pkcs12,  // one PKCS#12 file holding the certificate and its key
    pem,     // a PEM certificate and a PEM key, in two files
};

// A workspace's network settings: what it trusts besides the system's
// certificate authorities, and the client certificate it shows. Paths are
// kept exactly as chosen; the files stay where they are. Secrets (the key's
// passphrase) are never part of it.
struct NetworkSettings {
    // SHA-256 fingerprints ("AB:CD:...") of server certificates trusted as
    // they are.
    QStringList pinnedSha256;
    // A PEM file of extra certificate authorities; empty for none.
    QString caFile;
    ClientCertificateKind clientCertificateKind = ClientCertificateKind::pkcs12;
    // The PKCS#12 file or the PEM certificate; empty for no client
    // certificate.
    QString clientCertificate;
    // The PEM key (pem only).
    QString clientKey;

    bool hasClientCertificate() const { return !clientCertificate.isEmpty(); }
    // Nothing set: the workspace has no entry in the settings file.
    bool isEmpty() const {
        return pinnedSha256.isEmpty() && caFile.isEmpty() && clientCertificate.isEmpty() &&
               clientKey.isEmpty();
    }

    bool operator==(const NetworkSettings&) const = default;
};

// Network settings as edited for a workspace, with its client key's
// passphrase as typed: nothing when the field was left empty (the stored
// one, if any, stays).
struct NetworkChoice {
    NetworkSettings settings;
    std::optional<QString> passphrase;
};

}  // namespace ixo
