#include "app_main.h"

#include "quorvane_ixo_app.h"

namespace ixo {

QWidget* appMain() {
    return new QuorvaneIxoApp();
}

void registerSecretStorePlatform() {}

}  // namespace ixo
