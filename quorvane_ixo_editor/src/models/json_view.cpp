/*
 * Translates the parser's element types into the view's own kinds and gives a count for lists and
 * objects.
 */
#include "models/json_view.h"

namespace ixo {

JsonView::Type JsonView::type() const {
    using simdjson::dom::element_type;
    switch (_element.type()) {
        case element_type::ARRAY:
            return Type::list;
        case element_type::OBJECT:
            return Type::object;
        case element_type::INT64:
            return Type::integer;
        case element_type::UINT64:
            return Type::unsignedInteger;
        case element_type::DOUBLE:
            return Type::number;
        case element_type::STRING:
            return Type::string;
        case element_type::BOOL:
            return Type::boolean;
        case element_type::NULL_VALUE:
            // Null leaves the switch for the return behind it, which also gives the function a
            // result on every path.
            break;
    }
    return Type::null;
}

std::size_t JsonView::sizeHint() const {
    // The type test has to come first: value_unsafe() takes the result without looking at its
    // error code.
    if (_element.is_array()) {
        return _element.get_array().value_unsafe().size();
    }
    if (_element.is_object()) {
        return _element.get_object().value_unsafe().size();
    }
    return 0;
}

}  // namespace ixo
