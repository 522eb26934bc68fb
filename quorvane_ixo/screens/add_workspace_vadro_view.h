#pragma once

#include <QWidget>

namespace ixo {

class AddWorkspaceVadroView : public QWidget {
    Q_OBJECT
public:
    explicit AddWorkspaceVadroView(QWidget* parent = nullptr);
};

}  // namespace ixo
