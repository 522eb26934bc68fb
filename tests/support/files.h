#pragma once

// Files of the tests' temporary folders, written and read whole.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace ixo::test {

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes bytes as the whole file, making its folder first.
inline bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A workspaces file holding the one workspace "w1", as the first versions
// wrote it; activeWorkspaceId as it stands in the file: null or a quoted id.
inline QByteArray oneWorkspaceFile(const char* activeWorkspaceId) {
    return QByteArray(
               "quorvane_ixo:\n"
               "  version: \"1\"\n"
               "  active_workspace_id: ") +
           activeWorkspaceId +
           "\n"
           "  workspaces:\n"
           "    - id: \"w1\"\n"
           "      name: \"Antigo\"\n"
           "      base_url: \"https://old.example\"\n"
           "      source: \"manual\"\n";
}

}  // namespace ixo::test
