#pragma once

#include <stdexcept>

namespace ixo {

// An answer body that is not a JSON text. Carries where the reading stopped
// and why.
class JsonSyntaxError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ixo
