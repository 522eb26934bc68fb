#pragma once

#include "json/json.h"

#include <QAnyStringView>
#include <QString>

#include <optional>

namespace ixo {

enum class SyncTargetKind { graphql, restOpenapi };

// "REST_OPENAPI" gives restOpenapi; every other word, and no value, graphql.
SyncTargetKind syncTargetKindFromString(std::optional<QAnyStringView> word);

// A service whose schema the backend reads to fill a project's contracts.
// The service's authentication header is never part of it: it is sent once,
// when the target is created, and never read back.
struct SyncTarget {
    QString id;
    std::optional<QString> projectId;
    std::optional<QString> repositoryId;
    QString name;
    SyncTargetKind kind = SyncTargetKind::graphql;
    QString baseUrl;
    std::optional<QString> graphqlPath;
    std::optional<QString> openapiPath;
    std::optional<QString> lastSyncedAt;
    std::optional<QString> lastSyncStatus;
    std::optional<QString> lastSyncError;
    bool active = true;

    // From an object of an answer.
    static SyncTarget fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static SyncTarget fromJson(const Json& object);
    // The create mutation's input, with the authentication header's name and
    // value; never carries id or the last-run fields.
    Json toJson(const std::optional<QString>& authHeaderName = std::nullopt,
                const std::optional<QString>& authHeaderValue = std::nullopt) const;

    bool operator==(const SyncTarget&) const = default;
};

}  // namespace ixo
