/*
 * Stores the message as UTF-8, which message() decodes again.
 */
#include "services/storage_error.h"

namespace ixo {

StorageError::StorageError(const QString& message) : std::runtime_error(message.toStdString()) {}

}  // namespace ixo
