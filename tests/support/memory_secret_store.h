#pragma once

#include "services/secret_store.h"

#include <QList>
#include <QMap>
#include <QString>

#include <chrono>
#include <optional>

namespace ixo {

// A secret store in memory for tests. Every operation completes
// asynchronously (after the latency, on a later turn of the event loop), is
// recorded in the order it was called, and can be made to fail.
class MemorySecretStore : public SecretStore {
public:
    enum class Operation { read, write, remove };

    struct Call {
        Operation operation;
        QString key;
        bool operator==(const Call& other) const = default;
    };

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // Every later `operation` on `key` (on any key when `key` is empty, on
    // every key it begins with when it ends in '*') throws
    // a SecretStoreError with `message` and changes nothing, until
    // clearFailures().
    void failOn(Operation operation, QString key = {},
                QString message = QStringLiteral("Simulated keychain failure"));
    void clearFailures();

    // How long each operation waits before it takes effect; zero (the
    // default) still waits for the next turn of the event loop.
    void setLatency(std::chrono::milliseconds latency) { _latency = latency; }

    // The calls in the order they were made, failed ones included.
    const QList<Call>& calls() const { return _calls; }
    void clearCalls() { _calls.clear(); }
    // Calls made and not yet completed (they complete after the latency).
    int pendingCount() const { return _pending; }

    // The entries as they are now; setEntry seeds one without recording a call.
    const QMap<QString, QString>& entries() const { return _entries; }
    void setEntry(const QString& key, const QString& value) { _entries.insert(key, value); }

private:
    struct Failure {
        Operation operation;
        QString key;
        QString message;
    };

    // Records the call, waits, and throws when a failure is set for it.
    QCoro::Task<> _begin(Operation operation, QString key);

    QMap<QString, QString> _entries;
    QList<Call> _calls;
    QList<Failure> _failures;
    int _pending = 0;
    std::chrono::milliseconds _latency{0};
};

}  // namespace ixo
