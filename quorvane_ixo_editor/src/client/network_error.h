#pragma once

#include <stdexcept>

namespace ixo {

// A request that never got an HTTP answer: a URL that does not parse, a
// refused or broken connection, a TLS failure. Carries Qt's own text.
class NetworkError : public std::runtime_error {
public:
    // Whether the backend may have received the request. A connection that
    // broke after the request went out leaves a write's fate unknown; a
    // refused connection, an unknown host, a failed handshake or a proxy
    // that let nothing through did not carry a byte of it to the backend.
    enum class Reach { mayHaveArrived, neverSent };

    explicit NetworkError(const std::string& text, Reach reach = Reach::mayHaveArrived)
        : std::runtime_error(text), _reach(reach) {}

    bool neverSent() const { return _reach == Reach::neverSent; }

private:
    Reach _reach;
};

}  // namespace ixo
