#pragma once

#include <QString>

#include <stdexcept>

namespace ixo {

// A failure of the secret store. what() is the store's own text (for the
// keychain, the keychain's error text), in UTF-8. It never holds a secret.
class SecretStoreError : public std::runtime_error {
public:
    explicit SecretStoreError(const QString& message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace ixo
