// The auth gate through its widgets: the start cases, the sign-in form and
// what a sign-in leaves in the workspaces file and the keychain.

#include "screen_harness.h"

#include "app_settings.h"
#include "quorvane_ixo_app.h"
#include "screens/auth_gate_screen.h"
#include "screens/workspace_list_screen.h"
#include "widgets/ixo_text_field.h"

#include "await.h"
#include "button.h"
#include "collapsible_section.h"
#include "icon_button.h"
#include "navigator.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QUuid>

#include <memory>
#include <optional>

using namespace ixo;
using namespace ixo::test;
using Operation = MemorySecretStore::Operation;
using Call = MemorySecretStore::Call;
using Tokens = QMap<QString, QString>;

namespace {

// Compared whole in three tests (validation, onlyEmailAndPasswordFilledIsRefused and
// busyThenBackendError), so rewording the form's message means changing this text with it.
const QString validationText = QStringLiteral("Preencha URL, chave, e-mail e senha.");
// Stands for the fake backend's URL in data tables.
const QString fakeUrl = QStringLiteral("<fake>");

nlohmann::ordered_json loginAnswer(const std::optional<QString>& name,
                                   const std::optional<QString>& email,
                                   const QString& token = QStringLiteral("tok-1")) {
    // Both branches build an ordered_json because the conditional operator needs one common type;
    // a bare nullptr would not match the string branch.
    const auto textOrNull = [](const std::optional<QString>& text) {
        return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
    };
    return {{"login",
             {{"id", "u-1"},
              {"token", token.toStdString()},
              {"email", textOrNull(email)},
              {"corporationId", "corp-1"},
              {"name", textOrNull(name)},
              {"avatarUrl", nullptr}}}};
}

}  // namespace

// Qt Test runs init() before and cleanup() after every data row, so each row works on a new
// harness and nothing a row stores, queues or navigates to reaches the next one.
class AuthGateScreenTest : public QObject {
    Q_OBJECT

private:
    // Alive from init() to cleanup() and null outside that span, which includes the time when the
    // _data functions run. The helpers below dereference it without a check.
    std::unique_ptr<ScreenHarness> h;
    // The store the gate is given, when a test needs another than h->store.
    std::optional<WorkspaceStore> store;

    // The store is read here, so a test that assigns one has to do so before opening the gate. The
    // returned pointer dangles once the navigator has replaced the gate; tests that expect a
    // replacement keep it in a QPointer instead.
    AuthGateScreen* open() {
        auto* gate = new AuthGateScreen(store.value_or(h->store));
        h->navigator->push(gate);
        return gate;
    }

    // Opens the gate and waits for its form.
    AuthGateScreen* openForm() {
        // qWaitFor runs the event loop until the button shows or its default timeout passes. The
        // loop has to run here because the gate checks its stored state first and shows the form
        // only afterwards.
        AuthGateScreen* gate = open();
        if (!QTest::qWaitFor(
                [&] { return h->visible(QStringLiteral("signInButton")) != nullptr; })) {
            test::failNow(QStringLiteral("the sign-in form never showed"));
        }
        return gate;
    }

    // Finds inputs that are not visible too: the URL is read through this while its section is
    // still collapsed. To test what the user sees, use h->visible(), which gives null for a hidden
    // widget.
    IxoTextField* field(const char* name) const { return h->find<IxoTextField>(name); }
    ui::Button* signInButton() const { return h->find<ui::Button>(QStringLiteral("signInButton")); }

    // Writes a workspaces file and seeds tokens, as an earlier run left them.
    void seed(std::optional<QString> active, const Tokens& tokens) {
        // Goes through h->store even when the test later hands the gate another store, and must
        // run before open(), since the gate looks at the file and the keychain as it starts. Both
        // workspaces are written whatever the arguments; with no active id the file still lists
        // them.
        await(h->store.saveAll({Workspace(QStringLiteral("ws-a"), QStringLiteral("A"),
                                          QStringLiteral("https://a.example")),
                                Workspace(QStringLiteral("ws-b"), QStringLiteral("B"),
                                          QStringLiteral("https://b.example"))},
                               std::move(active)));
        // Map keys are workspace ids: {"ws-a": "tok-a"} becomes the keychain entry
        // "ixo_token_ws-a". Entries put in this way are expected to stay out of calls(), as
        // startCase compares that list without clearing it after seeding.
        for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
            h->secrets->setEntry(QStringLiteral("ixo_token_") + it.key(), it.value());
        }
    }

    // Fills the whole form; the URL and the key sit in the "Avançado" section.
    void fill(const QString& url, const QString& key, const QString& email,
              const QString& password) {
        // The URL and key inputs are not visible while the section is collapsed, so it is opened
        // before anything is typed into them. The test on isExpanded() keeps an open section from
        // being clicked again.
        auto* advanced = h->find<ui::CollapsibleSection>(QStringLiteral("advancedSection"));
        if (!advanced->isExpanded()) {
            QTest::mouseClick(advanced->header(), Qt::LeftButton);
        }
        // The form starts with the default backend address in this input. It is emptied first so
        // that the result is the given URL alone and the request goes to the fake backend.
        field("urlField")->setText(QString());
        h->type(QStringLiteral("urlField"), url);
        h->type(QStringLiteral("keyField"), key);
        h->type(QStringLiteral("emailField"), email);
        h->type(QStringLiteral("passwordField"), password);
    }

    // Four values the form accepts, aimed at the fake backend. The password can be replaced, also
    // by an empty one when a test wants to put its own text into that input afterwards.
    void fillValid(const QString& password = QStringLiteral("segredo")) {
        fill(h->backend.url(), QStringLiteral("key-1"), QStringLiteral("ana@example.com"),
             password);
    }

    // An empty result means that no error is visible, so a comparison with a message also fails
    // when the label is hidden. The cast is unchecked: "errorText" has to stay a QLabel.
    QString errorShown() const {
        QWidget* error = h->visible(QStringLiteral("errorText"));
        return error ? static_cast<QLabel*>(error)->text() : QString();
    }

    // The three parts tell a replacement from a push. The QPointer is null only after the gate has
    // been deleted, a depth of 1 rules out a list pushed on top of something, and the last part
    // names the screen that took over. Deletion may come a little after the navigation, so callers
    // poll this with QTRY_VERIFY.
    bool gateReplacedByList(QPointer<AuthGateScreen> gate) const {
        return !gate && h->navigator->depth() == 1 &&
               qobject_cast<WorkspaceListScreen*>(h->navigator->current()) != nullptr;
    }

private slots:
    // The application's theme, locale and identity, as the program has them.
    void initTestCase() { QuorvaneIxoApp::prepareApplication(); }
    void init() { h = std::make_unique<ScreenHarness>(); }
    // The optional store goes first because it was built with the harness's secrets and a path
    // inside its folder.
    void cleanup() {
        store.reset();
        h.reset();
    }

    // The first two checks look at the state right after open(), so nothing that runs the event
    // loop may be put before them: the start check could finish and the form would already be
    // there.
    void withoutFileShowsTheFormWithDefaults() {
        open();
        // The progress indicator alone until the check is done.
        QVERIFY(h->visible(QStringLiteral("checkingSpinner")));
        QVERIFY(!h->visible(QStringLiteral("emailField")));

        QTRY_VERIFY(h->visible(QStringLiteral("signInButton")));
        QVERIFY(!h->visible(QStringLiteral("checkingSpinner")));
        QVERIFY(!h->visible(QStringLiteral("errorText")));
        // The gate is the sole screen on the stack, as the depth of 1 below confirms, so there is
        // nothing to go back to.
        QVERIFY(!h->visible(QStringLiteral("ixoBack")));
        QCOMPARE(h->navigator->depth(), 1);
        QCOMPARE(h->find<QLabel>(QStringLiteral("titleText"))->text(),
                 QStringLiteral("Quorvane Ixo"));
        QCOMPARE(h->find<QLabel>(QStringLiteral("subtitleText"))->text(),
                 QStringLiteral("Entre com sua conta Quorvane Platform para continuar."));
        QCOMPARE(signInButton()->text(), QStringLiteral("Entrar"));
        QVERIFY(signInButton()->isEnabled());

        QCOMPARE(field("emailField")->label(), QStringLiteral("E-mail"));
        QCOMPARE(field("emailField")->inputKind(), IxoTextField::InputKind::Email);
        QVERIFY(!field("emailField")->isObscure());
        QCOMPARE(field("passwordField")->label(), QStringLiteral("Senha"));
        QVERIFY(field("passwordField")->isObscure());

        // The section starts collapsed, yet its inputs already exist with their defaults. Their
        // texts and labels are therefore compared while hidden, and the click at the end shows
        // that opening the section is enough to reach them.
        auto* advanced = h->find<ui::CollapsibleSection>(QStringLiteral("advancedSection"));
        QCOMPARE(advanced->title(), QStringLiteral("Avançado"));
        QVERIFY(!advanced->isExpanded());
        QVERIFY(!h->visible(QStringLiteral("urlField")));
        QCOMPARE(field("urlField")->text(), defaultBackendUrl());
        QCOMPARE(field("urlField")->label(), QStringLiteral("URL do quorvane_bff"));
        QCOMPARE(field("keyField")->label(), QStringLiteral("Quorvane Key"));
        QVERIFY(field("keyField")->text().isEmpty());
        QVERIFY(field("keyField")->isObscure());

        QTest::mouseClick(advanced->header(), Qt::LeftButton);
        QVERIFY(h->visible(QStringLiteral("urlField")));
        QVERIFY(h->visible(QStringLiteral("keyField")));
    }

    // The list is expected only if the active workspace itself has a non-empty token. Active
    // "ws-b" with {"ws-b": "tok-b"} goes to the list; the same id with an empty token, or with a
    // token for "ws-a" alone, stays on the form.
    void startCase_data() {
        QTest::addColumn<std::optional<QString>>("active");
        QTest::addColumn<Tokens>("tokens");
        QTest::addColumn<bool>("toList");

        QTest::newRow("active workspace with a token")
            << std::optional<QString>(QStringLiteral("ws-b"))
            << Tokens{{QStringLiteral("ws-b"), QStringLiteral("tok-b")}} << true;
        QTest::newRow("active workspace with an empty token")
            << std::optional<QString>(QStringLiteral("ws-b"))
            << Tokens{{QStringLiteral("ws-b"), QString()}} << false;
        QTest::newRow("token only for another workspace")
            << std::optional<QString>(QStringLiteral("ws-b"))
            << Tokens{{QStringLiteral("ws-a"), QStringLiteral("tok-a")}} << false;
        QTest::newRow("tokens but no active workspace")
            << std::optional<QString>()
            << Tokens{{QStringLiteral("ws-a"), QStringLiteral("tok-a")},
                      {QStringLiteral("ws-b"), QStringLiteral("tok-b")}}
            << false;
    }

    void startCase() {
        QFETCH(std::optional<QString>, active);
        QFETCH(Tokens, tokens);
        QFETCH(bool, toList);
        seed(active, tokens);

        QPointer<AuthGateScreen> gate = open();
        // The outcomes need different waits: the hand-over is complete when the gate is gone,
        // while the other case ends with the same gate still current and its form shown without an
        // error, since a missing token is not a failure.
        if (toList) {
            QTRY_VERIFY(gateReplacedByList(gate));
        } else {
            QTRY_VERIFY(h->visible(QStringLiteral("signInButton")));
            QCOMPARE(h->navigator->current(), gate.data());
            QVERIFY(!h->visible(QStringLiteral("errorText")));
        }
        // Only the active workspace's token is looked at.
        QList<Call> expected;
        // With "ws-b" active the list must be exactly one read of "ixo_token_ws-b", even when that
        // entry is absent; with no active workspace the keychain is not touched.
        if (active) {
            expected.append(Call{Operation::read, QStringLiteral("ixo_token_") + *active});
        }
        QCOMPARE(h->secrets->calls(), expected);
        // The start is decided from local data alone; a stored token is not checked with the
        // backend here.
        QCOMPARE(h->backend.requests().size(), 0);
    }

    void storageFailureDuringCheckShowsForm_data() {
        QTest::addColumn<bool>("directoryFails");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("token cannot be read") << false << QStringLiteral("Keychain locked");
        QTest::newRow("folder cannot be created")
            << true << QStringLiteral("Could not create the application-support directory");
    }

    // A start check that fails must not leave the user on the progress indicator: the form
    // appears, usable, with the reason in it. The seeded token would otherwise have led to the
    // workspace list.
    void storageFailureDuringCheckShowsForm() {
        QFETCH(bool, directoryFails);
        QFETCH(QString, errorStart);
        seed(QStringLiteral("ws-a"), {{QStringLiteral("ws-a"), QStringLiteral("tok-a")}});
        if (directoryFails) {
            // A plain file stands where the store needs a folder, so "blocker/app" cannot be
            // created. Unlike removed permissions, this also fails for a user with full rights.
            QFile blocker(h->folder.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            store = WorkspaceStore(h->secrets, h->folder.filePath(QStringLiteral("blocker/app")));
        } else {
            // The empty second argument singles out no key, so the read fails without the test
            // having to name the entry.
            h->secrets->failOn(Operation::read, {}, QStringLiteral("Keychain locked"));
        }

        QPointer<AuthGateScreen> gate = open();
        QTRY_VERIFY(h->visible(QStringLiteral("signInButton")));
        // Just the start is compared, which leaves room for a path or a system reason after it.
        // The second argument prints the text that was really shown when the check fails.
        QVERIFY2(errorShown().startsWith(errorStart), qPrintable(errorShown()));
        QCOMPARE(h->navigator->current(), gate.data());
        QVERIFY(signInButton()->isEnabled());
    }

    void validation_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // The fake's address, so that a request sent in spite of the message is seen.
        const QString url = fakeUrl;
        // Whitespace counts as missing for the URL, the key and the e-mail, hence the rows with "
        // ", " \t " and "  ". The password has a row for the empty text alone, because one made of
        // spaces is accepted and sent, as busyThenBackendError shows.
        QTest::newRow("key left empty") << url << QString() << "ana@example.com"
                                        << "segredo";
        QTest::newRow("blank url") << "   "
                                   << "key-1"
                                   << "ana@example.com"
                                   << "segredo";
        QTest::newRow("blank key") << url << " \t "
                                   << "ana@example.com"
                                   << "segredo";
        QTest::newRow("blank e-mail") << url << "key-1"
                                      << "  "
                                      << "segredo";
        QTest::newRow("no password") << url << "key-1"
                                     << "ana@example.com" << QString();
    }

    void validation() {
        QFETCH(QString, url);
        QFETCH(QString, key);
        QFETCH(QString, email);
        QFETCH(QString, password);
        // The real address has to be filled in here and not in the table: Qt Test runs the _data
        // function before init(), when there is no harness and so no backend to ask.
        if (url == fakeUrl) {
            url = h->backend.url();
        }
        openForm();
        fill(url, key, email, password);

        h->click(QStringLiteral("signInButton"));
        // Compared without waiting, so the form has to refuse within the click itself, before any
        // request could start.
        QCOMPARE(errorShown(), validationText);
        QVERIFY(!signInButton()->isBusy());
        QVERIFY(signInButton()->isEnabled());
        // Lets pending events run before counting, so that a request sent late, in spite of the
        // message, would be seen.
        h->settle();
        QCOMPARE(h->backend.requests().size(), 0);
        QVERIFY(h->secrets->calls().isEmpty());
    }

    // The key is the one value missing, and its section stays collapsed. The message has to appear
    // although the input it concerns is not on screen.
    void onlyEmailAndPasswordFilledIsRefused() {
        openForm();
        // The URL (filled by default) pointed at the fake.
        field("urlField")->setText(h->backend.url());
        h->type(QStringLiteral("emailField"), QStringLiteral("ana@example.com"));
        h->type(QStringLiteral("passwordField"), QStringLiteral("segredo"));
        h->click(QStringLiteral("signInButton"));
        QCOMPARE(errorShown(), validationText);
        h->settle();
        QCOMPARE(h->backend.requests().size(), 0);
    }

    // A blank password is sent as typed; the button is busy while the answer
    // is held, everything else stays usable; a GraphQL error then shows
    // under the password and the button reads "Entrar" again.
    void busyThenBackendError() {
        // Answers are set up before the click that needs them. The same order is kept by the other
        // tests that reach the backend.
        h->backend.on(QStringLiteral("login"),
                      FakeAnswer::graphqlError(QStringLiteral("Credenciais inválidas")));
        openForm();
        // Signing in with the empty form puts an error up first, so that the later check for a
        // hidden "errorText" shows that starting a valid sign-in takes the old message away.
        h->click(QStringLiteral("signInButton"));
        QCOMPARE(errorShown(), validationText);

        // The spaces around the first three values must be gone when they arrive: " key-1 " is
        // expected in the header as "key-1". The password of three spaces must arrive as three
        // spaces.
        fill(QStringLiteral("  ") + h->backend.url() + QStringLiteral(" "),
             QStringLiteral(" key-1 "), QStringLiteral(" ana@example.com "), QStringLiteral("   "));
        // Holding has to start before the click; otherwise the answer could arrive before the busy
        // state is looked at.
        h->backend.hold();
        h->click(QStringLiteral("signInButton"));
        QVERIFY(h->backend.waitForRequests(1));

        QVERIFY(signInButton()->isBusy());
        QVERIFY(!signInButton()->isEnabled());
        QVERIFY(!h->visible(QStringLiteral("errorText")));
        // Both properties are checked because a line edit can be blocked by either one: a
        // read-only input still reports itself as enabled.
        for (const char* name : {"emailField", "passwordField", "urlField", "keyField"}) {
            QVERIFY(field(name)->lineEdit()->isEnabled());
            QVERIFY(!field(name)->lineEdit()->isReadOnly());
        }
        QVERIFY(h->find<ui::IconButton>(QStringLiteral("passwordVisibilityToggle"))->isEnabled());
        QVERIFY(h->find<ui::IconButton>(QStringLiteral("keyVisibilityToggle"))->isEnabled());
        QVERIFY(h->find<ui::CollapsibleSection>(QStringLiteral("advancedSection"))
                    ->header()
                    ->isEnabled());

        const RecordedRequest request = h->backend.lastRequest();
        QCOMPARE(request.rootField, QStringLiteral("login"));
        QCOMPARE(request.header("X-Quorvane-Key"), QByteArray("key-1"));
        // at() throws when the variable is not in the request, so a renamed variable ends the test
        // instead of comparing as an empty text.
        const auto variable = [&request](const char* name) {
            return QString::fromStdString(request.variables().at(name).get<std::string>());
        };
        QCOMPARE(variable("email"), QStringLiteral("ana@example.com"));
        QCOMPARE(variable("password"), QStringLiteral("   "));

        h->backend.release();
        // The "Exception: " prefix is part of what the form shows; the backend's answer holds just
        // the words after it.
        QTRY_COMPARE(errorShown(), QStringLiteral("Exception: Credenciais inválidas"));
        QVERIFY(!signInButton()->isBusy());
        QVERIFY(signInButton()->isEnabled());
        QCOMPARE(signInButton()->text(), QStringLiteral("Entrar"));
        QWidget* error = h->visible(QStringLiteral("errorText"));
        // y() is relative to the parent widget, so this order means something only as long as the
        // label, the password input and the button share one parent.
        QVERIFY(error->y() > field("passwordField")->y());
        QVERIFY(error->y() < signInButton()->y());
        // The form stays filled in; nothing was stored.
        QCOMPARE(field("passwordField")->text(), QStringLiteral("   "));
        QVERIFY(h->secrets->calls().isEmpty());
        QVERIFY(h->fileText().isEmpty());
    }

    // The password is the one text sent untrimmed: what the input holds
    // reaches the login request character for character. A line edit drops
    // pasted line breaks (U+2028 among them), so those come only through a
    // text given to it.
    void passwordReachesTheLoginAsItIs_data() {
        // Rows with pasted set go through QLineEdit::insert(), the others through the field's own
        // setText().
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("pasted");
        QTest::newRow("crlf, given") << QStringLiteral("a\r\nb") << false;
        QTest::newRow("lone cr, given") << QStringLiteral("a\rb") << false;
        QTest::newRow("no-break space, pasted") << QStringLiteral(" \u00a0se gredo\u00a0") << true;
        QTest::newRow("line separator, given") << QStringLiteral("se\u2028gredo") << false;
        QTest::newRow("tab, pasted") << QStringLiteral("\tse\tgredo\t") << true;
        QTest::newRow("all, given") << QStringLiteral("a\r\nb\rc\u00a0d\u2028e\tf") << false;
    }

    void passwordReachesTheLoginAsItIs() {
        QFETCH(QString, password);
        QFETCH(bool, pasted);
        h->backend.on(QStringLiteral("login"),
                      FakeAnswer::graphqlError(QStringLiteral("Credenciais inválidas")));
        openForm();
        // The password is left empty here so that the text put in next is the whole content of the
        // input.
        fillValid(QString());
        if (pasted) {
            field("passwordField")->lineEdit()->insert(password);
        } else {
            field("passwordField")->setText(password);
        }
        // Checked before the click so that a failure tells where a character was lost: here it was
        // in the input, further down on the way to the request.
        QCOMPARE(field("passwordField")->text(), password);
        h->click(QStringLiteral("signInButton"));
        QVERIFY(h->backend.waitForRequests(1));
        // The comparison runs over the decoded JSON value, so escapes such as \r or \t in the
        // request body do not matter, just the text they stand for.
        const nlohmann::ordered_json sent = h->backend.lastRequest().variables().at("password");
        QCOMPARE(QString::fromStdString(sent.get<std::string>()), password);
    }

    void togglesRevealAndKeepTheText() {
        openForm();
        h->type(QStringLiteral("passwordField"), QStringLiteral("abcd"));
        auto* toggle = h->find<ui::IconButton>(QStringLiteral("passwordVisibilityToggle"));
        // The icon shows the present state and not the action: "visibility_off" while the text is
        // hidden, "visibility" once it is readable.
        QCOMPARE(toggle->iconName(), QStringLiteral("visibility_off"));
        // One bullet per character, so "abcd" gives four. displayText() is compared because text()
        // stays "abcd" in both states and would not show the toggle working.
        QCOMPARE(field("passwordField")->displayText(), QStringLiteral("••••"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(field("passwordField")->displayText(), QStringLiteral("abcd"));
        QCOMPARE(toggle->iconName(), QStringLiteral("visibility"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(field("passwordField")->displayText(), QStringLiteral("••••"));

        QTest::mouseClick(
            h->find<ui::CollapsibleSection>(QStringLiteral("advancedSection"))->header(),
            Qt::LeftButton);
        h->type(QStringLiteral("keyField"), QStringLiteral("k1"));
        QTest::mouseClick(h->find<ui::IconButton>(QStringLiteral("keyVisibilityToggle")),
                          Qt::LeftButton);
        QCOMPARE(field("keyField")->displayText(), QStringLiteral("k1"));
        // Each toggle flips only its own input.
        QVERIFY(field("passwordField")->isObscure());
    }

    // A screen reader says each input by its label and each eye by what a
    // click on it does, which changes with every click.
    void inputsAndEyesSayWhatTheyAre() {
        openForm();
        // A widget without an accessible interface gives an empty text, which makes the comparison
        // fail with a message instead of dereferencing null.
        const auto spoken = [](QWidget* widget) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(spoken(field("emailField")->lineEdit()), QStringLiteral("E-mail"));
        QCOMPARE(spoken(field("passwordField")->lineEdit()), QStringLiteral("Senha"));

        auto* password = h->find<ui::IconButton>(QStringLiteral("passwordVisibilityToggle"));
        QCOMPARE(QAccessible::queryAccessibleInterface(password)->role(), QAccessible::PushButton);
        // The spoken name and the tooltip have to change together. Both name the next click, so a
        // hidden password says "Mostrar senha" and a shown one "Ocultar senha".
        QCOMPARE(spoken(password), QStringLiteral("Mostrar senha"));
        QCOMPARE(password->toolTip(), QStringLiteral("Mostrar senha"));
        QTest::mouseClick(password, Qt::LeftButton);
        QCOMPARE(spoken(password), QStringLiteral("Ocultar senha"));
        QCOMPARE(password->toolTip(), QStringLiteral("Ocultar senha"));
        QTest::mouseClick(password, Qt::LeftButton);
        QCOMPARE(spoken(password), QStringLiteral("Mostrar senha"));

        QTest::mouseClick(
            h->find<ui::CollapsibleSection>(QStringLiteral("advancedSection"))->header(),
            Qt::LeftButton);
        auto* key = h->find<ui::IconButton>(QStringLiteral("keyVisibilityToggle"));
        QCOMPARE(spoken(key), QStringLiteral("Mostrar chave"));
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(spoken(key), QStringLiteral("Ocultar chave"));
        // The key's toggle was just switched; the password's name must not have moved with it.
        QCOMPARE(spoken(password), QStringLiteral("Mostrar senha"));
    }

    // The workspace is named after the session's name, else its e-mail, else it gets an empty
    // name. The last row shows that a sign-in with neither still succeeds.
    void signInRecordsTheWorkspace_data() {
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<std::optional<QString>>("email");
        QTest::addColumn<QString>("workspaceName");
        QTest::newRow("named session") << std::optional<QString>(QStringLiteral("Ana Souza"))
                                       << std::optional<QString>(QStringLiteral("ana@corp.com"))
                                       << QStringLiteral("Ana Souza");
        QTest::newRow("no name: the e-mail")
            << std::optional<QString>() << std::optional<QString>(QStringLiteral("ana@corp.com"))
            << QStringLiteral("ana@corp.com");
        QTest::newRow("neither name nor e-mail")
            << std::optional<QString>() << std::optional<QString>() << QString();
    }

    void signInRecordsTheWorkspace() {
        QFETCH(std::optional<QString>, name);
        QFETCH(std::optional<QString>, email);
        QFETCH(QString, workspaceName);
        h->backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer(name, email)));
        // An earlier workspace stays, but the new one becomes the active one.
        seed(QStringLiteral("ws-a"), {});

        QPointer<AuthGateScreen> gate = openForm();
        fill(QStringLiteral(" ") + h->backend.url() + QStringLiteral("  "),
             QStringLiteral("  key-1 "), QStringLiteral("ana@example.com"),
             QStringLiteral("segredo"));
        // The start check has already read "ixo_token_ws-a", the active workspace's entry.
        // Dropping that call leaves the sign-in's own calls to be compared below.
        h->secrets->clearCalls();
        h->click(QStringLiteral("signInButton"));
        QTRY_VERIFY(gateReplacedByList(gate));

        const WorkspaceLoadResult loaded = await(h->store.loadAll());
        // Two seeded workspaces plus the new one, which is expected at the end of the list.
        QCOMPARE(loaded.workspaces().size(), 3);
        const Workspace& added = loaded.workspaces().last();
        QCOMPARE(loaded.active_workspace_id(), std::optional<QString>(added.id()));
        // The id must be a random (version 4) UUID. Text that is no UUID parses to a null one, and
        // comparing the text form as well rules out braces or upper-case digits, which the parser
        // accepts.
        const QUuid uuid(added.id());
        QCOMPARE(uuid.version(), QUuid::Random);
        QCOMPARE(uuid.toString(QUuid::WithoutBraces), added.id());
        // The URL was typed with spaces around it and has to be stored without them.
        QCOMPARE(added, Workspace(added.id(), workspaceName, h->backend.url()));

        const QString key = QStringLiteral("ixo_key_") + added.id();
        const QString token = QStringLiteral("ixo_token_") + added.id();
        QCOMPARE(h->secrets->entries().value(key), QStringLiteral("key-1"));
        QCOMPARE(h->secrets->entries().value(token), QStringLiteral("tok-1"));
        // The exact list also fixes the order, key before token, and shows that the loadAll()
        // above made no keychain call.
        QCOMPARE(h->secrets->calls(),
                 (QList<Call>{{Operation::write, key}, {Operation::write, token}}));
        // The typed e-mail and password are nowhere in the file.
        QVERIFY(!h->fileText().contains("segredo"));
        QVERIFY(!h->fileText().contains("ana@example.com"));
    }

    // Key, token, file: a failed write stops the ones after it and shows
    // its text; the gate stays with the form filled in.
    void failedWriteStopsTheRest_data() {
        // The writes column counts attempts, the failing one included: 1 when the key fails, 2
        // when the token fails, and 2 for the file, since both keychain writes came before it.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("errorStart");
        QTest::newRow("key") << "ixo_key_" << 1 << "Keychain full";
        QTest::newRow("token") << "ixo_token_" << 2 << "Keychain full";
        QTest::newRow("file") << QString() << 2
                              << "Could not create the application-support directory";
    }

    void failedWriteStopsTheRest() {
        QFETCH(QString, failing);
        QFETCH(int, writes);
        QFETCH(QString, errorStart);
        h->backend.on(QStringLiteral("login"),
                      FakeAnswer::data(loginAnswer(QStringLiteral("Ana"), QStringLiteral("a@b"))));
        const bool fileFails = failing.isEmpty();
        if (fileFails) {
            QFile blocker(h->folder.filePath(QStringLiteral("blocker")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            store = WorkspaceStore(h->secrets, h->folder.filePath(QStringLiteral("blocker/app")));
        }

        QPointer<AuthGateScreen> gate = openForm();
        fillValid();
        h->secrets->clearCalls();
        // The new workspace's id does not exist yet, so no exact key can be named; failing without
        // one stops the first write, which is the key's.
        if (failing == QStringLiteral("ixo_key_")) {
            h->secrets->failOn(Operation::write, {}, QStringLiteral("Keychain full"));
        }
        // The delay keeps the key write pending long enough for the test to read the new id from
        // it and arm the token failure.
        h->secrets->setLatency(std::chrono::milliseconds(100));
        h->click(QStringLiteral("signInButton"));
        if (failing == QStringLiteral("ixo_token_")) {
            // While the key write waits, make the token write of that id fail.
            QTRY_COMPARE(h->secrets->calls().size(), 1);
            // Cuts the prefix off the recorded key: "ixo_key_1234" leaves "1234".
            const QString id =
                h->secrets->calls().first().key.mid(QStringLiteral("ixo_key_").size());
            h->secrets->failOn(Operation::write, QStringLiteral("ixo_token_") + id,
                               QStringLiteral("Keychain full"));
        }
        // This wait relies on the click having made the button busy before returning; otherwise it
        // could pass before the writes have ended.
        QTRY_VERIFY(!signInButton()->isBusy());
        QVERIFY2(errorShown().startsWith(errorStart), qPrintable(errorShown()));
        QCOMPARE(h->navigator->current(), gate.data());
        QCOMPARE(h->secrets->calls().size(), writes);
        // The file is written last, so it has to be missing whichever of the three writes failed.
        QVERIFY(h->fileText().isEmpty());
    }

    // The gate leaves while the login answer is held: nothing is written and
    // nothing navigates when the answer comes.
    void destroyedWhileLoginHeld() {
        h->backend.on(QStringLiteral("login"),
                      FakeAnswer::data(loginAnswer(QStringLiteral("Ana"), QStringLiteral("a@b"))));
        QPointer<AuthGateScreen> gate = openForm();
        fillValid();
        h->backend.hold();
        h->click(QStringLiteral("signInButton"));
        QVERIFY(h->backend.waitForRequests(1));

        // A plain widget takes the gate's place, so that a navigation started later by the
        // destroyed gate would show up as another current screen or another depth.
        auto* other = new QWidget();
        h->navigator->replace(other);
        QTRY_VERIFY(!gate);
        h->backend.release();
        // The held answer has to be out before settle() gives its handlers time to run. Checking
        // sooner would pass without having tested what a late answer does.
        QTRY_COMPARE(h->backend.heldCount(), 0);
        h->settle();

        QCOMPARE(h->navigator->current(), other);
        QCOMPARE(h->navigator->depth(), 1);
        QVERIFY(h->secrets->calls().isEmpty());
        QVERIFY(h->fileText().isEmpty());
    }

    // The gate leaves while its first write runs: the writes complete (no
    // orphaned key), but nothing navigates.
    void destroyedWhileWriting() {
        h->backend.on(QStringLiteral("login"),
                      FakeAnswer::data(loginAnswer(QStringLiteral("Ana"), QStringLiteral("a@b"))));
        QPointer<AuthGateScreen> gate = openForm();
        fillValid();
        h->secrets->setLatency(std::chrono::milliseconds(100));
        h->click(QStringLiteral("signInButton"));
        // One recorded call means that the key write has begun and, with the delay, is still
        // running. Replacing the gate at this point puts its destruction between the writes.
        QTRY_COMPARE(h->secrets->calls().size(), 1);

        auto* other = new QWidget();
        h->navigator->replace(other);
        QTRY_VERIFY(!gate);
        // The file is the last of the three writes, so once it has content the two keychain writes
        // are over and their count can be compared.
        QTRY_VERIFY(!h->fileText().isEmpty());
        QCOMPARE(h->secrets->calls().size(), 2);
        // The opening quote after the name shows that an id was recorded as active, and not just
        // that the entry exists.
        QVERIFY(h->fileText().contains("active_workspace_id: \""));
        h->settle();
        QCOMPARE(h->navigator->current(), other);
        QCOMPARE(h->navigator->depth(), 1);
    }

    // The gate leaves while its token read is under way: no hand-over.
    void destroyedDuringCheck() {
        // Seeded so that the finished check would lead to the workspace list; without the token,
        // the absence of a hand-over would prove nothing. The delay is set after seeding and keeps
        // the read open while the gate is replaced.
        seed(QStringLiteral("ws-a"), {{QStringLiteral("ws-a"), QStringLiteral("tok-a")}});
        h->secrets->setLatency(std::chrono::milliseconds(100));
        QPointer<AuthGateScreen> gate = open();
        QTRY_COMPARE(h->secrets->calls().size(), 1);
        auto* other = new QWidget();
        h->navigator->replace(other);
        QTRY_VERIFY(!gate);
        h->settle();
        QCOMPARE(h->navigator->current(), other);
        QCOMPARE(h->navigator->depth(), 1);
    }
};

// Supplies main() with the application object. The .moc include after it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(AuthGateScreenTest)
#include "auth_gate_screen_test.moc"
