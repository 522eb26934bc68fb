#pragma once

#include <QWidget>

namespace ixo {

class AddWorkspaceScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddWorkspaceScreen(QWidget* parent = nullptr);
};

}  // namespace ixo
