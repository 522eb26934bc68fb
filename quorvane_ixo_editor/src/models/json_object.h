#pragma once

#include "models/json_view.h"

#include <QVarLengthArray>

#include <optional>
#include <string_view>
#include <utility>

namespace ixo {

// The members of one JSON object, gathered once to be read by key. A key
// written more than once has its last value, as every reader of the wire
// JSON has always taken it.
class JsonObject {
public:
    // Any other value than an object has no members.
    explicit JsonObject(JsonView value);

    // The value under key, or no value when the key is missing.
    std::optional<JsonView> find(std::string_view key) const;

private:
    QVarLengthArray<std::pair<std::string_view, simdjson::dom::element>, 16> _members;
};

}  // namespace ixo
