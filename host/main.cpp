#include "main_host_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ixo::MainHostWindow window;
    window.show();
    return QApplication::exec();
}
