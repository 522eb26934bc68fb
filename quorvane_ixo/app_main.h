#pragma once

class QWidget;

namespace ixo {

// The entry point of the application library: the application as it runs,
// on the system keychain and the application-data folder (a workspaces file
// left in the first versions' folder is moved there first), showing the auth
// gate. Needs a QApplication prepared once with
// QuorvaneIxoApp::prepareApplication(); the host places the root in its
// window. Tests and tools that bring their own store build QuorvaneIxoApp
// with it.
QWidget* appMain();

}  // namespace ixo
