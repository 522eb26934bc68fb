#pragma once

#include <QWidget>

namespace ixo {

class AddWorkspaceManualView : public QWidget {
    Q_OBJECT
public:
    explicit AddWorkspaceManualView(QWidget* parent = nullptr);
};

}  // namespace ixo
