#pragma once

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace YAML {
class Node;
}

namespace ixo {

// How a workspace came to be.
enum class WorkspaceSource {
    manual,  // entered by hand or created by the first sign-in
    vadro,   // imported from an upstream Vadro project
};

// The word of a source in the workspaces file: "manual" or "vadro".
QString workspaceSourceWord(WorkspaceSource source);

// "vadro" gives vadro; every other word, and no word at all, gives manual.
WorkspaceSource _sourceFromString(const std::optional<QString>& word);

// Keys and texts of a workspace in the order they are written to the file.
using WorkspaceMap = QList<std::pair<QString, QString>>;

// One saved connection to a backend. Workspaces are matched by id alone.
class Workspace {
public:
    Workspace(QString id, QString name, QString base_url,
              WorkspaceSource source = WorkspaceSource::manual,
              std::optional<QString> vadro_project_id = std::nullopt,
              std::optional<QString> vadro_project_name = std::nullopt);

    // Builds a workspace from one mapping of the workspaces file. Missing or
    // null members read as described in the file format; a member that holds
    // a sequence or mapping where a text is expected throws std::runtime_error.
    static Workspace fromYamlMap(const YAML::Node& mapping);

    const QString& id() const { return _id; }
    const QString& name() const { return _name; }
    const QString& base_url() const { return _base_url; }
    WorkspaceSource source() const { return _source; }
    const std::optional<QString>& vadro_project_id() const { return _vadro_project_id; }
    const std::optional<QString>& vadro_project_name() const { return _vadro_project_name; }

    // "id", "name", "base_url", "source", then "vadro_project_id" and
    // "vadro_project_name" only when present (also when empty).
    WorkspaceMap toMap() const;

    bool operator==(const Workspace& other) const = default;

private:
    QString _id;
    QString _name;
    QString _base_url;
    WorkspaceSource _source;
    std::optional<QString> _vadro_project_id;
    std::optional<QString> _vadro_project_name;
};

// What was read from the workspaces file: the workspaces in file order and the
// identifier recorded as active (not checked against the list).
class WorkspaceLoadResult {
public:
    WorkspaceLoadResult() = default;
    WorkspaceLoadResult(QList<Workspace> workspaces, std::optional<QString> active_workspace_id);

    const QList<Workspace>& workspaces() const { return _workspaces; }
    const std::optional<QString>& active_workspace_id() const { return _active_workspace_id; }

    bool operator==(const WorkspaceLoadResult& other) const = default;

private:
    QList<Workspace> _workspaces;
    std::optional<QString> _active_workspace_id;
};

}  // namespace ixo
