/*
 * Builds the display text once, from _message, which must therefore stay declared before _what in
 * the class.
 */
#include "client/backend_error.h"

namespace ixo {

BackendError::BackendError(std::optional<QString> message, std::optional<QString> code)
    : _message(std::move(message)), _code(std::move(code)), _what(text().toStdString()) {}

QString BackendError::text() const {
    return _message ? QStringLiteral("Exception: ") + *_message : QStringLiteral("Exception");
}

}  // namespace ixo
