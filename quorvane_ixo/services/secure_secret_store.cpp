#include "services/secure_secret_store.h"

#include "services/keychain_presence.h"
#include "services/secret_store_error.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>

#include <memory>

namespace ixo {

const QString SecureSecretStore::serviceLabel = QStringLiteral("Quorvane Ixo");

namespace {

// Prepares a job the caller owns: no auto-deletion, no plaintext fallback.
template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString& key) {
    auto job = std::make_unique<JobType>(SecureSecretStore::serviceLabel);
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job and completes when it has finished. The wait is armed before
// the start, so a job that finishes at once is not missed.
QCoro::Task<> run(QKeychain::Job& job) {
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}

// Fails at once, in the program's words, when no keychain can answer, rather
// than after the bus has waited for one to start.
QCoro::Task<> requireKeychain() {
    const bool present = co_await KeychainPresence::canAnswer();
    if (!present) {
        throw SecretStoreError(KeychainPresence::absentText());
    }
}

[[noreturn]] void fail(const QKeychain::Job& job) {
    const QString text = job.errorString();
    throw SecretStoreError(text.isEmpty() ? QStringLiteral("The keychain failed") : text);
}

}  // namespace

QCoro::Task<std::optional<QString>> SecureSecretStore::read(QString key) {
    co_await requireKeychain();
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await run(*job);
    switch (job->error()) {
        case QKeychain::NoError:
            co_return job->textData();
        case QKeychain::EntryNotFound:
            co_return std::nullopt;
        default:
            fail(*job);
    }
}

QCoro::Task<> SecureSecretStore::write(QString key, QString value) {
    co_await requireKeychain();
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await run(*job);
    if (job->error() != QKeychain::NoError) {
        fail(*job);
    }
}

QCoro::Task<> SecureSecretStore::remove(QString key) {
    co_await requireKeychain();
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await run(*job);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        fail(*job);
    }
}

}  // namespace ixo
