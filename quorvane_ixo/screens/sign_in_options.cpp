/*
 * Finds the application widget around a sign-in and takes its proxy sign-in.
 */
#include "screens/sign_in_options.h"

#include "quorvane_ixo_app.h"

#include <QWidget>

namespace ixo {

IxoClientOptions signInOptions(const QWidget* context) {
    const QuorvaneIxoApp* app = nullptr;
    for (const QWidget* widget = context; widget && !app; widget = widget->parentWidget()) {
        app = qobject_cast<const QuorvaneIxoApp*>(widget);
    }
    // Reached when no ancestor is the application; a null context yields a null proxySignIn.
    if (!app && context) {
        app = context->window()->findChild<QuorvaneIxoApp*>();
    }
    return {.proxySignIn = app ? app->proxySignIn() : nullptr};
}

}  // namespace ixo
