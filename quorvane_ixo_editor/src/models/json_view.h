#pragma once

#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ixo {

// A read-only view of one value in a parsed JSON document (JsonDocument); it
// is valid while that document lives. Integers stay apart from fractional
// numbers: a number written without a fraction or an exponent is an integer.
class JsonView {
public:
    // unsignedInteger: an integer above the largest signed 64-bit one.
    enum class Type { null, boolean, integer, unsignedInteger, number, string, list, object };

    explicit JsonView(simdjson::dom::element element) : _element(element) {}

    Type type() const;
    bool isNull() const { return _element.is_null(); }
    bool isList() const { return _element.is_array(); }
    bool isObject() const { return _element.is_object(); }

    // The value itself; each only for the value of its type.
    bool boolean() const { return _element.get_bool().value_unsafe(); }
    std::int64_t integer() const { return _element.get_int64().value_unsafe(); }
    std::uint64_t unsignedInteger() const { return _element.get_uint64().value_unsafe(); }
    double number() const { return _element.get_double().value_unsafe(); }
    std::string_view string() const { return _element.get_string().value_unsafe(); }

    // The count of a list's elements or of an object's members (a key given
    // twice counts twice), for reserving room: counts from 16,777,215 up are
    // given as that one; 0 for an empty one and for any other value.
    std::size_t sizeHint() const;
    // The first element of a non-empty list.
    JsonView front() const { return JsonView(*_element.get_array().value_unsafe().begin()); }

    // Calls visit(JsonView) for each element of a list, in order.
    template <typename Visit>
    void forEachElement(Visit&& visit) const {
        for (const simdjson::dom::element element : _element.get_array().value_unsafe()) {
            visit(JsonView(element));
        }
    }

    // Calls visit(std::string_view key, JsonView value) for each member of an
    // object, in the order written, a repeated key each time.
    template <typename Visit>
    void forEachMember(Visit&& visit) const {
        for (const simdjson::dom::key_value_pair member : _element.get_object().value_unsafe()) {
            visit(member.key, JsonView(member.value));
        }
    }

    simdjson::dom::element element() const { return _element; }

private:
    simdjson::dom::element _element;
};

}  // namespace ixo
