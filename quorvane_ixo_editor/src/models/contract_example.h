#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace ixo {

// One saved example call of a contract. Examples are matched by id alone,
// never compared as wholes.
struct ContractExample {
    QString id;
    QString contractId;
    QString name;
    std::optional<QString> requestExample;
    std::optional<QString> responseExample;
    std::optional<qint64> statusCode;

    // From an object of an answer.
    static ContractExample fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static ContractExample fromJson(const Json& object);
    // The mutation input: never carries id or contractId.
    Json toJson() const;
};

}  // namespace ixo
