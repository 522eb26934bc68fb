#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace ixo {

// A request that the backend turned down: a status other than 200, a GraphQL
// error, or an answer without data. The message is what the failure supplied;
// it may be absent (a GraphQL error without a message). A GraphQL error may
// also carry a code ("extensions": {"code": ...}), which the text leaves out.
class BackendError : public std::exception {
public:
    explicit BackendError(std::optional<QString> message,
                          std::optional<QString> code = std::nullopt);

    const std::optional<QString>& message() const noexcept { return _message; }
    const std::optional<QString>& code() const noexcept { return _code; }

    // "Exception: <message>", or "Exception" when there is no message.
    QString text() const;
    const char* what() const noexcept override { return _what.c_str(); }

private:
    std::optional<QString> _message;
    std::optional<QString> _code;
    std::string _what;
};

}  // namespace ixo
