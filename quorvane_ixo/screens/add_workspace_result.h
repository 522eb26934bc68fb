#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"

#include <optional>

namespace ixo {

// What the add-workspace screen is closed with once a workspace was saved:
// both absent for the manual way, both present (a signed-in client and its
// session) for the upstream import. Leaving by the back control gives no
// result at all.
struct AddWorkspaceResult {
    std::optional<IxoClient> client;
    std::optional<IxoSession> session;
};

}  // namespace ixo
