#pragma once

#include "client/ixo_client.h"

class QWidget;

namespace ixo {

// The options of a client made by a sign-in shown in `context`'s window: that
// window's proxy sign-in (none outside the application's window).
IxoClientOptions signInOptions(const QWidget* context);

}  // namespace ixo
