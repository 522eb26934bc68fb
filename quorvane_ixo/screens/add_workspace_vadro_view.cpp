#include "screens/add_workspace_vadro_view.h"

namespace ixo {

AddWorkspaceVadroView::AddWorkspaceVadroView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addWorkspaceVadroView"));
}

}  // namespace ixo
