// The baseline: a bare Qt Widgets window of the program's initial size that
// paints one label.

#include "first_paint_probe.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    const long long entered = ixo::benchmark::monotonicNs();
    QApplication app(argc, argv);
    QWidget window;
    auto* label = new QLabel(QStringLiteral("Quorvane Ixo"));
    ixo::benchmark::FirstPaintProbe probe(
        entered, [label](const QWidget* widget) { return widget == label; });
    app.installEventFilter(&probe);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(label, 0, Qt::AlignCenter);
    window.setWindowTitle(QStringLiteral("Quorvane Ixo"));
    window.resize(1280, 820);
    window.show();
    return QApplication::exec();
}
