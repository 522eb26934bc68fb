#pragma once

#include <QWidget>

namespace ixo {

class WorkspaceListScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceListScreen(QWidget* parent = nullptr);
};

}  // namespace ixo
