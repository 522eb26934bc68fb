/*
 * Reads the signed-in user from an answer object, through a document copy when the value is held
 * by nlohmann::json.
 */
#include "models/ixo_session.h"

#include "json/json_document.h"
#include "json/json_reading.h"

namespace ixo {

IxoSession IxoSession::fromJson(const Json& object) {
    return fromJsonView(JsonDocument::copyOf(object).root());
}

IxoSession IxoSession::fromJsonView(JsonView value) {
    const JsonFields object(value, {"id", "token", "email", "corporationId", "name", "avatarUrl"});
    IxoSession session;
    // Absent members do not fail the read: id becomes "null", token and email become empty, the
    // rest hold no value.
    session.id = json::identifier(object, "id");
    session.token = json::text(object, "token");
    session.email = json::text(object, "email");
    session.corporationId = json::optionalText(object, "corporationId");
    session.name = json::optionalText(object, "name");
    session.avatarUrl = json::optionalText(object, "avatarUrl");
    return session;
}

}  // namespace ixo
