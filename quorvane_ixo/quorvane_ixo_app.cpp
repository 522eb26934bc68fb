#include "quorvane_ixo_app.h"

#include "client/proxy_sign_in.h"
#include "widgets/proxy_sign_in_dialog.h"

#include "screens/auth_gate_screen.h"

#include "app_version.h"
#include "navigator.h"
#include "theme.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

namespace ixo {

void QuorvaneIxoApp::prepareApplication() {
    // With no organisation, the application id alone names the application-data
    // folder ($XDG_DATA_HOME/com.quorvane.ixo; on macOS
    // ~/Library/Application Support/com.quorvane.ixo). A test harness that
    // named the process keeps its own names.
    if (QCoreApplication::organizationName().isEmpty()) {
        QCoreApplication::setApplicationName(QString::fromLatin1(applicationId));
    }
    QCoreApplication::setApplicationVersion(applicationVersion());
    QApplication::setApplicationDisplayName(QString::fromUtf8(title));
    // Wayland's app id and the desktop file the window belongs to.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::Theme::apply(*app);
    }
}

QuorvaneIxoApp::QuorvaneIxoApp(WorkspaceStore store, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _proxySignIn(std::make_shared<ProxySignIn>(
          ProxySignInDialog::asker(QPointer<QWidget>(this), _store.secretStore()))),
      _navigator(new ui::Navigator(this)) {
    setObjectName(QStringLiteral("quorvaneIxoApp"));
    setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _navigator->push(new AuthGateScreen(_store));
}

}  // namespace ixo
