/*
 * Relocates a workspaces file between two data folders by copying, renaming and deleting, and
 * reports the outcome in the returned value. moveWorkspacesFile first rules out the cases with
 * nothing to do; copyBeside then writes a temporary file in the target folder, which gets its
 * final name before the earlier file is deleted. A step that fails deletes the copy made so far,
 * and its reason travels in the error text to failureText.
 */
#include "services/workspaces_file_move.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <unistd.h>

#include <utility>

namespace ixo {

namespace {

const QString fileName = QStringLiteral("workspaces.yaml");

// exists() follows a link and is false when the link's target is gone; isSymLink() makes such a
// broken link count as a taken name too.
bool present(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Copies `from` into a new file in `folder`, complete and on disk. The copy's
// name is returned in `copyPath`; on failure nothing is left behind.
bool copyBeside(const QString& from, const QString& folder, QString& copyPath, QString& error) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString();
        return false;
    }
    // Created in the target folder, not in the system's temporary one, so that the later rename
    // stays within one file system.
    QTemporaryFile copy(QDir(folder).filePath(fileName + QStringLiteral(".moving-XXXXXX")));
    if (!copy.open()) {
        error = copy.errorString();
        return false;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(64 * 1024);
        if (block.isEmpty() && source.error() != QFileDevice::NoError) {
            error = source.errorString();
            return false;
        }
        if (copy.write(block) != block.size()) {
            error = copy.errorString();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        error = source.errorString();
        return false;
    }
    // flush() empties Qt's buffer into the system and fsync() waits for the disk; the earlier file
    // is deleted later on the strength of this copy.
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        error = copy.errorString();
        return false;
    }
    // Up to here each early return lets the destructor delete the partial copy; from here on the
    // caller has to rename or remove it.
    copy.setAutoRemove(false);
    copyPath = copy.fileName();
    return true;
}

}  // namespace

QString WorkspacesFileMove::failureText() const {
    if (outcome != Outcome::failed) {
        return {};
    }
    // One call with three arguments fills the places in a single pass, so a path that itself
    // contains "%2" is not substituted again.
    return QStringLiteral(
               "The workspaces file \"%1\" could not be moved to \"%2\" (%3). It stays where it "
               "is and is used from there; moving it will be tried again at the next start.")
        .arg(from, to, error);
}

WorkspacesFileMove moveWorkspacesFile(const QString& fromFolder, const QString& toFolder) {
    WorkspacesFileMove move;
    if (fromFolder.isEmpty() || toFolder.isEmpty()) {
        return move;
    }
    move.from = QDir(fromFolder).filePath(fileName);
    move.to = QDir(toFolder).filePath(fileName);
    const QFileInfo from(move.from);
    if (!from.isFile() || QDir::cleanPath(QDir(fromFolder).absolutePath()) ==
                              QDir::cleanPath(QDir(toFolder).absolutePath())) {
        return move;
    }
    if (present(move.to)) {
        move.outcome = WorkspacesFileMove::Outcome::keptNewFile;
        return move;
    }
    const auto fail = [&move](QString error) {
        move.outcome = WorkspacesFileMove::Outcome::failed;
        move.error = std::move(error);
        return move;
    };
    if (!QDir().mkpath(toFolder) || !QFileInfo(toFolder).isDir()) {
        return fail(QStringLiteral("the folder \"%1\" cannot be created").arg(toFolder));
    }

    // A complete copy first, then given its name without replacing anything,
    // and only then is the earlier file removed: at every step one whole copy
    // exists, and a file that appeared meanwhile in the new folder wins.
    QString copyPath;
    QString error;
    if (!copyBeside(move.from, toFolder, copyPath, error)) {
        return fail(error);
    }
    QFile copy(copyPath);
    // QFile::rename refuses an existing target, which covers a file created after the check above;
    // the second look at the target tells that case from a real failure.
    if (!copy.rename(move.to)) {
        const QString renameError = copy.errorString();
        QFile::remove(copyPath);
        if (present(move.to)) {
            move.outcome = WorkspacesFileMove::Outcome::keptNewFile;
            return move;
        }
        return fail(renameError);
    }
    QFile earlier(move.from);
    if (!earlier.remove()) {
        const QString removeError = earlier.errorString();
        // With the new copy gone, the earlier file is again the one in use and the next attempt
        // does not stop at keptNewFile.
        QFile::remove(move.to);
        return fail(QStringLiteral("the earlier file cannot be removed: %1").arg(removeError));
    }
    QDir().rmdir(fromFolder);
    move.outcome = WorkspacesFileMove::Outcome::moved;
    return move;
}

}  // namespace ixo
