#pragma once

class QWidget;

namespace ixo {

// The entry point of the application library: sets up the application's
// identity, locale and theme, and gives the root widget, which shows the auth
// gate. Needs a QApplication; the host places the root in its window.
QWidget* appMain();

// Where a platform would connect its keychain to the application before
// appMain runs. On Linux QtKeychain reaches the Secret Service by itself.
void registerSecretStorePlatform();

}  // namespace ixo
