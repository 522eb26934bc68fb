#pragma once

#include "models/json.h"

#include <QString>

namespace ixo {

// One project of the signed-in user's corporation; only ever read.
struct IxoProject {
    QString id;
    QString name;

    // From an object of an answer.
    static IxoProject fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static IxoProject fromJson(const Json& object);

    bool operator==(const IxoProject&) const = default;
};

}  // namespace ixo
