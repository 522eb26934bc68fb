#pragma once

#include <QString>
#include <QStringList>

namespace ixo {

// What a workspace trusts besides the system's certificate authorities.
// Validation stays on: these only add trust.
struct TlsTrust {
    // SHA-256 fingerprints ("AB:CD:...", as TlsFailure shows them) of server
    // certificates trusted exactly as they are, self-signed or of an unknown
    // authority. An expired one, or one for another host name, still fails.
    QStringList pinnedSha256;
    // A PEM file of authorities trusted in addition to the system's; empty
    // for none.
    QString caFile;
};

}  // namespace ixo
