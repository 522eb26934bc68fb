/*
 * Runs the workspace list, the login dialog and the home screen as a user would, with clicks and
 * keys on real widgets, against a fake backend, a workspaces file and a memory secret store. A
 * test prepares the stores, scripts the backend's answers, opens the list through the navigator,
 * and then checks widgets, recorded requests, stored secrets and the navigation stack. The order
 * matters: data is seeded before the list is pushed, because the list loads on opening, and an
 * answer is scripted before the click that needs it. To look at a state in mid-request, a test
 * holds the backend, clicks, waits for the request to arrive and only then acts or releases.
 * Checks that something did not happen follow a call to settle.
 */
#include "answers.h"
#include "await.h"
#include "screen_harness.h"

#include "screens/add_workspace_result.h"
#include "screens/add_workspace_screen.h"
#include "screens/ixo_home_screen.h"
#include "screens/workspace_list_screen.h"
#include "widgets/ixo_text_field.h"
#include "widgets/workspace_login_dialog.h"

#include "button.h"
#include "card.h"
#include "dialog.h"
#include "icon_button.h"
#include "modal_host.h"
#include "navigator.h"
#include "snackbar.h"
#include "spinner.h"
#include "text_area.h"

#include "editor/editor_state.h"
#include "history/history_store.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_view.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QtTest>

#include <algorithm>
#include <memory>

// Workspace and the optional string are used as column types in the data tables below, and Qt Test
// passes such values around as variants, so both must be known as metatypes.
Q_DECLARE_METATYPE(ixo::Workspace)
Q_DECLARE_METATYPE(std::optional<QString>)

using namespace ixo;
using ixo::test::await;
using ixo::test::FakeAnswer;
using ixo::test::ScreenHarness;
using Operation = MemorySecretStore::Operation;

namespace {

// Compared word for word with the snackbar, so a change of wording in the screen has to be made
// here as well.
const QString missingKeyMessage =
    QStringLiteral("Este workspace não tem uma Quorvane Key salva. Remova-o e adicione de novo.");

// Leaves the source and the project arguments at their defaults. The tile test expects such a
// workspace to have the "dns" icon and its bare URL as the second line.
Workspace manualWorkspace(const QString& id, const QString& name, const QString& baseUrl) {
    return Workspace(id, name, baseUrl);
}

// Writes the workspaces file and stores an access key for each workspace.
void seed(ScreenHarness& h, const QList<Workspace>& workspaces,
          std::optional<QString> active = std::nullopt) {
    // The active id is moved into the store, so it is not available after this line. Without one,
    // the file is saved with no active workspace.
    await(h.store.saveAll(workspaces, std::move(active)));
    for (const Workspace& w : workspaces) {
        // The workspace "a" gets the entry "ixo_key_a" with the value "key-a", and "key-a" is then
        // what the backend must see in X-Quorvane-Key. Tests that assert hasWrites is false after
        // seeding depend on setEntry not being counted as a write.
        h.secrets->setEntry(QStringLiteral("ixo_key_") + w.id(), QStringLiteral("key-") + w.id());
    }
}

// Only the name varies here; everything else stays at the defaults of answers::login. The tests
// expect the token "tok-new" and the corporation "corp-9" from those defaults.
nlohmann::ordered_json loginAnswer(std::optional<QString> name = QStringLiteral("Ana Souza")) {
    return test::answers::login(std::move(name));
}

// A variable that is missing or is not a string makes at() or get() throw, so the test stops there
// instead of comparing an empty text that might happen to match.
QString variable(const test::RecordedRequest& request, const char* name) {
    return QString::fromStdString(request.variables().at(name).get<std::string>());
}

// The workspace list shown by the harness once its first load is over.
WorkspaceListScreen* openList(ScreenHarness& h, std::optional<WorkspaceStore> store = {}) {
    // Without a store of its own the list works on the harness's store, so a test can change or
    // read the same data through h.store. The failed reload test passes another store to make
    // loading fail on demand.
    auto* screen = new WorkspaceListScreen(store.value_or(h.store));
    h.navigator->push(screen);
    auto* spinner = screen->findChild<ui::Spinner*>(QStringLiteral("loadingIndicator"));
    // The load is asynchronous, and qWaitFor keeps the event loop running so that it can finish.
    // The hidden spinner is the sign of the end for a failed load too, so a test of a failure can
    // also start from here.
    if (!QTest::qWaitFor([&] { return !spinner->isVisible(); })) {
        // QFAIL contains a bare return, which does not compile in a function that returns a
        // pointer, so the failure is recorded through the function behind the macro.
        QTest::qFail("the list never finished loading", __FILE__, __LINE__);
    }
    return screen;
}

// The tiles the screen shows, top to bottom.
QList<ui::Card*> tiles(const QWidget* screen) {
    QList<ui::Card*> shown;
    for (ui::Card* card : screen->findChildren<ui::Card*>(QStringLiteral("workspaceTile"))) {
        // isVisibleTo asks whether the tile would show if the screen did. It therefore still finds
        // the tiles while another page covers the list, which the adding test needs when it reads
        // the list at the moment home appears; isVisible would be false there.
        if (card->isVisibleTo(screen)) {
            shown.append(card);
        }
    }
    // findChildren follows the object tree, not the layout. Mapping each tile's origin to the
    // screen puts all of them in one coordinate system, so index 0 is the topmost tile whatever
    // containers lie between.
    std::sort(shown.begin(), shown.end(), [screen](ui::Card* a, ui::Card* b) {
        return a->mapTo(screen, QPoint()).y() < b->mapTo(screen, QPoint()).y();
    });
    return shown;
}

QStringList tileNames(const QWidget* screen) {
    QStringList names;
    for (ui::Card* tile : tiles(screen)) {
        names.append(tile->findChild<QLabel*>(QStringLiteral("tileName"))->text());
    }
    return names;
}

// Looks at every child with the name, since hidden widgets stay in the tree: the dialog's
// "errorText" is one that is hidden before the first error. Gives null when none is on display,
// which includes the case where the root itself is hidden.
QWidget* visibleChild(const QWidget* root, const QString& objectName) {
    for (QWidget* w : root->findChildren<QWidget*>(objectName)) {
        if (w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Gives null when there is no host, no dialog, or a dialog of another class on top. The
// confirmation for clearing a history is therefore not found here, while dialogCount does count
// it.
WorkspaceLoginDialog* openDialog(const ScreenHarness& h) {
    ui::ModalHost* host = ui::ModalHost::find(h.window.get());
    return host ? qobject_cast<WorkspaceLoginDialog*>(host->topDialog()) : nullptr;
}

int dialogCount(const ScreenHarness& h) {
    ui::ModalHost* host = ui::ModalHost::find(h.window.get());
    return host ? host->count() : 0;
}

// The search goes through all descendants and also finds hidden ones. The object must exist with
// both this name and a type derived from W, because callers use the result without checking it for
// null.
template <typename W>
W* part(QWidget* root, const char* objectName) {
    return root->findChild<W*>(QString::fromLatin1(objectName));
}

void typeInto(QWidget* root, const char* fieldName, const QString& text) {
    // Sends the keys to the line edit inside the field and clears nothing first, so the text is
    // added to what is there: "!" typed after "secret" gives "secret!". To replace a text, the
    // tests call setText.
    QTest::keyClicks(part<ui::TextField>(root, fieldName)->lineEdit(), text);
}

void click(QWidget* root, const char* name) {
    // QAbstractButton is the common base that lets one helper press both the text buttons and the
    // icon buttons, such as "signInButton" and "passwordVisibilityToggle".
    QTest::mouseClick(part<QAbstractButton>(root, name), Qt::LeftButton);
}

// Types an e-mail and a password into the login dialog.
void fill(QWidget* dialog, const QString& email = QStringLiteral("ana@example.com"),
          const QString& password = QStringLiteral("secret")) {
    typeInto(dialog, "emailField", email);
    typeInto(dialog, "passwordField", password);
}

// Clicks the tile and waits for the login dialog it opens.
WorkspaceLoginDialog* dialogOfTile(const ScreenHarness& h, WorkspaceListScreen* list, int tile) {
    // The tile is counted from 0 at the top, in the order given by tiles(). The click alone shows
    // nothing yet: the workspace's key is read from the secret store first, so the dialog has to
    // be waited for.
    QTest::mouseClick(tiles(list).at(tile), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return openDialog(h) != nullptr; })) {
        test::failNow(QStringLiteral("the tile opened no login dialog"));
    }
    return openDialog(h);
}

QString snackbarText(const ScreenHarness& h) {
    ui::Snackbar* bar = ui::Snackbar::find(h.window.get());
    // A bar that exists but is hidden counts as no message, so comparing with an empty QString
    // checks that nothing is being shown.
    return bar && bar->isVisible() ? bar->text() : QString();
}

// Gives the workspace a history: the project list and one contract seen in
// the list of every contract.
void seedHistory(const ScreenHarness& h, const QString& workspaceId) {
    // Uses the same folder and workspace id that the dialog looks under later, or else the offline
    // offer would not find this history.
    HistoryStore history(h.store.historyFolder(), workspaceId);
    history.recordProjects({{QStringLiteral("p-1"), QStringLiteral("Loja")}});
    Contract seen;
    seen.id = QStringLiteral("c-1");
    seen.projectId = QStringLiteral("p-1");
    seen.name = QStringLiteral("Listar pedidos");
    history.recordLoaded(QString(), {seen});
    // The records may still be on their way to disk when the calls above return. The loop keeps
    // events running, up to 10 ms at a time, until the flush is over, so the history is complete
    // before this store goes out of scope and the screens look for it.
    QFuture<int> flushed = history.flushed();
    while (!flushed.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool hasWrites(const MemorySecretStore& secrets) {
    // Everything other than a read counts, so a removal is a write too. The calls looked at are
    // those recorded since the store was made or since the last clearCalls.
    return std::any_of(secrets.calls().begin(), secrets.calls().end(),
                       [](const auto& call) { return call.operation != Operation::read; });
}

// Drives a dialog opened on its own and keeps what it closed with.
struct DialogRun {
    // Kept apart from the result because a cancelled dialog gives no result either: done with an
    // empty result means closed with nothing, while not done means still open.
    bool done = false;
    std::optional<WorkspaceLoginDialog::Result> result;
};

// The key, the workspace and the run are taken by value because the coroutine goes on after its
// caller has returned. The shared pointer keeps the run alive until the dialog has closed, even if
// the harness drops its own reference before that.
QCoro::Task<> runDialog(QWidget* context, QString key, Workspace workspace,
                        std::shared_ptr<DialogRun> run) {
    // Stays suspended here while the dialog is open. Nothing suspends between this assignment and
    // the next, so a test that sees done set can read the result straight away.
    run->result = co_await WorkspaceLoginDialog::show(context, key, workspace);
    run->done = true;
}

// A harness that shows the login dialog on its own, as the list opens it, for
// the workspace "Alfa".
class DialogHarness : public ScreenHarness {
public:
    // Opens the dialog with the access key for a backend (the fake's by
    // default) and waits for it.
    WorkspaceLoginDialog* open(const QString& key = QStringLiteral("k"),
                               std::optional<QString> baseUrl = std::nullopt) {
        // The coroutine starts at once and runs up to its first wait. Its task is not kept, so the
        // tests learn of the end through run alone.
        runDialog(navigator, key, manualWorkspace("a", "Alfa", baseUrl.value_or(backend.url())),
                  run);
        if (!QTest::qWaitFor([this] { return openDialog(*this) != nullptr; })) {
            test::failNow(QStringLiteral("the login dialog never opened"));
        }
        return openDialog(*this);
    }

    // What the dialog closed with.
    std::shared_ptr<DialogRun> run = std::make_shared<DialogRun>();
};

}  // namespace

// Qt Test runs each private slot as a test, and one with a matching "_data" slot runs once for
// each row of that table. Every test builds its own harness and the class has no fields, so no
// test depends on what another left behind. Helpers belong in the plain private section, where
// they are not taken for tests.
class WorkspaceListScreenTest : public QObject {
    Q_OBJECT

private slots:
    // The list.
    void showsTheEmptyStateWithoutWorkspaces_data();
    void showsTheEmptyStateWithoutWorkspaces();
    void tilesShowSourceAndSecondLine_data();
    void tilesShowSourceAndSecondLine();
    void removingTheActiveWorkspaceClearsItAndReloads();
    void clearingTheHistoryAsksFirst();

    // Connecting.
    void connectWithoutUsableKeyShowsTheMessage_data();
    void connectWithoutUsableKeyShowsTheMessage();
    void cancellingTheDialogWritesNothing();
    void connectCachesTheTokenAndOpensHome();
    void secondClickWhileConnectingOpensNoSecondDialog();
    void dismissDuringTheRequestDropsItsOutcome();
    void destroyingTheListDuringTheRequestDropsItsOutcome();

    // The login dialog on its own.
    void dialogShowsTheWorkspace();
    void dialogIgnoresIncompleteInput_data();
    void dialogIgnoresIncompleteInput();
    void dialogTrimsTheEmailButNotThePassword_data();
    void dialogTrimsTheEmailButNotThePassword();
    void dialogIsBusyWhileSigningIn();
    void dialogShowsARejectedLoginAndRetries();
    void backdropDuringTheRequestGivesNothing();

    // Adding.
    void addWorkspace_data();
    void addWorkspace();

    // Home.
    void endedSessionSignsInAgainOverThePage_data();
    void endedSessionSignsInAgainOverThePage();
    void homeShowsNameOrEmail_data();
    void homeShowsNameOrEmail();
    void exitLeavesOnlyAFreshList();
    void backReturnsToTheSameListWithoutReload();

    // Offline.
    void signInOffersTheHistoryOnlyWhenUnreachable_data();
    void signInOffersTheHistoryOnlyWhenUnreachable();
    void openedOfflineSignsInOnRetryAndGoesLive();

    // Store failures.
    void failedReloadKeepsThePreviousList_data();
    void failedReloadKeepsThePreviousList();
    void failedRemovalIsShownAndNotReloaded();
    void failedKeyReadOpensNoDialog();
    void failedTokenCachingOpensNoHome();

private:
    // Clicks the tile, signs in as ana in the dialog and waits for the home screen.
    IxoHomeScreen* connectTo(ScreenHarness& h, WorkspaceListScreen* list, int tile);
};

IxoHomeScreen* WorkspaceListScreenTest::connectTo(ScreenHarness& h, WorkspaceListScreen* list,
                                                  int tile) {
    // Scripted before the dialog is opened, so that the answer is ready when the login is sent. A
    // test that needs particular projects or contracts must script them before calling this, since
    // the home screen asks for them as soon as it is shown.
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    WorkspaceLoginDialog* dialog = dialogOfTile(h, list, tile);
    fill(dialog);
    click(dialog, "signInButton");
    (void)QTest::qWaitFor(
        [&] { return qobject_cast<IxoHomeScreen*>(h.navigator->current()) != nullptr; });
    // Once shown, the home's editor asks for the projects and the contracts: let both
    // arrive, so that what a test sends next is not mixed with them.
    if (!h.backend.waitForRequests(3)) {
        // The three requests are the login, the projects and the contracts. If they do not all
        // arrive the caller gets null, and for that reason each caller verifies the pointer before
        // using it.
        return nullptr;
    }
    return qobject_cast<IxoHomeScreen*>(h.navigator->current());
}

// ---------------------------------------------------------------- the list

void WorkspaceListScreenTest::showsTheEmptyStateWithoutWorkspaces_data() {
    QTest::addColumn<QByteArray>("file");
    // An empty array tells the test to write no file at all, which is the state of a first start.
    QTest::newRow("no file") << QByteArray();
    QTest::newRow("no workspaces") << QByteArray("workspaces: []\n");
    // The bracket is left open, so this is not valid YAML. The list is expected to show the same
    // empty state as when there is no file.
    QTest::newRow("unreadable file") << QByteArray("workspaces: [\n");
}

void WorkspaceListScreenTest::showsTheEmptyStateWithoutWorkspaces() {
    QFETCH(QByteArray, file);
    ScreenHarness h;
    // The file has to be in place before openList, because pushing the screen starts the load.
    if (!file.isEmpty()) {
        QFile out(h.folder.filePath(QStringLiteral("workspaces.yaml")));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    WorkspaceListScreen* list = openList(h);

    QWidget* empty = h.visible(QStringLiteral("emptyState"));
    QVERIFY(empty);
    QCOMPARE(part<QLabel>(empty, "emptyStateText")->text(),
             QStringLiteral("Nenhum workspace configurado"));
    auto* add = part<ui::Button>(empty, "emptyStateAddButton");
    QCOMPARE(add->text(), QStringLiteral("Adicionar workspace"));
    QCOMPARE(add->iconName(), QStringLiteral("add"));
    QVERIFY(tiles(list).isEmpty());
    // The empty state and the list take each other's place, so checking that one is shown is not
    // enough: the other must be gone.
    QVERIFY(!h.visible(QStringLiteral("workspaceList")));

    // The top bar: title, the plus action, and no back control.
    QCOMPARE(h.find<QLabel>(QStringLiteral("ixoTopBarTitle"))->text(),
             QStringLiteral("Quorvane Ixo"));
    auto* action = h.find<ui::IconButton>(QStringLiteral("addWorkspaceAction"));
    QCOMPARE(action->toolTip(), QStringLiteral("Adicionar workspace"));
    QCOMPARE(action->iconName(), QStringLiteral("add"));
    // The list is the bottom of the navigation stack here, so there is nothing to go back to.
    QVERIFY(!h.visible(QStringLiteral("ixoBack")));
}

void WorkspaceListScreenTest::tilesShowSourceAndSecondLine_data() {
    QTest::addColumn<Workspace>("workspace");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("secondLine");

    const QString url = QStringLiteral("https://bff.example.com");
    QTest::newRow("manual") << Workspace(QStringLiteral("w"), QStringLiteral("Loja"), url)
                            << QStringLiteral("dns") << url;
    QTest::newRow("vadro with project name")
        << Workspace(QStringLiteral("w"), QStringLiteral("Loja"), url, WorkspaceSource::vadro,
                     QStringLiteral("p1"), QStringLiteral("Projeto Loja"))
        << QStringLiteral("hub") << QStringLiteral("Projeto Loja · https://bff.example.com");
    // With no project name the line starts with the source's own label, "Vadro", in place of the
    // name.
    QTest::newRow("vadro without project name")
        << Workspace(QStringLiteral("w"), QStringLiteral("Loja"), url, WorkspaceSource::vadro,
                     QStringLiteral("p1"), std::nullopt)
        << QStringLiteral("hub") << QStringLiteral("Vadro · https://bff.example.com");
    QTest::newRow("vadro with empty project name")
        << Workspace(QStringLiteral("w"), QStringLiteral("Loja"), url, WorkspaceSource::vadro,
                     QStringLiteral("p1"), QString())
        << QStringLiteral("hub") << QStringLiteral(" · https://bff.example.com");
    // The URL is text that somebody typed in, so it must appear literally, tags included.
    QTest::newRow("markup stays text")
        << Workspace(QStringLiteral("w"), QStringLiteral("Loja"), QStringLiteral("<b>x</b>"))
        << QStringLiteral("dns") << QStringLiteral("<b>x</b>");
}

void WorkspaceListScreenTest::tilesShowSourceAndSecondLine() {
    QFETCH(Workspace, workspace);
    QFETCH(QString, icon);
    QFETCH(QString, secondLine);
    ScreenHarness h;
    seed(h, {workspace});
    WorkspaceListScreen* list = openList(h);

    const QList<ui::Card*> shown = tiles(list);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(part<QLabel>(shown[0], "tileName")->text(), workspace.name());
    auto* detail = part<QLabel>(shown[0], "tileDetail");
    QCOMPARE(detail->text(), secondLine);
    // text() returns "<b>x</b>" whether or not the label renders it, so the format has to be
    // checked as well. With QLabel's default, AutoText, the same string would be taken for rich
    // text and shown as a bold x.
    QCOMPARE(detail->textFormat(), Qt::PlainText);
    QCOMPARE(part<QLabel>(shown[0], "tileSourceIcon")->property("iconName").toString(), icon);
    QCOMPARE(part<ui::IconButton>(shown[0], "removeButton")->toolTip(), QStringLiteral("Remover"));
}

void WorkspaceListScreenTest::removingTheActiveWorkspaceClearsItAndReloads() {
    ScreenHarness h;
    const Workspace a = manualWorkspace("a", "Alfa", "https://a.example.com");
    const Workspace b = manualWorkspace("b", "Beta", "https://b.example.com");
    // Nothing checks for duplicates: a copy of Alfa under another id is listed too.
    const Workspace c = manualWorkspace("c", "Alfa", "https://a.example.com");
    // Beta, the one to be removed, is the active workspace, so its removal must clear the active
    // id and not just shorten the list.
    seed(h, {a, b, c}, QStringLiteral("b"));
    h.secrets->setEntry(QStringLiteral("ixo_token_b"), QStringLiteral("tok-b"));
    WorkspaceListScreen* list = openList(h);
    QCOMPARE(tileNames(list), (QStringList{"Alfa", "Beta", "Alfa"}));

    QTest::mouseClick(part<QAbstractButton>(tiles(list).at(1), "removeButton"), Qt::LeftButton);

    // The removal and the reload after it are asynchronous. Once the tile has gone the reload is
    // over, and the file and the secrets below can be read without further waiting.
    QTRY_COMPARE(tileNames(list), (QStringList{"Alfa", "Alfa"}));
    const WorkspaceLoadResult stored = await(h.store.loadAll());
    // Compares whole workspaces, so it also shows that the copy under the id "c" survived and that
    // the order was kept. Removal goes by id, not by name or URL.
    QCOMPARE(stored.workspaces(), (QList<Workspace>{a, c}));
    QVERIFY(!stored.active_workspace_id());
    QVERIFY(!h.secrets->entries().contains(QStringLiteral("ixo_key_b")));
    QVERIFY(!h.secrets->entries().contains(QStringLiteral("ixo_token_b")));
    // A neighbour's key must stay: removing "b" takes "ixo_key_b" and "ixo_token_b" and nothing
    // else.
    QVERIFY(h.secrets->entries().contains(QStringLiteral("ixo_key_a")));
    QCOMPARE(dialogCount(h), 0);  // the bin does not connect
    QCOMPARE(h.navigator->depth(), 1);
}

// "Limpar histórico" deletes that workspace's history only, once confirmed;
// "Cancelar" keeps it.
void WorkspaceListScreenTest::clearingTheHistoryAsksFirst() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", "https://a.example.com"),
             manualWorkspace("b", "Beta", "https://b.example.com")});
    const QString folder = h.store.historyFolder();
    // No history store has been opened in this test, so the folder has to be made before files can
    // be put in it.
    QVERIFY(QDir().mkpath(folder));
    for (const QString id : {"a", "b"}) {
        QFile file(HistoryStore::databasePath(folder, id));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // These bytes are no database. The test only looks at whether the files exist, so any
        // content will do.
        file.write("versions");
    }
    WorkspaceListScreen* list = openList(h);
    // The same button is used for both rounds below. This works because neither opening nor
    // cancelling the confirmation rebuilds the tiles.
    auto* clear = part<ui::IconButton>(tiles(list).at(0), "clearHistoryButton");
    // The name of the workspace is part of the accessible name, so that a screen reader can tell
    // the otherwise equal buttons of the tiles apart.
    QCOMPARE(clear->accessibleName(), QStringLiteral("Limpar histórico de Alfa"));

    QTest::mouseClick(clear, Qt::LeftButton);
    QTRY_VERIFY(h.visible(QStringLiteral("clearHistoryDialog")));
    h.click(QStringLiteral("cancelButton"));
    // The first dialog must be gone before the second click, since an open one would lie over the
    // tile. It also makes sure that the file is checked after the cancel has taken effect.
    QTRY_COMPARE(dialogCount(h), 0);
    QVERIFY(QFile::exists(HistoryStore::databasePath(folder, "a")));

    QTest::mouseClick(clear, Qt::LeftButton);
    QTRY_VERIFY(h.visible(QStringLiteral("clearHistoryDialog")));
    h.click(QStringLiteral("confirmClearHistoryButton"));
    QTRY_COMPARE(snackbarText(h), QStringLiteral("Histórico de Alfa apagado."));
    QVERIFY(!QFile::exists(HistoryStore::databasePath(folder, "a")));
    // Beta's history shares the folder with Alfa's, so this shows that one database is deleted and
    // not the folder.
    QVERIFY(QFile::exists(HistoryStore::databasePath(folder, "b")));
    QCOMPARE(tileNames(list), (QStringList{"Alfa", "Beta"}));
}

// ---------------------------------------------------------------- connecting

void WorkspaceListScreenTest::connectWithoutUsableKeyShowsTheMessage_data() {
    QTest::addColumn<std::optional<QString>>("key");
    // No value means that no entry is stored, while an empty value means that an entry exists but
    // holds nothing. Both must lead to the same message.
    QTest::newRow("no key") << std::optional<QString>();
    QTest::newRow("empty key") << std::optional<QString>(QString());
}

void WorkspaceListScreenTest::connectWithoutUsableKeyShowsTheMessage() {
    QFETCH(std::optional<QString>, key);
    ScreenHarness h;
    // Saves the workspace without the help of seed, which would store a key for it.
    await(h.store.upsert(manualWorkspace("a", "Alfa", h.backend.url())));
    if (key) {
        h.secrets->setEntry(QStringLiteral("ixo_key_a"), *key);
    }
    WorkspaceListScreen* list = openList(h);

    QTest::mouseClick(tiles(list).at(0), Qt::LeftButton);

    QTRY_COMPARE(snackbarText(h), missingKeyMessage);
    // What follows are checks that nothing happened. Made right after the click they would pass
    // even if a dialog or a request were still to come.
    h.settle();
    QCOMPARE(dialogCount(h), 0);
    QVERIFY(h.backend.requests().isEmpty());
    QVERIFY(!hasWrites(*h.secrets));
    QCOMPARE(h.navigator->depth(), 1);
}

void WorkspaceListScreenTest::cancellingTheDialogWritesNothing() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())}, QStringLiteral("a"));
    // Taken before the list is opened, so the comparison at the end also covers anything that the
    // loading itself might write.
    const QByteArray file = h.fileText();
    WorkspaceListScreen* list = openList(h);

    // A QPointer turns null when its widget is destroyed, so the wait below sees the dialog
    // deleted and not merely hidden.
    QPointer<WorkspaceLoginDialog> dialog = dialogOfTile(h, list, 0);
    fill(dialog);
    click(dialog, "cancelButton");

    QTRY_VERIFY(!dialog);
    h.settle();
    QCOMPARE(dialogCount(h), 0);
    QVERIFY(h.backend.requests().isEmpty());
    QVERIFY(!hasWrites(*h.secrets));
    QCOMPARE(h.fileText(), file);
    QCOMPARE(h.navigator->current(), list);
    QCOMPARE(tileNames(list), QStringList{"Alfa"});
}

void WorkspaceListScreenTest::connectCachesTheTokenAndOpensHome() {
    ScreenHarness h;
    const Workspace a = manualWorkspace("a", "Alfa", h.backend.url());
    const Workspace b = manualWorkspace("b", "Beta", h.backend.url());
    // The active workspace is Beta although Alfa is the one being opened. This lets the test show
    // that connecting does not change which one is active.
    seed(h, {a, b}, QStringLiteral("b"));
    h.secrets->setEntry(QStringLiteral("ixo_token_a"), QStringLiteral("tok-old"));
    const QByteArray file = h.fileText();
    WorkspaceListScreen* list = openList(h);

    IxoHomeScreen* home = connectTo(h, list, 0);
    QVERIFY(home);

    // The login, then the editor's loads, went to Alfa's backend with Alfa's key.
    const QList<test::RecordedRequest> requests = h.backend.requests();
    // The count of three comes from connectTo, which waits for the login and the editor's two
    // loads. It also shows that no request was sent twice.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].rootField, QStringLiteral("login"));
    for (const test::RecordedRequest& request : requests) {
        QCOMPARE(request.header("X-Quorvane-Key"), QByteArray("key-a"));
    }
    QCOMPARE(dialogCount(h), 0);

    // The new token replaced the old one; the file (and its active id) is untouched.
    QCOMPARE(h.secrets->entries().value(QStringLiteral("ixo_token_a")), QStringLiteral("tok-new"));
    // Tokens are kept under the workspace's own id, so signing in to Alfa must leave no entry for
    // Beta.
    QVERIFY(!h.secrets->entries().contains(QStringLiteral("ixo_token_b")));
    QCOMPARE(h.fileText(), file);
    QCOMPARE(await(h.store.loadAll()).active_workspace_id().value_or(QString()),
             QStringLiteral("b"));

    // Home sits on the list, with a client that carries the session.
    QCOMPARE(h.navigator->depth(), 2);
    QCOMPARE(h.navigator->screenAt(0), list);
    QCOMPARE(home->session().token, QStringLiteral("tok-new"));
    h.backend.on(QStringLiteral("projects"),
                 FakeAnswer::data({{"projects", nlohmann::ordered_json::array()}}));
    // Sends one more request through the client that home holds. The headers checked below then
    // show the session working in practice, and since connectTo has let the editor's loads arrive,
    // the last recorded request is this one.
    await(home->client().getProjects());
    const test::RecordedRequest request = h.backend.lastRequest();
    QCOMPARE(request.header("X-Quorvane-Key"), QByteArray("key-a"));
    QCOMPARE(request.header("X-Auth-Token"), QByteArray("tok-new"));
    QCOMPARE(request.header("X-Corporation-Id"), QByteArray("corp-9"));
}

void WorkspaceListScreenTest::secondClickWhileConnectingOpensNoSecondDialog() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url()),
             manualWorkspace("b", "Beta", h.backend.url())});
    WorkspaceListScreen* list = openList(h);
    // A keyring that takes its time to hand out the key.
    h.secrets->setLatency(std::chrono::milliseconds(200));
    // The list may have read secrets while it was loading. Clearing the record makes the count
    // below cover the clicks alone.
    h.secrets->clearCalls();
    // All three clicks come while the first read of a key is still waiting out its 200 ms. The
    // first starts a connect; the second, on the same tile, and the third, on the other, must both
    // be ignored.
    QTest::mouseClick(tiles(list).at(0), Qt::LeftButton);
    QTest::mouseClick(tiles(list).at(0), Qt::LeftButton);
    QTest::mouseClick(tiles(list).at(1), Qt::LeftButton);
    QTRY_COMPARE(dialogCount(h), 1);
    // One read shows that the later clicks were turned away at the start, and not merely kept from
    // opening a dialog after reading a key of their own.
    QCOMPARE(h.secrets->calls().size(), 1);
    QCOMPARE(qobject_cast<ui::Dialog*>(openDialog(h))->title(), QStringLiteral("Alfa"));

    // Once that connect is over, a click connects again.
    ui::ModalHost::dismiss(openDialog(h));
    // The host drops the dialog from its count at once, but the waiting connect learns of it
    // through a posted event. Without sending that event, the next click would still find a
    // connect under way and do nothing.
    QCOMPARE(dialogCount(h), 0);
    QCoreApplication::sendPostedEvents();  // the connect hears of the dismissal
    QTest::mouseClick(tiles(list).at(1), Qt::LeftButton);
    QTRY_COMPARE(dialogCount(h), 1);
}

void WorkspaceListScreenTest::dismissDuringTheRequestDropsItsOutcome() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    WorkspaceListScreen* list = openList(h);

    QPointer<WorkspaceLoginDialog> dialog = dialogOfTile(h, list, 0);
    fill(dialog);
    // From here on the backend takes requests but holds back its answers. It must be set before
    // the click, or the login could be answered before the dialog is dismissed.
    h.backend.hold();
    click(dialog, "signInButton");
    // Makes sure that the login has really been sent, so that the dismissal falls in the middle of
    // the request and not ahead of it.
    QVERIFY(h.backend.waitForRequests(1));

    // Both buttons are disabled while a login is running, so the way out is Escape on the barrier
    // behind the dialog.
    QTest::keyClick(ui::ModalHost::find(h.window.get())->topBarrier(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog);
    // The successful answer arrives only now, with the dialog gone. It must lead to no home
    // screen, no cached token and no message.
    h.backend.release();
    h.settle();

    QCOMPARE(h.navigator->depth(), 1);
    QVERIFY(!h.secrets->entries().contains(QStringLiteral("ixo_token_a")));
    QVERIFY(!hasWrites(*h.secrets));
    QCOMPARE(snackbarText(h), QString());
}

void WorkspaceListScreenTest::destroyingTheListDuringTheRequestDropsItsOutcome() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    // Held as a QPointer because the navigator destroys the list when it is replaced, and the test
    // has to wait for exactly that.
    QPointer<WorkspaceListScreen> list = openList(h);

    QPointer<WorkspaceLoginDialog> dialog = dialogOfTile(h, list, 0);
    fill(dialog);
    h.backend.hold();
    click(dialog, "signInButton");
    QVERIFY(h.backend.waitForRequests(1));

    auto* other = new QWidget;
    // The dialog hangs on the window's modal host and not on the list, so it outlives the screen
    // that opened it. The login then ends with a result that no list is there to receive.
    h.navigator->replace(other);
    QTRY_VERIFY(!list);
    h.backend.release();
    // The dialog still closes with its pair, but nobody is left to use it.
    QTRY_VERIFY(!dialog);
    h.settle();

    QCOMPARE(h.navigator->depth(), 1);
    QCOMPARE(h.navigator->current(), other);
    // Searches the whole window and not just the current screen, so a home screen created
    // somewhere off the stack would be found too.
    QVERIFY(!h.window->findChild<IxoHomeScreen*>());
    QVERIFY(!hasWrites(*h.secrets));
    QCOMPARE(snackbarText(h), QString());
}

// ---------------------------------------------------------------- login dialog

void WorkspaceListScreenTest::dialogShowsTheWorkspace() {
    DialogHarness h;
    // A fixed address replaces the fake backend's own so that the text can be compared. Nothing is
    // sent to it, because the test never signs in.
    WorkspaceLoginDialog* dialog =
        h.open(QStringLiteral("k"), QStringLiteral("https://a.example.com"));

    QCOMPARE(dialog->title(), QStringLiteral("Alfa"));
    QCOMPARE(part<QLabel>(dialog, "baseUrlText")->text(), QStringLiteral("https://a.example.com"));
    auto* email = part<IxoTextField>(dialog, "emailField");
    QCOMPARE(email->label(), QStringLiteral("E-mail"));
    QCOMPARE(email->inputKind(), ui::TextField::InputKind::Email);
    QVERIFY(!email->isObscure());
    auto* password = part<IxoTextField>(dialog, "passwordField");
    QCOMPARE(password->label(), QStringLiteral("Senha"));
    QVERIFY(password->isObscure());
    QCOMPARE(part<ui::Button>(dialog, "cancelButton")->text(), QStringLiteral("Cancelar"));
    QCOMPARE(part<ui::Button>(dialog, "cancelButton")->kind(), ui::Button::Kind::Text);
    QCOMPARE(part<ui::Button>(dialog, "signInButton")->text(), QStringLiteral("Entrar"));
    QCOMPARE(part<ui::Button>(dialog, "signInButton")->kind(), ui::Button::Kind::Filled);
    QVERIFY(!visibleChild(dialog, QStringLiteral("errorText")));

    // The eye flips the password's visibility and nothing else.
    auto* toggle = part<ui::IconButton>(dialog, "passwordVisibilityToggle");
    QCOMPARE(toggle->iconName(), QStringLiteral("visibility_off"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(!password->isObscure());
    QCOMPARE(toggle->iconName(), QStringLiteral("visibility"));
    QTest::mouseClick(toggle, Qt::LeftButton);
    QVERIFY(password->isObscure());
    // Turning the visibility on and off must not close the dialog or give it a result.
    QVERIFY(!h.run->done);
}

void WorkspaceListScreenTest::dialogIgnoresIncompleteInput_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::newRow("nothing") << QString() << QString();
    // The e-mail is trimmed before it is judged, so three spaces count as no e-mail. The password
    // is not: one made of spaces is accepted, as the trimming test shows.
    QTest::newRow("blank e-mail") << QStringLiteral("   ") << QStringLiteral("secret");
    QTest::newRow("no password") << QStringLiteral("ana@example.com") << QString();
}

void WorkspaceListScreenTest::dialogIgnoresIncompleteInput() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    DialogHarness h;
    // The first sign-in has to fail so that a message is on display. A real attempt clears that
    // message at once, so its still being there afterwards shows that the second click started
    // nothing.
    h.backend.on(QStringLiteral("login"), FakeAnswer::graphqlError(QStringLiteral("nope")));
    WorkspaceLoginDialog* dialog = h.open();
    // An earlier error stays as it was: the button changes nothing at all.
    fill(dialog, QStringLiteral("x@example.com"), QStringLiteral("x"));
    click(dialog, "signInButton");
    QTRY_VERIFY(visibleChild(dialog, QStringLiteral("errorText")));
    // Drops the record of the failed attempt, so that an empty list below means that the second
    // click sent nothing.
    h.backend.clearRequests();
    part<ui::TextField>(dialog, "emailField")->setText(email);
    part<ui::TextField>(dialog, "passwordField")->setText(password);

    click(dialog, "signInButton");
    h.settle();

    QVERIFY(h.backend.requests().isEmpty());
    // The dialog puts "Exception: " in front of the backend's own words, so the answer "nope" is
    // shown as "Exception: nope".
    QCOMPARE(part<QLabel>(dialog, "errorText")->text(), QStringLiteral("Exception: nope"));
    QVERIFY(visibleChild(dialog, QStringLiteral("errorText")));
    QVERIFY(!part<ui::Button>(dialog, "signInButton")->isBusy());
    QVERIFY(part<ui::Button>(dialog, "cancelButton")->isEnabled());
    QVERIFY(!h.run->done);
}

// The password reaches the login exactly as the input holds it; line breaks
// (which a line edit drops when typed or pasted) are given to it.
void WorkspaceListScreenTest::dialogTrimsTheEmailButNotThePassword_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("typed");
    // A password of nothing but spaces must be sent as it is. This row types it through the
    // keyboard, the way a user would.
    QTest::newRow("spaces, typed") << QStringLiteral("   ") << true;
    QTest::newRow("every awkward character, given")
        << QStringLiteral(" a\r\nb\rc\u00a0d\u2028e\tf ") << false;
}

void WorkspaceListScreenTest::dialogTrimsTheEmailButNotThePassword() {
    QFETCH(QString, password);
    QFETCH(bool, typed);
    DialogHarness h;
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    WorkspaceLoginDialog* dialog = h.open(QStringLiteral("the-key"));
    typeInto(dialog, "emailField", QStringLiteral("  ana@example.com \t"));
    if (typed) {
        typeInto(dialog, "passwordField", password);
    } else {
        part<ui::TextField>(dialog, "passwordField")->setText(password);
    }
    QCOMPARE(part<ui::TextField>(dialog, "passwordField")->lineEdit()->accessibleName(),
             QStringLiteral("Senha"));
    click(dialog, "signInButton");

    QTRY_VERIFY(h.run->done);
    QVERIFY(h.run->result);
    const test::RecordedRequest request = h.backend.lastRequest();
    QCOMPARE(request.rootField, QStringLiteral("login"));
    QCOMPARE(variable(request, "email"), QStringLiteral("ana@example.com"));
    QCOMPARE(variable(request, "password"), password);
    QCOMPARE(request.header("X-Quorvane-Key"), QByteArray("the-key"));
    // The login is what obtains the token, so its own request goes out with the key and without a
    // token.
    QVERIFY(!request.hasHeader("X-Auth-Token"));

    // The pair: the session, and a client that carries it.
    const auto& [client, session] = *h.run->result;
    QCOMPARE(session.token, QStringLiteral("tok-new"));
    // The client returned is already signed in, so the caller can use it as it is and does not
    // have to apply the session first.
    QCOMPARE(client.authToken().value_or(QString()), QStringLiteral("tok-new"));
    QCOMPARE(client.corporationId().value_or(QString()), QStringLiteral("corp-9"));
    QCOMPARE(client.baseUrl(), h.backend.url());
    QCOMPARE(client.quorvaneKey(), QStringLiteral("the-key"));
    // The dialog itself writes nothing.
    QVERIFY(h.secrets->calls().isEmpty());
    // The dialog harness saves its workspace nowhere, so the file text starts out empty and has to
    // stay that way.
    QVERIFY(h.fileText().isEmpty());
}

void WorkspaceListScreenTest::dialogIsBusyWhileSigningIn() {
    DialogHarness h;
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    WorkspaceLoginDialog* dialog = h.open();
    fill(dialog);
    h.backend.hold();
    click(dialog, "signInButton");
    QVERIFY(h.backend.waitForRequests(1));

    // The buttons can be checked without waiting: the state is set by the click itself, and the
    // held backend keeps it from ending.
    auto* signIn = part<ui::Button>(dialog, "signInButton");
    auto* cancel = part<ui::Button>(dialog, "cancelButton");
    QVERIFY(signIn->isBusy());
    QVERIFY(!signIn->isEnabled());
    QVERIFY(!cancel->isEnabled());
    // Neither button reacts; the inputs and the eye stay usable.
    click(dialog, "cancelButton");
    click(dialog, "signInButton");
    h.settle();
    // One request and one open dialog mean that the second click on sign-in sent nothing and that
    // the cancel button did not close anything.
    QCOMPARE(h.backend.requests().size(), 1);
    QCOMPARE(dialogCount(h), 1);
    typeInto(dialog, "passwordField", QStringLiteral("!"));
    // The login is already on its way with "secret", so this text no longer affects it. The check
    // is that the field takes input while the request is running.
    QCOMPARE(part<ui::TextField>(dialog, "passwordField")->text(), QStringLiteral("secret!"));
    click(dialog, "passwordVisibilityToggle");
    QVERIFY(!part<ui::TextField>(dialog, "passwordField")->isObscure());

    h.backend.release();
    // Neither the edited password nor the pressed eye may disturb the running login, which still
    // closes the dialog with a result.
    QTRY_VERIFY(h.run->done);
    QVERIFY(h.run->result);
    QCOMPARE(dialogCount(h), 0);
}

void WorkspaceListScreenTest::dialogShowsARejectedLoginAndRetries() {
    DialogHarness h;
    h.backend.on(QStringLiteral("login"),
                 FakeAnswer::graphqlError(QStringLiteral("Credenciais inválidas")));
    WorkspaceLoginDialog* dialog = h.open();
    fill(dialog, QStringLiteral("ana@example.com"), QStringLiteral("wrong"));
    click(dialog, "signInButton");

    QTRY_VERIFY(visibleChild(dialog, QStringLiteral("errorText")));
    auto* error = part<QLabel>(dialog, "errorText");
    QCOMPARE(error->text(), QStringLiteral("Exception: Credenciais inválidas"));
    // The dialog grows around the message instead of hiding it below the fold.
    QTRY_COMPARE(error->visibleRegion().boundingRect(), error->rect());
    // After a refusal the dialog has to be usable again: the busy state ends, both buttons work,
    // and the password stays so that it can be corrected.
    QVERIFY(!part<ui::Button>(dialog, "signInButton")->isBusy());
    QVERIFY(part<ui::Button>(dialog, "signInButton")->isEnabled());
    QVERIFY(part<ui::Button>(dialog, "cancelButton")->isEnabled());
    QCOMPARE(part<ui::TextField>(dialog, "passwordField")->text(), QStringLiteral("wrong"));
    QVERIFY(!h.run->done);

    // The next attempt clears the message at once and shows the ring.
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    // Without the hold the second login could be over before the checks after the click, and the
    // state between click and answer would go unseen.
    h.backend.hold();
    click(dialog, "signInButton");
    // Checked directly and not with a waiting macro, since the old message has to disappear within
    // the click itself.
    QVERIFY(!visibleChild(dialog, QStringLiteral("errorText")));
    QVERIFY(part<ui::Button>(dialog, "signInButton")->isBusy());
    h.backend.release();
    QTRY_VERIFY(h.run->done);
    QVERIFY(h.run->result);
}

void WorkspaceListScreenTest::backdropDuringTheRequestGivesNothing() {
    DialogHarness h;
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    QPointer<WorkspaceLoginDialog> dialog = h.open();
    fill(dialog);
    h.backend.hold();
    click(dialog, "signInButton");
    QVERIFY(h.backend.waitForRequests(1));

    // A click without a position lands in the middle of a widget, which is where a dialog would
    // be. The point (5, 5) stays in the corner of the barrier and so hits the backdrop.
    QTest::mouseClick(ui::ModalHost::find(h.window.get())->topBarrier(), Qt::LeftButton, {},
                      QPoint(5, 5));
    // The backend is still holding its answer at this point, so the dialog closes on its own
    // account and does not wait for the request to end.
    QTRY_VERIFY(h.run->done);
    QVERIFY(!h.run->result);
    QTRY_VERIFY(!dialog);

    h.backend.release();
    h.settle();
    // The login does succeed in the end, but the late answer must not put a result into a run that
    // has already closed with none.
    QVERIFY(!h.run->result);
    QCOMPARE(dialogCount(h), 0);
}

// ---------------------------------------------------------------- adding

void WorkspaceListScreenTest::addWorkspace_data() {
    // The trigger is the object name of the button to press. The outcome chooses how the add
    // screen ends, and the two flags say what the list must do about it.
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("outcome");  // back, manual, import
    QTest::addColumn<bool>("reloads");
    QTest::addColumn<bool>("opensHome");

    QTest::newRow("back from the plus action")
        << QStringLiteral("addWorkspaceAction") << QStringLiteral("back") << false << false;
    QTest::newRow("back from the empty state")
        << QStringLiteral("emptyStateAddButton") << QStringLiteral("back") << false << false;
    QTest::newRow("manual") << QStringLiteral("addWorkspaceAction") << QStringLiteral("manual")
                            << true << false;
    QTest::newRow("manual from the empty state")
        << QStringLiteral("emptyStateAddButton") << QStringLiteral("manual") << true << false;
    // This is the one outcome that brings a session along, so home opens at once and no login
    // dialog is needed.
    QTest::newRow("import") << QStringLiteral("addWorkspaceAction") << QStringLiteral("import")
                            << true << true;
}

void WorkspaceListScreenTest::addWorkspace() {
    QFETCH(QString, trigger);
    QFETCH(QString, outcome);
    QFETCH(bool, reloads);
    QFETCH(bool, opensHome);
    ScreenHarness h;
    WorkspaceListScreen* list = openList(h);
    QVERIFY(h.visible(QStringLiteral("emptyState")));

    h.click(trigger);
    QTRY_VERIFY(qobject_cast<AddWorkspaceScreen*>(h.navigator->current()));
    // Kept because finish below needs the screen that is to be closed together with its result.
    QWidget* addScreen = h.navigator->current();
    QCOMPARE(h.navigator->depth(), 2);
    // What the add screen would have saved.
    await(h.store.upsert(manualWorkspace("n", "Novo", h.backend.url())));

    // When home appears, the list below must already show the new workspace.
    QStringList listedWhenHomeOpened;
    QObject watcher;  // ends the connection before the harness goes
    // Records the tile names at the very moment home becomes the current screen. Looking at the
    // list afterwards could not tell whether it was reloaded before home opened or just after.
    QObject::connect(h.navigator, &ui::Navigator::stackChanged, &watcher, [&] {
        if (qobject_cast<IxoHomeScreen*>(h.navigator->current())) {
            listedWhenHomeOpened = tileNames(list);
        }
    });

    const IxoSession session{.id = QStringLiteral("u-1"),
                             .token = QStringLiteral("tok-import"),
                             .email = QStringLiteral("ana@example.com"),
                             .corporationId = QStringLiteral("corp-9"),
                             .name = QStringLiteral("Ana"),
                             .avatarUrl = std::nullopt};
    // Signed in already, as the add screen would hand it over. The test later checks that home got
    // this client and not one rebuilt from the stored key.
    const IxoClient client =
        IxoClient(h.backend.url(), QStringLiteral("key-n")).withSession(session);
    if (outcome == QLatin1String("back")) {
        // Leaves without a result. The new workspace is already in the file by now, so a list that
        // reloaded all the same would show "Novo" and fail the check on the tile names.
        h.navigator->back();
    } else if (outcome == QLatin1String("manual")) {
        // A result without a client and a session says that something was added but that nobody is
        // signed in, so the list reloads and stays where it is. The any must hold exactly this
        // type for the receiver to get it out again.
        QVERIFY(ui::Navigator::finish(addScreen, std::any(AddWorkspaceResult{})));
    } else {
        QVERIFY(ui::Navigator::finish(addScreen, std::any(AddWorkspaceResult{client, session})));
    }

    if (opensHome) {
        QTRY_VERIFY(qobject_cast<IxoHomeScreen*>(h.navigator->current()));
        auto* home = qobject_cast<IxoHomeScreen*>(h.navigator->current());
        // The watcher saw the new tile before home was shown, so the reload comes first and the
        // opening of home second.
        QCOMPARE(listedWhenHomeOpened, QStringList{"Novo"});
        QVERIFY(home->session() == session);
        QCOMPARE(home->client().authToken().value_or(QString()), QStringLiteral("tok-import"));
        QVERIFY(home->client().client() == client.client());  // the same connection
        // The add screen is no longer on the stack: home lies directly on the list, so going back
        // from it leads to the tiles.
        QCOMPARE(h.navigator->depth(), 2);
        QCOMPARE(h.navigator->screenAt(0), list);
    } else {
        QTRY_COMPARE(h.navigator->current(), list);
        h.settle();
        QCOMPARE(h.navigator->depth(), 1);
    }
    QTRY_COMPARE(tileNames(list), reloads ? QStringList{"Novo"} : QStringList());
    // The empty state disappears only when the list has reloaded. After "back" it stays, even
    // though the file now has a workspace in it.
    QCOMPARE(h.visible(QStringLiteral("emptyState")) != nullptr, !reloads);
    // Nothing is written here: the add screen did the writing.
    QVERIFY(!hasWrites(*h.secrets));
}

// ---------------------------------------------------------------- home

void WorkspaceListScreenTest::endedSessionSignsInAgainOverThePage_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("a read, signed in again") << "read";
    QTest::newRow("a write, signed in again") << "write";
    QTest::newRow("a read, sign-in cancelled") << "cancel";
}

// The backend restarts while the editor is open. The next request it refuses
// opens the workspace's login dialog over the page, the session's e-mail
// filled in; the page keeps its selection and filter under it. Signed in, a
// read goes again and shows its answer, while a write is not sent again: its
// form comes back with what was typed. Cancelled, the page shows the failure.
void WorkspaceListScreenTest::endedSessionSignsInAgainOverThePage() {
    QFETCH(QString, action);
    using test::answers::Json;
    namespace answers = test::answers;
    ScreenHarness h;
    const Workspace a = manualWorkspace("a", "Alfa", h.backend.url());
    seed(h, {a});
    // The projects and the contracts have to be scripted before connectTo, because the editor
    // loads them as soon as home is shown.
    h.backend.on(QStringLiteral("projects"),
                 FakeAnswer::data(answers::projects({answers::project("p-1", "Loja")})));
    answers::ContractFields listed;
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts({answers::contract(listed)})));
    h.backend.on(QStringLiteral("contractExamples"),
                 FakeAnswer::data(answers::examples({answers::example("e-1", "c-1", "Antes")})));
    WorkspaceListScreen* list = openList(h);
    IxoHomeScreen* home = connectTo(h, list, 0);
    QVERIFY(home);
    auto* page = qobject_cast<IxoEditorPage*>(home->editorArea());
    QVERIFY(page);
    auto* contracts = h.find<ContractListView>(QStringLiteral("contractListView"));
    // The list view exists before its contracts have arrived, and a click on row 0 needs that row
    // to be there.
    QTRY_COMPARE(contracts->listView()->model()->rowCount(), 1);
    // The position is worked out anew at each call, because the filter typed in between can lay
    // the rows out differently.
    const auto clickFirstRow = [&] {
        QListView* view = contracts->listView();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(0, 0)).center());
    };
    clickFirstRow();
    // The first answer, "Antes", also has one example, so the later checks have to go by the name
    // and not by the count.
    QTRY_COMPARE(page->state()->examples().size(), 1);
    // The filter has to keep the contract in view, because the read and the cancel case click the
    // first row again.
    QTest::keyClicks(contracts->filterField(), QStringLiteral("pedi"));

    // The restart: "tok-new" is no longer accepted, the next sign-in's token is.
    const auto onlyNewSession = [](FakeAnswer answer) {
        // The handler keeps its own copy of the answer, since it is called long after this lambda
        // has returned. Requests with "tok-new" are refused as ended and those with "tok-2" are
        // answered, so one script serves both the refused request and its repeat.
        return [answer](const test::RecordedRequest& r) {
            return r.header("X-Auth-Token") == "tok-2" ? answer : FakeAnswer::sessionEnded();
        };
    };
    h.backend.on(QStringLiteral("contractExamples"),
                 onlyNewSession(FakeAnswer::data(
                     answers::examples({answers::example("e-2", "c-1", "Depois")}))));
    answers::ContractFields created;
    created.id = QStringLiteral("c-7");
    // The name has a non-breaking space in it, which an ordinary space would not match. This makes
    // the later comparison of the reopened form sensitive to any change in the text.
    created.name = QStringLiteral("Novo\u00a0contrato");
    Json createdAnswer = Json::object();
    createdAnswer["createContract"] = answers::contract(created);
    h.backend.on(QStringLiteral("createContract"), onlyNewSession(FakeAnswer::data(createdAnswer)));
    h.backend.on(QStringLiteral("login"),
                 FakeAnswer::data(answers::login(QStringLiteral("Ana Souza"),
                                                 QStringLiteral("ana@example.com"),
                                                 QStringLiteral("tok-2"))));
    // The counts start again from here: request 0 is the refused one, request 1 the login, and
    // request 2, where there is one, the repeat.
    h.backend.clearRequests();

    const QString typedName = QStringLiteral("Novo\u00a0contrato");
    if (action == QStringLiteral("write")) {
        h.click(QStringLiteral("newContractButton"));
        QTRY_VERIFY(h.visible(QStringLiteral("contractFormDialog")));
        h.type(QStringLiteral("contractNameField"), typedName);
        h.click(QStringLiteral("saveButton"));
    } else {
        // Clicking the row that is already selected asks for its examples again, and that read is
        // what meets the ended session. The read and the cancel case both start this way.
        clickFirstRow();
    }
    QTRY_VERIFY(openDialog(h));
    WorkspaceLoginDialog* dialog = openDialog(h);
    // Exactly one dialog is open in the write case as well, so the contract form is not left
    // standing under the login.
    QCOMPARE(dialogCount(h), 1);
    QCOMPARE(part<ui::TextField>(dialog, "emailField")->text(), QStringLiteral("ana@example.com"));
    QVERIFY(part<ui::TextField>(dialog, "passwordField")->text().isEmpty());
    QCOMPARE(h.navigator->current(), home);
    QCOMPARE(page->state()->selectedId(), QStringLiteral("c-1"));
    QCOMPARE(contracts->filterField()->text(), QStringLiteral("pedi"));

    const QString ended = QStringLiteral("Exception: Session expired or invalid: sign in again");
    if (action == QStringLiteral("cancel")) {
        click(dialog, "cancelButton");
        QTRY_COMPARE(dialogCount(h), 0);
        QTRY_VERIFY(h.visible(QStringLiteral("editorErrorBanner")));
        QCOMPARE(page->state()->error(), ended);
        // The single request is the refused one: cancelling must neither repeat it nor try to sign
        // in.
        QCOMPARE(h.backend.requests().size(), 1);  // nothing sent again, no sign-in
        QCOMPARE(h.secrets->entries().value(QStringLiteral("ixo_token_a")),
                 QStringLiteral("tok-new"));
        QCOMPARE(page->state()->selectedId(), QStringLiteral("c-1"));
        QCOMPARE(contracts->filterField()->text(), QStringLiteral("pedi"));
        return;
    }

    typeInto(dialog, "passwordField", QStringLiteral("secret"));
    click(dialog, "signInButton");
    QTRY_COMPARE(dialogCount(h), 0);
    QCOMPARE(h.navigator->current(), home);
    // The page itself gets the new token, so its later requests carry the new session without the
    // page being built again.
    QCOMPARE(page->client().authToken(), QStringLiteral("tok-2"));
    QTRY_COMPARE(h.secrets->entries().value(QStringLiteral("ixo_token_a")),
                 QStringLiteral("tok-2"));
    // Index 1 follows from the cleared record: the refused request came first and the login is the
    // one after it.
    const test::RecordedRequest login = h.backend.requests().at(1);
    QCOMPARE(login.rootField, QStringLiteral("login"));
    QCOMPARE(variable(login, "email"), QStringLiteral("ana@example.com"));
    QCOMPARE(login.header("X-Quorvane-Key"), QByteArray("key-a"));

    if (action == QStringLiteral("read")) {
        QTRY_COMPARE(page->state()->examples().size(), 1);
        QTRY_COMPARE(page->state()->examples().first().name, QStringLiteral("Depois"));
        // The three are the refused read, the login and the repeated read. More would mean that
        // the page reloaded things nobody asked for.
        QCOMPARE(h.backend.requests().size(), 3);
        QCOMPARE(h.backend.lastRequest().rootField, QStringLiteral("contractExamples"));
        QCOMPARE(h.backend.lastRequest().header("X-Auth-Token"), QByteArray("tok-2"));
        QVERIFY(!page->state()->error());
        QVERIFY(!h.visible(QStringLiteral("editorErrorBanner")));
    } else {
        QCOMPARE(h.backend.requests().size(), 2);  // the write and the sign-in only
        // Unlike a read, the write ends with its error still on show, because repeating it is left
        // to the user.
        QCOMPARE(page->state()->error(), ended);
        QTRY_VERIFY(h.visible(QStringLiteral("reopenFormButton")));
        h.click(QStringLiteral("reopenFormButton"));
        QTRY_VERIFY(h.visible(QStringLiteral("contractFormDialog")));
        QCOMPARE(h.find<ui::TextField>(QStringLiteral("contractNameField"))->text(), typedName);
        h.click(QStringLiteral("saveButton"));
        QVERIFY(h.backend.waitForRequests(3));
        QCOMPARE(h.backend.lastRequest().rootField, QStringLiteral("createContract"));
        QCOMPARE(h.backend.lastRequest().header("X-Auth-Token"), QByteArray("tok-2"));
        // The first request is the refused write and the last is the one sent from the reopened
        // form. Equal variables show that the form gave back everything that had been entered, not
        // just the name.
        QCOMPARE(h.backend.requests().first().variables(), h.backend.lastRequest().variables());
        // The created contract is answered with the id "c-7", and the selection must move to it
        // from "c-1".
        QTRY_COMPARE(page->state()->selectedId(), QStringLiteral("c-7"));
    }
    QCOMPARE(contracts->filterField()->text(), QStringLiteral("pedi"));
}

void WorkspaceListScreenTest::homeShowsNameOrEmail_data() {
    QTest::addColumn<std::optional<QString>>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("name") << std::optional<QString>(QStringLiteral("Ana Souza"))
                          << QStringLiteral("Ana Souza");
    // Without a name the e-mail takes its place.
    QTest::newRow("no name") << std::optional<QString>() << QStringLiteral("ana@example.com");
    // A name that is present but empty is shown as it is. Only a missing one falls back to the
    // e-mail, so the label is blank here.
    QTest::newRow("empty name") << std::optional<QString>(QString()) << QString();
}

void WorkspaceListScreenTest::homeShowsNameOrEmail() {
    QFETCH(std::optional<QString>, name);
    QFETCH(QString, shown);
    ScreenHarness h;
    const IxoSession session{.id = QStringLiteral("u-1"),
                             .token = QStringLiteral("t"),
                             .email = QStringLiteral("ana@example.com"),
                             .corporationId = std::nullopt,
                             .name = name,
                             .avatarUrl = std::nullopt};
    // Built directly and without a login, so that the session can have any name. The store and the
    // client are what the list would otherwise hand over.
    auto* home =
        new IxoHomeScreen(h.store, IxoClient(h.backend.url(), QStringLiteral("k")), session);
    h.navigator->push(home);

    QCOMPARE(part<QLabel>(home, "userText")->text(), shown);
    QCOMPARE(part<QLabel>(home, "ixoTopBarTitle")->text(), QStringLiteral("Quorvane Ixo"));
    auto* logout = part<ui::IconButton>(home, "logoutButton");
    QCOMPARE(logout->toolTip(), QStringLiteral("Sair"));
    QCOMPARE(logout->iconName(), QStringLiteral("logout"));
    QCOMPARE(home->editorArea(), part<QWidget>(home, "editorArea"));
    QVERIFY(home->editorArea()->isVisible());
}

void WorkspaceListScreenTest::exitLeavesOnlyAFreshList() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    QPointer<WorkspaceListScreen> list = openList(h);
    // Both screens are held as QPointers, because leaving has to destroy the old list along with
    // home and not merely uncover it.
    QPointer<IxoHomeScreen> home = connectTo(h, list, 0);
    QVERIFY(home);
    QVERIFY(visibleChild(home, QStringLiteral("ixoBack")));
    h.backend.clearRequests();

    click(home, "logoutButton");

    QTRY_VERIFY(!home);
    QTRY_VERIFY(!list);
    QCOMPARE(h.navigator->depth(), 1);
    // With the old list gone, the one on the stack must be a new object, and it loads its tiles
    // itself. That is why the names are waited for.
    auto* fresh = qobject_cast<WorkspaceListScreen*>(h.navigator->current());
    QVERIFY(fresh);
    QTRY_COMPARE(tileNames(fresh), QStringList{"Alfa"});
    QVERIFY(!visibleChild(fresh, QStringLiteral("ixoBack")));
    // Leaving does not forget the token: the entry stored at sign-in is still there.
    QCOMPARE(h.secrets->entries().value(QStringLiteral("ixo_token_a")), QStringLiteral("tok-new"));
    QVERIFY(h.backend.requests().isEmpty());  // nothing sent on exit
}

void WorkspaceListScreenTest::backReturnsToTheSameListWithoutReload() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    WorkspaceListScreen* list = openList(h);
    QPointer<IxoHomeScreen> home = connectTo(h, list, 0);
    QVERIFY(home);
    // Changed behind the list's back: a reload would show it.
    await(h.store.upsert(manualWorkspace("b", "Beta", h.backend.url())));

    click(home, "ixoBack");

    QTRY_VERIFY(!home);
    // The same object as before, in contrast to leaving through the logout button, which puts a
    // new list in its place.
    QCOMPARE(h.navigator->current(), list);
    QCOMPARE(h.navigator->depth(), 1);
    h.settle();
    // Beta is in the file but not among the tiles, so coming back did not read the file again.
    QCOMPARE(tileNames(list), QStringList{"Alfa"});
    QVERIFY(!visibleChild(list, QStringLiteral("loadingIndicator")));
}

// ---------------------------------------------------------------- store failures

// Only a sign-in that could not reach the backend offers the history, and
// only when there is one.
void WorkspaceListScreenTest::signInOffersTheHistoryOnlyWhenUnreachable_data() {
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<bool>("history");
    QTest::addColumn<bool>("offered");
    QTest::newRow("backend stopped, history kept") << false << true << true;
    QTest::newRow("backend stopped, no history") << false << false << false;
    // The backend answers here, though with a refusal. A history exists, but a wrong password must
    // not open the way to it.
    QTest::newRow("wrong password, history kept") << true << true << false;
}

void WorkspaceListScreenTest::signInOffersTheHistoryOnlyWhenUnreachable() {
    QFETCH(bool, reachable);
    QFETCH(bool, history);
    QFETCH(bool, offered);
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    if (history) {
        seedHistory(h, QStringLiteral("a"));
    }
    // This answer only matters in the reachable row. In the others the backend is stopped and the
    // request fails before any answer.
    h.backend.on(QStringLiteral("login"), FakeAnswer::graphqlError(QStringLiteral("Senha errada")));
    if (!reachable) {
        h.backend.stop();
    }
    WorkspaceListScreen* list = openList(h);
    WorkspaceLoginDialog* dialog = dialogOfTile(h, list, 0);
    fill(dialog);
    click(dialog, "signInButton");
    QTRY_VERIFY(visibleChild(dialog, QStringLiteral("errorText")));
    // The button is enabled again when the attempt is over. The settling after it leaves time for
    // an offer that comes later than the message, so its absence can be relied on.
    QTRY_VERIFY(part<ui::Button>(dialog, "signInButton")->isEnabled());
    h.settle();
    QCOMPARE(visibleChild(dialog, QStringLiteral("openOfflineButton")) != nullptr, offered);
    // A workspace without a history gets none made by asking.
    QCOMPARE(HistoryStore::exists(h.store.historyFolder(), QStringLiteral("a")), history);
}

// Opened offline from the login dialog, the workspace shows its history;
// "Tentar de novo" asks to sign in (the e-mail kept) and the same page goes
// on live.
void WorkspaceListScreenTest::openedOfflineSignsInOnRetryAndGoesLive() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    seedHistory(h, QStringLiteral("a"));
    // The backend is stopped after its URL has been saved with the workspace, so the sign-in goes
    // to an address where nothing answers.
    h.backend.stop();
    WorkspaceListScreen* list = openList(h);
    WorkspaceLoginDialog* dialog = dialogOfTile(h, list, 0);
    // The blanks have to be gone by the time the e-mail appears on the home screen and again in
    // the second login dialog.
    fill(dialog, QStringLiteral("  ana@example.com "));
    click(dialog, "signInButton");
    QTRY_VERIFY(visibleChild(dialog, QStringLiteral("openOfflineButton")));
    click(dialog, "openOfflineButton");

    QTRY_VERIFY(qobject_cast<IxoHomeScreen*>(h.navigator->current()));
    auto* home = qobject_cast<IxoHomeScreen*>(h.navigator->current());
    QCOMPARE(dialogCount(h), 0);
    QTRY_VERIFY(visibleChild(home, QStringLiteral("retryOnlineButton")));
    auto* contracts = home->findChild<ContractListView*>(QStringLiteral("contractListView"));
    // With the backend stopped, the one row can only come from the history recorded above.
    QTRY_COMPARE(contracts->model()->rowCount(), 1);
    QCOMPARE(contracts->model()->contracts().first().name, QStringLiteral("Listar pedidos"));
    QCOMPARE(home->findChild<QLabel*>(QStringLiteral("userText"))->text(),
             QStringLiteral("ana@example.com"));
    // No sign-in has succeeded yet, so there is no token to cache.
    QVERIFY(!h.secrets->entries().contains(QStringLiteral("ixo_token_a")));

    // Back: the retry signs in first, in the workspace's dialog.
    QVERIFY(h.backend.start());
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    h.backend.on(QStringLiteral("projects"),
                 FakeAnswer::data(test::answers::projects(
                     {test::answers::project(QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    test::answers::ContractFields live;
    live.id = QStringLiteral("c-1");
    // The same contract, "c-1", under a changed name, which lets the test tell the live answer
    // from the copy in the history.
    live.name = QStringLiteral("Listar pedidos v2");
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(test::answers::contracts({test::answers::contract(live)})));
    QTest::mouseClick(part<QAbstractButton>(home, "retryOnlineButton"), Qt::LeftButton);
    QTRY_VERIFY(openDialog(h));
    WorkspaceLoginDialog* again = openDialog(h);
    // The address typed before going offline is filled in again, so only the password has to be
    // entered.
    QCOMPARE(part<ui::TextField>(again, "emailField")->text(), QStringLiteral("ana@example.com"));
    typeInto(again, "passwordField", QStringLiteral("secret"));
    click(again, "signInButton");

    QTRY_VERIFY(!visibleChild(home, QStringLiteral("offlineBanner")));
    QCOMPARE(h.navigator->current(), home);  // the same page, live
    QTRY_COMPARE(contracts->model()->contracts().first().name, QStringLiteral("Listar pedidos v2"));
    const test::RecordedRequest request = h.backend.lastRequest();
    // The page loads with the token of the sign-in just made, so the client it used offline has
    // been replaced.
    QCOMPARE(request.header("X-Auth-Token"), QByteArray("tok-new"));
    QTRY_COMPARE(h.secrets->entries().value(QStringLiteral("ixo_token_a")),
                 QStringLiteral("tok-new"));
}

void WorkspaceListScreenTest::failedReloadKeepsThePreviousList_data() {
    QTest::addColumn<bool>("first");
    QTest::newRow("first load") << true;
    QTest::newRow("reload after adding") << false;
}

void WorkspaceListScreenTest::failedReloadKeepsThePreviousList() {
    QFETCH(bool, first);
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    // The list's store loses its folder on demand.
    auto broken = std::make_shared<bool>(first);
    // The folder is looked up through the lambda each time, so a change of the flag affects a
    // store that the screen already holds. The flag is shared through a pointer because the store
    // is handed over with its own copy of the lambda. An empty path makes loading fail.
    WorkspaceListScreen* list = openList(
        h, WorkspaceStore(h.secrets,
                          [dir = h.folder.path(), broken] { return *broken ? QString() : dir; }));
    const QString failure = QStringLiteral("The application-support directory is unavailable");

    if (first) {
        QTRY_COMPARE(snackbarText(h), failure);
        // When the very first load fails there is no earlier list to keep, so the empty state is
        // shown together with the message.
        QVERIFY(h.visible(QStringLiteral("emptyState")));
        return;
    }
    QCOMPARE(tileNames(list), QStringList{"Alfa"});
    h.click(QStringLiteral("addWorkspaceAction"));
    QTRY_VERIFY(qobject_cast<AddWorkspaceScreen*>(h.navigator->current()));
    *broken = true;
    // A result without a session asks for nothing but a reload, and that reload now meets the
    // missing folder.
    QVERIFY(ui::Navigator::finish(h.navigator->current(), std::any(AddWorkspaceResult{})));

    QTRY_COMPARE(snackbarText(h), failure);
    QCOMPARE(h.navigator->current(), list);
    // A failed reload has to put the spinner away as well, or it would stay on over the tiles that
    // were kept.
    QVERIFY(!visibleChild(list, QStringLiteral("loadingIndicator")));
    QCOMPARE(tileNames(list), QStringList{"Alfa"});
}

void WorkspaceListScreenTest::failedRemovalIsShownAndNotReloaded() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    WorkspaceListScreen* list = openList(h);
    // The file is rewritten first; then the key's deletion fails.
    h.secrets->failOn(Operation::remove, QStringLiteral("ixo_key_a"));

    QTest::mouseClick(part<QAbstractButton>(tiles(list).at(0), "removeButton"), Qt::LeftButton);

    // The text comes from the secret store's simulated failure and reaches the user unchanged.
    QTRY_COMPARE(snackbarText(h), QStringLiteral("Simulated keychain failure"));
    h.settle();
    // No reload followed: the tile is still there although the file lost it.
    QCOMPARE(tileNames(list), QStringList{"Alfa"});
    // Read through the harness's own store, which goes to the file and not to what the screen
    // remembers.
    QVERIFY(await(h.store.loadAll()).workspaces().isEmpty());
}

void WorkspaceListScreenTest::failedKeyReadOpensNoDialog() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    WorkspaceListScreen* list = openList(h);
    // Set after the list is open, so the failure is met by the click. The message must be the
    // store's own, not the one for a key that was never saved.
    h.secrets->failOn(Operation::read, QStringLiteral("ixo_key_a"),
                      QStringLiteral("Keychain locked"));

    QTest::mouseClick(tiles(list).at(0), Qt::LeftButton);

    QTRY_COMPARE(snackbarText(h), QStringLiteral("Keychain locked"));
    h.settle();
    QCOMPARE(dialogCount(h), 0);
    QVERIFY(h.backend.requests().isEmpty());
}

void WorkspaceListScreenTest::failedTokenCachingOpensNoHome() {
    ScreenHarness h;
    seed(h, {manualWorkspace("a", "Alfa", h.backend.url())});
    WorkspaceListScreen* list = openList(h);
    // The login itself succeeds; it is the storing of its token that fails. Since home must not
    // open after that, the token has to be cached before the screen is pushed.
    h.secrets->failOn(Operation::write, QStringLiteral("ixo_token_a"),
                      QStringLiteral("Keychain full"));
    h.backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));

    WorkspaceLoginDialog* dialog = dialogOfTile(h, list, 0);
    fill(dialog);
    click(dialog, "signInButton");

    QTRY_COMPARE(snackbarText(h), QStringLiteral("Keychain full"));
    h.settle();
    // The dialog had already closed with its result when the storing failed, so the message is
    // shown over the list.
    QCOMPARE(dialogCount(h), 0);
    QCOMPARE(h.navigator->depth(), 1);
    QCOMPARE(h.navigator->current(), list);
}

// Supplies a main that creates the application object the widgets need and runs the test class.
// The moc include after it is needed because a class with Q_OBJECT is declared in this source file
// and not in a header.
QTEST_MAIN(WorkspaceListScreenTest)
#include "workspace_list_screen_test.moc"
