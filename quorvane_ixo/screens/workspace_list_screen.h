#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"
#include "models/workspace.h"
#include "services/workspace_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QScrollArea;
class QVBoxLayout;

namespace ixo {

namespace ui {
class Spinner;
}

// The saved workspaces: connect to one (login dialog, then the home screen),
// remove one, or add one.
class WorkspaceListScreen : public QWidget {
    Q_OBJECT
public:
    explicit WorkspaceListScreen(WorkspaceStore store, QWidget* parent = nullptr);
    ~WorkspaceListScreen() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _reload();
    QCoro::Task<> _delete(Workspace workspace);
    // "Limpar histórico", once confirmed.
    QCoro::Task<> _clearHistory(Workspace workspace);
    QCoro::Task<> _connect(Workspace workspace);
    // Shows what a failed action says in the snackbar.
    std::function<void(QString)> _snackbar();
    QCoro::Task<> _addWorkspace();
    QCoro::Task<> _editNetwork(Workspace workspace);
    void _pushHome(IxoClient client, IxoSession session, std::optional<Workspace> workspace);
    void _render();
    void _rebuildTiles();

    const WorkspaceStore _store;
    QList<Workspace> _workspaces;
    std::optional<QString> _activeId;
    bool _loading = true;
    // An action that opens a dialog or a screen runs once at a time: a second
    // click while the first is still reading the keychain opens nothing.
    bool _connecting = false;
    bool _adding = false;

    bool _started = false;
    QList<Workspace> _tiledWorkspaces;  // what the tiles show now
    QList<QWidget*> _tiles;
    ui::Spinner* _loadingIndicator;
    QWidget* _emptyState;
    QScrollArea* _list;
    QVBoxLayout* _tileLayout;
};

}  // namespace ixo
