#pragma once

#include <QString>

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

}  // namespace ixo
