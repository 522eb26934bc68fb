#pragma once

#include <QString>

#include <stdexcept>

namespace ixo {

// A failure of the application-support directory or of the workspaces file.
// what() is a readable English text, in UTF-8.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace ixo
