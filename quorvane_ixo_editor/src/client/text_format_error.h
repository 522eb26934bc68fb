#pragma once

#include <stdexcept>

namespace ixo {

// An answer body whose bytes are not valid in the charset it is read with.
class TextFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ixo
