#pragma once

#include <nlohmann/json.hpp>

namespace ixo {

// The JSON of the wire: keeps the order of keys as written, and integers
// apart from fractional numbers.
using Json = nlohmann::ordered_json;

}  // namespace ixo
