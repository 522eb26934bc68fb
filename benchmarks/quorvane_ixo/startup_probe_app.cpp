// The program's start-up exactly as host/main.cpp does it, with the probe
// that notices the auth gate's first painted frame.

#include "first_paint_probe.h"
#include "main_host_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    const long long entered = ixo::benchmark::monotonicNs();
    QApplication app(argc, argv);
    ixo::benchmark::FirstPaintProbe probe(entered, [](const QWidget* widget) {
        for (; widget != nullptr; widget = widget->parentWidget()) {
            if (widget->inherits("ixo::AuthGateScreen")) {
                return true;
            }
        }
        return false;
    });
    app.installEventFilter(&probe);
    ixo::MainHostWindow window;
    window.show();
    return QApplication::exec();
}
