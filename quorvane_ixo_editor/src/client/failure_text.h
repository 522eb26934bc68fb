#pragma once

#include <QString>
#include <QStringList>

#include <exception>

namespace ixo {

// The text a screen shows for whatever an operation threw: a BackendError
// gives "Exception: " and its message, any other failure its own text.
QString failureText(const std::exception& failure);
QString failureText(std::exception_ptr failure);

// Whether a write that failed so may still have been applied: true for
// everything but the backend's own refusal (a status other than 200, a
// GraphQL error, an answer without data), such as a connection that broke or
// went silent after the request was sent, or an answer that could not be read.
bool writeMayHaveLanded(std::exception_ptr failure);

// Whether the backend refused the request because it no longer accepts the
// session (it restarted, or the token expired), so that signing in again is
// the way on. The one test for it in the program: a GraphQL error whose code
// is "UNAUTHENTICATED", or, from a backend that sends no code, whose message
// is exactly one of sessionEndedMessages. A refused access key (status 401)
// or corporation is not an ended session: a new sign-in would not help.
bool sessionEnded(std::exception_ptr failure);

// Whether the backend could not be reached at all: no connection was made
// (refused, host not found, a failed TLS handshake, a proxy that let nothing
// through), so nothing reached it. Then what it sent before can be read
// offline. An HTTP answer, whatever its status, or a connection that broke
// or went silent after the request went out, is not that.
bool backendUnreachable(std::exception_ptr failure);
inline constexpr const char* sessionEndedCode = "UNAUTHENTICATED";
extern const QStringList sessionEndedMessages;

}  // namespace ixo
