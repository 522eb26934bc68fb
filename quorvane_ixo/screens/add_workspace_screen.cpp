#include "screens/add_workspace_screen.h"

namespace ixo {

AddWorkspaceScreen::AddWorkspaceScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("addWorkspaceScreen"));
}

}  // namespace ixo
