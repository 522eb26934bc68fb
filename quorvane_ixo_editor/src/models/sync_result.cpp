/*
 * Reads a sync run's outcome through one reader: a held value is first copied into a document, so
 * both entry points apply the same defaults.
 */
#include "models/sync_result.h"

#include "json/json_document.h"
#include "json/json_reading.h"

namespace ixo {

SyncResult SyncResult::fromJson(const Json& object) {
    return fromJsonView(JsonDocument::copyOf(object).root());
}

SyncResult SyncResult::fromJsonView(JsonView value) {
    const JsonFields object(value, {"created", "updated", "deactivated", "status", "error"});
    SyncResult result;
    result.created = json::optionalInteger(object, "created").value_or(0);
    result.updated = json::optionalInteger(object, "updated").value_or(0);
    result.deactivated = json::optionalInteger(object, "deactivated").value_or(0);
    // The fallback matches the struct's default, so an answer without a status does not count as a
    // success.
    result.status = json::text(object, "status", QStringLiteral("FAILED"));
    result.error = json::optionalText(object, "error");
    return result;
}

}  // namespace ixo
