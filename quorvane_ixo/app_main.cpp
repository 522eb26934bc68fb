#include "app_main.h"

#include "quorvane_ixo_app.h"
#include "services/secure_secret_store.h"
#include "services/workspace_store.h"
#include "services/workspaces_file_move.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace ixo {

namespace {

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
            std::fprintf(stderr, "QuorvaneIxo: %s\n", qPrintable(move.failureText()));
            return earlier;
        default:
            return folder;
    }
}

}  // namespace

QWidget* appMain() {
    QuorvaneIxoApp::prepareApplication();
    return new QuorvaneIxoApp(
        WorkspaceStore(std::make_shared<SecureSecretStore>(), workspacesFolder()));
}

void registerSecretStorePlatform() {}

}  // namespace ixo
