/*
 * Plays a user adding a workspace, by hand or by importing a project after signing in, and checks
 * the form, the requests, the stored secrets, the file and what the screen returns. init() makes a
 * ScreenHarness with its navigator, fake backend, store and in-memory secrets; open() pushes the
 * screen and lets watch() note in a shared Outcome how it closes. Backend answers must be set
 * before the click that needs them. Checks right after a click see the running state, QTRY checks
 * wait for the end, and settle() lets late effects appear before a test claims there were none.
 */
#include "screens/add_workspace_screen.h"
#include "answers.h"
#include "app_settings.h"
#include "await.h"
#include "screen_harness.h"
#include "screens/add_workspace_manual_view.h"
#include "screens/add_workspace_result.h"
#include "screens/add_workspace_vadro_view.h"
#include "services/secret_store.h"

#include "button.h"
#include "card.h"
#include "navigator.h"
#include "segmented_selector.h"
#include "text_field.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QtTest>

#include <memory>
#include <optional>

using namespace ixo;
using ixo::test::await;
using ixo::test::FakeAnswer;
using ixo::test::ScreenHarness;
using Json = nlohmann::ordered_json;
namespace answers = ixo::test::answers;
using Operation = MemorySecretStore::Operation;
using Call = MemorySecretStore::Call;

namespace {

// How the add-workspace screen left the stack, as the workspace list sees it.
struct Outcome {
    // Turns true once the screen is gone, with or without a result.
    bool closed = false;
    // Empty both before the screen closes and when it is left by the back control, so it is read
    // together with closed.
    std::optional<AddWorkspaceResult> result;
};

// Both parameters are taken by value and so live in the coroutine. The shared pointer keeps the
// outcome alive even if the screen closes after the test has let go of it.
QCoro::Task<> watch(QCoro::Task<std::optional<AddWorkspaceResult>> task,
                    std::shared_ptr<Outcome> outcome) {
    outcome->result = co_await std::move(task);
    // Set last: a test that waits for closed can read the result at once.
    outcome->closed = true;
}

// Forwards to the in-memory store and notes, as each write completes, whether
// the workspaces file existed then: shows the order of secrets and file.
class WriteOrderWitness : public SecretStore {
public:
    struct Write {
        QString key;
        // Whether the file was there at the moment the write finished; false proves that the
        // secret came first.
        bool fileExisted;
        // Lets a test compare the whole list at once, which checks keys, order and file state
        // together.
        bool operator==(const Write&) const = default;
    };

    WriteOrderWitness(std::shared_ptr<MemorySecretStore> inner, QString file)
        : _inner(std::move(inner)), _file(std::move(file)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_return co_await _inner->read(key);
    }
    QCoro::Task<> write(QString key, QString value) override {
        co_await _inner->write(key, value);
        // Noted after the inner write has completed, so a write that throws is not recorded.
        writes.append({key, QFile::exists(_file)});
    }
    QCoro::Task<> remove(QString key) override { co_await _inner->remove(key); }

    QList<Write> writes;

private:
    // The same store the harness holds, so its calls and entries can still be read there while the
    // witness stands in between.
    std::shared_ptr<MemorySecretStore> _inner;
    QString _file;
};

// The object name of the button that reveals and hides the key. Both ways use it, as they do the
// names of the URL and key fields.
const QString kKeyHidden = QStringLiteral("quorvaneKeyVisibilityButton");
const QString kFillManual = QStringLiteral("Preencha nome, URL e chave.");
const QString kFillImport = QStringLiteral("Preencha URL, chave, e-mail e senha.");
// Stands for the fake backend's URL in data tables.
const QString kFake = QStringLiteral("<fake>");

// Serves twice: as what the fake backend sends and as the source of the session a test expects
// back.
Json loginAnswer() {
    return answers::login(QStringLiteral("Ana"), QStringLiteral("ana@example.com"),
                          QStringLiteral("tok-1"));
}

// The nested braces make an object with the single field "projects", the shape of the answer's
// data.
Json projectsAnswer(const Json& projects) {
    return {{"projects", projects}};
}

// Keeps the order of arrival, so a test can tell a repeated sign-in from a reused one.
QStringList rootFields(const QList<ixo::test::RecordedRequest>& requests) {
    QStringList fields;
    for (const auto& request : requests) {
        fields.append(request.rootField);
    }
    return fields;
}

}  // namespace

class AddWorkspaceScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first harness builds its window.
    void initTestCase() { ui::applyTheme(*qApp); }
    void init();
    void cleanup();

    void opensOnTheImportWayWithFreshInputs();
    void switchingWaysDiscardsWhatWasTyped();
    void backGivesNoResultAndWritesNothing();

    void manualValidation_data();
    void manualValidation();
    void manualSaveRecordsTheWorkspaceAndCloses();
    void manualKeychainFailureShowsItsText();
    void manualSaveCompletesItsWritesAfterSwitchingWays();

    void importValidation_data();
    void importValidation();
    void rejectedLoginShowsTheBackendMessage();
    void failedProjectListingKeepsTheFormAndSignsInAgain();
    void emptyProjectList();
    void choosingAProjectSavesKeyTokenThenFileAndCloses_data();
    void choosingAProjectSavesKeyTokenThenFileAndCloses();
    void failedChoiceKeepsItsErrorDuringTheNextAttempt();
    void viewDiscardedDuringSignIn_data();
    void viewDiscardedDuringSignIn();
    void choiceCompletesItsWritesAfterSwitchingWays();

private:
    void open();
    ui::TextField* field(const QString& name) const { return _h->find<ui::TextField>(name); }
    // Replaces the field's text by keyboard: select all, erase, type.
    void retype(const QString& name, const QString& text) const;
    QString errorShown(const QString& name = QStringLiteral("errorText")) const;
    void fillImport(const QString& url, const QString& key, const QString& email,
                    const QString& password) const;
    // Signs in against the fake and waits for the project picker.
    void reachPicker(const Json& projects);
    // Does nothing when the card is not there; the checks after the click then fail, instead of
    // the click crashing.
    void clickCard(int index) const {
        if (auto* card = _h->find<ui::Card>(QStringLiteral("projectCard%1").arg(index))) {
            QTest::mouseClick(card, Qt::LeftButton);
        }
    }
    // Loads anew at each call, so a test can poll it until a write in the background has arrived.
    QList<Workspace> savedWorkspaces() const { return await(_h->store.loadAll()).workspaces(); }

    std::unique_ptr<ScreenHarness> _h;
    // The store the screen is given, when a test needs another than _h->store.
    std::optional<WorkspaceStore> _store;
    // Shared with the coroutine started by open(), which may finish later than the code that reads
    // it.
    std::shared_ptr<Outcome> _outcome;
};

// Runs before each data row as well, so no row sees the files, secrets or requests of another.
void AddWorkspaceScreenTest::init() {
    _h = std::make_unique<ScreenHarness>();
    _outcome = std::make_shared<Outcome>();
}

void AddWorkspaceScreenTest::cleanup() {
    // The replacement store goes before the harness whose folder and secrets it works on.
    _store.reset();
    _h.reset();
    // Widgets discarded with deleteLater() are deleted now. processEvents() alone does not carry
    // out such deletions when called from outside an event loop, so they have to be sent by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void AddWorkspaceScreenTest::open() {
    // The workspace list's place below the screen, so that it can be closed.
    auto* list = new QWidget();
    list->setObjectName(QStringLiteral("workspaceListStandIn"));
    _h->navigator->push(list);
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
    // _outcome. The screen gets the test's own store if one was set, otherwise the harness's.
    watch(_h->navigator->pushForResult<AddWorkspaceResult>(
              new AddWorkspaceScreen(_store.value_or(_h->store))),
          _outcome);
    QCOMPARE(_h->navigator->depth(), 2);
}

void AddWorkspaceScreenTest::retype(const QString& name, const QString& text) const {
    QLineEdit* edit = field(name)->lineEdit();
    // The URL field starts with the default address, so typing without clearing it first would
    // only add to that.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    // Confirms the input before the test goes on, so a typing problem is not mistaken for one of
    // the screen.
    QCOMPARE(field(name)->text(), text);
}

QString AddWorkspaceScreenTest::errorShown(const QString& name) const {
    auto* label = qobject_cast<QLabel*>(_h->visible(name));
    // A marker instead of an empty string tells a label that is hidden or absent from one that is
    // shown without text.
    return label ? label->text() : QStringLiteral("<hidden>");
}

void AddWorkspaceScreenTest::fillImport(const QString& url, const QString& key,
                                        const QString& email, const QString& password) const {
    // A data table is filled before init() has created the backend, so it can only hold the
    // marker; the real address is put in here. The other three fields start empty and are simply
    // typed into.
    retype(QStringLiteral("backendUrlField"), url == kFake ? _h->backend.url() : url);
    _h->type(QStringLiteral("quorvaneKeyField"), key);
    _h->type(QStringLiteral("emailField"), email);
    _h->type(QStringLiteral("passwordField"), password);
}

void AddWorkspaceScreenTest::reachPicker(const Json& projects) {
    // Both answers are in place before the click, since the listing follows the sign-in without
    // another action by the user.
    _h->backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    _h->backend.on(QStringLiteral("projects"), FakeAnswer::data(projectsAnswer(projects)));
    // The blanks around the address and the key are deliberate. Later checks expect both without
    // them, which shows that the form trims before it connects and saves.
    fillImport(QStringLiteral("  ") + _h->backend.url() + QStringLiteral(" "),
               QStringLiteral("  chave-vadro "), QStringLiteral("ana@example.com"),
               QStringLiteral("segredo"));
    _h->click(QStringLiteral("loginButton"));
    // The picker appears only after two answers, so it is waited for.
    QTRY_VERIFY(_h->visible(QStringLiteral("projectPicker")));
}

void AddWorkspaceScreenTest::opensOnTheImportWayWithFreshInputs() {
    open();
    QCOMPARE(_h->find<QLabel>(QStringLiteral("ixoTopBarTitle"))->text(),
             QStringLiteral("Adicionar workspace"));
    QVERIFY(_h->visible(QStringLiteral("ixoBack")));
    auto* selector = _h->find<ui::SegmentedSelector>(QStringLiteral("addWorkspaceWaySelector"));
    QCOMPARE(selector->count(), 2);
    QCOMPARE(selector->segment(0)->text(), QStringLiteral("Importar do Vadro"));
    QCOMPARE(selector->segment(1)->text(), QStringLiteral("Manual"));
    QCOMPARE(selector->currentIndex(), 0);
    QVERIFY(_h->visible(QStringLiteral("addWorkspaceVadroView")));
    // The manual form must not exist at all yet, which is more than being hidden.
    QVERIFY(!_h->window->findChild<AddWorkspaceManualView*>());

    QCOMPARE(field(QStringLiteral("backendUrlField"))->text(), defaultBackendUrl());
    QVERIFY(field(QStringLiteral("backendUrlField"))->label() == "URL do quorvane_bff");
    // Passing the name along makes a failure say which of the three fields was not empty.
    for (const char* name : {"quorvaneKeyField", "emailField", "passwordField"}) {
        QVERIFY2(field(QString::fromLatin1(name))->text().isEmpty(), name);
    }
    QCOMPARE(field(QStringLiteral("emailField"))->inputKind(), ui::TextField::InputKind::Email);
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
    QVERIFY(!_h->visible(QStringLiteral("projectPicker")));

    // Only the key has a visibility button; the password always shows bullets.
    QCOMPARE(field(QStringLiteral("quorvaneKeyField"))->trailing(), _h->find<QWidget>(kKeyHidden));
    QVERIFY(!field(QStringLiteral("passwordField"))->trailing());
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("abcd"));
    // Four characters with a blank among them: the blank shows as a bullet too, so the text gives
    // four.
    _h->type(QStringLiteral("passwordField"), QStringLiteral("pw 1"));
    QCOMPARE(field(QStringLiteral("quorvaneKeyField"))->displayText(), QStringLiteral("••••"));
    QCOMPARE(field(QStringLiteral("passwordField"))->displayText(), QStringLiteral("••••"));
    _h->click(kKeyHidden);
    QCOMPARE(field(QStringLiteral("quorvaneKeyField"))->displayText(), QStringLiteral("abcd"));
    // Revealing the key must leave the password covered.
    QCOMPARE(field(QStringLiteral("passwordField"))->displayText(), QStringLiteral("••••"));
    _h->click(kKeyHidden);
    QCOMPARE(field(QStringLiteral("quorvaneKeyField"))->displayText(), QStringLiteral("••••"));

    // The manual way starts the same way.
    _h->click(QStringLiteral("manualWaySegment"));
    // Several names occur in both forms; they are unambiguous because switching removes the form
    // that was there before.
    QCOMPARE(field(QStringLiteral("workspaceNameField"))->label(),
             QStringLiteral("Nome do workspace"));
    QVERIFY(field(QStringLiteral("workspaceNameField"))->text().isEmpty());
    QCOMPARE(field(QStringLiteral("backendUrlField"))->text(), defaultBackendUrl());
    QVERIFY(field(QStringLiteral("quorvaneKeyField"))->text().isEmpty());
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("abc"));
    // This form covers its key from the start as well: three characters, three bullets.
    QCOMPARE(field(QStringLiteral("quorvaneKeyField"))->displayText(), QStringLiteral("•••"));
    QCOMPARE(_h->find<QAbstractButton>(QStringLiteral("saveWorkspaceButton"))->text(),
             QStringLiteral("Salvar workspace"));
}

void AddWorkspaceScreenTest::switchingWaysDiscardsWhatWasTyped() {
    open();
    // The QPointer becomes null when the view is deleted, which shows that switching discards it
    // rather than hiding it.
    QPointer<QWidget> importView = _h->visible(QStringLiteral("addWorkspaceVadroView"));
    retype(QStringLiteral("backendUrlField"), QStringLiteral("https://typed.example"));
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("key"));
    _h->type(QStringLiteral("emailField"), QStringLiteral("ana@example.com"));
    // The password is still missing, so this click makes an error appear; the point is to have one
    // that the switch must remove.
    _h->click(QStringLiteral("loginButton"));
    QCOMPARE(errorShown(), kFillImport);

    _h->click(QStringLiteral("manualWaySegment"));
    // Checked without waiting: the old view has to be gone by the time the click returns.
    QVERIFY(importView.isNull());
    QVERIFY(_h->visible(QStringLiteral("addWorkspaceManualView")));
    QCOMPARE(field(QStringLiteral("backendUrlField"))->text(), defaultBackendUrl());
    QVERIFY(field(QStringLiteral("quorvaneKeyField"))->text().isEmpty());
    QVERIFY(!_h->visible(QStringLiteral("errorText")));

    _h->type(QStringLiteral("workspaceNameField"), QStringLiteral("Meu"));
    retype(QStringLiteral("backendUrlField"), QStringLiteral("https://other.example"));
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("k"));
    // Leaves the key revealed, so that the last check of isObscure() can show this setting is not
    // carried over either.
    _h->click(kKeyHidden);
    // Blanks in place of the name make the next click fail, which gives the manual form an error
    // to lose.
    retype(QStringLiteral("workspaceNameField"), QStringLiteral("  "));
    _h->click(QStringLiteral("saveWorkspaceButton"));
    QCOMPARE(errorShown(), kFillManual);

    _h->click(QStringLiteral("importWaySegment"));
    QCOMPARE(field(QStringLiteral("backendUrlField"))->text(), defaultBackendUrl());
    QVERIFY(field(QStringLiteral("emailField"))->text().isEmpty());
    QVERIFY(!_h->visible(QStringLiteral("errorText")));

    // Back on the manual way for the second time: a form kept from before would still hold the
    // other address and the uncovered key.
    _h->click(QStringLiteral("manualWaySegment"));
    QVERIFY(field(QStringLiteral("workspaceNameField"))->text().isEmpty());
    QCOMPARE(field(QStringLiteral("backendUrlField"))->text(), defaultBackendUrl());
    QVERIFY(field(QStringLiteral("quorvaneKeyField"))->text().isEmpty());
    QVERIFY(field(QStringLiteral("quorvaneKeyField"))->isObscure());
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
    // Three switches must leave exactly one address field, not one for each view ever opened.
    QCOMPARE(_h->window->findChildren<QWidget*>(QStringLiteral("backendUrlField")).size(), 1);
}

// Name, address and key are all filled in, so the form could have been saved. That nothing was
// written is due to the back control alone.
void AddWorkspaceScreenTest::backGivesNoResultAndWritesNothing() {
    open();
    _h->click(QStringLiteral("manualWaySegment"));
    _h->type(QStringLiteral("workspaceNameField"), QStringLiteral("Meu"));
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("k"));
    _h->click(QStringLiteral("ixoBack"));
    QTRY_VERIFY(_outcome->closed);
    // Closed without a value is how the caller tells leaving from saving.
    QVERIFY(!_outcome->result.has_value());
    QCOMPARE(_h->navigator->depth(), 1);
    QVERIFY(_h->fileText().isEmpty());
    QVERIFY(_h->secrets->calls().isEmpty());
    QVERIFY(_h->backend.requests().isEmpty());
}

// Each row spoils one of the three fields and keeps the other two valid, so a failure points to a
// single rule.
void AddWorkspaceScreenTest::manualValidation_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("url");  // nothing keeps the default
    QTest::addColumn<QString>("key");
    QTest::newRow("blank name") << "   " << std::optional<QString>() << "chave";
    // An empty string inside the optional means that the test erases the default address; an
    // optional without a value leaves it standing.
    QTest::newRow("emptied URL") << "Meu" << std::optional<QString>(QString()) << "chave";
    QTest::newRow("URL of blanks") << "Meu" << std::optional<QString>("  ") << "chave";
    QTest::newRow("empty key") << "Meu" << std::optional<QString>() << "";
    QTest::newRow("key of blanks") << "Meu" << std::optional<QString>() << "   ";
}

void AddWorkspaceScreenTest::manualValidation() {
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, url);
    QFETCH(QString, key);
    open();
    _h->click(QStringLiteral("manualWaySegment"));
    _h->type(QStringLiteral("workspaceNameField"), name);
    // Retyping replaces the default; skipping it keeps the address the form opened with.
    if (url) {
        retype(QStringLiteral("backendUrlField"), *url);
    }
    _h->type(QStringLiteral("quorvaneKeyField"), key);
    _h->click(QStringLiteral("saveWorkspaceButton"));

    // The check comes straight after the click: bad input is refused at once, before any work
    // starts.
    QCOMPARE(errorShown(), kFillManual);
    auto* save = _h->find<ui::Button>(QStringLiteral("saveWorkspaceButton"));
    QVERIFY(!save->isBusy());
    QVERIFY(save->isEnabled());
    // The text stays as typed, blanks included. Trimming is for the check and the save, not for
    // what the user sees.
    QCOMPARE(field(QStringLiteral("workspaceNameField"))->text(), name);
    QCOMPARE(field(QStringLiteral("quorvaneKeyField"))->text(), key);
    // Gives a write started by mistake the time to show up in the checks that follow.
    _h->settle();
    QVERIFY(_h->secrets->calls().isEmpty());
    QVERIFY(_h->fileText().isEmpty());
    QVERIFY(!_outcome->closed);
}

void AddWorkspaceScreenTest::manualSaveRecordsTheWorkspaceAndCloses() {
    const Workspace earlier(QStringLiteral("earlier"), QStringLiteral("Antigo"),
                            QStringLiteral("https://old.example"));
    // One workspace already exists, so the test also shows that saving appends to the list and
    // makes the new entry the active one.
    await(_h->store.upsert(earlier));
    open();
    _h->click(QStringLiteral("manualWaySegment"));
    // Blanks around go; a no-break space and a tab inside stay.
    _h->type(QStringLiteral("workspaceNameField"), QStringLiteral("  Meu"));
    // Inserted rather than typed, because the Tab key would move the focus to another widget. The
    // caret stands behind "Meu", so the blank at the end becomes the end of the name.
    field(QStringLiteral("workspaceNameField"))
        ->lineEdit()
        ->insert(QStringLiteral("\u00a0work\tspace "));
    retype(QStringLiteral("backendUrlField"), QStringLiteral(" https://bff.example.com  "));
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("  chave-123  "));
    _h->click(QStringLiteral("saveWorkspaceButton"));

    // Looked up before the event loop runs again, while the save is still going on and the view
    // still exists.
    auto* save = _h->find<ui::Button>(QStringLiteral("saveWorkspaceButton"));
    QVERIFY(save->isBusy());
    QVERIFY(!save->isEnabled());
    QTRY_VERIFY(_outcome->closed);
    QVERIFY(_outcome->result.has_value());
    // No sign-in took place, so there is neither a client nor a session to hand over.
    QVERIFY(!_outcome->result->client.has_value());
    QVERIFY(!_outcome->result->session.has_value());
    QCOMPARE(_h->navigator->depth(), 1);

    const WorkspaceLoadResult loaded = await(_h->store.loadAll());
    QCOMPARE(loaded.workspaces().size(), 2);
    // The earlier entry keeps its place and its content.
    QCOMPARE(loaded.workspaces().at(0), earlier);
    const Workspace& added = loaded.workspaces().at(1);
    const QString id = added.id();
    // The id has to be a random UUID in lower case without braces: a 4 opens the third group, and
    // one of 8, 9, a or b the fourth.
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                                               "[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                 .match(id)
                 .hasMatch(),
             qPrintable(id));
    // The comparison covers the source too: an entry made by hand is marked as manual and has no
    // project.
    QCOMPARE(added, Workspace(id, QStringLiteral("Meu\u00a0work\tspace"),
                              QStringLiteral("https://bff.example.com"), WorkspaceSource::manual));
    QCOMPARE(loaded.active_workspace_id(), std::optional<QString>(id));

    // The full list of calls: one write of the key. A read, a removal or a token write would make
    // it longer and fail the comparison.
    const QList<Call> expected{{Operation::write, QStringLiteral("ixo_key_") + id}};
    QCOMPARE(_h->secrets->calls(), expected);
    QCOMPARE(_h->secrets->entries().value(QStringLiteral("ixo_key_") + id),
             QStringLiteral("chave-123"));
    QVERIFY(!_h->secrets->entries().contains(QStringLiteral("ixo_token_") + id));
    // The key belongs in the secret store; the file must not contain it in plain text.
    QVERIFY(!_h->fileText().contains("chave-123"));
    QVERIFY(_h->backend.requests().isEmpty());
}

void AddWorkspaceScreenTest::manualKeychainFailureShowsItsText() {
    // The text is made up here and must appear in the form word for word, with nothing put before
    // it.
    _h->secrets->failOn(Operation::write, {}, QStringLiteral("O chaveiro está bloqueado"));
    open();
    _h->click(QStringLiteral("manualWaySegment"));
    _h->type(QStringLiteral("workspaceNameField"), QStringLiteral("Meu"));
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("chave"));
    _h->click(QStringLiteral("saveWorkspaceButton"));

    auto* save = _h->find<ui::Button>(QStringLiteral("saveWorkspaceButton"));
    QTRY_COMPARE(errorShown(), QStringLiteral("O chaveiro está bloqueado"));
    QVERIFY(!save->isBusy());
    QVERIFY(save->isEnabled());
    QCOMPARE(field(QStringLiteral("workspaceNameField"))->text(), QStringLiteral("Meu"));
    // The key is written before the file, so a failure there leaves no entry without its key.
    QVERIFY(_h->fileText().isEmpty());
    QVERIFY(!_outcome->closed);

    // The next attempt clears the error while it runs and goes through.
    _h->secrets->clearFailures();
    _h->click(QStringLiteral("saveWorkspaceButton"));
    // Seen right after the click, before the second attempt has finished: the old message goes
    // when the attempt starts, not when it succeeds.
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
    QTRY_VERIFY(_outcome->closed);
    // The failed attempt left no entry behind, so there is one and not two.
    QCOMPARE(savedWorkspaces().size(), 1);
}

void AddWorkspaceScreenTest::manualSaveCompletesItsWritesAfterSwitchingWays() {
    // The delay keeps the key write running while the next click removes the form.
    _h->secrets->setLatency(std::chrono::milliseconds(100));
    open();
    _h->click(QStringLiteral("manualWaySegment"));
    _h->type(QStringLiteral("workspaceNameField"), QStringLiteral("Meu"));
    _h->type(QStringLiteral("quorvaneKeyField"), QStringLiteral("chave"));
    _h->click(QStringLiteral("saveWorkspaceButton"));
    _h->click(QStringLiteral("importWaySegment"));
    // From here on the save has no view left. It must hold everything it still needs itself and
    // may not touch the widgets.
    QVERIFY(!_h->window->findChild<AddWorkspaceManualView*>());

    // The entry is written to the file after the delayed secret, so it is polled for.
    QTRY_COMPARE(savedWorkspaces().size(), 1);
    QCOMPARE(savedWorkspaces().at(0).name(), QStringLiteral("Meu"));
    _h->settle();
    // The save succeeds but must not close a screen on which the user has moved on to the other
    // way.
    QVERIFY(!_outcome->closed);
    QCOMPARE(_h->navigator->depth(), 2);
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
}

void AddWorkspaceScreenTest::importValidation_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    // Tells whether a request should go out, so one test body serves the refused rows and the
    // accepted one.
    QTest::addColumn<bool>("sent");
    QTest::newRow("blank e-mail") << kFake << "k"
                                  << "   "
                                  << "pw" << false;
    QTest::newRow("empty password") << kFake << "k"
                                    << "ana@example.com"
                                    << "" << false;
    QTest::newRow("emptied URL") << ""
                                 << "k"
                                 << "ana@example.com"
                                 << "pw" << false;
    QTest::newRow("key of blanks") << kFake << "  "
                                   << "ana@example.com"
                                   << "pw" << false;
    QTest::newRow("password of blanks passes") << kFake << " k-1  "
                                               << "  ana@example.com "
                                               << "   " << true;
}

void AddWorkspaceScreenTest::importValidation() {
    QFETCH(QString, url);
    QFETCH(QString, key);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    open();
    fillImport(url, key, email, password);
    _h->click(QStringLiteral("loginButton"));

    if (!sent) {
        QCOMPARE(errorShown(), kFillImport);
        QVERIFY(_h->find<ui::Button>(QStringLiteral("loginButton"))->isEnabled());
        // Waits for stray work, then makes sure that nothing was sent for input the form had
        // refused.
        _h->settle();
        QVERIFY(_h->backend.requests().isEmpty());
        return;
    }
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
    QVERIFY(_h->find<ui::Button>(QStringLiteral("loginButton"))->isBusy());
    // No answer is prepared, since the test looks only at what was sent.
    QVERIFY(_h->backend.waitForRequests(1));
    const auto request = _h->backend.requests().at(0);
    QCOMPARE(request.rootField, QStringLiteral("login"));
    QCOMPARE(request.variables().at("email").get<std::string>(), "ana@example.com");
    // The three blanks arrive unchanged, unlike the blanks around the e-mail.
    QCOMPARE(request.variables().at("password").get<std::string>(), "   ");
    QCOMPARE(request.header("X-Quorvane-Key"), QByteArray("k-1"));
}

void AddWorkspaceScreenTest::rejectedLoginShowsTheBackendMessage() {
    _h->backend.on(QStringLiteral("login"),
                   FakeAnswer::graphqlError(QStringLiteral("Credenciais inválidas")));
    open();
    fillImport(kFake, QStringLiteral("k"), QStringLiteral("ana@example.com"),
               QStringLiteral("errada"));
    _h->click(QStringLiteral("loginButton"));
    auto* login = _h->find<ui::Button>(QStringLiteral("loginButton"));
    QVERIFY(login->isBusy());

    // A message from the backend is shown with "Exception: " before it, whereas the text of a
    // failing secret store is shown bare.
    QTRY_COMPARE(errorShown(), QStringLiteral("Exception: Credenciais inválidas"));
    QVERIFY(!login->isBusy());
    QVERIFY(login->isEnabled());
    QVERIFY(!_h->visible(QStringLiteral("projectPicker")));
    QCOMPARE(field(QStringLiteral("emailField"))->text(), QStringLiteral("ana@example.com"));
    // The form keeps what was typed, the password too, so the user can correct one field and try
    // again.
    QCOMPARE(field(QStringLiteral("passwordField"))->text(), QStringLiteral("errada"));
    // The projects are not asked for after a refused sign-in.
    QCOMPARE(rootFields(_h->backend.requests()), QStringList{QStringLiteral("login")});
    QVERIFY(!_outcome->closed);
}

// The sign-in works and the listing after it fails. The user stays on the form, with the error
// there and not in the picker.
void AddWorkspaceScreenTest::failedProjectListingKeepsTheFormAndSignsInAgain() {
    _h->backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    _h->backend.on(QStringLiteral("projects"),
                   FakeAnswer::graphqlError(QStringLiteral("Sem permissão")));
    open();
    fillImport(kFake, QStringLiteral("k"), QStringLiteral("ana@example.com"),
               QStringLiteral("segredo"));
    _h->click(QStringLiteral("loginButton"));
    QTRY_COMPARE(errorShown(), QStringLiteral("Exception: Sem permissão"));
    QVERIFY(!_h->visible(QStringLiteral("projectPicker")));
    QVERIFY(_h->find<ui::Button>(QStringLiteral("loginButton"))->isEnabled());

    // Replaces the failing answer for the same field. Json::array holds one object here, made from
    // the two name and value pairs.
    _h->backend.on(
        QStringLiteral("projects"),
        FakeAnswer::data(projectsAnswer(Json::array({{{"id", "p-1"}, {"name", "Alpha"}}}))));
    _h->click(QStringLiteral("loginButton"));
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
    QTRY_VERIFY(_h->visible(QStringLiteral("projectPicker")));
    const auto requests = _h->backend.requests();
    // The second attempt starts from the sign-in again instead of going on with the session of the
    // first.
    QCOMPARE(rootFields(requests), (QStringList{"login", "projects", "login", "projects"}));
    // The listing runs on the signed-in client.
    QCOMPARE(requests.at(3).header("X-Auth-Token"), QByteArray("tok-1"));
    // The corporation id from the sign-in goes along as well, not just the token.
    QCOMPARE(requests.at(3).header("X-Corporation-Id"), QByteArray("corp-9"));
    QVERIFY(!_h->visible(QStringLiteral("projectErrorText")));
}

void AddWorkspaceScreenTest::emptyProjectList() {
    open();
    // An empty list is a success: the picker opens and says so, rather than showing an error or an
    // empty scroll area.
    reachPicker(Json::array());
    QCOMPARE(qobject_cast<QLabel*>(_h->visible(QStringLiteral("projectPrompt")))->text(),
             QStringLiteral("Escolha o projeto do Vadro para este workspace:"));
    auto* empty = qobject_cast<QLabel*>(_h->visible(QStringLiteral("emptyProjectsText")));
    QVERIFY(empty);
    QCOMPARE(empty->text(), QStringLiteral("Nenhum projeto encontrado nesta corporação."));
    QVERIFY(!_h->window->findChild<ui::Card*>(QStringLiteral("projectCard0")));
    QVERIFY(!_h->visible(QStringLiteral("projectListScroll")));
    QVERIFY(!_h->visible(QStringLiteral("projectErrorText")));
    QVERIFY(!_h->visible(QStringLiteral("projectSpinner")));
    // The picker has taken the place of the form, so its button can no longer be seen.
    QVERIFY(!_h->visible(QStringLiteral("loginButton")));
}

void AddWorkspaceScreenTest::choosingAProjectSavesKeyTokenThenFileAndCloses_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("projectName");
    QTest::newRow("named project") << 0 << "p-1"
                                   << "Alpha";
    // An imported project may lack a name, although the manual form refuses an empty one.
    QTest::newRow("project without a name") << 1 << "p-2"
                                            << "";
}

void AddWorkspaceScreenTest::choosingAProjectSavesKeyTokenThenFileAndCloses() {
    QFETCH(int, index);
    QFETCH(QString, projectId);
    QFETCH(QString, projectName);
    // Built on the harness's secrets and the path of its workspaces file, so the witness can look
    // for the file after each write.
    auto witness = std::make_shared<WriteOrderWitness>(
        _h->secrets, _h->folder.filePath(QStringLiteral("workspaces.yaml")));
    // Works in the same folder as the harness's store, which is why the result can be read back
    // through _h->store below.
    _store = WorkspaceStore(witness, _h->folder.path());
    open();
    reachPicker(Json::array({{{"id", "p-1"}, {"name", "Alpha"}}, {{"id", "p-2"}, {"name", ""}}}));
    QCOMPARE(_h->find<QLabel>(QStringLiteral("projectName0"))->text(), QStringLiteral("Alpha"));
    QCOMPARE(_h->find<QLabel>(QStringLiteral("projectName1"))->text(), QString());
    QVERIFY(_h->visible(QStringLiteral("projectChevron0")));
    QVERIFY(!_h->visible(QStringLiteral("projectSpinner")));

    clickCard(index);
    // Both cards are locked as soon as one is clicked, not just the chosen one, so a second choice
    // cannot start while the first is being saved.
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!_h->find<ui::Card>(QStringLiteral("projectCard%1").arg(i))->isEnabled());
        QVERIFY(!_h->visible(QStringLiteral("projectChevron%1").arg(i)));
    }
    QVERIFY(_h->visible(QStringLiteral("projectSpinner")));
    QTRY_VERIFY(_outcome->closed);
    QCOMPARE(_h->navigator->depth(), 1);

    const WorkspaceLoadResult loaded = await(_h->store.loadAll());
    QCOMPARE(loaded.workspaces().size(), 1);
    const QString id = loaded.workspaces().at(0).id();
    QCOMPARE(QUuid(id).version(), QUuid::Random);
    // The project's name is stored twice, as the workspace's name and as the project's own. The
    // address is the trimmed one, not the one typed with blanks.
    QCOMPARE(loaded.workspaces().at(0), Workspace(id, projectName, _h->backend.url(),
                                                  WorkspaceSource::vadro, projectId, projectName));
    QCOMPARE(loaded.active_workspace_id(), std::optional<QString>(id));

    // Key, then token, each complete before the file is written.
    const QList<WriteOrderWitness::Write> writes{{QStringLiteral("ixo_key_") + id, false},
                                                 {QStringLiteral("ixo_token_") + id, false}};
    // Comparing the whole list also shows that no third secret, such as the password, was written.
    QCOMPARE(witness->writes, writes);
    QCOMPARE(_h->secrets->entries().value(QStringLiteral("ixo_key_") + id),
             QStringLiteral("chave-vadro"));
    QCOMPARE(_h->secrets->entries().value(QStringLiteral("ixo_token_") + id),
             QStringLiteral("tok-1"));
    // The password typed at sign-in and the token must both stay out of the file.
    QVERIFY(!_h->fileText().contains("segredo"));
    QVERIFY(!_h->fileText().contains("tok-1"));

    QVERIFY(_outcome->result.has_value());
    QVERIFY(_outcome->result->session.has_value());
    // Built from the very answer the backend gave, so the caller receives the complete session and
    // not just its token.
    QCOMPARE(*_outcome->result->session, IxoSession::fromJson(loginAnswer().at("login")));
    QVERIFY(_outcome->result->client.has_value());
    const IxoClient client = *_outcome->result->client;
    QCOMPARE(client.baseUrl(), _h->backend.url());
    QCOMPARE(client.quorvaneKey(), QStringLiteral("chave-vadro"));
    // Forgets the sign-in requests, so that the last request can only be the one made next.
    _h->backend.clearRequests();
    // Uses the returned client for a real call: the caller can go on working with key, token and
    // corporation id without signing in again.
    await(client.getProjects());
    const auto request = _h->backend.lastRequest();
    QCOMPARE(request.header("X-Quorvane-Key"), QByteArray("chave-vadro"));
    QCOMPARE(request.header("X-Auth-Token"), QByteArray("tok-1"));
    QCOMPARE(request.header("X-Corporation-Id"), QByteArray("corp-9"));
}

void AddWorkspaceScreenTest::failedChoiceKeepsItsErrorDuringTheNextAttempt() {
    open();
    reachPicker(
        Json::array({{{"id", "p-1"}, {"name", "Alpha"}}, {{"id", "p-2"}, {"name", "Beta"}}}));
    // Set after the sign-in, so it is the choice of a project that runs into it.
    _h->secrets->failOn(Operation::write, {}, QStringLiteral("Chaveiro bloqueado"));
    clickCard(0);
    QTRY_COMPARE(errorShown(QStringLiteral("projectErrorText")),
                 QStringLiteral("Chaveiro bloqueado"));
    // The picker has an error label of its own; the one of the sign-in form stays out of sight.
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
    QVERIFY(_h->find<ui::Card>(QStringLiteral("projectCard0"))->isEnabled());
    QVERIFY(_h->visible(QStringLiteral("projectCard1")));
    // The unchosen card gets its arrow back too: after a failure the whole list can be used again.
    QVERIFY(_h->visible(QStringLiteral("projectChevron1")));
    QVERIFY(!_h->visible(QStringLiteral("projectSpinner")));
    QVERIFY(_h->fileText().isEmpty());
    QVERIFY(!_outcome->closed);

    _h->secrets->clearFailures();
    // Another text than before, so the old message, the new one and a missing one can be told
    // apart.
    _h->secrets->failOn(Operation::write, {}, QStringLiteral("Chaveiro ainda bloqueado"));
    clickCard(1);
    QVERIFY(!_h->find<ui::Card>(QStringLiteral("projectCard1"))->isEnabled());
    // The previous error stays while the next attempt runs and changes only with its outcome. The
    // manual form does the opposite and clears its error at the start.
    QCOMPARE(errorShown(QStringLiteral("projectErrorText")), QStringLiteral("Chaveiro bloqueado"));
    QTRY_COMPARE(errorShown(QStringLiteral("projectErrorText")),
                 QStringLiteral("Chaveiro ainda bloqueado"));

    _h->secrets->clearFailures();
    clickCard(1);
    QCOMPARE(errorShown(QStringLiteral("projectErrorText")),
             QStringLiteral("Chaveiro ainda bloqueado"));
    QTRY_VERIFY(_outcome->closed);
    // Three attempts, one entry: the two failed ones wrote nothing to the file.
    QCOMPARE(savedWorkspaces().size(), 1);
    QCOMPARE(savedWorkspaces().at(0).name(), QStringLiteral("Beta"));
}

// Both ways of losing the view while the sign-in is under way; the test clicks the control named
// in the row.
void AddWorkspaceScreenTest::viewDiscardedDuringSignIn_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("switched to the manual way") << "manualWaySegment";
    QTest::newRow("left by the back control") << "ixoBack";
}

void AddWorkspaceScreenTest::viewDiscardedDuringSignIn() {
    QFETCH(QString, control);
    _h->backend.on(QStringLiteral("login"), FakeAnswer::data(loginAnswer()));
    // The listing would succeed if it were asked for, so its absence below is not caused by a
    // missing answer.
    _h->backend.on(
        QStringLiteral("projects"),
        FakeAnswer::data(projectsAnswer(Json::array({{{"id", "p-1"}, {"name", "Alpha"}}}))));
    open();
    fillImport(kFake, QStringLiteral("k"), QStringLiteral("ana@example.com"),
               QStringLiteral("segredo"));
    // Keeps the answer back, so the view can be removed while the sign-in is certain to be
    // waiting.
    _h->backend.hold();
    _h->click(QStringLiteral("loginButton"));
    // Makes sure the request has left before the view goes; otherwise the test could end up
    // checking a sign-in that never started.
    QVERIFY(_h->backend.waitForRequests(1));
    QPointer<QWidget> view = _h->find<QWidget>(QStringLiteral("addWorkspaceVadroView"));
    _h->click(control);
    // Waited for, because this check serves both rows and the deletion need not be finished when
    // the click returns.
    QTRY_VERIFY(view.isNull());

    _h->backend.release();
    _h->settle();
    // The answer now arrives with no view to receive it, and the sequence has to stop there: no
    // listing, no secrets, no file.
    QCOMPARE(rootFields(_h->backend.requests()), QStringList{QStringLiteral("login")});
    QVERIFY(_h->secrets->calls().isEmpty());
    QVERIFY(_h->fileText().isEmpty());
    QVERIFY(!_h->window->findChild<QWidget*>(QStringLiteral("projectPicker")));
    // The back control ends the screen without a result, while switching leaves it open on the
    // manual form, free of errors from the abandoned sign-in.
    if (control == QStringLiteral("ixoBack")) {
        QVERIFY(_outcome->closed);
        QVERIFY(!_outcome->result.has_value());
        QCOMPARE(_h->navigator->depth(), 1);
    } else {
        QVERIFY(!_outcome->closed);
        QCOMPARE(_h->navigator->depth(), 2);
        QVERIFY(_h->visible(QStringLiteral("addWorkspaceManualView")));
        QVERIFY(!_h->visible(QStringLiteral("errorText")));
    }
}

// The contrast to the test before: a sign-in is dropped with its view, but a chosen project is
// saved to the end, so that no secret is left without its entry.
void AddWorkspaceScreenTest::choiceCompletesItsWritesAfterSwitchingWays() {
    open();
    reachPicker(Json::array({{{"id", "p-1"}, {"name", "Alpha"}}}));
    // Set after the picker is reached, so the delay falls on the saving of the choice.
    _h->secrets->setLatency(std::chrono::milliseconds(100));
    clickCard(0);
    _h->click(QStringLiteral("manualWaySegment"));
    QVERIFY(!_h->window->findChild<AddWorkspaceVadroView*>());

    QTRY_COMPARE(savedWorkspaces().size(), 1);
    const QString id = savedWorkspaces().at(0).id();
    // The entry appears in the file only after the token is stored, so the token can be checked as
    // soon as the entry is there.
    QCOMPARE(_h->secrets->entries().value(QStringLiteral("ixo_token_") + id),
             QStringLiteral("tok-1"));
    _h->settle();
    // Saved, yet the screen stays open, as the user is by then working in the manual form.
    QVERIFY(!_outcome->closed);
    QCOMPARE(_h->navigator->depth(), 2);
    QVERIFY(!_h->visible(QStringLiteral("errorText")));
}

// Provides main() with the application object that widgets need. The moc output is included below
// because the class is declared in this source file.
QTEST_MAIN(AddWorkspaceScreenTest)
#include "add_workspace_screen_test.moc"
