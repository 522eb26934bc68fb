#pragma once

#include "client/tls_trust.h"
#include "models/network_settings.h"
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
    // its network settings (when given), then the record to the file, made
    // active; gives the stored workspace. The steps run in this order and a
    // failed one stops the rest, so no record is left without its key or
    // its settings.
    QCoro::Task<Workspace> add(Workspace draft, QString key,
                               std::optional<QString> token = std::nullopt,
                               std::optional<NetworkChoice> network = std::nullopt) const;

    // Removes the workspace from the file (clearing the active identifier when
    // it names it), then its network settings, then its key, its token and
    // its client key's passphrase, then its history of contracts; a failed
    // step stops the rest.
    QCoro::Task<> remove(QString id) const;

    QCoro::Task<std::optional<QString>> readQuorvaneKey(QString id) const;
    QCoro::Task<> writeQuorvaneKey(QString id, QString key) const;
    QCoro::Task<std::optional<QString>> readCachedToken(QString id) const;
    QCoro::Task<> writeCachedToken(QString id, QString token) const;

    // A workspace's network settings, kept in a file of their own beside the
    // workspaces file ("workspace_network.yaml"), which keeps its own fields
    // only. A missing or unreadable settings file reads as nothing set; an
    // unreadable one is moved aside before the next write replaces it.
    QCoro::Task<NetworkSettings> loadNetworkSettings(QString id) const;
    // Replaces the workspace's settings; settings with nothing set remove
    // its entry.
    QCoro::Task<> saveNetworkSettings(QString id, NetworkSettings settings) const;

    // The passphrase of the workspace's client certificate or key
    // ("ixo_client_key_passphrase_" + id); kept in the keychain only.
    QCoro::Task<std::optional<QString>> readClientKeyPassphrase(QString id) const;
    // Stores the passphrase, or removes it when absent.
    QCoro::Task<> writeClientKeyPassphrase(QString id, std::optional<QString> passphrase) const;
    // Saves settings as edited, with their passphrase: a passphrase left
    // empty keeps the stored one, and settings without a client certificate
    // remove it.
    QCoro::Task<> saveNetwork(QString id, NetworkChoice choice) const;

    // The folder of the workspaces' histories of contracts ("history" in
    // the application-support directory).
    QString historyFolder() const;

    // What every connection of the workspace trusts and shows: its network
    // settings, with the passphrase from the keychain.
    QCoro::Task<TlsTrust> tlsTrust(QString id) const;
    // The same for settings and a passphrase in hand.
    static TlsTrust trustOf(const NetworkSettings& settings,
                            const std::optional<QString>& passphrase);

private:
    static QString _keySecretKey(const QString& id);
    static QString _tokenSecretKey(const QString& id);
    static QString _passphraseSecretKey(const QString& id);

    // The application-support directory, created when missing.
    QString _folder() const;
    // The path of the workspaces file, creating its directory when missing.
    QString _file() const;
    // The path of the network settings file beside it.
    QString _networkFile() const;
    // Rewrites the settings file with the workspace's entry replaced by
    // `settings`, or removed when it is null (the file is left alone when it
    // holds no entry of the workspace).
    void _writeNetworkSettings(const QString& id, const NetworkSettings* settings) const;
    void _removeNetworkSettings(const QString& id) const;

    std::shared_ptr<SecretStore> _secretStore;
    DirectoryProvider _directoryProvider;
};

}  // namespace ixo
