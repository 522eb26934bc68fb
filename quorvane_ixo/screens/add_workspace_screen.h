#pragma once

#include "services/workspace_store.h"

#include <QWidget>

class QVBoxLayout;

namespace ixo {

namespace ui {
class SegmentedSelector;
class TopBar;
}  // namespace ui

// Adds a workspace to the saved list, by importing a Vadro project or by
// hand. Pushed by the workspace list, which awaits an AddWorkspaceResult:
// the view below the selector closes the screen with one once it has saved a
// workspace; the back control closes it with none.
class AddWorkspaceScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddWorkspaceScreen(WorkspaceStore store, QWidget* parent = nullptr);

private:
    void _select(bool importWay);
    // Puts the view of the chosen way below the selector, discarding the view
    // of the other way with everything it held.
    void _render();

    const WorkspaceStore _store;

    // The chosen way: true imports from Vadro, false is the manual way.
    bool _importWay = true;

    ui::TopBar* _topBar;
    ui::SegmentedSelector* _selector;
    QVBoxLayout* _layout;
    QWidget* _view = nullptr;
};

}  // namespace ixo
