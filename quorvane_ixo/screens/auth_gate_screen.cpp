#include "screens/auth_gate_screen.h"

namespace ixo {

AuthGateScreen::AuthGateScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("authGateScreen"));
}

}  // namespace ixo
