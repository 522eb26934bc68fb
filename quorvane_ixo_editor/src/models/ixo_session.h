#pragma once

#include "json/json.h"

#include <QString>

#include <optional>

namespace ixo {

// The signed-in user with the session token, as the login mutation gives it.
struct IxoSession {
    QString id;
    QString token;
    QString email;
    std::optional<QString> corporationId;
    std::optional<QString> name;
    std::optional<QString> avatarUrl;

    // From an object of an answer.
    static IxoSession fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static IxoSession fromJson(const Json& object);

    bool operator==(const IxoSession&) const = default;
};

}  // namespace ixo
