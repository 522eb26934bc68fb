#include "json/json_fields.h"

#include <QtGlobal>

#include <algorithm>
#include <cstring>

namespace ixo {

namespace {

// A key read by a record is most often the very literal it listed.
bool sameKey(std::string_view listed, std::string_view key) {
    return listed.size() == key.size() &&
           (listed.data() == key.data() || std::memcmp(listed.data(), key.data(), key.size()) == 0);
}

}  // namespace

JsonFields::JsonFields(JsonView value, std::initializer_list<std::string_view> keys) {
    _keys.append(keys.begin(), qsizetype(keys.size()));
    _values.resize(_keys.size());
    _found.resize(_keys.size());
    std::fill(_found.begin(), _found.end(), false);
    _count = std::size_t(_keys.size());
    std::size_t next = 0;
    value.forEachMember([&](std::string_view key, JsonView member) {
        const std::size_t index = indexOf(key, next);
        if (index < _count) {
            _values[index] = member.element();
            _found[index] = true;
            next = index + 1;
        }
    });
}

std::optional<JsonView> JsonFields::find(std::string_view key) const {
    const std::size_t index = indexOf(key, _next);
    Q_ASSERT_X(index < _count, "JsonFields::find", "a key not listed");
    if (index >= _count) {
        return std::nullopt;
    }
    _next = index + 1;
    return _found[index] ? std::optional<JsonView>(JsonView(_values[index])) : std::nullopt;
}

// The index of key among the keys, searched from `from` round to it; _count
// when it is not one of them.
std::size_t JsonFields::indexOf(std::string_view key, std::size_t from) const {
    for (std::size_t searched = 0, i = from; searched < _count; ++searched, ++i) {
        if (i >= _count) {
            i = 0;
        }
        if (sameKey(_keys[i], key)) {
            return i;
        }
    }
    return _count;
}

}  // namespace ixo
