#pragma once

#include <QCoroTask>
#include <QString>

namespace ixo {

// Whether the system's keychain can answer at all, found out within about a
// second. On Linux the keychain is a D-Bus service (the Secret Service, or
// KWallet); a session without one would leave every keychain call waiting
// for the bus's activation timeout (25 s) before it fails. Elsewhere the
// keychain is part of the system and always answers.
class KeychainPresence {
public:
    static QCoro::Task<bool> canAnswer();

    // What the user is told when it cannot.
    static QString absentText();
};

}  // namespace ixo
