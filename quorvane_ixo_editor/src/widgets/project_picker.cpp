/*
 * Keeps a drop-down filled with a fixed entry for the common contracts and one entry per project,
 * and passes on what the user chooses.
 */
#include "widgets/project_picker.h"

#include "dropdown.h"

#include <QHBoxLayout>

namespace ixo {

ProjectPicker::ProjectPicker(QWidget* parent) : QWidget(parent), _dropdown(new ui::Dropdown) {
    setObjectName(QStringLiteral("projectPicker"));
    _dropdown->setObjectName(QStringLiteral("projectSelector"));
    // It has no label: the entry it shows says what it chooses.
    _dropdown->setAccessibleName(QStringLiteral("Projeto"));
    _dropdown->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_dropdown);
    setProjects({}, std::nullopt);
    connect(_dropdown, &ui::Dropdown::valueChosen, this, &ProjectPicker::entryChosen);
}

void ProjectPicker::setProjects(QList<IxoProject> projects, std::optional<QString> selectedId) {
    // Filling and selecting below must not come out as entryChosen, which stands for a choice by
    // the user.
    const QSignalBlocker quiet(_dropdown);
    // An equal list is not rebuilt. _filled lets the constructor's call through, whose empty list
    // equals the initial _projects, so the common entry is there from the start.
    if (!_filled || projects != _projects) {
        _dropdown->clear();
        _dropdown->addEntry(QStringLiteral("\U0001F310 Comuns a todos os projetos"),
                            IxoProject::commonId);
        for (const IxoProject& project : std::as_const(projects)) {
            _dropdown->addEntry(project.name, project.id);
        }
        _projects = std::move(projects);
        _filled = true;
    }
    if (selectedId) {
        _dropdown->setCurrentValue(*selectedId);
    } else {
        _dropdown->setCurrentIndex(-1);  // nothing chosen yet: no text
    }
}

}  // namespace ixo
