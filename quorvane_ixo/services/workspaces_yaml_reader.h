#pragma once

#include "models/workspace.h"

#include <QByteArray>

namespace ixo {

// Files larger than this are not parsed: they read as unreadable.
inline constexpr qsizetype workspacesFileSizeLimit = 8 * 1024 * 1024;

// What the workspaces file yields, and whether rewriting it would lose some of
// what it holds (it is not valid UTF-8, not exactly one YAML document, repeats
// a key, has the wrong root, holds its workspaces in the wrong shape or skips
// some of them, or is too large).
struct WorkspacesYamlReading {
    WorkspaceLoadResult result;
    bool damaged = false;
};

// Valid UTF-8 holding exactly one YAML document, with no mapping that repeats
// a key (the settings file beside the workspaces file is read by the same
// rules).
bool _isOneSoundYamlDocument(const QByteArray& bytes);

// Reads the bytes of the workspaces file. Never throws for bad content: what
// cannot be read yields the empty result.
WorkspacesYamlReading _readWorkspacesYaml(const QByteArray& bytes);

}  // namespace ixo
