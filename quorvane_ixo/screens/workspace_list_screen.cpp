#include "screens/workspace_list_screen.h"

namespace ixo {

WorkspaceListScreen::WorkspaceListScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("workspaceListScreen"));
}

}  // namespace ixo
