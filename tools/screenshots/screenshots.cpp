// Renders every state of the sign-in and workspace screens to PNG files.
//
//     ixo_screenshots <output folder>
//     ixo_screenshots --accessibility [--names] [<output folder>]
//
// With --accessibility each state is also walked as a screen reader sees it
// (accessibility_audit.h); every object to act on that has no name, and
// every Tab step against the reading order, is printed, and the tool then
// exits with 1; --names also prints the name of every other one and each
// state's Tab order. Without a folder no picture is written.
//
// The program's own window, at its initial size, is driven with clicks and
// typing through each state, against the in-process fake backend and the
// in-memory secret store over a temporary folder. Run it offscreen
// (QT_QPA_PLATFORM=offscreen); scripts/screenshots writes into docs/screenshots.
// Exits with 1 and names the state when a state is not reached.

#include "accessibility_audit.h"
#include "answers.h"
#include "fake_backend.h"
#include "main_host_window.h"
#include "memory_secret_store.h"
#include "models/workspace.h"
#include "quorvane_ixo_app.h"
#include "screens/ixo_home_screen.h"
#include "screens/workspace_list_screen.h"
#include "services/secret_store.h"
#include "services/workspace_store.h"

#include "collapsible_section.h"
#include "modal_host.h"
#include "navigator.h"
#include "snackbar.h"
#include "text_area.h"
#include "text_field.h"

#include "dropdown.h"
#include "error_banner.h"
#include "icon_button.h"
#include "widgets/contract_list_view.h"

#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;
namespace answers = ixo::test::answers;
using ixo::test::FakeAnswer;
using ixo::test::FakeBackend;

// Every backend URL on screen. The fake listens on a port of its own; the
// environment's HTTP proxy pointing at it carries the requests there, so the
// pictures never show that port.
const QString kBackendUrl = QStringLiteral("http://bff.quorvane.test");
// The demo account. These same values are typed into the gate, the login dialog and the import
// form, and the sessions built by hand carry the same e-mail, so the pictures agree with each
// other.
const QString kEmail = QStringLiteral("ana@demo.example");
const QString kPassword = QStringLiteral("segredo-demo");
const QString kKey = QStringLiteral("chave-demo");
// Given to the fake as a GraphQL error for the refused sign-ins of the gate, the login dialog and
// the import. Those states wait for the errorText widget to show, not for this wording, so it can
// change without breaking a wait.
const QString kLoginRejected = QStringLiteral("Invalid e-mail or password");

// A limit, not a delay: waitUntil returns as soon as its condition holds, and this much time
// passes only before a state is given up as not reached.
constexpr int kWaitMs = 5000;
// Long enough for a field's floating label to finish moving.
constexpr int kSettleMs = 200;
// How long a progress indicator has turned when it is drawn: its arc is then
// long and about the same in every run.
constexpr int kSpinnerMs = 450;

// addWorkspace waits for projectCard2 as the sign that the picker is filled and then clicks
// projectCard0, so the list has to keep enough entries for both cards. The id proj-loja is the one
// chooseProject asks for and the one demoContracts and demoTargets point at.
Json demoProjects() {
    return answers::projects(
        {answers::project(QStringLiteral("proj-loja"), QStringLiteral("Loja Online")),
         answers::project(QStringLiteral("proj-app"), QStringLiteral("App Mobile")),
         answers::project(QStringLiteral("proj-bff"), QStringLiteral("Quorvane BFF"))});
}

// No project makes a common contract, and no path or shape leaves that field unset rather than
// empty text. The shapes are JSON kept as text, so their line breaks and indentation travel to the
// screen as written here.
Json demoContract(const QString& id, const QString& name, std::optional<QString> projectId,
                  const QString& kind, const QString& source, std::optional<QString> path,
                  std::optional<QString> request = std::nullopt,
                  std::optional<QString> response = std::nullopt) {
    answers::ContractFields f;
    f.id = id;
    f.name = name;
    f.projectId = std::move(projectId);
    f.kind = kind;
    f.source = source;
    f.pathOrOperation = std::move(path);
    f.requestShape = std::move(request);
    f.responseShape = std::move(response);
    return answers::contract(f);
}

// The contracts of "Loja Online": REST and GraphQL, common and introspected
// ones, a long name, one without a path.
Json demoContracts() {
    const std::optional<QString> loja = QStringLiteral("proj-loja");
    // The order counts. history() changes entry 0 (c-orders) and syncTargets() changes entry 5
    // (c-m-place) by index, and editor() clicks rows by number; a contract inserted ahead of those
    // moves the changes and the clicks to another one.
    return answers::contracts({
        demoContract(
            QStringLiteral("c-orders"), QStringLiteral("Listar pedidos"), loja,
            QStringLiteral("REST"), QStringLiteral("MANUAL"),
            QStringLiteral("GET /api/orders?status=open&page=1"),
            QStringLiteral("{\n  \"status\": \"open\",\n  \"page\": 1\n}"),
            QStringLiteral("{\n  \"items\": [\n    { \"id\": \"ord_1\", \"total\": 129.9 }\n"
                           "  ],\n  \"next\": 2\n}")),
        demoContract(QStringLiteral("c-place"), QStringLiteral("Criar pedido"), loja,
                     QStringLiteral("REST"), QStringLiteral("MANUAL"),
                     QStringLiteral("POST /api/orders")),
        demoContract(QStringLiteral("c-domains"), QStringLiteral("Listar domínios"), std::nullopt,
                     QStringLiteral("REST"), QStringLiteral("MANUAL"),
                     QStringLiteral("GET /api/domains")),
        demoContract(QStringLiteral("c-q-orders"), QStringLiteral("Query.orders"), std::nullopt,
                     QStringLiteral("GRAPHQL"), QStringLiteral("INTROSPECTED"),
                     QStringLiteral("orders")),
        demoContract(QStringLiteral("c-refund"),
                     QStringLiteral("Estornar pagamento de um pedido já faturado e notificar o "
                                    "cliente"),
                     loja, QStringLiteral("REST"), QStringLiteral("OPENAPI"),
                     QStringLiteral("POST /api/payments/{paymentId}/refunds")),
        demoContract(QStringLiteral("c-m-place"), QStringLiteral("Mutation.placeOrder"), loja,
                     QStringLiteral("GRAPHQL"), QStringLiteral("INTROSPECTED"),
                     QStringLiteral("placeOrder")),
        demoContract(QStringLiteral("c-health"), QStringLiteral("Saúde do serviço"), loja,
                     QStringLiteral("REST"), QStringLiteral("MANUAL"), std::nullopt),
    });
}

// The examples of "Listar pedidos": one that fits its shapes, an error answer
// (whose response the shape does not describe), and one that does not fit.
Json demoExamples() {
    const auto example = [](const QString& id, const QString& name, std::optional<int> status,
                            const char* request, const char* response) {
        Json e = answers::example(id, QStringLiteral("c-orders"), name, status);
        // Assigned from a plain C string, so the field holds JSON text and not a nested object.
        // That is how an example can differ from its shape and still be carried unaltered.
        e["requestExample"] = request;
        e["responseExample"] = response;
        return e;
    };
    // The third example departs from the shapes of c-orders in several places: page is the text
    // "2" against the number 1, id the number 7 against a text, total the text "59,90" against the
    // number 129.9, and next is absent.
    return answers::examples(
        {example(QStringLiteral("e-1"), QStringLiteral("Pedidos abertos"), 200,
                 "{\"status\": \"open\", \"page\": 1}",
                 "{\"items\": [{\"id\": \"ord_7\", \"total\": 59.9}], \"next\": 2}"),
         example(QStringLiteral("e-2"), QStringLiteral("Página além do fim"), 404,
                 "{\"status\": \"open\", \"page\": 99}", "{\"error\": \"page out of range\"}"),
         example(QStringLiteral("e-3"), QStringLiteral("Sem status"), std::nullopt,
                 "{\"status\": \"open\", \"page\": \"2\"}",
                 "{\"items\": [{\"id\": 7, \"total\": \"59,90\"}]}")});
}

// Ends the whole run: the exception goes up through Shooter::run to main, which prints the text
// and returns 1. Being noreturn, it also lets find() and tile() finish without returning a value.
[[noreturn]] void fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Events are processed between the checks, so timers, network answers and coroutines go on while
// this waits. A condition should ask shows() before find(), because find() throws at once on a
// widget that is not visible yet instead of letting the wait continue.
void waitUntil(const std::function<bool()>& reached, const QString& what) {
    if (!QTest::qWaitFor(reached, kWaitMs)) {
        fail(QStringLiteral("never reached: ") + what);
    }
}

// Opens when told; until then every wait() waits.
class Gate : public QObject {
    Q_OBJECT
public:
    // The flag is read once. On an open gate this ends without suspending; on a closed one it
    // resumes with the next opened(), and closing the gate again afterwards does not hold the same
    // call a second time.
    QCoro::Task<> wait() {
        if (_closed) {
            co_await qCoro(this, &Gate::opened);
        }
    }
    void close() { _closed = true; }
    void open() {
        // Cleared before the signal goes out, so that a coroutine which resumes during the signal
        // and calls wait() again passes through instead of waiting for an opening that has already
        // happened.
        _closed = false;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    bool _closed = false;
};

// The in-memory store, with writes that can be kept waiting so that a busy
// state stays on screen for as long as it takes to draw it.
class GatedSecretStore : public ixo::SecretStore {
public:
    // The inner store is shared with Scene, which keeps its own pointer to it. Entries, latency
    // and failures set there therefore take effect behind this gate.
    explicit GatedSecretStore(std::shared_ptr<ixo::MemorySecretStore> inner)
        : _inner(std::move(inner)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_return co_await _inner->read(std::move(key));
    }
    // The inner store hears of the write only after the gate opens, so a failure armed while the
    // write is waiting still applies to it. Key and value are taken by value because they must
    // live on in the coroutine across that wait. Reads and removals are not held.
    QCoro::Task<> write(QString key, QString value) override {
        co_await writes.wait();
        co_await _inner->write(std::move(key), std::move(value));
    }
    QCoro::Task<> remove(QString key) override { co_await _inner->remove(std::move(key)); }

    Gate writes;

private:
    std::shared_ptr<ixo::MemorySecretStore> _inner;
};

// One run of the program: a fresh temporary folder and secret store, the
// fake backend behind the proxy, and the program's window once opened.
class Scene {
public:
    Scene()
        : secrets(std::make_shared<ixo::MemorySecretStore>()),
          gated(std::make_shared<GatedSecretStore>(secrets)),
          store(gated, [this] {
              // Called whenever the store reaches for its folder.
              if (beforeLoad) {
                  // The hook is emptied before it is called. If it makes the store reach for its
                  // folder again, it does not run a second time, and an empty beforeLoad
                  // afterwards is the proof that it ran, which loadingList() checks.
                  std::exchange(beforeLoad, {})();
              }
              return folder.path();
          }) {
        if (!folder.isValid()) {
            fail(QStringLiteral("no temporary folder"));
        }
        // The program asks the desktop's proxy configuration, the
        // environment's included, for every URL.
        qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(backend.port()));
    }

    ~Scene() {
        // The window goes first, while the store and the backend that its screens use still exist.
        // Leaving it to the members' own destruction would remove it before the events below are
        // delivered.
        window.reset();
        // Screens closed with the window tell their waiting callers, which
        // then end.
        QCoreApplication::sendPostedEvents();
        // Deferred deletions have to be asked for by type: the plain call above leaves them queued
        // when no event loop is running to take them, and they would then run after this scene's
        // store is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The variable belongs to the whole process and names this scene's port, so two scenes
        // must not be alive at once. Each step of Shooter keeps its scene as a local, which ends
        // before the next step begins.
        qunsetenv("http_proxy");
    }

    // The store's folder callback holds the address of this object, so a copy would go on using
    // the folder and the hook of the scene it was copied from.
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The program's window with the application's root, as the host opens it.
    void open() {
        // Whatever the first screen is to find, such as seeded workspaces, saved keys and tokens
        // or a slow secret store, has to be in place before this call, since the gate starts
        // looking as soon as it is shown.
        window = std::make_unique<ixo::MainHostWindow>(new ixo::QuorvaneIxoApp(store));
        window->show();
    }

    ixo::ui::Navigator* navigator() const {
        auto* app = qobject_cast<ixo::QuorvaneIxoApp*>(window->centralWidget());
        if (!app) {
            fail(QStringLiteral("the window holds no application root"));
        }
        return app->navigator();
    }

    // The visible widget of that type and name under `root` (the window by default).
    template <typename W = QWidget>
    W* find(const QString& name, const QWidget* root = nullptr) const {
        // Without a root the search starts at the window, so open() must have run. Names repeat:
        // signInButton exists both in the gate's form and in the login dialog, which is why steps
        // inside a dialog pass it as the root.
        const QWidget* parent = root ? root : window.get();
        for (W* widget : parent->findChildren<W*>(name)) {
            // Hidden matches are passed over, including those whose parent is hidden, so a widget
            // on a screen that is no longer shown is not taken for the current one. Among several
            // visible matches the first in the object tree wins.
            if (widget->isVisible()) {
                return widget;
            }
        }
        fail(QStringLiteral("no visible ") + name);
    }

    // The same search as find(), but a missing widget is an answer and not a failure. This is what
    // lets waitUntil ask again and again while a screen is still being built.
    bool shows(const QString& name, const QWidget* root = nullptr) const {
        const QWidget* parent = root ? root : window.get();
        for (const QWidget* widget : parent->findChildren<QWidget*>(name)) {
            if (widget->isVisible()) {
                return true;
            }
        }
        return false;
    }

    void waitFor(const QString& name, const QWidget* root = nullptr) const {
        waitUntil([&] { return shows(name, root); }, name);
    }

    // Null both when the window has no modal host and when no dialog is open. Steps wait for it to
    // become non-null after opening a form and null after closing one, so that the next click does
    // not land on a window still covered.
    QWidget* dialog() const {
        ixo::ui::ModalHost* host = ixo::ui::ModalHost::find(window.get());
        return host ? host->topDialog() : nullptr;
    }

    // Clicks a button, a card or a field as a user does.
    void click(const QString& name, const QWidget* root = nullptr) const {
        QTest::mouseClick(find(name, root), Qt::LeftButton);
    }

    // Clicks into the field, clears it and types `text`.
    void type(const QString& fieldName, const QString& text, const QWidget* root = nullptr) const {
        // The name belongs to the TextField around the line edit, while the mouse and the keys
        // have to go to the line edit inside it.
        QLineEdit* edit = find<ixo::ui::TextField>(fieldName, root)->lineEdit();
        QTest::mouseClick(edit, Qt::LeftButton);
        // Select all and erase go through the keyboard like the rest. With an empty text nothing
        // follows, which leaves the field cleared; authGate() uses that to take the password out
        // again.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Runs a coroutine to its end from ordinary code. Call it before open(), so that the first
    // screen finds the file already written.
    void seed(const QList<ixo::Workspace>& workspaces, const std::optional<QString>& active) {
        bool done = false;
        std::exception_ptr error;
        // The captures by reference hold because seed() stays in this call, processing events,
        // until the coroutine has set done.
        auto run = [&]() -> QCoro::Task<> {
            try {
                co_await store.saveAll(workspaces, active);
            } catch (...) {
                // Nobody awaits the task, so an exception that left the coroutine would be lost
                // with it. It is kept here and thrown again from seed() itself.
                error = std::current_exception();
            }
            // Set after a failure as well; otherwise a failed save would be reported as a timeout
            // after five seconds instead of with its own error.
            done = true;
        };
        run();
        waitUntil([&] { return done; }, QStringLiteral("the seeded workspaces file"));
        if (error) {
            std::rethrow_exception(error);
        }
    }

    // The order of these members matters. gated is built from secrets, and the store's callback
    // uses folder and beforeLoad, so they stand before the store; destruction runs the other way
    // round, and the temporary folder is removed last.
    QTemporaryDir folder;
    std::shared_ptr<ixo::MemorySecretStore> secrets;
    std::shared_ptr<GatedSecretStore> gated;
    // Runs once, the next time the store reaches for its folder.
    std::function<void()> beforeLoad;
    ixo::WorkspaceStore store;
    FakeBackend backend;
    std::unique_ptr<ixo::MainHostWindow> window;
};

// Each step builds its own Scene, so nothing a step does to the backend, the secrets or the
// workspaces reaches the next. The steps share just the output folder and the audit, whose counts
// add up over the whole run.
class Shooter {
public:
    // Pictures go to `output` when there is one; `audit`, when given, walks
    // each state.
    Shooter(std::optional<QDir> output, AccessibilityAudit* audit)
        : _output(std::move(output)), _audit(audit) {}

    // The first state that is not reached throws, and the steps after it do not run. Pictures
    // written up to then stay in the folder.
    void run() {
        authGate();
        emptyList();
        loadingList();
        workspaceList();
        addWorkspace();
        editor();
        syncTargets();
        history();
    }

private:
    // Saves the window as it is drawn now.
    void save(const Scene& scene, const QString& name) { save(scene.window.get(), name); }

    // Takes any widget, because two of the states are not in the scene's main window: the project
    // list is a popup with a window of its own, and the loading list is a screen standing alone.
    // Without an output folder the states are still driven, just not drawn.
    void save(QWidget* widget, const QString& name) {
        if (_output) {
            const QString path = _output->filePath(name + QStringLiteral(".png"));
            if (!widget->grab().save(path)) {
                fail(QStringLiteral("could not write ") + path);
            }
            std::printf("%s\n", qPrintable(path));
        }
        if (_audit) {
            // The audit follows the picture, so that nothing a walk through the Tab order may
            // move, such as the focus, shows in what was saved.
            _audit->check(widget, name);
            _audit->checkFocusOrder(widget, name);
        }
    }

    // Lets animations and queued layout settle, then saves.
    void shot(const Scene& scene, const QString& name, int settleMs = kSettleMs) {
        // The wait processes events, which is what moves animations on and lets layouts finish.
        // States with a progress indicator pass kSpinnerMs instead, so that the arc has turned for
        // 450 ms rather than 200.
        QTest::qWait(settleMs);
        save(scene, name);
    }

    void authGate() {
        Scene s;
        // An active workspace without a token, and a slow keychain: the gate
        // looks for the token a while before it shows the form.
        s.seed({ixo::Workspace(QStringLiteral("ws-old"), QStringLiteral("Quorvane Demo"),
                               kBackendUrl)},
               QStringLiteral("ws-old"));
        // The lookup takes at least 900 ms, twice the spinner time, and the picture is taken after
        // 450 ms. That leaves about as much again before the form can replace the indicator, so a
        // slow machine still catches it.
        s.secrets->setLatency(std::chrono::milliseconds(2 * kSpinnerMs));
        s.open();
        QTest::qWait(kSpinnerMs);
        if (!s.shows(QStringLiteral("checkingSpinner"))) {
            fail(QStringLiteral("the gate is not checking"));
        }
        // Saved directly and not through shot(): the indicator has already had its 450 ms, and a
        // further wait would turn the arc past the place it has in the other pictures.
        save(s, QStringLiteral("auth-gate-checking"));
        s.waitFor(QStringLiteral("signInForm"));
        // Back to no latency once the form is up, so that later lookups do not slow the sign-in
        // states.
        s.secrets->setLatency(std::chrono::milliseconds(0));
        shot(s, QStringLiteral("auth-gate-form"));

        // The click goes to the section's header, since the header is what opens it. The key field
        // counts as visible only after that, so its appearance shows that the section is open.
        QTest::mouseClick(
            s.find<ixo::ui::CollapsibleSection>(QStringLiteral("advancedSection"))->header(),
            Qt::LeftButton);
        s.waitFor(QStringLiteral("keyField"));
        s.type(QStringLiteral("emailField"), kEmail);
        s.type(QStringLiteral("passwordField"), kPassword);
        s.type(QStringLiteral("urlField"), kBackendUrl);
        s.type(QStringLiteral("keyField"), kKey);
        shot(s, QStringLiteral("auth-gate-advanced"));

        s.backend.on(QStringLiteral("login"), FakeAnswer::graphqlError(kLoginRejected));
        // The answer is held before the click, so it cannot arrive before the busy state is drawn.
        // heldCount() of 1 then shows that the request has really left, and release() lets the
        // refusal through for the error state.
        s.backend.hold();
        s.click(QStringLiteral("signInButton"));
        waitUntil([&] { return s.backend.heldCount() == 1; }, QStringLiteral("the held sign-in"));
        shot(s, QStringLiteral("auth-gate-busy"), kSpinnerMs);
        s.backend.release();
        s.waitFor(QStringLiteral("errorText"));
        shot(s, QStringLiteral("auth-gate-error"));

        s.type(QStringLiteral("passwordField"), QString());
        s.click(QStringLiteral("signInButton"));
        waitUntil(
            [&] {
                // errorText is still visible from the refused sign-in, so waiting for the widget
                // would pass at once and draw the old message. The wait is therefore for the new
                // text, which has to match the form's own wording exactly.
                return s.find<QWidget>(QStringLiteral("errorText"))->property("text") ==
                       QStringLiteral("Preencha URL, chave, e-mail e senha.");
            },
            QStringLiteral("the validation text"));
        shot(s, QStringLiteral("auth-gate-validation"));
    }

    void emptyList() {
        Scene s;
        s.open();
        // The gate is left to finish its look for a token before the navigator replaces it; a
        // scene without workspaces ends at the form, which marks that point.
        s.waitFor(QStringLiteral("signInForm"));
        s.navigator()->replaceAll(new ixo::WorkspaceListScreen(s.store));
        s.waitFor(QStringLiteral("emptyState"));
        shot(s, QStringLiteral("workspace-list-empty"));
    }

    // The store reads the file at once, so the list's loading state lasts no
    // longer than that read, inside the screen's first showing: the screen is
    // drawn from inside the read, once its indicator has turned a while. It
    // stands alone at the window's size, since inside the navigator it would
    // be drawn halfway through the navigator's switch of screens.
    void loadingList() {
        Scene s;
        // Declared after the scene, so it is destroyed before the store it refers to. open() is
        // not called in this step, so the scene has no window and its helpers cannot be used
        // without a root.
        auto screen = std::make_unique<ixo::WorkspaceListScreen>(s.store);
        screen->resize(ixo::MainHostWindow::initialSize);
        s.beforeLoad = [this, &screen] {
            // Waiting inside the store's read runs an event loop within show(), and this is what
            // makes the indicator turn and the screen paint while the read has not yet returned.
            QTest::qWait(kSpinnerMs);
            if (!screen->findChild<QWidget*>(QStringLiteral("loadingIndicator"))->isVisible()) {
                fail(QStringLiteral("the list loads without its indicator"));
            }
            save(screen.get(), QStringLiteral("workspace-list-loading"));
        };
        screen->show();
        // show() has returned, so a hook that is still set means that the screen never reached for
        // the store's folder and no picture was taken.
        if (s.beforeLoad) {
            fail(QStringLiteral("the list did not load"));
        }
    }

    void workspaceList() {
        Scene s;
        const QString demo = QStringLiteral("ws-demo");
        const QString loja = QStringLiteral("ws-loja");
        const QString app = QStringLiteral("ws-app");
        const QString staging = QStringLiteral("ws-hml");
        s.seed(
            {ixo::Workspace(demo, QStringLiteral("Quorvane Demo"), kBackendUrl),
             ixo::Workspace(loja, QStringLiteral("Loja Online"),
                            QStringLiteral("https://bff.quorvane.com"), ixo::WorkspaceSource::vadro,
                            QStringLiteral("proj-loja"), QStringLiteral("Loja Online")),
             ixo::Workspace(app, QStringLiteral("App Mobile"),
                            QStringLiteral("https://bff.quorvane.com"), ixo::WorkspaceSource::vadro,
                            QStringLiteral("proj-app"), QStringLiteral("App Mobile")),
             ixo::Workspace(staging, QStringLiteral("Homologação"),
                            QStringLiteral("https://hml.quorvane.com"))},
            demo);
        // Homologação is left out on purpose: its missing key is what brings up the snackbar
        // below. Keys and tokens are looked up under a prefix followed by the workspace id, so an
        // id changed above changes these entries too.
        for (const QString& id : {demo, loja, app}) {
            s.secrets->setEntry(QStringLiteral("ixo_key_") + id, kKey);
        }
        s.secrets->setEntry(QStringLiteral("ixo_token_") + demo, QStringLiteral("token-old"));

        // A cached token: the gate hands over to the list by itself.
        s.open();
        waitUntil(
            [&] {
                int tiles = 0;
                for (QWidget* tile :
                     s.window->findChildren<QWidget*>(QStringLiteral("workspaceTile"))) {
                    tiles += tile->isVisible() ? 1 : 0;
                }
                // Must equal the number of workspaces seeded above. Counting the visible tiles
                // makes sure that the whole list is there, where waiting for the name alone would
                // be content with one.
                return tiles == 4;
            },
            QStringLiteral("four workspace tiles"));
        shot(s, QStringLiteral("workspace-list"));

        // Homologação has no key saved.
        QTest::mouseClick(tile(s, staging), Qt::LeftButton);
        waitUntil(
            [&] {
                // The snackbar is looked up anew at each check, since the window may have none
                // before the first message; the null test covers that time.
                ixo::ui::Snackbar* bar = ixo::ui::Snackbar::find(s.window.get());
                return bar && bar->isVisible();
            },
            QStringLiteral("the snackbar"));
        shot(s, QStringLiteral("workspace-list-snackbar"));
        // Hidden by hand instead of waiting for it to go away, so that it does not lie over the
        // login dialog in the next pictures.
        ixo::ui::Snackbar::find(s.window.get())->hide();

        QTest::mouseClick(tile(s, demo), Qt::LeftButton);
        waitUntil([&] { return s.dialog() != nullptr; }, QStringLiteral("the login dialog"));
        QWidget* dialog = s.dialog();
        shot(s, QStringLiteral("login-dialog"));

        s.type(QStringLiteral("emailField"), kEmail, dialog);
        s.type(QStringLiteral("passwordField"), kPassword, dialog);
        s.backend.on(QStringLiteral("login"), FakeAnswer::graphqlError(kLoginRejected));
        s.click(QStringLiteral("signInButton"), dialog);
        s.waitFor(QStringLiteral("errorText"), dialog);
        shot(s, QStringLiteral("login-dialog-error"));

        // A later on() for the same operation takes the place of the earlier one, so the same
        // button that was refused a moment ago now signs in.
        s.backend.on(QStringLiteral("login"),
                     FakeAnswer::data(answers::login(QStringLiteral("Ana Souza"), kEmail,
                                                     QStringLiteral("token-ana"))));
        s.backend.hold();
        s.click(QStringLiteral("signInButton"), dialog);
        waitUntil([&] { return s.backend.heldCount() == 1; }, QStringLiteral("the held login"));
        shot(s, QStringLiteral("login-dialog-busy"), kSpinnerMs);
        s.backend.release();

        // The home screen asks for both as it opens, so they are set before the wait below lets
        // the event loop carry the sign-in on to that screen.
        s.backend.on(QStringLiteral("projects"), FakeAnswer::data(demoProjects()));
        s.backend.on(QStringLiteral("contracts"), FakeAnswer::data(demoContracts()));
        s.waitFor(QStringLiteral("ixoHomeScreen"));
        waitUntil([&] { return s.dialog() == nullptr; }, QStringLiteral("the dialog closing"));
        s.waitFor(QStringLiteral("editorContent"));
        shot(s, QStringLiteral("home"));
    }

    // The home screen of a signed-in workspace, straight away.
    static void openHome(Scene& s) {
        // Skips the sign-in itself: the session is made up here and handed to the screen. The
        // caller has to set the answers for projects and contracts beforehand, and may already be
        // holding the backend, since nothing up to the new screen waits for an answer.
        s.open();
        s.waitFor(QStringLiteral("signInButton"));
        ixo::IxoSession session;
        session.id = QStringLiteral("user-ana");
        session.token = QStringLiteral("token-ana");
        session.email = kEmail;
        session.corporationId = QStringLiteral("corp-demo");
        session.name = QStringLiteral("Ana Souza");
        const ixo::IxoClient client = ixo::IxoClient(kBackendUrl, kKey).withSession(session);
        s.navigator()->replaceAll(new ixo::IxoHomeScreen(s.store, client, session));
    }

    // The same for a saved workspace, whose history the editor records.
    static void openWorkspaceHome(Scene& s) {
        const ixo::Workspace workspace(QStringLiteral("ws-demo"), QStringLiteral("Quorvane Demo"),
                                       kBackendUrl);
        // The workspace is seeded without a key or token, so the gate still ends at the sign-in
        // form that the next wait counts on. The same workspace is then given to the home screen,
        // which is the one difference from openHome() that the history needs.
        s.seed({workspace}, QStringLiteral("ws-demo"));
        s.open();
        s.waitFor(QStringLiteral("signInButton"));
        ixo::IxoSession session;
        session.id = QStringLiteral("user-ana");
        session.token = QStringLiteral("token-ana");
        session.email = kEmail;
        session.corporationId = QStringLiteral("corp-demo");
        session.name = QStringLiteral("Ana Souza");
        const ixo::IxoClient client = ixo::IxoClient(kBackendUrl, kKey).withSession(session);
        s.navigator()->replaceAll(new ixo::IxoHomeScreen(s.store, client, session, workspace));
    }

    // Keys go to the window as to the one a user types in (the offscreen
    // platform leaves none active once a focused widget has gone).
    static void activate(const Scene& s) {
        s.window->activateWindow();
        waitUntil([&] { return s.window->isActiveWindow(); }, QStringLiteral("an active window"));
    }

    static void chooseProject(const Scene& s, const QString& id) {
        // The list must already hold the id, since findData gives -1 for one it does not know;
        // callers wait for editorContent first.
        auto* picker = s.find<ixo::ui::Dropdown>(QStringLiteral("projectSelector"));
        const int index = picker->findData(id);
        picker->setCurrentIndex(index);
        // Setting the index in code does not send activated, which a combo box keeps for a choice
        // made by the user, so it is sent here by hand. Without it the box would show the project
        // while whatever listens for the choice hears nothing.
        emit picker->activated(index);
    }

    static void clickRow(const Scene& s, int row) {
        auto* list = s.find<ixo::ContractListView>(QStringLiteral("contractListView"));
        QListView* view = list->listView();
        // The viewport receives an item view's mouse events, and visualRect gives the row in the
        // viewport's coordinates. Nothing scrolls, so the row must already be in view. The number
        // is the row in the view's model, which need not be the index in the backend's answer.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }

    void typeArea(const Scene& s, const QString& name, const QString& text) {
        // Types at the cursor and clears nothing, unlike type(), so the field has to be empty to
        // end up with exactly this text. The shape fields it is used on are empty because
        // Mutation.placeOrder comes without shapes.
        QPlainTextEdit* edit = s.find<ixo::ui::TextArea>(name)->textEdit();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Line breaks go in as presses of Return between the lines. The text "{\n  \"input\":
            // \"OrderInput!\"\n}" has three lines, so Return is pressed twice and not before the
            // first.
            if (i > 0) {
                QTest::keyClick(edit, Qt::Key_Return);
            }
            QTest::keyClicks(edit, lines[i]);
        }
    }

    void editor() {
        Scene s;
        s.backend.on(QStringLiteral("projects"), FakeAnswer::data(demoProjects()));
        s.backend.on(QStringLiteral("contracts"), FakeAnswer::data(demoContracts()));
        s.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(demoExamples()));
        s.backend.on(QStringLiteral("syncTargets"), FakeAnswer::data(demoTargets(false)));
        // Held before the screen opens, so that its very first requests stay unanswered and the
        // loading state lasts until the picture is taken.
        s.backend.hold();
        openHome(s);
        s.waitFor(QStringLiteral("editorLoadingIndicator"));
        shot(s, QStringLiteral("editor-loading"), kSpinnerMs);
        s.backend.release();
        s.waitFor(QStringLiteral("editorContent"));

        auto* picker = s.find<ixo::ui::Dropdown>(QStringLiteral("projectSelector"));
        picker->showPopup();
        QTest::qWait(kSettleMs);
        // The open list is a window of its own and would not be in a picture of the program's
        // window, so it is saved by itself. It is closed afterwards, as an open popup would take
        // the clicks that follow.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            save(popup, QStringLiteral("editor-project-picker"));
            popup->close();
        } else {
            fail(QStringLiteral("the project list did not open"));
        }

        chooseProject(s, QStringLiteral("proj-loja"));
        s.waitFor(QStringLiteral("editorContent"));
        shot(s, QStringLiteral("editor-no-selection"));

        s.backend.hold();
        clickRow(s, 0);
        // Exactly one request may be held here. The pictures before this point gave the project's
        // own requests time to end, so the one that is held is the selected contract's examples.
        waitUntil([&] { return s.backend.heldCount() == 1; }, QStringLiteral("the held examples"));
        shot(s, QStringLiteral("editor-examples-loading"), kSpinnerMs);
        s.backend.release();
        s.waitFor(QStringLiteral("exampleRows"));
        shot(s, QStringLiteral("editor-detail"));

        // The example that does not fit its shapes, its differences opened.
        s.click(QStringLiteral("exampleFitTag"));
        s.waitFor(QStringLiteral("exampleDifferences"));
        QScrollBar* detail =
            s.find<QScrollArea>(QStringLiteral("contractDetailScroll"))->verticalScrollBar();
        QTest::qWait(kSettleMs);  // the column takes its new height
        detail->setValue(detail->maximum());
        shot(s, QStringLiteral("editor-example-differences"));
        // The differences are closed and the column goes back to its top, so that the next
        // pictures start from the same place as editor-detail.
        s.click(QStringLiteral("exampleFitTag"));
        detail->setValue(0);

        // The filter narrows the list as one types, accents and case aside.
        QTest::keyClicks(s.find<QLineEdit>(QStringLiteral("contractFilterField")),
                         QStringLiteral("pedido"));
        shot(s, QStringLiteral("editor-filter"));
        // The filter is left before the rows are clicked again: the row numbers below count in the
        // whole list, not in the narrowed one.
        QTest::keyClick(s.find<QLineEdit>(QStringLiteral("contractFilterField")), Qt::Key_Escape);

        s.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(answers::examples({})));
        clickRow(s, 4);
        s.waitFor(QStringLiteral("noExamplesText"));
        shot(s, QStringLiteral("editor-no-examples"));

        // The deletion is refused, so the contract stays in the list and the row numbers used
        // further down do not move.
        s.backend.on(
            QStringLiteral("deleteContract"),
            FakeAnswer::graphqlError(QStringLiteral("Contract is referenced by a sync run")));
        s.click(QStringLiteral("deleteContractButton"));
        s.waitFor(QStringLiteral("editorErrorBanner"));
        shot(s, QStringLiteral("editor-error-banner"));
        QTest::mouseClick(
            s.find<ixo::ui::ErrorBanner>(QStringLiteral("editorErrorBanner"))->closeButton(),
            Qt::LeftButton);

        s.click(QStringLiteral("newContractButton"));
        waitUntil([&] { return s.dialog() != nullptr; }, QStringLiteral("the contract form"));
        shot(s, QStringLiteral("contract-form-new"));
        // The forms are cancelled and not saved, so the backend needs no answers for creating or
        // changing a contract and the list stays as it was.
        s.click(QStringLiteral("cancelButton"), s.dialog());
        waitUntil([&] { return s.dialog() == nullptr; }, QStringLiteral("the form closing"));

        clickRow(s, 5);
        s.waitFor(QStringLiteral("noExamplesText"));
        s.click(QStringLiteral("editContractButton"));
        waitUntil([&] { return s.dialog() != nullptr; }, QStringLiteral("the contract form"));
        typeArea(s, QStringLiteral("requestShapeField"),
                 QStringLiteral("{\n  \"input\": \"OrderInput!\"\n}"));
        shot(s, QStringLiteral("contract-form-edit-graphql"));
        // The comma after "Order!" is missing on purpose: without it the text is not valid JSON,
        // which is what brings up the error under the field. The request shape typed above is
        // valid and shows the form without that error.
        typeArea(s, QStringLiteral("responseShapeField"),
                 QStringLiteral("{\n  \"order\": \"Order!\"\n  \"errors\": \"[Error!]\"\n}"));
        s.waitFor(QStringLiteral("responseShapeFieldJsonError"));
        shot(s, QStringLiteral("contract-form-json-error"));
        s.click(QStringLiteral("cancelButton"), s.dialog());
        waitUntil([&] { return s.dialog() == nullptr; }, QStringLiteral("the form closing"));

        QCoreApplication::processEvents();  // the edit action hears of the closing
        s.click(QStringLiteral("addExampleButton"));
        waitUntil([&] { return s.dialog() != nullptr; }, QStringLiteral("the example form"));
        s.type(QStringLiteral("exampleNameField"), QStringLiteral("Pedido criado"), s.dialog());
        typeArea(s, QStringLiteral("requestExampleField"),
                 QStringLiteral("{ \"items\": [\"sku_1\"] }"));
        shot(s, QStringLiteral("example-form-new"));
        s.click(QStringLiteral("cancelButton"), s.dialog());
        waitUntil([&] { return s.dialog() == nullptr; }, QStringLiteral("the form closing"));
    }

    // The history of a contract, two versions compared, then the project
    // read offline once the backend stops answering.
    void history() {
        Scene s;
        s.backend.on(QStringLiteral("projects"), FakeAnswer::data(demoProjects()));
        s.backend.on(QStringLiteral("contracts"), FakeAnswer::data(demoContracts()));
        s.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(demoExamples()));
        s.backend.on(QStringLiteral("syncTargets"), FakeAnswer::data(demoTargets(false)));
        openWorkspaceHome(s);
        activate(s);
        s.waitFor(QStringLiteral("editorContent"));
        chooseProject(s, QStringLiteral("proj-loja"));
        s.waitFor(QStringLiteral("editorContent"));

        // Read again after someone changed "Listar pedidos" elsewhere: its
        // total now text, a field gone, one added.
        Json changed = demoContracts();
        // Entry 0 is c-orders. Against the first reading, total goes from the number 129.9 to the
        // text "129,90", currency is new and next is gone, so the comparison has a change, an
        // addition and a removal to show.
        changed["contracts"][0]["responseShape"] =
            "{\n  \"items\": [\n    { \"id\": \"ord_1\", \"total\": \"129,90\", "
            "\"currency\": \"BRL\" }\n  ]\n}";
        s.backend.on(QStringLiteral("contracts"), FakeAnswer::data(changed));
        // The requests of the first reading are cleared so that the count below starts again. The
        // content of that reading can still be on screen after Ctrl+R, and waiting for
        // editorContent alone could then pass before the changed list has arrived.
        s.backend.clearRequests();
        QTest::keySequence(s.window.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
        waitUntil([&] { return s.backend.answeredCount() >= 1; },
                  QStringLiteral("the list read again"));
        s.waitFor(QStringLiteral("editorContent"));
        clickRow(s, 0);
        s.waitFor(QStringLiteral("exampleRows"));

        s.click(QStringLiteral("historyButton"));
        waitUntil([&] { return s.dialog() != nullptr; }, QStringLiteral("the history dialog"));
        auto* versions = s.find<QListWidget>(QStringLiteral("historyVersionList"));
        // One version for each reading of the list, the original and the changed one. With fewer
        // there would be no item 1 to click for the comparison.
        waitUntil([&] { return versions->count() == 2; }, QStringLiteral("two versions"));
        s.waitFor(QStringLiteral("restoreVersionButton"));
        waitUntil([&] { return s.find(QStringLiteral("restoreVersionButton"))->isEnabled(); },
                  QStringLiteral("a version to restore"));
        shot(s, QStringLiteral("history"));
        // Control adds the second version to the selection instead of moving the selection to it,
        // so both are chosen and their differences appear.
        QTest::mouseClick(versions->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          versions->visualItemRect(versions->item(1)).center());
        s.waitFor(QStringLiteral("historyChangesText"));
        shot(s, QStringLiteral("history-compare"));
        s.click(QStringLiteral("closeButton"), s.dialog());
        waitUntil([&] { return s.dialog() == nullptr; }, QStringLiteral("the dialog closing"));

        // The backend stops: reading the history is offered, then on.
        s.backend.stop();
        activate(s);
        QTest::keySequence(s.window.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
        s.waitFor(QStringLiteral("openOfflineButton"));
        shot(s, QStringLiteral("editor-offline-offered"));
        s.click(QStringLiteral("openOfflineButton"));
        s.waitFor(QStringLiteral("retryOnlineButton"));
        clickRow(s, 0);
        // The contract is the same one that showed its examples online; read offline it is
        // expected to show none, so this text marks that its detail is ready.
        s.waitFor(QStringLiteral("noExamplesText"));
        shot(s, QStringLiteral("editor-offline"));
    }

    // One target synced and one never run, which has neither status nor time; with withFailure a
    // failed one follows. The ids are the ones clickInTarget looks for: t-frete exists only when
    // withFailure is true, so a step that clicks in it has to ask for that list.
    static Json demoTargets(bool withFailure) {
        answers::SyncTargetFields never;
        never.id = QStringLiteral("t-estoque");
        never.name = QStringLiteral("estoque_bff");
        never.projectId = QStringLiteral("proj-loja");
        answers::SyncTargetFields synced;
        synced.id = QStringLiteral("t-pagamentos");
        synced.name = QStringLiteral("pagamentos");
        synced.projectId = QStringLiteral("proj-loja");
        synced.lastSyncStatus = QStringLiteral("SUCCESS");
        synced.lastSyncedAt = QStringLiteral("2026-12-15T09:41:07.412Z");
        QList<Json> list{answers::syncTarget(synced), answers::syncTarget(never)};
        if (withFailure) {
            answers::SyncTargetFields failed;
            failed.id = QStringLiteral("t-frete");
            failed.name = QStringLiteral("frete");
            failed.projectId = QStringLiteral("proj-loja");
            failed.lastSyncStatus = QStringLiteral("FAILED");
            failed.lastSyncError = QStringLiteral("connect ECONNREFUSED 10.0.3.7:443");
            failed.lastSyncedAt = QStringLiteral("2026-12-14T18:02:55.003Z");
            list.append(answers::syncTarget(failed));
        }
        return answers::syncTargets(list);
    }

    static void clickInTarget(const Scene& s, const QString& id, const QString& button) {
        for (QWidget* row : s.window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
            // Every row has buttons of the same names, so the row is picked by its syncTargetId
            // property and the button is looked up within it. Going by position would click in
            // another target as soon as the order changed.
            if (row->isVisible() && row->property("syncTargetId").toString() == id) {
                QTest::mouseClick(row->findChild<QAbstractButton*>(button), Qt::LeftButton);
                return;
            }
        }
        fail(QStringLiteral("no sync target row ") + id);
    }

    void syncTargets() {
        Scene s;
        s.backend.on(QStringLiteral("projects"), FakeAnswer::data(demoProjects()));
        // Mutation.placeOrder answers less than the run will find.
        Json before = demoContracts();
        // Entry 5 is c-m-place. It is given just id and status here, so that the longer shape set
        // further down counts as a change made by the run.
        before["contracts"][5]["responseShape"] =
            "{\n  \"id\": \"ID!\",\n  \"status\": \"OrderStatus\"\n}";
        s.backend.on(QStringLiteral("contracts"), FakeAnswer::data(before));
        s.backend.on(QStringLiteral("syncTargets"), FakeAnswer::data(answers::syncTargets({})));
        Json placed = answers::example(QStringLiteral("e-9"), QStringLiteral("c-m-place"),
                                       QStringLiteral("Pedido pago"), 200);
        placed["requestExample"] = nullptr;
        // Matches the shape above, with id and status and nothing else. After the run the shape
        // also asks for total as "Float!", where the mark means it may not be null; this example
        // has no total, and that is what makes it stop fitting.
        placed["responseExample"] = "{\"id\": \"ord_9\", \"status\": \"PAID\"}";
        s.backend.on(QStringLiteral("contractExamples"),
                     FakeAnswer::data(answers::examples({placed})));
        openHome(s);
        s.waitFor(QStringLiteral("editorContent"));
        chooseProject(s, QStringLiteral("proj-loja"));
        s.waitFor(QStringLiteral("noSyncTargetsText"));
        shot(s, QStringLiteral("sync-targets-none"));

        // The section of a chosen project lives until another entry is chosen.
        s.backend.on(QStringLiteral("syncTargets"), FakeAnswer::data(demoTargets(true)));
        chooseProject(s, ixo::IxoProject::commonId);
        s.waitFor(QStringLiteral("editorContent"));
        chooseProject(s, QStringLiteral("proj-loja"));
        s.waitFor(QStringLiteral("syncTargetRow"));
        shot(s, QStringLiteral("sync-targets"));

        // The 3 and the 1 agree with the list built next, three contracts added and one changed.
        // Change them together, or the run's message and the list would tell different stories in
        // the same picture.
        s.backend.on(QStringLiteral("runSync"),
                     FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 3, 1, 0)));
        // After the run the list holds three new introspected contracts and a
        // changed one.
        Json after = before;
        Json& list = after["contracts"];
        for (const char* field : {"Query.payments", "Query.refunds", "Mutation.capture"}) {
            // From "Query.payments" come the id c-new-Query.payments, the name Query.payments and
            // the path payments, which is the part after the dot.
            list.push_back(demoContract(QStringLiteral("c-new-") + QString::fromLatin1(field),
                                        QString::fromLatin1(field), QStringLiteral("proj-loja"),
                                        QStringLiteral("GRAPHQL"), QStringLiteral("INTROSPECTED"),
                                        QString::fromLatin1(field).section(QLatin1Char('.'), 1)));
        }
        // Still Mutation.placeOrder: the new contracts were added at the end, so index 5 has not
        // moved. after is a copy and list refers into it, so before keeps the shorter shape.
        list[5]["responseShape"] =
            "{\n  \"id\": \"ID!\",\n  \"status\": \"OrderStatus\",\n  \"total\": "
            "\"Float!\",\n  \"paidAt\": \"DateTime\"\n}";
        s.backend.on(QStringLiteral("contracts"), FakeAnswer::data(after));
        // The new list is in place and the backend is held before the run starts, so the progress
        // state can be drawn at leisure and the reading after the run finds the updated contracts.
        s.backend.hold();
        clickInTarget(s, QStringLiteral("t-pagamentos"), QStringLiteral("syncTargetRunButton"));
        s.waitFor(QStringLiteral("syncTargetProgress"));
        shot(s, QStringLiteral("sync-target-running"), kSpinnerMs);
        s.backend.release();
        waitUntil(
            [&] {
                ixo::ui::Snackbar* bar = ixo::ui::Snackbar::find(s.window.get());
                // The message alone is not enough: the rows have to be on screen as well, so that
                // the picture shows the section together with the run's result.
                return bar && bar->isVisible() && s.shows(QStringLiteral("syncTargetRow"));
            },
            QStringLiteral("the run's message"));
        shot(s, QStringLiteral("sync-target-success"));
        s.waitFor(QStringLiteral("syncChangesStrip"));
        // Hidden before the next run, whose wait asks only whether a snackbar is visible; this one
        // would satisfy it before the failed run had answered.
        ixo::ui::Snackbar::find(s.window.get())->hide();

        s.backend.on(QStringLiteral("runSync"),
                     FakeAnswer::data(
                         answers::runSync(QStringLiteral("FAILED"), 0, 0, 0,
                                          QStringLiteral("connect ECONNREFUSED 10.0.3.7:443"))));
        clickInTarget(s, QStringLiteral("t-frete"), QStringLiteral("syncTargetRunButton"));
        waitUntil(
            [&] {
                ixo::ui::Snackbar* bar = ixo::ui::Snackbar::find(s.window.get());
                return bar && bar->isVisible();
            },
            QStringLiteral("the failed run's message"));
        shot(s, QStringLiteral("sync-target-failure"));
        ixo::ui::Snackbar::find(s.window.get())->hide();

        // Refused, so the row stays in place and has somewhere to show the error.
        s.backend.on(QStringLiteral("deleteSyncTarget"),
                     FakeAnswer::graphqlError(QStringLiteral("Sync target not found")));
        clickInTarget(s, QStringLiteral("t-estoque"), QStringLiteral("syncTargetDeleteButton"));
        s.waitFor(QStringLiteral("syncTargetError"));
        shot(s, QStringLiteral("sync-target-error"));

        s.click(QStringLiteral("newSyncTargetButton"));
        waitUntil([&] { return s.dialog() != nullptr; }, QStringLiteral("the sync target form"));
        shot(s, QStringLiteral("sync-target-form"));
        QWidget* form = s.dialog();
        s.type(QStringLiteral("syncTargetNameField"), QStringLiteral("catalogo_bff"), form);
        s.type(QStringLiteral("syncTargetBaseUrlField"),
               QStringLiteral("https://catalogo.internal"), form);
        s.type(QStringLiteral("syncTargetHeaderNameField"), QStringLiteral("X-Quorvane-Key"), form);
        s.type(QStringLiteral("syncTargetHeaderValueField"), QStringLiteral("demo-header-value"),
               form);
        shot(s, QStringLiteral("sync-target-form-filled"));
        s.click(QStringLiteral("cancelButton"), form);
        waitUntil([&] { return s.dialog() == nullptr; }, QStringLiteral("the form closing"));

        // The strip, from the updated contract's name: what the run changed in
        // its shapes, and its example that no longer fits.
        waitUntil(
            [&] {
                // The label is tested for first, so find() is reached only once it is visible and
                // does not end the run during the wait. The words looked for appear when the
                // examples have been compared with the new shape, which can be later than the
                // strip itself.
                return s.shows(QStringLiteral("syncExamplesText")) &&
                       s.find<QLabel>(QStringLiteral("syncExamplesText"))
                           ->text()
                           .contains(QStringLiteral("não confere"));
            },
            QStringLiteral("the examples after the run"));
        // A link inside a label is no widget that could be clicked by name, so its signal is sent
        // directly. The address is the prefix contract: followed by the contract's id.
        emit s.find<QLabel>(QStringLiteral("syncChangesText"))
            ->linkActivated(QStringLiteral("contract:c-m-place"));
        s.waitFor(QStringLiteral("shapeDiffView"));
        shot(s, QStringLiteral("sync-changes-diff"));
    }

    void addWorkspace() {
        Scene s;
        s.open();
        s.waitFor(QStringLiteral("signInForm"));
        s.navigator()->replaceAll(new ixo::WorkspaceListScreen(s.store));
        s.waitFor(QStringLiteral("emptyState"));
        s.click(QStringLiteral("addWorkspaceAction"));
        s.waitFor(QStringLiteral("addWorkspaceVadroView"));

        fillImport(s);
        shot(s, QStringLiteral("add-workspace-import"));

        s.backend.on(QStringLiteral("login"), FakeAnswer::graphqlError(kLoginRejected));
        s.click(QStringLiteral("loginButton"));
        s.waitFor(QStringLiteral("errorText"));
        shot(s, QStringLiteral("add-workspace-import-error"));

        s.backend.on(QStringLiteral("login"),
                     FakeAnswer::data(answers::login(QStringLiteral("Ana Souza"), kEmail,
                                                     QStringLiteral("token-ana"))));
        // The sign-in now succeeds but brings no projects, which gives the empty picker. The
        // projects are filled in later, for a second import.
        s.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({})));
        s.click(QStringLiteral("loginButton"));
        s.waitFor(QStringLiteral("emptyProjectsText"));
        shot(s, QStringLiteral("add-workspace-picker-empty"));

        s.click(QStringLiteral("manualWaySegment"));
        s.waitFor(QStringLiteral("addWorkspaceManualView"));
        shot(s, QStringLiteral("add-workspace-manual"));
        // Nothing has been typed into the manual form, so saving brings up its error text without
        // any answer from the backend being set for it.
        s.click(QStringLiteral("saveWorkspaceButton"));
        s.waitFor(QStringLiteral("errorText"));
        shot(s, QStringLiteral("add-workspace-manual-error"));

        // A fresh import view.
        s.click(QStringLiteral("importWaySegment"));
        s.waitFor(QStringLiteral("addWorkspaceVadroView"));
        // The new view starts with empty fields, so the import is filled in again before the
        // sign-in is repeated, this time with projects to choose from.
        fillImport(s);
        s.backend.on(QStringLiteral("projects"), FakeAnswer::data(demoProjects()));
        s.click(QStringLiteral("loginButton"));
        s.waitFor(QStringLiteral("projectCard2"));
        shot(s, QStringLiteral("add-workspace-picker"));

        // Choosing: the writes wait until the picture is taken, then fail.
        s.gated->writes.close();
        s.click(QStringLiteral("projectCard0"));
        s.waitFor(QStringLiteral("projectSpinner"));
        shot(s, QStringLiteral("add-workspace-picker-busy"), kSpinnerMs);
        // Armed while the first write is still waiting at the gate. The inner store sees that
        // write only after open(), and then it fails; arming it after the opening could be too
        // late.
        s.secrets->failOn(ixo::MemorySecretStore::Operation::write, QString(),
                          QStringLiteral("No keychain service available"));
        s.gated->writes.open();
        s.waitFor(QStringLiteral("projectErrorText"));
        // The error text and the indicator need not change at the same moment, so the picture
        // waits for both: the text is shown and no card is turning any more.
        waitUntil([&] { return !s.shows(QStringLiteral("projectSpinner")); },
                  QStringLiteral("the picker settling"));
        shot(s, QStringLiteral("add-workspace-picker-error"));
    }

    static void fillImport(const Scene& s) {
        s.type(QStringLiteral("backendUrlField"), kBackendUrl);
        s.type(QStringLiteral("quorvaneKeyField"), kKey);
        s.type(QStringLiteral("emailField"), kEmail);
        s.type(QStringLiteral("passwordField"), kPassword);
    }

    // Finds a tile by the workspace it stands for, so the clicks do not depend on the order in
    // which the list puts its tiles.
    static QWidget* tile(const Scene& s, const QString& workspaceId) {
        for (QWidget* tile : s.window->findChildren<QWidget*>(QStringLiteral("workspaceTile"))) {
            if (tile->isVisible() && tile->property("workspaceId").toString() == workspaceId) {
                return tile;
            }
        }
        fail(QStringLiteral("no tile for ") + workspaceId);
    }

    std::optional<QDir> _output;
    // Not owned, and null when no audit was asked for. main keeps the object, because it reads the
    // counts after the Shooter is gone.
    AccessibilityAudit* _audit;
};

// Drops the offscreen platform's remarks, which say nothing about the screens.
void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("propagateSizeHints")) ||
        message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR"))) {
        return;
    }
    // An installed handler takes the place of Qt's own output, so whatever is not dropped above
    // has to be printed here. Going to stderr keeps it apart from the picture paths and the
    // audit's summary on stdout.
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

int main(int argc, char** argv) {
    // Installed before the application object, because the platform's remarks can come while that
    // object is being built.
    qInstallMessageHandler(filterMessages);
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneIxoScreenshots"));
    // Read after the application object exists, which has by then taken out the options Qt knows
    // itself, such as -platform. The program's own name is skipped.
    QStringList args = QCoreApplication::arguments().mid(1);
    // Removing the options wherever they stand leaves just the folder, so their place on the
    // command line does not matter.
    const bool accessibility = args.removeAll(QStringLiteral("--accessibility")) > 0;
    const bool names = args.removeAll(QStringLiteral("--names")) > 0;
    // A folder alone, --accessibility alone and both together are accepted. Two folders, nothing
    // at all, or --names without --accessibility end with 2, which keeps a wrong call apart from a
    // failed run.
    if (args.size() > 1 || (args.isEmpty() && !accessibility) || (names && !accessibility)) {
        std::fprintf(stderr, "usage: %s [--accessibility [--names]] <output folder>\n", argv[0]);
        return 2;
    }
    ixo::QuorvaneIxoApp::prepareApplication();
    // A steady text cursor: the pictures do not depend on the blink phase.
    QGuiApplication::styleHints()->setCursorFlashTime(0);

    std::optional<QDir> output;
    if (!args.isEmpty()) {
        output = QDir(args.first());
        // Creates missing parent folders as well and succeeds when the folder is already there, so
        // a repeated run writes over the pictures of the last one.
        if (!QDir().mkpath(output->path())) {
            std::fprintf(stderr, "cannot create %s\n", qPrintable(args.first()));
            return 1;
        }
    }
    AccessibilityAudit audit;
    audit.setListing(names);
    try {
        Shooter(output, accessibility ? &audit : nullptr).run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ixo_screenshots: %s\n", e.what());
        // The audit's total is not printed in this case, since the run stopped before the
        // remaining states were walked and the counts would cover only part of them.
        return 1;
    }
    if (accessibility) {
        std::printf(
            "%d objects to act on, %d faults (no name, a wrong row text, Tab against the "
            "reading order)\n",
            audit.objects(), audit.faults());
        // All states were reached if the run gets this far, so 1 here means faults and the summary
        // on stdout says how many. Without the audit, reaching the end is enough for 0.
        return audit.faults() == 0 ? 0 : 1;
    }
    return 0;
}

#include "screenshots.moc"
