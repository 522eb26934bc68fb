#include "screens/ixo_home_screen.h"

namespace ixo {

IxoHomeScreen::IxoHomeScreen(IxoClient client, IxoSession session, QWidget* parent)
    : QWidget(parent), _client(std::move(client)), _session(std::move(session)) {
    setObjectName(QStringLiteral("ixoHomeScreen"));
}

}  // namespace ixo
