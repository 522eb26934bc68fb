#pragma once

#include <stdexcept>
#include <string>

namespace ixo {

// A backend answer that does not have the shape the client reads: a missing
// key, or a value of another JSON type than the one expected.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ixo
