#pragma once

#include <QMainWindow>

namespace ixo {

// The program's one window: it hosts the application's root widget at the
// window's own initial frame, and closing it ends the program.
class MainHostWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize initialSize{1280, 820};

    // Hosts `root`, or without one the application's own (appMain()).
    explicit MainHostWindow(QWidget* root = nullptr, QWidget* parent = nullptr);
};

}  // namespace ixo
