#pragma once

#include "models/json.h"

#include <QString>

namespace ixo {

// One project of the signed-in user's corporation; only ever read.
struct IxoProject {
    QString id;
    QString name;

    static IxoProject fromJson(const Json& object);

    bool operator==(const IxoProject&) const = default;
};

}  // namespace ixo
