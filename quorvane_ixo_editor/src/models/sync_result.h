#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace ixo {

// The outcome of one sync run.
struct SyncResult {
    qint64 created = 0;
    qint64 updated = 0;
    qint64 deactivated = 0;
    QString status = QStringLiteral("FAILED");
    std::optional<QString> error;

    // From an object of an answer.
    static SyncResult fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static SyncResult fromJson(const Json& object);

    bool isSuccess() const { return status == QLatin1String("SUCCESS"); }

    bool operator==(const SyncResult&) const = default;
};

}  // namespace ixo
