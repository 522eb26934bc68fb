#pragma once

#include "json/json.h"

#include <QString>

namespace ixo {

// One project of the signed-in user's corporation; only ever read.
struct IxoProject {
    QString id;
    QString name;

    // The entry of the pickers that stands for the contracts common to all
    // projects (those without a project). Never sent as a project.
    static const QString commonId;

    // From an object of an answer.
    static IxoProject fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static IxoProject fromJson(const Json& object);

    bool operator==(const IxoProject&) const = default;
};

}  // namespace ixo
