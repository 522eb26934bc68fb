#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"
#include "models/workspace.h"
#include "services/workspace_store.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;

namespace ixo {

class HistoryStore;
class IxoEditorPage;

// The screen of a connected workspace: a top bar naming the signed-in user,
// with the exit, over the editor page, which works through client().
//
// When the backend no longer accepts the session, the workspace's login
// dialog opens over the page (the session's e-mail filled in), and the page
// goes on with the new session as it stands; cancelled, it stays as it was.
// Signed in to another corporation, a new home screen takes this one's place.
// Without the workspace (not known to whoever pushed the screen) nothing is
// asked and the page shows the failure.
class IxoHomeScreen : public QWidget {
    Q_OBJECT
public:
    IxoHomeScreen(WorkspaceStore store, IxoClient client, IxoSession session,
                  std::optional<Workspace> workspace = std::nullopt, QWidget* parent = nullptr);

    // The workspace read offline from its history, its backend out of reach
    // at sign-in: no session yet. "Tentar de novo" asks to sign in (the
    // e-mail typed before filled in) and, once the backend answers, the page
    // goes on live with the project it shows.
    static IxoHomeScreen* offline(WorkspaceStore store, Workspace workspace, QString accessKey,
                                  QString email);

    const IxoClient& client() const { return _client; }
    const IxoSession& session() const { return _session; }

    // The area under the top bar that the editor page fills.
    QWidget* editorArea() const;

    // The session's name, or its e-mail when it has no name.
    static QString displayText(const IxoSession& session);

private:
    void _exit();
    QCoro::Task<> _signInAgain();

    const WorkspaceStore _store;
    IxoClient _client;
    IxoSession _session;
    const std::optional<Workspace> _workspace;
    // Opened offline and not signed in since.
    bool _sessionless = false;
    IxoEditorPage* _editorArea;
    // The workspace's history of contracts, which the editor records in;
    // none without a saved workspace or when its folder cannot be had.
    HistoryStore* _history = nullptr;
    QLabel* _user;
};

}  // namespace ixo
