#include "services/workspace_store.h"

#include "history/history_store.h"

#include "services/network_settings_yaml.h"
#include "services/secure_secret_store.h"
#include "services/storage_error.h"
#include "services/workspaces_file_move.h"
#include "services/workspaces_yaml_reader.h"
#include "services/workspaces_yaml_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace ixo {

// "ixo.store": what the workspace storage could not do by itself.
Q_LOGGING_CATEGORY(ixoStore, "ixo.store", QtWarningMsg)

namespace {

const QString fileName = QStringLiteral("workspaces.yaml");

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString errorText(const std::error_code& error) {
    return QString::fromStdString(error.message());
}

// The workspaces file as it is now. A file that exists but cannot be opened or
// is not a regular file counts as unreadable.
WorkspacesYamlReading readFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return WorkspacesYamlReading{WorkspaceLoadResult(), true};
    }
    const QByteArray bytes = file.read(workspacesFileSizeLimit + 1);
    if (file.error() != QFileDevice::NoError) {
        return WorkspacesYamlReading{WorkspaceLoadResult(), true};
    }
    return _readWorkspacesYaml(bytes);
}

// The network settings file as it is now; like the workspaces file, one that
// cannot be opened counts as unreadable.
NetworkSettingsReading readNetworkFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        return {};
    }
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return NetworkSettingsReading{{}, true};
    }
    const QByteArray bytes = file.read(workspacesFileSizeLimit + 1);
    if (file.error() != QFileDevice::NoError) {
        return NetworkSettingsReading{{}, true};
    }
    return _readNetworkSettingsYaml(bytes);
}

// Renames an unreadable file (`what` names it in the error) so that the next
// write does not replace it: "<name>.unreadable-<UTC time>" in the same folder.
void moveAside(const QString& path, const QString& what = QStringLiteral("workspaces file")) {
    const QString base =
        path + QStringLiteral(".unreadable-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString target = base;
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n) {
        target = base + QLatin1Char('-') + QString::number(n);
    }
    std::error_code error;
    std::filesystem::rename(fsPath(path), fsPath(target), error);
    if (error) {
        throw StorageError(QStringLiteral("Could not move the unreadable %1 \"%2\" aside: %3")
                               .arg(what, path, errorText(error)));
    }
}

// QSaveFile writes into an unnamed file and gives it a temporary name in the
// same folder ("workspaces.yaml." and six letters) just before renaming it over
// the file (or uses such a name throughout where the file system has no
// unnamed files). A process killed in between leaves that file behind; after
// a successful write nothing of ours can be in flight any more under such a
// name, except from another instance writing at the same moment, whose commit
// then fails with an error instead of replacing the file.
void removeStaleTemporaries(const QDir& folder, const QString& fileName) {
    const QRegularExpression temporary(
        QStringLiteral("^%1\\.[A-Za-z]{6}$").arg(QRegularExpression::escape(fileName)));
    for (const QString& name : folder.entryList({fileName + QStringLiteral(".??????")},
                                                QDir::Files | QDir::Hidden | QDir::System)) {
        if (temporary.match(name).hasMatch()) {
            std::error_code ignored;
            std::filesystem::remove(fsPath(folder.filePath(name)), ignored);
        }
    }
}

// Replaces the file only once the new content is complete on disk, then
// removes what killed writes left.
void writeFile(const QString& path, const QByteArray& bytes,
               const QString& what = QStringLiteral("workspaces file")) {
    QSaveFile file(path);
    const auto failure = [&path, &file, &what] {
        return StorageError(QStringLiteral("Could not write the %1 \"%2\": %3")
                                .arg(what, path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly)) {
        throw failure();
    }
    // A full disk or a file-size limit may take only part of a write without
    // an error, and QSaveFile commits even when its last flush failed: either
    // way the shortened file would replace the old one. So what is left is
    // written again until everything is in or the system says why not, and
    // the buffer is flushed and checked before the commit.
    const auto fail = [&file, &failure] {
        const StorageError error = failure();
        file.cancelWriting();
        throw error;
    };
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            fail();
        }
        written += n;
    }
    if (!file.flush()) {
        fail();
    }
    if (!file.commit()) {
        throw failure();
    }
    removeStaleTemporaries(QFileInfo(path).dir(), QFileInfo(path).fileName());
}

// The application-data folder of the first versions, named after an
// organisation and an application name instead of the application id.
QString earlierDataFolder() {
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return root.isEmpty() ? QString() : QDir(root).filePath(QStringLiteral("Quorvane/QuorvaneIxo"));
}

// The folder of the workspaces file. A file left in the earlier folder is
// moved to the application's folder once, when that holds none; if it cannot
// be moved, it is used where it is and the move is tried again next time.
QString workspacesFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString earlier = earlierDataFolder();
    const WorkspacesFileMove move = moveWorkspacesFile(earlier, folder);
    switch (move.outcome) {
        case WorkspacesFileMove::Outcome::moved:
            // The organisation's folder goes too once it is empty.
            QDir().rmdir(QFileInfo(earlier).path());
            return folder;
        case WorkspacesFileMove::Outcome::failed:
            qCWarning(ixoStore).noquote() << move.failureText();
            return earlier;
        default:
            return folder;
    }
}

}  // namespace

WorkspaceStore::WorkspaceStore(std::shared_ptr<SecretStore> secretStore,
                               DirectoryProvider directoryProvider)
    : _secretStore(std::move(secretStore)), _directoryProvider(std::move(directoryProvider)) {}

WorkspaceStore::WorkspaceStore(std::shared_ptr<SecretStore> secretStore, QString directory)
    : WorkspaceStore(std::move(secretStore), [directory] { return directory; }) {}

WorkspaceStore WorkspaceStore::forApplication() {
    return WorkspaceStore(std::make_shared<SecureSecretStore>(), workspacesFolder());
}

QString WorkspaceStore::_keySecretKey(const QString& id) {
    return QStringLiteral("ixo_key_") + id;
}

QString WorkspaceStore::_tokenSecretKey(const QString& id) {
    return QStringLiteral("ixo_token_") + id;
}

QString WorkspaceStore::_passphraseSecretKey(const QString& id) {
    return QStringLiteral("ixo_client_key_passphrase_") + id;
}

QString WorkspaceStore::_file() const {
    return QDir(_folder()).filePath(fileName);
}

QString WorkspaceStore::_networkFile() const {
    return QDir(_folder()).filePath(networkSettingsFileName);
}

QString WorkspaceStore::_folder() const {
    const QString directory = _directoryProvider ? _directoryProvider() : QString();
    if (directory.isEmpty()) {
        throw StorageError(QStringLiteral("The application-support directory is unavailable"));
    }
    std::error_code error;
    std::filesystem::create_directories(fsPath(directory), error);
    if (!QFileInfo(directory).isDir()) {
        throw StorageError(
            QStringLiteral("Could not create the application-support directory \"%1\": %2")
                .arg(directory, error ? errorText(error) : QStringLiteral("not a directory")));
    }
    return directory;
}

QCoro::Task<WorkspaceLoadResult> WorkspaceStore::loadAll() const {
    co_return readFile(_file()).result;
}

QCoro::Task<> WorkspaceStore::saveAll(QList<Workspace> workspaces,
                                      std::optional<QString> active_workspace_id) const {
    const QString path = _file();
    const QByteArray bytes = _toYamlText(workspaces, active_workspace_id).toUtf8();
    if (readFile(path).damaged) {
        moveAside(path);
    }
    writeFile(path, bytes);
    co_return;
}

QCoro::Task<> WorkspaceStore::upsert(Workspace workspace) const {
    const WorkspaceLoadResult loaded = co_await loadAll();
    QList<Workspace> workspaces;
    for (const Workspace& other : loaded.workspaces()) {
        if (other.id() != workspace.id()) {
            workspaces.append(other);
        }
    }
    const QString active = workspace.id();
    workspaces.append(std::move(workspace));
    co_await saveAll(std::move(workspaces), active);
}

QCoro::Task<Workspace> WorkspaceStore::add(Workspace draft, QString key,
                                           std::optional<QString> token,
                                           std::optional<NetworkChoice> network) const {
    Workspace workspace(QUuid::createUuid().toString(QUuid::WithoutBraces), draft.name(),
                        draft.base_url(), draft.source(), draft.vadro_project_id(),
                        draft.vadro_project_name());
    co_await writeQuorvaneKey(workspace.id(), std::move(key));
    if (token) {
        co_await writeCachedToken(workspace.id(), std::move(*token));
    }
    if (network) {
        co_await saveNetwork(workspace.id(), std::move(*network));
    }
    co_await upsert(workspace);
    co_return workspace;
}

QCoro::Task<> WorkspaceStore::saveNetwork(QString id, NetworkChoice choice) const {
    const bool certificate = choice.settings.hasClientCertificate();
    co_await saveNetworkSettings(id, std::move(choice.settings));
    if (!certificate) {
        co_await writeClientKeyPassphrase(id, std::nullopt);
    } else if (choice.passphrase) {
        co_await writeClientKeyPassphrase(id, std::move(choice.passphrase));
    }
}

QCoro::Task<> WorkspaceStore::remove(QString id) const {
    const WorkspaceLoadResult loaded = co_await loadAll();
    QList<Workspace> workspaces;
    for (const Workspace& other : loaded.workspaces()) {
        if (other.id() != id) {
            workspaces.append(other);
        }
    }
    std::optional<QString> active = loaded.active_workspace_id();
    if (active == id) {
        active.reset();
    }
    co_await saveAll(std::move(workspaces), std::move(active));
    _removeNetworkSettings(id);
    co_await _secretStore->remove(_keySecretKey(id));
    co_await _secretStore->remove(_tokenSecretKey(id));
    co_await _secretStore->remove(_passphraseSecretKey(id));
    if (!HistoryStore::removeFiles(historyFolder(), id)) {
        throw StorageError(QStringLiteral("Could not delete the history of the workspace in \"%1\"")
                               .arg(historyFolder()));
    }
}

QString WorkspaceStore::historyFolder() const {
    return QDir(_folder()).filePath(QStringLiteral("history"));
}

QCoro::Task<std::optional<QString>> WorkspaceStore::readQuorvaneKey(QString id) const {
    co_return co_await _secretStore->read(_keySecretKey(id));
}

QCoro::Task<> WorkspaceStore::writeQuorvaneKey(QString id, QString key) const {
    co_await _secretStore->write(_keySecretKey(id), std::move(key));
}

QCoro::Task<std::optional<QString>> WorkspaceStore::readCachedToken(QString id) const {
    co_return co_await _secretStore->read(_tokenSecretKey(id));
}

QCoro::Task<> WorkspaceStore::writeCachedToken(QString id, QString token) const {
    co_await _secretStore->write(_tokenSecretKey(id), std::move(token));
}

QCoro::Task<NetworkSettings> WorkspaceStore::loadNetworkSettings(QString id) const {
    const NetworkSettingsReading reading = readNetworkFile(_networkFile());
    for (const auto& [entryId, settings] : reading.entries) {
        if (entryId == id) {
            co_return settings;
        }
    }
    co_return NetworkSettings{};
}

QCoro::Task<> WorkspaceStore::saveNetworkSettings(QString id, NetworkSettings settings) const {
    _writeNetworkSettings(id, &settings);
    co_return;
}

void WorkspaceStore::_removeNetworkSettings(const QString& id) const {
    _writeNetworkSettings(id, nullptr);
}

void WorkspaceStore::_writeNetworkSettings(const QString& id,
                                           const NetworkSettings* settings) const {
    const QString path = _networkFile();
    const NetworkSettingsReading reading = readNetworkFile(path);
    NetworkSettingsList entries;
    bool found = false;
    for (const auto& entry : reading.entries) {
        if (entry.first == id) {
            found = true;
        } else {
            entries.append(entry);
        }
    }
    if (settings) {
        entries.append({id, *settings});
    } else if (!found) {
        return;  // nothing of this workspace to remove
    }
    const QString what = QStringLiteral("network settings file");
    if (reading.damaged) {
        moveAside(path, what);
    }
    writeFile(path, _toNetworkSettingsYaml(entries).toUtf8(), what);
}

QCoro::Task<std::optional<QString>> WorkspaceStore::readClientKeyPassphrase(QString id) const {
    co_return co_await _secretStore->read(_passphraseSecretKey(id));
}

QCoro::Task<> WorkspaceStore::writeClientKeyPassphrase(QString id,
                                                       std::optional<QString> passphrase) const {
    if (passphrase) {
        co_await _secretStore->write(_passphraseSecretKey(id), std::move(*passphrase));
    } else {
        co_await _secretStore->remove(_passphraseSecretKey(id));
    }
}

TlsTrust WorkspaceStore::trustOf(const NetworkSettings& settings,
                                 const std::optional<QString>& passphrase) {
    TlsTrust trust;
    trust.pinnedSha256 = settings.pinnedSha256;
    trust.caFile = settings.caFile;
    if (settings.hasClientCertificate()) {
        trust.clientCertificate = ClientCertificate{
            .kind = settings.clientCertificateKind == ClientCertificateKind::pem
                        ? ClientCertificate::Kind::pem
                        : ClientCertificate::Kind::pkcs12,
            .certificateFile = settings.clientCertificate,
            .keyFile = settings.clientKey,
            .passphrase = passphrase.value_or(QString()),
        };
    }
    return trust;
}

QCoro::Task<TlsTrust> WorkspaceStore::tlsTrust(QString id) const {
    const NetworkSettings settings = co_await loadNetworkSettings(id);
    std::optional<QString> passphrase;
    if (settings.hasClientCertificate()) {
        passphrase = co_await readClientKeyPassphrase(id);
    }
    co_return trustOf(settings, passphrase);
}

}  // namespace ixo
