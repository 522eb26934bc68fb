#pragma once

#include <QWidget>

namespace ixo {

class AuthGateScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthGateScreen(QWidget* parent = nullptr);
};

}  // namespace ixo
