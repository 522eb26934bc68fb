#pragma once

#include <QString>

namespace ixo {

// The origin of the backend that the sign-in forms offer by default; set at
// build time (CMake cache variable IXO_DEFAULT_BACKEND_URL).
inline QString defaultBackendUrl() {
    return QStringLiteral(IXO_DEFAULT_BACKEND_URL);
}

}  // namespace ixo
