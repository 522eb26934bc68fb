#pragma once

#include <QString>

#include <exception>

namespace ixo {

// The text a screen shows for whatever an operation threw: a BackendError
// gives "Exception: " and its message, any other failure its own text.
QString failureText(const std::exception& failure);
QString failureText(std::exception_ptr failure);

}  // namespace ixo
