#include "models/json_object.h"

namespace ixo {

JsonObject::JsonObject(JsonView value) {
    if (!value.isObject()) {
        return;
    }
    value.forEachMember([this](std::string_view key, JsonView member) {
        _members.append({key, member.element()});
    });
}

std::optional<JsonView> JsonObject::find(std::string_view key) const {
    // From the end: the first match is the last value of that key.
    for (auto it = _members.crbegin(); it != _members.crend(); ++it) {
        if (it->first == key) {
            return JsonView(it->second);
        }
    }
    return std::nullopt;
}

}  // namespace ixo
