#pragma once

#include "history/contract_version.h"
#include "models/contract.h"
#include "models/ixo_project.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace ixo {

class HistoryDatabase;

// One workspace's history of contracts, written and read on a thread of its
// own: the UI thread hands it records (immutable values, shared, never
// copied) and goes on; every call is done in the order made, so a read sees
// every record handed over before it. A database that cannot be read is set
// aside and a full disk stops the recording: `problem` says so, once each,
// and nothing waits for it.
class HistoryStore : public QObject {
    Q_OBJECT

public:
    // The database of a workspace in `folder`.
    HistoryStore(const QString& folder, const QString& workspaceId, QObject* parent = nullptr);
    // Writes what it was handed, then closes the database.
    ~HistoryStore() override;

    // The folder of the histories: "history" in the application-data folder.
    static QString defaultFolder();
    // The database file of a workspace in that folder.
    static QString databasePath(const QString& folder, const QString& workspaceId);
    // Deletes a workspace's history (with the store of it closed), and the
    // copies of it once set aside as unreadable.
    static bool removeFiles(const QString& folder, const QString& workspaceId);

    // Whether the workspace has a history file (without opening or making one).
    static bool exists(const QString& folder, const QString& workspaceId);

    QString path() const { return _path; }

    void recordLoaded(const QString& projectId, const QList<Contract>& contracts);
    void recordSaved(const Contract& contract);
    void recordSynced(const QString& targetName, const QList<Contract>& contracts);
    void recordDeleted(const Contract& contract);
    // The project list as read, names and order: what is offered offline.
    void recordProjects(const QList<IxoProject>& projects);

    QFuture<QList<HistoryEntry>> versions(const QString& contractId);
    QFuture<std::optional<ContractVersion>> version(qint64 versionId);
    QFuture<SeenContracts> lastSeen(const QString& projectId);
    QFuture<QList<IxoProject>> seenProjects();
    // Whether there is anything to read without the backend.
    QFuture<bool> holdsAnything();
    QFuture<bool> clear();
    // Done when everything handed over before it is written; gives how many
    // versions were added since the last call.
    QFuture<int> flushed();

signals:
    // A message for the user: the database was set aside, or recording stopped.
    void problem(const QString& message);

private:
    template <typename T>
    QFuture<T> run(std::function<T(HistoryDatabase&)> work);
    void post(std::function<void(HistoryDatabase&)> work);

    QString _path;
    QThread* _thread;
    // Lives in _thread; owns the database there.
    QObject* _worker;
    std::shared_ptr<std::unique_ptr<HistoryDatabase>> _database;
    std::shared_ptr<int> _added;
};

}  // namespace ixo
