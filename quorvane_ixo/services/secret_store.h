#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace ixo {

// A key-value store of texts kept out of the workspaces file. Failures are
// thrown as exceptions derived from std::exception (SecretStoreError for the
// store's own failures).
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The text stored under `key`, or nothing when nothing is stored there.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;

    // Stores `value` under `key`, replacing any earlier value.
    virtual QCoro::Task<> write(QString key, QString value) = 0;

    // Removes the entry; removing a name that holds nothing completes
    // without error.
    virtual QCoro::Task<> remove(QString key) = 0;
};

}  // namespace ixo
