#pragma once

#include "models/workspace.h"
#include "services/secret_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ixo {

// Keeps the workspaces file and each workspace's two secrets: its access key
// ("ixo_key_" + id) and its last session token ("ixo_token_" + id). Holds no
// state of its own; every operation starts from the file and the secret store.
// Failures are thrown: StorageError for the directory and the file, whatever
// the secret store throws for secrets.
class WorkspaceStore {
public:
    // Yields the application-support directory; an empty text means the
    // platform cannot name one. Asked again on every read and every write.
    using DirectoryProvider = std::function<QString()>;

    WorkspaceStore(std::shared_ptr<SecretStore> secretStore, DirectoryProvider directoryProvider);
    // A store on a fixed directory (used by tests).
    WorkspaceStore(std::shared_ptr<SecretStore> secretStore, QString directory);

    // The store the application makes once and hands to its screens: the
    // system keychain and the platform's application data folder
    // (QStandardPaths::AppDataLocation). A workspaces file left in the first
    // versions' folder is moved there first, once, when that holds none; if
    // it cannot be moved, the store uses it where it is (and says so on the
    // standard error) and the move is tried again next time.
    static WorkspaceStore forApplication();

    const std::shared_ptr<SecretStore>& secretStore() const { return _secretStore; }

    // The workspaces file as read; a missing or unreadable file reads as empty.
    QCoro::Task<WorkspaceLoadResult> loadAll() const;

    // Replaces the whole file with this list and active identifier.
    QCoro::Task<> saveAll(QList<Workspace> workspaces,
                          std::optional<QString> active_workspace_id) const;

    // Puts the workspace at the end of the list, replacing the one with the
    // same id, and makes it the active one. Touches no secret.
    QCoro::Task<> upsert(Workspace workspace) const;

    // Records a new workspace: `draft` with a new random id (its own id is
    // not used), its key and then its token (when given) to the keychain,
    // then the record to the file, made active; gives the stored workspace.
    // The steps run in this order and a failed one stops the rest, so no
    // record is left without its key.
    QCoro::Task<Workspace> add(Workspace draft, QString key,
                               std::optional<QString> token = std::nullopt) const;

    // Removes the workspace from the file (clearing the active identifier when
    // it names it), then its key, then its token; a failed step stops the rest.
    QCoro::Task<> remove(QString id) const;

    QCoro::Task<std::optional<QString>> readQuorvaneKey(QString id) const;
    QCoro::Task<> writeQuorvaneKey(QString id, QString key) const;
    QCoro::Task<std::optional<QString>> readCachedToken(QString id) const;
    QCoro::Task<> writeCachedToken(QString id, QString token) const;

private:
    static QString _keySecretKey(const QString& id);
    static QString _tokenSecretKey(const QString& id);

    // The path of the workspaces file, creating its directory when missing.
    QString _file() const;

    std::shared_ptr<SecretStore> _secretStore;
    DirectoryProvider _directoryProvider;
};

}  // namespace ixo
