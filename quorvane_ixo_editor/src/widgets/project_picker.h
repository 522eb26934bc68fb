#pragma once

#include "models/ixo_project.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace ixo {

namespace ui {
class Dropdown;
}

// The drop-down with which the user chooses whose contracts to see: first
// the contracts common to all projects, then each project.
class ProjectPicker : public QWidget {
    Q_OBJECT
public:
    explicit ProjectPicker(QWidget* parent = nullptr);

    void setProjects(QList<IxoProject> projects, std::optional<QString> selectedId);

    std::function<void(QString)> onChanged;

    ui::Dropdown* dropdown() const { return _dropdown; }

private:
    ui::Dropdown* _dropdown;
    QList<IxoProject> _projects;
    bool _filled = false;
};

}  // namespace ixo
