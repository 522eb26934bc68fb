/*
 * Turns an answer's object into a target, and a target into the input that creates one. Both
 * readers end in fromJsonView, where syncTargetKindFromString chooses the kind; toJson makes the
 * opposite choice on the way out. The two directions are not symmetrical: id and the last-run
 * fields are only read, the authentication header only written.
 */
#include "models/sync_target.h"

#include "json/json_document.h"
#include "json/json_reading.h"

namespace ixo {

SyncTargetKind syncTargetKindFromString(std::optional<QAnyStringView> word) {
    // An empty optional compares unequal to the word, so it takes the graphql branch without being
    // dereferenced.
    return word == QUtf8StringView("REST_OPENAPI") ? SyncTargetKind::restOpenapi
                                                   : SyncTargetKind::graphql;
}

SyncTarget SyncTarget::fromJson(const Json& object) {
    // The temporary document lives until the whole return expression is done, so the view of its
    // root stays valid while the fields are read.
    return fromJsonView(JsonDocument::copyOf(object).root());
}

SyncTarget SyncTarget::fromJsonView(JsonView value) {
    const JsonFields object(
        value, {"id", "projectId", "repositoryId", "name", "kind", "baseUrl", "graphqlPath",
                "openapiPath", "lastSyncedAt", "lastSyncStatus", "lastSyncError", "active"});
    SyncTarget target;
    target.id = json::identifier(object, "id");
    target.projectId = json::optionalText(object, "projectId");
    target.repositoryId = json::optionalText(object, "repositoryId");
    target.name = json::text(object, "name");
    QString word;
    target.kind = syncTargetKindFromString(json::optionalWord(object, "kind", word));
    target.baseUrl = json::text(object, "baseUrl");
    target.graphqlPath = json::optionalText(object, "graphqlPath");
    target.openapiPath = json::optionalText(object, "openapiPath");
    target.lastSyncedAt = json::optionalText(object, "lastSyncedAt");
    target.lastSyncStatus = json::optionalText(object, "lastSyncStatus");
    target.lastSyncError = json::optionalText(object, "lastSyncError");
    target.active = json::flag(object, "active");
    return target;
}

Json SyncTarget::toJson(const std::optional<QString>& authHeaderName,
                        const std::optional<QString>& authHeaderValue) const {
    Json object = Json::object();
    object["projectId"] = json::orNull(projectId);
    object["repositoryId"] = json::orNull(repositoryId);
    object["name"] = json::string(name);
    // The word first read is not kept: a target whose kind came as "SOAP" is graphql here and is
    // sent as "GRAPHQL".
    object["kind"] = kind == SyncTargetKind::restOpenapi ? "REST_OPENAPI" : "GRAPHQL";
    object["baseUrl"] = json::string(baseUrl);
    object["graphqlPath"] = json::orNull(graphqlPath);
    object["openapiPath"] = json::orNull(openapiPath);
    object["authHeaderName"] = json::orNull(authHeaderName);
    object["authHeaderValue"] = json::orNull(authHeaderValue);
    object["active"] = active;
    return object;
}

}  // namespace ixo
