/*
 * Maps the parser's own element types onto the kinds the record readers switch on, and reaches
 * into lists and objects for a count or a first element.
 */
#include "json/json_view.h"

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
            break;
    }
    return Type::null;
}

// get() reports a type mismatch as an error code, so each attempt is also the type test.
std::size_t JsonView::sizeHint() const {
    simdjson::dom::array list;
    if (_element.get(list) == simdjson::SUCCESS) {
        return list.size();
    }
    simdjson::dom::object object;
    if (_element.get(object) == simdjson::SUCCESS) {
        return object.size();
    }
    return 0;
}

// Callers make sure of a non-empty list first: the error code is dropped here and the length is
// not looked at.
JsonView JsonView::front() const {
    simdjson::dom::array list;
    const simdjson::error_code unused = _element.get(list);
    static_cast<void>(unused);
    return JsonView(*list.begin());
}

}  // namespace ixo
