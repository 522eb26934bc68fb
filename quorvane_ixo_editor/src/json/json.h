#pragma once

// Only the declarations: the records' headers name the types, and the sources
// that read and write JSON include their definitions themselves.
#include <nlohmann/json_fwd.hpp>

namespace ixo {

// The JSON the client writes (and tests build answers with): keeps the order
// of keys as written, and integers apart from fractional numbers.
using Json = nlohmann::ordered_json;

// An answer as the client reads it (json/json_document.h), and a value in
// it (json/json_view.h).
class JsonDocument;
class JsonView;

}  // namespace ixo
