#include "screens/add_workspace_manual_view.h"

namespace ixo {

AddWorkspaceManualView::AddWorkspaceManualView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addWorkspaceManualView"));
}

}  // namespace ixo
