#pragma once

// Only the declaration: the records' headers name the type, and the sources
// that read and write JSON include <nlohmann/json.hpp> themselves.
#include <nlohmann/json_fwd.hpp>

namespace ixo {

// The JSON of the wire: keeps the order of keys as written, and integers
// apart from fractional numbers.
using Json = nlohmann::ordered_json;

}  // namespace ixo
