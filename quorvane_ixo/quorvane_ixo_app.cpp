#include "quorvane_ixo_app.h"

#include "screens/auth_gate_screen.h"

#include "navigator.h"
#include "theme.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

namespace ixo {

void QuorvaneIxoApp::prepareApplication() {
    // The application-data folder (~/.local/share/Quorvane/QuorvaneIxo) is
    // named after these; a test harness that named the process keeps its own.
    if (QCoreApplication::organizationName().isEmpty()) {
        QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
        QCoreApplication::setApplicationName(QStringLiteral("QuorvaneIxo"));
    }
    QApplication::setApplicationDisplayName(QString::fromUtf8(title));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        ui::Theme::apply(*app);
    }
}

QuorvaneIxoApp::QuorvaneIxoApp(QWidget* parent) : QuorvaneIxoApp(std::nullopt, parent) {}

QuorvaneIxoApp::QuorvaneIxoApp(std::optional<WorkspaceStore> store, QWidget* parent)
    : QWidget(parent),
      _store((prepareApplication(), store ? std::move(*store) : WorkspaceStore::forApplication())),
      _navigator(new ui::Navigator(this)) {
    setObjectName(QStringLiteral("quorvaneIxoApp"));
    setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_navigator);
    _navigator->push(new AuthGateScreen(_store));
}

}  // namespace ixo
