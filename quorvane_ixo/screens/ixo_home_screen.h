#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"
#include "services/workspace_store.h"

#include <QWidget>

namespace ixo {

// The screen of a connected workspace: a top bar naming the signed-in user,
// with the exit, over the editor page, which works through client().
class IxoHomeScreen : public QWidget {
    Q_OBJECT
public:
    IxoHomeScreen(WorkspaceStore store, IxoClient client, IxoSession session,
                  QWidget* parent = nullptr);

    const IxoClient& client() const { return _client; }
    const IxoSession& session() const { return _session; }

    // The area under the top bar that the editor page fills.
    QWidget* editorArea() const { return _editorArea; }

    // The session's name, or its e-mail when it has no name.
    static QString displayText(const IxoSession& session);

private:
    void _exit();

    const WorkspaceStore _store;
    IxoClient _client;
    IxoSession _session;
    QWidget* _editorArea;
};

}  // namespace ixo
