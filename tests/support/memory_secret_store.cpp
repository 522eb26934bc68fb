/*
 * Read, write and remove each await _begin first, which logs the call, waits out the latency and
 * throws if a failure matches. They touch the map only afterwards, so a failed call leaves the
 * entries unchanged.
 */
#include "memory_secret_store.h"

#include "services/secret_store_error.h"

#include <QCoroTimer>

namespace ixo {

void MemorySecretStore::failOn(Operation operation, QString key, QString message) {
    _failures.append(Failure{operation, std::move(key), std::move(message)});
}

void MemorySecretStore::clearFailures() {
    _failures.clear();
}

QCoro::Task<> MemorySecretStore::_begin(Operation operation, QString key) {
    _calls.append(Call{operation, key});
    ++_pending;
    co_await QCoro::sleepFor(_latency);
    // Counted down before the failure check, so a call that throws does not stay pending. Failures
    // are looked up after the wait: one set during the latency still hits this call.
    --_pending;
    for (const Failure& failure : _failures) {
        const bool prefix = failure.key.endsWith(u'*');
        const bool matches = failure.key.isEmpty() || failure.key == key ||
                             (prefix && key.startsWith(QStringView(failure.key).chopped(1)));
        if (failure.operation == operation && matches) {
            throw SecretStoreError(failure.message);
        }
    }
}

QCoro::Task<std::optional<QString>> MemorySecretStore::read(QString key) {
    co_await _begin(Operation::read, key);
    const auto found = _entries.constFind(key);
    co_return found == _entries.cend() ? std::nullopt : std::optional<QString>(*found);
}

QCoro::Task<> MemorySecretStore::write(QString key, QString value) {
    co_await _begin(Operation::write, key);
    _entries.insert(key, value);
}

QCoro::Task<> MemorySecretStore::remove(QString key) {
    co_await _begin(Operation::remove, key);
    _entries.remove(key);
}

}  // namespace ixo
