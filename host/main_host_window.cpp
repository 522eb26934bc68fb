#include "main_host_window.h"

#include "app_main.h"

#include <QApplication>

namespace ixo {

MainHostWindow::MainHostWindow(QWidget* root, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("mainHostWindow"));
    // There is only this window: closing it ends the program.
    QApplication::setQuitOnLastWindowClosed(true);
    resize(initialSize);
    const QRect frame = geometry();

    if (root == nullptr) {
        root = appMain();
    }
    setCentralWidget(root);
    setWindowTitle(root->windowTitle());

    // The root's preferred size must not change the window's frame.
    setGeometry(frame);
}

}  // namespace ixo
