#pragma once

#include "json/json.h"
#include "json/json_document.h"
#include "shapes/type_names.h"

#include <nlohmann/json.hpp>

#include <string_view>

// The two readings of a JSON text that shapes and examples are walked in,
// behind one interface: kind, text, members, elements and identity.
namespace ixo::shapes {

// A value of a document the fast parser read.
struct FastNode {
    simdjson::dom::element element;

    unsigned kind() const {
        switch (element.type()) {
            case simdjson::dom::element_type::ARRAY:
                return kList;
            case simdjson::dom::element_type::OBJECT:
                return kObject;
            case simdjson::dom::element_type::STRING:
                return kText;
            case simdjson::dom::element_type::BOOL:
                return kBoolean;
            case simdjson::dom::element_type::NULL_VALUE:
                return kNull;
            default:
                return kNumber;
        }
    }
    std::string_view text() const {
        std::string_view text;
        // Asked of texts only: nothing to fail.
        const simdjson::error_code unused = element.get(text);
        static_cast<void>(unused);
        return text;
    }
    template <typename Visit>
    void members(Visit&& visit) const {
        simdjson::dom::object object;
        if (element.get(object) == simdjson::SUCCESS) {
            for (const simdjson::dom::key_value_pair member : object) {
                visit(member.key, FastNode{member.value});
            }
        }
    }
    template <typename Visit>
    void elements(Visit&& visit) const {
        simdjson::dom::array list;
        if (element.get(list) == simdjson::SUCCESS) {
            for (const simdjson::dom::element value : list) {
                visit(FastNode{value});
            }
        }
    }
    // Tells one object of the document from the others (as long as the
    // document lives): where its first key is kept; null when it has none.
    const void* identity() const {
        simdjson::dom::object object;
        if (element.get(object) == simdjson::SUCCESS && object.begin() != object.end()) {
            return (*object.begin()).key.data();
        }
        return nullptr;
    }
};

// A value of a document the careful reader read (numbers beyond 64-bit
// integers or beyond a double, which the fast parser refuses).
struct CarefulNode {
    const Json* value;

    unsigned kind() const {
        switch (value->type()) {
            case Json::value_t::array:
                return kList;
            case Json::value_t::object:
                return kObject;
            case Json::value_t::string:
                return kText;
            case Json::value_t::boolean:
                return kBoolean;
            case Json::value_t::null:
                return kNull;
            default:
                return kNumber;
        }
    }
    std::string_view text() const { return value->get_ref<const std::string&>(); }
    template <typename Visit>
    void members(Visit&& visit) const {
        if (value->is_object()) {
            for (const auto& member : value->items()) {
                visit(std::string_view(member.key()), CarefulNode{&member.value()});
            }
        }
    }
    template <typename Visit>
    void elements(Visit&& visit) const {
        if (value->is_array()) {
            for (const Json& element : *value) {
                visit(CarefulNode{&element});
            }
        }
    }
    const void* identity() const { return value; }
};

}  // namespace ixo::shapes
