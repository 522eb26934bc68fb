#include "models/ixo_project.h"

#include "models/json_reading.h"

namespace ixo {

IxoProject IxoProject::fromJson(const Json& object) {
    return {json::identifier(object, "id"), json::text(object, "name")};
}

}  // namespace ixo
