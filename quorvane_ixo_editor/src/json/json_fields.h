#pragma once

#include "json/json_view.h"

#include <QVarLengthArray>

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace ixo {

// The values a reader wants from one JSON object, gathered in one pass over
// its members: for each wanted key the value written last under it (as every
// reader of the wire JSON has always taken a repeated key); other keys are
// passed over.
class JsonFields {
public:
    // Keys up to this many are kept without an allocation; more are kept too.
    static constexpr qsizetype inlineKeys = 12;

    // Any other value than an object has none of the keys. The keys are best
    // listed in the order the object is usually written.
    JsonFields(JsonView value, std::initializer_list<std::string_view> keys);

    // The value under key, one of the keys listed; no value when missing.
    std::optional<JsonView> find(std::string_view key) const;

private:
    std::size_t indexOf(std::string_view key, std::size_t from) const;

    QVarLengthArray<std::string_view, inlineKeys> _keys;
    QVarLengthArray<simdjson::dom::element, inlineKeys> _values;
    QVarLengthArray<bool, inlineKeys> _found;
    std::size_t _count = 0;
    // Where the next search of a key starts: after the last one found.
    mutable std::size_t _next = 0;
};

}  // namespace ixo
