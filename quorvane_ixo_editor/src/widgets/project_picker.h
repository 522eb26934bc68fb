#pragma once

#include "models/ixo_project.h"

#include <QList>
#include <QWidget>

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

    ui::Dropdown* dropdown() const { return _dropdown; }

signals:
    // An entry was chosen, also the one already shown: a project's id or
    // IxoProject::commonId.
    void entryChosen(const QString& id);

private:
    ui::Dropdown* _dropdown;
    QList<IxoProject> _projects;
    bool _filled = false;
};

}  // namespace ixo
