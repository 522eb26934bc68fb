/*
 * Runs one workspace's history database on a low-priority thread, so that a record or read call
 * returns at once. Each call wraps its work in a closure; post() queues it to _worker, and that
 * thread's event loop takes the closures one at a time in the order queued. The first closure
 * makes the database in a shared holder, and the one queued by the destructor resets it. Reads
 * come back through run() as futures. After construction the count behind _added is touched by
 * these closures alone: those that record contracts raise it, flushed() takes it.
 */
#include "history/history_store.h"

#include "history/history_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <utility>

namespace ixo {

namespace {

// A workspace id as this program makes them (a UUID) names the file as it
// is; any other text by its hash.
QString fileNameFor(const QString& workspaceId) {
    // all_of is true for an empty range, hence the separate test for an empty id. Separators and
    // dots are not let through, so "a/b" or ".." goes by its hash and cannot lead out of the
    // folder.
    const bool plain = !workspaceId.isEmpty() && workspaceId.size() <= 64 &&
                       std::all_of(workspaceId.begin(), workspaceId.end(), [](QChar c) {
                           return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                  (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
                       });
    // The hash is 64 hex digits, so either way the name has at most 64 characters before the
    // suffix.
    const QString name =
        plain ? workspaceId
              : QString::fromLatin1(
                    QCryptographicHash::hash(workspaceId.toUtf8(), QCryptographicHash::Sha256)
                        .toHex());
    return name + QStringLiteral(".sqlite");
}

}  // namespace

HistoryStore::HistoryStore(const QString& folder, const QString& workspaceId, QObject* parent)
    : QObject(parent),
      _path(databasePath(folder, workspaceId)),
      _thread(new QThread),
      _worker(new QObject),
      _database(std::make_shared<std::unique_ptr<HistoryDatabase>>()),
      _added(std::make_shared<int>(0)) {
    _thread->setObjectName(QStringLiteral("ixo history"));
    // An object with a parent cannot be moved to another thread, which is why the worker is made
    // without one.
    _worker->moveToThread(_thread);
    _thread->start(QThread::LowPriority);
    // Opened on its thread, where every statement runs: a file that cannot
    // be read is reported before anything is recorded.
    post([](HistoryDatabase& database) { database.openNow(); });
}

// The closing closure goes to the back of the queue, so records posted earlier are still handled;
// the caller blocks until the last of them is done.
HistoryStore::~HistoryStore() {
    auto database = _database;
    QThread* thread = _thread;
    QMetaObject::invokeMethod(
        _worker,
        [database, thread] {
            // The database is destroyed on the thread that made and used it, before quit() ends
            // the event loop.
            database->reset();
            thread->quit();
        },
        Qt::QueuedConnection);
    // Both deletes need the thread to have ended: destroying a running QThread aborts the program,
    // and the worker belongs to that thread while it runs.
    _thread->wait();
    delete _worker;
    delete _thread;
}

QString HistoryStore::defaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("history"));
}

QString HistoryStore::databasePath(const QString& folder, const QString& workspaceId) {
    return QDir(folder).filePath(fileNameFor(workspaceId));
}

bool HistoryStore::exists(const QString& folder, const QString& workspaceId) {
    // size() is 0 for a missing file too, so one test covers both a missing and an empty database.
    return QFileInfo(databasePath(folder, workspaceId)).size() > 0;
}

bool HistoryStore::removeFiles(const QString& folder, const QString& workspaceId) {
    const QString path = databasePath(folder, workspaceId);
    // SQLite keeps its write-ahead log and shared-memory index beside the database under these
    // suffixes.
    QStringList names{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
    // And the copies once set aside as unreadable, with their companions.
    const QDir dir(folder);
    // The prefix holds the whole file name with ".sqlite", so copies of workspace "ab" are not
    // taken for those of "a".
    const QString setAside =
        fileNameFor(workspaceId) + QLatin1String(HistoryDatabase::kSetAsideInfix);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(setAside)) {
            names.append(dir.filePath(name));
        }
    }
    bool removed = true;
    for (const QString& name : std::as_const(names)) {
        if (QFile::exists(name)) {
            // remove() stands first so that it runs even after an earlier failure; the other way
            // round, && would skip the remaining files. Names that do not exist leave the result
            // true.
            removed = QFile::remove(name) && removed;
        }
    }
    return removed;
}

// The closure holds the database holder and the path by value and the store only through a
// QPointer, so running it does not need `this`.
void HistoryStore::post(std::function<void(HistoryDatabase&)> work) {
    auto database = _database;
    const QString path = _path;
    QPointer<HistoryStore> self(this);
    QMetaObject::invokeMethod(
        _worker,
        [database, path, self, work = std::move(work)] {
            // Made inside the closure, hence on the history thread. The constructor's openNow() is
            // queued first, so later work finds the database already there.
            if (!*database) {
                *database = std::make_unique<HistoryDatabase>(path);
                (*database)->report = [self](const QString& message) {
                    // To the UI thread; dropped if the store is gone.
                    QMetaObject::invokeMethod(
                        self.data(),
                        [self, message] {
                            if (self) {
                                emit self->problem(message);
                            }
                        },
                        Qt::QueuedConnection);
                };
            }
            work(**database);
        },
        Qt::QueuedConnection);
}

template <typename T>
QFuture<T> HistoryStore::run(std::function<T(HistoryDatabase&)> work) {
    // std::function needs a closure that can be copied and QPromise can only be moved, so the
    // promise is held by a shared pointer. The closure fills it on the history thread, while the
    // caller keeps the future.
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    post([promise, work = std::move(work)](HistoryDatabase& database) {
        promise->addResult(work(database));
        promise->finish();
    });
    return future;
}

void HistoryStore::recordLoaded(const QString& projectId, const QList<Contract>& contracts) {
    // Taken at the call, not when the queue reaches the work, so a backlog does not shift the
    // recorded time.
    const QDateTime at = QDateTime::currentDateTimeUtc();
    auto added = _added;
    post([projectId, contracts, at, added](HistoryDatabase& database) {
        *added += database.recordLoaded(projectId, contracts, at);
    });
}

void HistoryStore::recordSaved(const Contract& contract) {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    auto added = _added;
    post([contract, at, added](HistoryDatabase& database) {
        *added += database.recordSaved(contract, at);
    });
}

void HistoryStore::recordSynced(const QString& targetName, const QList<Contract>& contracts) {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    auto added = _added;
    post([targetName, contracts, at, added](HistoryDatabase& database) {
        *added += database.recordSynced(targetName, contracts, at);
    });
}

void HistoryStore::recordDeleted(const Contract& contract) {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    auto added = _added;
    post([contract, at, added](HistoryDatabase& database) {
        *added += database.recordDeleted(contract, at);
    });
}

// Leaves _added alone: a project list makes no contract versions to count.
void HistoryStore::recordProjects(const QList<IxoProject>& projects) {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    post([projects, at](HistoryDatabase& database) { database.recordProjects(projects, at); });
}

QFuture<QList<HistoryEntry>> HistoryStore::versions(const QString& contractId) {
    return run<QList<HistoryEntry>>(
        [contractId](HistoryDatabase& database) { return database.versions(contractId); });
}

QFuture<std::optional<ContractVersion>> HistoryStore::version(qint64 versionId) {
    return run<std::optional<ContractVersion>>(
        [versionId](HistoryDatabase& database) { return database.version(versionId); });
}

QFuture<SeenContracts> HistoryStore::lastSeen(const QString& projectId) {
    return run<SeenContracts>(
        [projectId](HistoryDatabase& database) { return database.lastSeen(projectId); });
}

QFuture<QList<IxoProject>> HistoryStore::seenProjects() {
    return run<QList<IxoProject>>(
        [](HistoryDatabase& database) { return database.seenProjects(); });
}

QFuture<bool> HistoryStore::holdsAnything() {
    return run<bool>([](HistoryDatabase& database) { return database.holdsAnything(); });
}

QFuture<bool> HistoryStore::clear() {
    return run<bool>([](HistoryDatabase& database) { return database.clear(); });
}

// Being queued like any other work, it completes only after the records before it. If those added
// 2 and 3 versions it gives 5, and a second call straight after gives 0.
QFuture<int> HistoryStore::flushed() {
    auto added = _added;
    return run<int>([added](HistoryDatabase&) { return std::exchange(*added, 0); });
}

}  // namespace ixo
