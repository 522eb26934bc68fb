/*
 * Builds the screen around one editor page and keeps that page usable when its session ends. The
 * page's session object emits signInWanted, _signInAgain() runs the login dialog, and the outcome
 * goes back to that same object through keepEnded() or renew(), unless a new screen replaces this
 * one. offline() uses the same constructor with a placeholder session, so the first real sign-in
 * takes the same path as a renewed one.
 */
#include "screens/ixo_home_screen.h"

#include "screens/workspace_list_screen.h"
#include "services/storage_error.h"

#include "client/failure_text.h"
#include "editor/editor_state.h"
#include "editor/signed_in_client.h"
#include "history/history_store.h"
#include "ixo_editor_page.h"
#include "widgets/workspace_login_dialog.h"

#include "icon_button.h"
#include "navigator.h"
#include "snackbar.h"
#include "text_style.h"
#include "top_bar.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <utility>

namespace ixo {

// The page is built from the member _client, because the parameter has been moved from by then.
// _client must therefore stay declared before _editorArea in the class.
IxoHomeScreen::IxoHomeScreen(WorkspaceStore store, IxoClient client, IxoSession session,
                             std::optional<Workspace> workspace, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _client(std::move(client)),
      _session(std::move(session)),
      _workspace(std::move(workspace)),
      _editorArea(new IxoEditorPage(_client)) {
    setObjectName(QStringLiteral("ixoHomeScreen"));

    auto* topBar = new ui::TopBar(QStringLiteral("Quorvane Ixo"));
    _user = ui::makeLabel(displayText(_session), ui::TextStyle::BodySmall, ui::TextTone::Dim);
    _user->setObjectName(QStringLiteral("userText"));
    _user->setWordWrap(false);
    topBar->addAction(_user);
    ui::IconButton* logout = topBar->addIconAction(QStringLiteral("logout"), QStringLiteral("Sair"),
                                                   QStringLiteral("logoutButton"));
    connect(logout, &QAbstractButton::clicked, this, [this] { _exit(); });
    // signInWanted is connected only when there is a workspace, which is what lets _signInAgain()
    // dereference _workspace without a test.
    if (_workspace) {
        connect(_editorArea->state()->session(), &SignedInClient::signInWanted, this,
                [this] { _signInAgain(); });
        // When the folder or the store throws, _history stays null and the screen still opens.
        try {
            _history = new HistoryStore(_store.historyFolder(), _workspace->id(), this);
            connect(_history, &HistoryStore::problem, this,
                    [this](const QString& message) { ui::Snackbar::show(this, message); });
            _editorArea->state()->setHistory(_history);
        } catch (const StorageError& error) {
            qWarning("no history of contracts: %s", error.what());
        }
    }

    _editorArea->setObjectName(QStringLiteral("editorArea"));
    _editorArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(_editorArea, 1);
}

IxoHomeScreen* IxoHomeScreen::offline(WorkspaceStore store, Workspace workspace, QString accessKey,
                                      QString email) {
    IxoSession nobody;
    nobody.email = std::move(email);
    // Named by its workspace until someone signs in.
    if (nobody.email.isEmpty()) {
        nobody.name = workspace.name();
    }
    // The name and base URL are read before the workspace is moved into the constructor below.
    IxoClient client(workspace.base_url(), std::move(accessKey));
    auto* screen = new IxoHomeScreen(std::move(store), std::move(client), std::move(nobody),
                                     std::move(workspace));
    screen->_sessionless = true;
    // This follows the constructor, which has by now given the same state its history, if there is
    // one.
    screen->_editorArea->state()->openOffline();
    return screen;
}

QWidget* IxoHomeScreen::editorArea() const {
    return _editorArea;
}

QString IxoHomeScreen::displayText(const IxoSession& session) {
    return session.name.value_or(session.email);
}

QCoro::Task<> IxoHomeScreen::_signInAgain() {
    // The screen can be destroyed while the dialog is awaited. self detects that, and the copies
    // of the store and the workspace live in the coroutine, so they outlast the screen.
    QPointer<IxoHomeScreen> self(this);
    const WorkspaceStore store = _store;
    const Workspace workspace = *_workspace;
    // The key the session was opened with: the workspace's, read when it was.
    QCoro::Task<std::optional<WorkspaceLoginDialog::Result>> dialog =
        WorkspaceLoginDialog::show(this, _client.quorvaneKey(), workspace, store, _session.email);
    std::optional<WorkspaceLoginDialog::Result> signedIn = co_await dialog;
    if (!self) {
        co_return;  // the page went with the screen, and what waited on it
    }
    SignedInClient* session = _editorArea->state()->session();
    if (!signedIn) {
        session->keepEnded();
        co_return;
    }
    auto [client, signedInSession] = std::move(*signedIn);
    // The exchange below clears _sessionless on any completed sign-in. If it was set, the
    // corporation check is skipped, since the placeholder session was never given a corporation to
    // compare.
    ui::Navigator* navigator = ui::Navigator::of(this);
    // (Opened offline, the page shows this workspace's history: it goes on.)
    if (!std::exchange(_sessionless, false) &&
        signedInSession.corporationId != _session.corporationId && navigator != nullptr) {
        // What the page holds belongs to the other corporation.
        navigator->replace(new IxoHomeScreen(store, std::move(client), signedInSession, workspace));
    } else {
        // The client is copied here before it is moved into renew(), so the screen and the page's
        // session both get it.
        _client = client;
        _session = signedInSession;
        _user->setText(displayText(_session));
        session->renew(std::move(client));
    }
    // Cached as a sign-in from the workspace list caches it.
    try {
        // replace() may have taken this screen away, so the write uses only locals and the catch
        // tests self first. A failed write leaves the new sign-in in force.
        QCoro::Task<> caching = store.writeCachedToken(workspace.id(), signedInSession.token);
        co_await caching;
    } catch (...) {
        if (self) {
            ui::Snackbar::show(this, failureText(std::current_exception()));
        }
    }
}

void IxoHomeScreen::_exit() {
    if (ui::Navigator* navigator = ui::Navigator::of(this)) {
        navigator->replaceAll(new WorkspaceListScreen(_store));
    }
}

}  // namespace ixo
