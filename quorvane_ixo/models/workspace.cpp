/*
 * Converts workspaces between a parsed YAML mapping and the ordered key and text pairs that are
 * written out. Reading goes through yamlMember() and yamlTextForm(), so a missing member and a
 * null one look the same here. The source travels as a word in both directions.
 */
#include "models/workspace.h"

#include "models/yaml_text.h"

#include <yaml-cpp/yaml.h>

namespace ixo {

QString workspaceSourceWord(WorkspaceSource source) {
    switch (source) {
        case WorkspaceSource::vadro:
            return QStringLiteral("vadro");
        case WorkspaceSource::manual:
            break;
    }
    return QStringLiteral("manual");
}

WorkspaceSource _sourceFromString(const std::optional<QString>& word) {
    // An empty optional never equals a string, so a missing word also ends up as manual.
    return word == QStringLiteral("vadro") ? WorkspaceSource::vadro : WorkspaceSource::manual;
}

Workspace::Workspace(QString id, QString name, QString base_url, WorkspaceSource source,
                     std::optional<QString> vadro_project_id,
                     std::optional<QString> vadro_project_name)
    : _id(std::move(id)),
      _name(std::move(name)),
      _base_url(std::move(base_url)),
      _source(source),
      _vadro_project_id(std::move(vadro_project_id)),
      _vadro_project_name(std::move(vadro_project_name)) {}

Workspace Workspace::fromYamlMap(const YAML::Node& mapping) {
    const auto text = [&mapping](std::string_view key) {
        return yamlTextForm(yamlMember(mapping, key));
    };
    // A missing or null id becomes the text "null", while a missing name or URL becomes empty. The
    // project members stay optional, so their absence survives a round trip through toMap().
    return Workspace(text("id").value_or(QStringLiteral("null")), text("name").value_or(QString()),
                     text("base_url").value_or(QString()), _sourceFromString(text("source")),
                     text("vadro_project_id"), text("vadro_project_name"));
}

WorkspaceMap Workspace::toMap() const {
    WorkspaceMap map{
        {QStringLiteral("id"), _id},
        {QStringLiteral("name"), _name},
        {QStringLiteral("base_url"), _base_url},
        {QStringLiteral("source"), workspaceSourceWord(_source)},
    };
    // Tests presence, not content: an empty project id is still written, and only an absent one is
    // left out.
    if (_vadro_project_id) {
        map.append({QStringLiteral("vadro_project_id"), *_vadro_project_id});
    }
    if (_vadro_project_name) {
        map.append({QStringLiteral("vadro_project_name"), *_vadro_project_name});
    }
    return map;
}

WorkspaceLoadResult::WorkspaceLoadResult(QList<Workspace> workspaces,
                                         std::optional<QString> active_workspace_id)
    : _workspaces(std::move(workspaces)), _active_workspace_id(std::move(active_workspace_id)) {}

}  // namespace ixo
