#pragma once

#include <QWidget>

namespace ixo::ui {
class Navigator;
}

namespace ixo {

// The root of the application: the title, the dark theme, English (United
// States) as the only locale, and the navigation stack whose first screen is
// the auth gate.
class QuorvaneIxoApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* title = "Quorvane Ixo";

    explicit QuorvaneIxoApp(QWidget* parent = nullptr);

    ui::Navigator* navigator() const { return _navigator; }

    // Identity (application-data folder), locale and theme of the process.
    static void prepareApplication();

private:
    ui::Navigator* _navigator;
};

}  // namespace ixo
