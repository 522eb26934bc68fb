#pragma once

#include <stdexcept>

namespace ixo {

// A request that never got an HTTP answer: a URL that does not parse, a
// refused or broken connection, a TLS failure. Carries Qt's own text.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace ixo
