#pragma once

#include "models/sync_target.h"

#include <QString>

#include <optional>

namespace ixo {

// What the sync target form closes with: the new target and, beside it, the
// authentication header that the backend is to send to the target's service.
// The header travels only as far as the create request; it is not part of
// the target.
struct SyncTargetFormResult {
    SyncTarget target;
    std::optional<QString> authHeaderName;
    std::optional<QString> authHeaderValue;
};

}  // namespace ixo
