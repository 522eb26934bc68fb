#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace ixo {

// A request that the backend turned down: a status other than 200, a GraphQL
// error, or an answer without data. The message is what the failure supplied;
// it may be absent (a GraphQL error without a message).
class BackendError : public std::exception {
public:
    explicit BackendError(std::optional<QString> message);

    const std::optional<QString>& message() const noexcept { return _message; }

    // "Exception: <message>", or "Exception" when there is no message.
    QString text() const;
    const char* what() const noexcept override { return _what.c_str(); }

private:
    std::optional<QString> _message;
    std::string _what;
};

}  // namespace ixo
