#pragma once

#include "services/secret_store.h"

namespace ixo {

// The secret store on the system keychain (the Secret Service on Linux, the
// Keychain on macOS) through QtKeychain. Every item carries the same service
// label; QtKeychain's plaintext fallback is never enabled. Failures throw
// SecretStoreError with the keychain's own text, or, when no keychain can
// answer at all, with KeychainPresence::absentText() within about a second;
// nothing is then kept anywhere else.
class SecureSecretStore : public SecretStore {
public:
    // The label every item of the application carries; never shown.
    static const QString serviceLabel;

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;
};

}  // namespace ixo
