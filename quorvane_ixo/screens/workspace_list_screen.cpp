/*
 * Shows the saved workspaces as tiles and runs what their buttons ask for. Storage is read on the
 * first show and again after a removal or an addition; _reload() stores the result and _render()
 * turns it into tiles and picks the visible view. The actions are coroutines that outlive the
 * click that started them, so each holds a StillWanted and its own copy of the workspace it works
 * on. Failures of storage and dialogs end up in a snackbar on this screen. Connecting, and
 * importing with a sign-in, both finish in _pushHome().
 */
#include "screens/workspace_list_screen.h"

#include "editor/action.h"
#include "history/history_store.h"
#include "screens/add_workspace_result.h"
#include "screens/add_workspace_screen.h"
#include "screens/ixo_home_screen.h"
#include "services/storage_error.h"
#include "widgets/clear_history_dialog.h"
#include "widgets/network_settings_dialog.h"
#include "widgets/workspace_login_dialog.h"

#include "button.h"
#include "card.h"
#include "icon_button.h"
#include "icons.h"
#include "navigator.h"
#include "snackbar.h"
#include "spinner.h"
#include "text_style.h"
#include "theme.h"
#include "top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <utility>

namespace ixo {

namespace {

const QString missingKeyMessage =
    QStringLiteral("Este workspace não tem uma Quorvane Key salva. Remova-o e adicione de novo.");

QString sourceIconName(const Workspace& workspace) {
    return workspace.source() == WorkspaceSource::vadro ? QStringLiteral("hub")
                                                        : QStringLiteral("dns");
}

// A workspace from a project reads as project name, middle dot, base URL, with a fixed label when
// the name is absent; others show the base URL alone.
QString secondLine(const Workspace& workspace) {
    if (workspace.source() == WorkspaceSource::vadro) {
        return workspace.vadro_project_name().value_or(QStringLiteral("Vadro")) +
               QStringLiteral(" \u00B7 ") + workspace.base_url();
    }
    return workspace.base_url();
}

QLabel* iconLabel(const QString& name, int size, QColor color) {
    auto* label = new QLabel;
    label->setPixmap(ui::icon(name, color).pixmap(size, size));
    label->setFixedSize(size, size);
    // A pixmap does not tell which icon it came from, so the name is kept as a property.
    label->setProperty("iconName", name);
    return label;
}

// One saved workspace in a card: a click on the card connects, the shield
// opens its network settings, the clock clears its history, the bin removes.
class WorkspaceTile : public ui::Card {
public:
    // The tile declares no signals of its own: it runs the four callbacks it is given and knows
    // nothing of the screen or the store.
    WorkspaceTile(const Workspace& workspace, std::function<void()> connectAction,
                  std::function<void()> networkAction, std::function<void()> clearHistoryAction,
                  std::function<void()> removeAction)
        : _connect(std::move(connectAction)),
          _network(std::move(networkAction)),
          _clearHistory(std::move(clearHistoryAction)),
          _remove(std::move(removeAction)) {
        setObjectName(QStringLiteral("workspaceTile"));
        setProperty("workspaceId", workspace.id());
        setClickable(true);
        // Said as it reads; a press connects.
        setAccessibleName(workspace.name() + QStringLiteral(", ") + secondLine(workspace));

        QLabel* source = iconLabel(sourceIconName(workspace), 24, ui::Theme::colors().primary);
        source->setObjectName(QStringLiteral("tileSourceIcon"));

        QLabel* name = ui::makeLabel(workspace.name(), ui::TextStyle::TitleMedium);
        name->setObjectName(QStringLiteral("tileName"));
        QLabel* detail =
            ui::makeLabel(secondLine(workspace), ui::TextStyle::BodySmall, ui::TextTone::Dim);
        detail->setObjectName(QStringLiteral("tileDetail"));
        for (QLabel* label : {name, detail}) {
            label->setWordWrap(false);
            // The Ignored policy drops the text's width from the layout, so a long name is cut off
            // instead of widening a list that has no horizontal scroll bar.
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        }

        auto* remove =
            new ui::IconButton(QStringLiteral("delete_outline"), QStringLiteral("Remover"));
        remove->setObjectName(QStringLiteral("removeButton"));
        // The tooltip text is the same on every tile; adding the workspace's name tells the
        // buttons apart for a screen reader.
        remove->setAccessibleName(QStringLiteral("Remover ") + workspace.name());

        auto* network =
            new ui::IconButton(QStringLiteral("security"), QStringLiteral("Rede e certificados"));
        network->setObjectName(QStringLiteral("networkButton"));
        network->setAccessibleName(QStringLiteral("Rede e certificados de ") + workspace.name());

        auto* clearHistory =
            new ui::IconButton(QStringLiteral("history"), QStringLiteral("Limpar histórico"));
        clearHistory->setObjectName(QStringLiteral("clearHistoryButton"));
        clearHistory->setAccessibleName(QStringLiteral("Limpar histórico de ") + workspace.name());

        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(name);
        texts->addWidget(detail);

        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 8, 12);
        row->setSpacing(16);
        row->addWidget(source);
        row->addLayout(texts, 1);
        row->addWidget(network);
        row->addWidget(clearHistory);
        row->addWidget(remove);

        QObject::connect(this, &ui::Card::clicked, this, [this] { _connect(); });
        QObject::connect(network, &QAbstractButton::clicked, this, [this] { _network(); });
        QObject::connect(clearHistory, &QAbstractButton::clicked, this,
                         [this] { _clearHistory(); });
        QObject::connect(remove, &QAbstractButton::clicked, this, [this] { _remove(); });
    }

private:
    std::function<void()> _connect;
    std::function<void()> _network;
    std::function<void()> _clearHistory;
    std::function<void()> _remove;
};

// Shown when no workspace is saved; its button runs the screen's add action.
class EmptyState : public QWidget {
public:
    explicit EmptyState(std::function<void()> addAction) : _add(std::move(addAction)) {
        setObjectName(QStringLiteral("emptyState"));

        QLabel* icon = iconLabel(QStringLiteral("workspaces_outline"), 64,
                                 ui::Theme::colors().onSurfaceVariant);
        icon->setObjectName(QStringLiteral("emptyStateIcon"));
        QLabel* text = ui::makeLabel(QStringLiteral("Nenhum workspace configurado"),
                                     ui::TextStyle::TitleMedium, ui::TextTone::Dim);
        text->setObjectName(QStringLiteral("emptyStateText"));
        text->setAlignment(Qt::AlignCenter);
        auto* add = new ui::Button(QStringLiteral("Adicionar workspace"), ui::Button::Kind::Filled);
        add->setObjectName(QStringLiteral("emptyStateAddButton"));
        add->setIconName(QStringLiteral("add"));

        auto* layout = new QVBoxLayout(this);
        layout->setSpacing(16);
        layout->addStretch(1);
        layout->addWidget(icon, 0, Qt::AlignHCenter);
        layout->addWidget(text, 0, Qt::AlignHCenter);
        layout->addSpacing(8);
        layout->addWidget(add, 0, Qt::AlignHCenter);
        layout->addStretch(1);

        QObject::connect(add, &QAbstractButton::clicked, this, [this] { _add(); });
    }

private:
    std::function<void()> _add;
};

}  // namespace

// Creates the spinner, the empty state and the list together in one layout. The closing _render()
// leaves only the spinner visible, since _loading starts true, and nothing is read from storage
// yet.
WorkspaceListScreen::WorkspaceListScreen(WorkspaceStore store, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _loadingIndicator(new ui::Spinner),
      _emptyState(new EmptyState([this] { _addWorkspace(); })),
      _list(new QScrollArea),
      _tileLayout(new QVBoxLayout) {
    setObjectName(QStringLiteral("workspaceListScreen"));

    auto* topBar = new ui::TopBar(QStringLiteral("Quorvane Ixo"));
    ui::IconButton* add =
        topBar->addIconAction(QStringLiteral("add"), QStringLiteral("Adicionar workspace"),
                              QStringLiteral("addWorkspaceAction"));
    connect(add, &QAbstractButton::clicked, this, [this] { _addWorkspace(); });

    _loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));

    auto* listContent = new QWidget;
    auto* column = new QVBoxLayout(listContent);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);
    // Tiles get a layout of their own inside the column, so that appended ones stay above the
    // stretch that pushes them to the top.
    _tileLayout->setSpacing(8);
    column->addLayout(_tileLayout);
    column->addStretch(1);
    _list->setObjectName(QStringLiteral("workspaceList"));
    _list->setAccessibleName(QStringLiteral("Workspaces"));
    _list->setWidget(listContent);
    _list->setWidgetResizable(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(_loadingIndicator, 1, Qt::AlignCenter);
    layout->addWidget(_emptyState, 1);
    layout->addWidget(_list, 1);

    _render();
}

WorkspaceListScreen::~WorkspaceListScreen() = default;

// Only the first show loads. _started is set before the load runs, so a later show does not repeat
// it, even after a failure.
void WorkspaceListScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(_started, true)) {
        _reload();
    }
}

// The spinner covers the list while loading, but _workspaces is left alone until a result arrives,
// so after a failure the old tiles are simply made visible again.
QCoro::Task<> WorkspaceListScreen::_reload() {
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    _loading = true;
    _render();
    // A failure keeps the list shown before and says what went wrong.
    QCoro::Task<std::optional<WorkspaceLoadResult>> loading =
        attempt(wanted, store.loadAll(), [this](QString failure) {
            _loading = false;
            _render();
            ui::Snackbar::show(this, failure);
        });
    const std::optional<WorkspaceLoadResult> result = co_await loading;
    // An empty result means the load did not deliver; the failure handler has done any rendering
    // needed, so nothing of the screen is touched here.
    if (!result) {
        co_return;
    }
    // The list, the active id and the flag are all set before one _render(), so no half-updated
    // state is drawn.
    _workspaces = result->workspaces();
    _activeId = result->active_workspace_id();
    _loading = false;
    _render();
}

// The workspace is taken by value because the reload at the end discards the tile whose callback
// supplied it.
QCoro::Task<> WorkspaceListScreen::_delete(Workspace workspace) {
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    QCoro::Task<bool> removing = attempt(wanted, store.remove(workspace.id()), _snackbar());
    const bool removed = co_await removing;
    if (removed) {
        // Reading everything again also refreshes _activeId, which the removal may have changed.
        // The task is not awaited; it runs on by itself.
        _reload();
    }
}

QCoro::Task<> WorkspaceListScreen::_clearHistory(Workspace workspace) {
    const StillWanted wanted(this);
    QCoro::Task<bool> asking = ClearHistoryDialog::ask(this, workspace.name());
    const bool confirmed = co_await asking;
    // The screen may have gone while the dialog was open, so this test comes before _store or the
    // snackbar is used.
    if (!wanted() || !confirmed) {
        co_return;
    }
    QString folder;
    // historyFolder() is called directly, not through attempt(), so its StorageError has to be
    // caught here.
    try {
        folder = _store.historyFolder();
    } catch (const StorageError& error) {
        ui::Snackbar::show(this, error.message());
        co_return;
    }
    // No history of it is open here: the editor that writes it is closed.
    ui::Snackbar::show(
        this,
        HistoryStore::removeFiles(folder, workspace.id())
            ? QStringLiteral("Histórico de %1 apagado.").arg(workspace.name())
            : QStringLiteral("O histórico de %1 não pôde ser apagado.").arg(workspace.name()));
}

// Goes from the stored key to the login dialog, then to the cached token and the home screen. Each
// step can end the coroutine early, and the scope guard then frees _connecting. _editNetwork()
// shares that flag, so neither can start while the other is running.
QCoro::Task<> WorkspaceListScreen::_connect(Workspace workspace) {
    if (_connecting) {
        co_return;
    }
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    _connecting = true;
    // Runs on every way out of the coroutine, after the last step. The flag is a member, so it is
    // written only while the screen is still wanted.
    const auto done = qScopeGuard([this, wanted] {
        if (wanted()) {
            _connecting = false;
        }
    });
    // Two optionals are nested here: the outer one is empty when reading failed, the inner one
    // when the read worked but no key is stored.
    QCoro::Task<std::optional<std::optional<QString>>> reading =
        attempt(wanted, store.readQuorvaneKey(workspace.id()), _snackbar());
    const std::optional<std::optional<QString>> key = co_await reading;
    if (!key) {
        co_return;
    }
    // A stored but empty key is treated like a missing one, so the dialog always receives a
    // non-empty key.
    if (!*key || (*key)->isEmpty()) {
        ui::Snackbar::show(this, missingKeyMessage);
        co_return;
    }
    QCoro::Task<std::optional<std::optional<WorkspaceLoginDialog::Outcome>>> asking = attempt(
        wanted, WorkspaceLoginDialog::signInOrOffline(this, **key, workspace, store), _snackbar());
    std::optional<std::optional<WorkspaceLoginDialog::Outcome>> outcome = co_await asking;
    // An empty outer optional is a failed attempt; an empty inner one is a dialog that ended
    // without an outcome. Neither opens a screen.
    if (!outcome || !*outcome) {
        co_return;
    }
    // The two dereferences peel off both optionals, leaving the variant that is either Offline or
    // Result. The offline path has no token, so it returns before the caching below.
    if (const auto* offline = std::get_if<WorkspaceLoginDialog::Offline>(&**outcome)) {
        // The backend is out of reach: its history, read-only.
        if (ui::Navigator* navigator = ui::Navigator::of(this)) {
            navigator->push(IxoHomeScreen::offline(store, workspace, **key, offline->email));
        }
        co_return;
    }
    auto [client, session] = std::get<WorkspaceLoginDialog::Result>(std::move(**outcome));
    // The token is cached before the home screen opens, and a failed write keeps the user on this
    // list. The session must not be moved from until its token has been read here.
    QCoro::Task<bool> caching =
        attempt(wanted, store.writeCachedToken(workspace.id(), session.token), _snackbar());
    const bool cached = co_await caching;
    if (cached) {
        _pushHome(std::move(client), std::move(session), std::move(workspace));
    }
}

// Takes the same _connecting flag as _connect(), so settings cannot be edited while a sign-in to a
// workspace is in progress.
QCoro::Task<> WorkspaceListScreen::_editNetwork(Workspace workspace) {
    if (_connecting) {
        co_return;
    }
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    _connecting = true;
    const auto done = qScopeGuard([this, wanted] {
        if (wanted()) {
            _connecting = false;
        }
    });
    QCoro::Task<std::optional<bool>> editing =
        attempt(wanted, NetworkSettingsDialog::editSaved(this, store, workspace.id()), _snackbar());
    // The result is dropped on purpose: a failure has already gone to the snackbar, and the tiles
    // show nothing of the network settings, so no reload follows.
    co_await editing;
}

// The returned function holds a bare this and makes no check of its own; it is meant to be passed
// to attempt() together with a StillWanted.
std::function<void(QString)> WorkspaceListScreen::_snackbar() {
    return [this](QString failure) { ui::Snackbar::show(this, failure); };
}

// Both the top bar's button and the empty state's button lead here, and _adding stops a second add
// screen from being pushed. The navigator is tested before the flag is set, so a screen without
// one does not stay blocked.
QCoro::Task<> WorkspaceListScreen::_addWorkspace() {
    const StillWanted wanted(this);
    ui::Navigator* navigator = ui::Navigator::of(this);
    if (navigator == nullptr || _adding) {
        co_return;
    }
    _adding = true;
    const auto done = qScopeGuard([this, wanted] {
        if (wanted()) {
            _adding = false;
        }
    });
    QCoro::Task<std::optional<AddWorkspaceResult>> adding =
        navigator->pushForResult<AddWorkspaceResult>(new AddWorkspaceScreen(_store));
    std::optional<AddWorkspaceResult> result = co_await adding;
    if (!wanted() || !result) {
        co_return;
    }
    // Unlike in _delete(), the reload is awaited, because the search below needs the fresh
    // _workspaces and _activeId.
    QCoro::Task<> reloading = _reload();
    co_await reloading;
    if (!wanted()) {
        co_return;
    }
    // Only a result with both a client and a session goes on to the home screen; with either
    // absent, the refreshed list is all that is shown.
    if (result->client && result->session) {
        // The imported workspace is the one saved last, made active.
        std::optional<Workspace> imported;
        // Both tests must hold. With workspaces a and b and b active, b is taken only if its base
        // URL is also the client's. With no match, or no active id, imported stays empty and the
        // home screen opens without history or a renewed sign-in.
        for (const Workspace& workspace : std::as_const(_workspaces)) {
            if (workspace.id() == _activeId && workspace.base_url() == result->client->baseUrl()) {
                imported = workspace;
            }
        }
        _pushHome(std::move(*result->client), std::move(*result->session), std::move(imported));
    }
}

void WorkspaceListScreen::_pushHome(IxoClient client, IxoSession session,
                                    std::optional<Workspace> workspace) {
    if (ui::Navigator* navigator = ui::Navigator::of(this)) {
        navigator->push(
            new IxoHomeScreen(_store, std::move(client), std::move(session), std::move(workspace)));
    }
}

// Exactly one view is visible after this: the spinner while loading, else the empty state for zero
// workspaces or the list for one or more. Tiles are rebuilt only when the workspaces differ from
// those shown, so a change of _loading alone keeps them.
void WorkspaceListScreen::_render() {
    if (_workspaces != _tiledWorkspaces) {
        _rebuildTiles();
    }
    _loadingIndicator->setVisible(_loading);
    _emptyState->setVisible(!_loading && _workspaces.isEmpty());
    _list->setVisible(!_loading && !_workspaces.isEmpty());
}

void WorkspaceListScreen::_rebuildTiles() {
    // Tiles go later: the click that led here may still be running in one.
    for (QWidget* tile : std::as_const(_tiles)) {
        _tileLayout->removeWidget(tile);
        // deleteLater() waits for the event loop, and until then the old tile is still a child of
        // the list; hiding it keeps it from showing among the new ones.
        tile->hide();
        tile->deleteLater();
    }
    _tiles.clear();
    for (const Workspace& workspace : std::as_const(_workspaces)) {
        // Each callback captures its own copy of the workspace, so a later reload that replaces
        // _workspaces cannot change what a click acts on.
        auto* tile = new WorkspaceTile(
            workspace, [this, workspace] { _connect(workspace); },
            [this, workspace] { _editNetwork(workspace); },
            [this, workspace] { _clearHistory(workspace); },
            [this, workspace] { _delete(workspace); });
        _tileLayout->addWidget(tile);
        _tiles.append(tile);
    }
    // Records what the tiles now show; without it _render() would rebuild them on every call.
    _tiledWorkspaces = _workspaces;
}

}  // namespace ixo
