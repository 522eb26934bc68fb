/*
 * Reads a project from an answer object and defines the id of the pickers' common entry.
 */
#include "models/ixo_project.h"

#include "json/json_document.h"
#include "json/json_reading.h"

namespace ixo {

const QString IxoProject::commonId = QStringLiteral("__global__");

IxoProject IxoProject::fromJson(const Json& object) {
    return fromJsonView(JsonDocument::copyOf(object).root());
}

IxoProject IxoProject::fromJsonView(JsonView value) {
    const JsonFields object(value, {"id", "name"});
    // Filled by position: id first, then name, as the struct declares them.
    return {json::identifier(object, "id"), json::text(object, "name")};
}

}  // namespace ixo
