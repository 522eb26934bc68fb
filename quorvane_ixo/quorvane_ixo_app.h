#pragma once

#include "services/workspace_store.h"

#include <QWidget>

#include <memory>

namespace ixo::ui {
class Navigator;
}

namespace ixo {

class ProxySignIn;

// The root of the application: the title, the dark theme, English (United
// States) as the only locale, and the navigation stack whose first screen is
// the auth gate.
class QuorvaneIxoApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Quorvane Ixo";
    // Names the application-data folder, the desktop file, the icon and the
    // metainfo (and on macOS the bundle).
    static constexpr const char* applicationId = "com.quorvane.ixo";

    // `store` is the application's one workspace store, handed down to every
    // screen (appMain() gives the system's; tests and tools their own).
    explicit QuorvaneIxoApp(WorkspaceStore store, QWidget* parent = nullptr);

    const WorkspaceStore& store() const { return _store; }

    ui::Navigator* navigator() const { return _navigator; }

    // How the sign-ins of this window answer a proxy that asks who they are:
    // the keychain, else a dialog over this window.
    const std::shared_ptr<ProxySignIn>& proxySignIn() const { return _proxySignIn; }

    // Identity (application id, which names the application-data folder;
    // version), locale and theme of the process; called once, before any
    // window.
    static void prepareApplication();

private:
    const WorkspaceStore _store;
    const std::shared_ptr<ProxySignIn> _proxySignIn;
    ui::Navigator* _navigator;
};

}  // namespace ixo
