#pragma once

#include <QString>

namespace ixo {

// What became of a workspaces file found in an earlier data folder.
struct WorkspacesFileMove {
    enum class Outcome {
        nothingToMove,  // no workspaces file in the earlier folder
        moved,          // it is now in the new folder, and only there
        keptNewFile,    // the new folder holds one already; both were left alone
        failed,         // it could not be moved and is still where it was
    };

    Outcome outcome = Outcome::nothingToMove;
    QString from;   // the file in the earlier folder
    QString to;     // the file in the new folder
    QString error;  // why it failed (failed only)

    // A readable English sentence for `failed`; empty otherwise.
    QString failureText() const;
};

// Moves "workspaces.yaml" from `fromFolder` to `toFolder` (created when
// missing) when the first holds one and the second holds none. Never replaces
// a file and never removes the only copy: after a failure the file is where it
// was, and nothing is left half-written in `toFolder`. Emptied earlier folders
// are removed, up to and including `fromFolder`'s parent.
WorkspacesFileMove moveWorkspacesFile(const QString& fromFolder, const QString& toFolder);

}  // namespace ixo
