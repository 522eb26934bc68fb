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
    bool boolean() const { return as<bool>(); }
    std::int64_t integer() const { return as<std::int64_t>(); }
    std::uint64_t unsignedInteger() const { return as<std::uint64_t>(); }
    double number() const { return as<double>(); }
    std::string_view string() const { return as<std::string_view>(); }

    // The count of a list's elements or of an object's members (a key given
    // twice counts twice), for reserving room: counts from 16,777,215 up are
    // given as that one; 0 for an empty one and for any other value.
    std::size_t sizeHint() const;
    // The first element of a non-empty list.
    JsonView front() const;

    // Calls visit(JsonView) for each element of a list, in order; nothing for
    // any other value.
    template <typename Visit>
    void forEachElement(Visit&& visit) const {
        simdjson::dom::array list;
        if (_element.get(list) == simdjson::SUCCESS) {
            for (const simdjson::dom::element element : list) {
                visit(JsonView(element));
            }
        }
    }

    // Calls visit(std::string_view key, JsonView value) for each member of an
    // object, in the order written, a repeated key each time; nothing for any
    // other value.
    template <typename Visit>
    void forEachMember(Visit&& visit) const {
        simdjson::dom::object object;
        if (_element.get(object) == simdjson::SUCCESS) {
            for (const simdjson::dom::key_value_pair member : object) {
                visit(member.key, JsonView(member.value));
            }
        }
    }

    simdjson::dom::element element() const { return _element; }

private:
    template <typename T>
    T as() const {
        T value{};
        // The caller asked for the value's own type: nothing to fail.
        const simdjson::error_code unused = _element.get(value);
        static_cast<void>(unused);
        return value;
    }

    simdjson::dom::element _element;
};

}  // namespace ixo
