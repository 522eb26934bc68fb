/*
 * Builds the root widget without a parent, so the caller must own it.
 */
#include "app_main.h"

#include "quorvane_ixo_app.h"
#include "services/workspace_store.h"

namespace ixo {

QWidget* appMain() {
    return new QuorvaneIxoApp(WorkspaceStore::forApplication());
}

}  // namespace ixo
