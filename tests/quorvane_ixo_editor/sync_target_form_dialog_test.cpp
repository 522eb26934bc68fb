/*
 * Drives the sync target form dialog the way a user would and checks both what it shows and what
 * its task yields. A test opens the dialog in its own ScreenHarness window, types into inputs
 * found by object name, then saves, dismisses or presses a key. The outcome is read twice: from
 * the dialog count, and from the task that show() returned, which must still be pending while the
 * dialog is open. Expected results start from plain() and are changed field by field, then
 * compared as text through describe(). The theme set in initTestCase() is the one thing the tests
 * share.
 */
#include "await.h"
#include "screen_harness.h"

#include "app_settings.h"
#include "models/sync_target.h"
#include "widgets/sync_target_form_dialog.h"

#include "dialog.h"
#include "modal_host.h"
#include "text_field.h"
#include "text_style.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace ixo;
using ixo::test::await;
using ixo::test::ScreenHarness;

// QTest::addColumn and QFETCH carry values by meta type, so both types are declared before the
// first data function uses them. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ixo::SyncTargetFormResult)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Object names of the five inputs. They serve to find the fields, and also as expected values when
// the order of the dialog's content is checked.
const QString kName = QStringLiteral("syncTargetNameField");
const QString kBaseUrl = QStringLiteral("syncTargetBaseUrlField");
const QString kGraphqlPath = QStringLiteral("syncTargetGraphqlPathField");
const QString kHeaderName = QStringLiteral("syncTargetHeaderNameField");
const QString kHeaderValue = QStringLiteral("syncTargetHeaderValueField");

// Keeps an absent value apart from an empty one: no value prints as <absent>, an empty string as a
// pair of quotes. The quotes also make leading and trailing blanks visible. A plain QString
// converts to an optional that holds a value, so it is always printed in quotes.
QString shown(const std::optional<QString>& text) {
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("<absent>");
}

// The result as one readable line, so a failed comparison says which field differs.
QString describe(const SyncTargetFormResult& r) {
    const SyncTarget& t = r.target;
    // Filled in two steps: the first arg() call takes nine values for %1 to %9, the second five
    // for %10 to %14. Arguments go to the lowest numbers left, so a new field needs its
    // placeholder and its argument at the same position.
    return QStringLiteral(
               "id=%1 projectId=%2 repositoryId=%3 name=%4 kind=%5 baseUrl=%6 graphqlPath=%7 "
               "openapiPath=%8 lastSyncedAt=%9 lastSyncStatus=%10 lastSyncError=%11 active=%12 "
               "headerName=%13 headerValue=%14")
        .arg(shown(t.id), shown(t.projectId), shown(t.repositoryId), shown(t.name),
             t.kind == SyncTargetKind::graphql ? QStringLiteral("graphql")
                                               : QStringLiteral("restOpenapi"),
             shown(t.baseUrl), shown(t.graphqlPath), shown(t.openapiPath), shown(t.lastSyncedAt))
        .arg(shown(t.lastSyncStatus), shown(t.lastSyncError),
             t.active ? QStringLiteral("true") : QStringLiteral("false"), shown(r.authHeaderName),
             shown(r.authHeaderValue));
}

// What "Salvar" gives for a name and a base URL with every other input left
// as the dialog starts.
SyncTargetFormResult plain(const QString& projectId, const QString& name, const QString& baseUrl) {
    // Members not set here keep their defaults, so a test row states only where it departs from
    // this result. The path is set because the input starts with "/graphql" and is saved even when
    // nobody touches it.
    SyncTargetFormResult r;
    r.target.id = QString();
    r.target.projectId = projectId;
    r.target.name = name;
    r.target.kind = SyncTargetKind::graphql;
    r.target.baseUrl = baseUrl;
    r.target.graphqlPath = QStringLiteral("/graphql");
    r.target.active = true;
    return r;
}

// Callers use the returned pointer unchecked, so the name has to be that of a text field in the
// harness window.
ui::TextField* field(const ScreenHarness& h, const QString& name) {
    return h.find<ui::TextField>(name);
}

// Selects all of the input's text and types `text` over it.
void retype(const ScreenHarness& h, const QString& inputName, const QString& text) {
    // ScreenHarness::type() adds to what the input already holds, so the old text must go first:
    // typing "x" into the untouched path would give "/graphqlx". An empty `text` simply leaves the
    // input cleared.
    QLineEdit* edit = field(h, inputName)->lineEdit();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    h.type(inputName, text);
}

// The object names of the dialog's content, top to bottom.
QStringList contentNames(const ScreenHarness& h) {
    auto* dialog = qobject_cast<ui::Dialog*>(h.topDialog());
    if (dialog == nullptr) {
        // The code below uses the pointer straight away, so it relies on failNow() not returning.
        ixo::test::failNow(QStringLiteral("no dialog is open"));
    }
    QStringList names;
    QLayout* layout = dialog->contentLayout();
    for (int i = 0; i < layout->count(); ++i) {
        // Spacers and nested layouts have no widget and are passed over. A widget without an
        // object name still adds an empty string, so an unexpected one shows up in the comparison.
        if (QWidget* widget = layout->itemAt(i)->widget()) {
            names << widget->objectName();
        }
    }
    return names;
}

}  // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and runs it once per row.
// Every run builds its own harness and dialog, so rows don't depend on one another or on their
// order.
class SyncTargetFormDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The bullets of obscured inputs come from the application's theme.
    void initTestCase() { ui::applyTheme(*qApp); }

    void submit_data();
    void submit();
    void blankRequiredInputDoesNothing_data();
    void blankRequiredInputDoesNothing();
    void opensWithItsInputsInOrder();
    void headerValueIsObscuredWithoutReveal_data();
    void headerValueIsObscuredWithoutReveal();
    void returnNeverSubmits_data();
    void returnNeverSubmits();
    void dismissingGivesNoResult_data();
    void dismissingGivesNoResult();
};

void SyncTargetFormDialogTest::submit_data() {
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<std::optional<QString>>("graphqlPath");  // typed over "/graphql"
    QTest::addColumn<QString>("headerName");
    QTest::addColumn<QString>("headerValue");
    QTest::addColumn<SyncTargetFormResult>("expected");

    const QString p1 = QStringLiteral("p-1");
    const QString name = QStringLiteral("plimtor_bff");
    const QString url = QStringLiteral("https://bff.example.com");
    // No value means the path input is not touched. That differs from a value holding an empty
    // string, which clears the input.
    const std::optional<QString> untouched;

    QTest::newRow("name and base URL only")
        << p1 << name << url << untouched << QString() << QString() << plain(p1, name, url);
    // An id unlike that of the other rows shows that it is taken from the argument of show(). Its
    // inner blank must come through unchanged.
    QTest::newRow("project from the parameter")
        << QStringLiteral("proj 42") << name << url << untouched << QString() << QString()
        << plain(QStringLiteral("proj 42"), name, url);
    QTest::newRow("name and base URL trimmed")
        << p1 << QStringLiteral("  plimtor_bff   ") << QStringLiteral("  https://bff.example.com  ")
        << untouched << QString() << QString() << plain(p1, name, url);
    {
        // Only the outer blanks go: "  api/graph ql " is saved as "api/graph ql", with no slash
        // put in front and the inner blank kept.
        SyncTargetFormResult r = plain(p1, QStringLiteral("a b"), QStringLiteral("not a url"));
        r.target.graphqlPath = QStringLiteral("api/graph ql");
        QTest::newRow("nothing validated: URL without scheme, path without slash")
            << p1 << QStringLiteral("a b") << QStringLiteral("not a url")
            << std::optional(QStringLiteral("  api/graph ql ")) << QString() << QString() << r;
    }
    {
        SyncTargetFormResult r = plain(p1, name, url);
        // A path that is empty after trimming must come back with no value, neither as an empty
        // string nor as the default "/graphql".
        r.target.graphqlPath.reset();
        QTest::newRow("path cleared: absent")
            << p1 << name << url << std::optional(QString()) << QString() << QString() << r;
        QTest::newRow("path of blanks: absent")
            << p1 << name << url << std::optional(QStringLiteral("   ")) << QString() << QString()
            << r;
    }
    {
        SyncTargetFormResult r = plain(p1, name, url);
        // The two header inputs follow different rules: the name loses its outer blanks, while the
        // value is a secret in which each blank may count and must arrive exactly as typed.
        r.authHeaderName = QStringLiteral("X-Quorvane-Key");
        r.authHeaderValue = QStringLiteral("  s3cr3t value ");
        QTest::newRow("header name trimmed, value kept with its blanks")
            << p1 << name << url << untouched << QStringLiteral("  X-Quorvane-Key  ")
            << QStringLiteral("  s3cr3t value ") << r;
    }
    {
        SyncTargetFormResult r = plain(p1, name, url);
        // The value counts as given as soon as it has one character, so three blanks are kept. The
        // name is trimmed first, so two blanks leave nothing and it is absent.
        r.authHeaderValue = QStringLiteral("   ");
        QTest::newRow("value of blanks only kept, blank name absent")
            << p1 << name << url << untouched << QStringLiteral("  ") << QStringLiteral("   ") << r;
    }
    {
        SyncTargetFormResult r = plain(p1, name, url);
        // Neither header input requires the other: a name alone is accepted and an empty value is
        // reported as absent.
        r.authHeaderName = QStringLiteral("Authorization");
        QTest::newRow("name without value")
            << p1 << name << url << untouched << QStringLiteral("Authorization") << QString() << r;
    }
    {
        SyncTargetFormResult r = plain(p1, name, url);
        // Straight quotes, double hyphens and three dots are what smart punctuation would rewrite.
        // A changed character would spoil the secret unnoticed, since the input shows only
        // bullets.
        r.authHeaderValue = QStringLiteral("\"a\" -- 'b' ...");
        QTest::newRow("value without name; quotes and dashes not replaced")
            << p1 << name << url << untouched << QString() << QStringLiteral("\"a\" -- 'b' ...")
            << r;
    }
}

void SyncTargetFormDialogTest::submit() {
    QFETCH(QString, projectId);
    QFETCH(QString, name);
    QFETCH(QString, baseUrl);
    QFETCH(std::optional<QString>, graphqlPath);
    QFETCH(QString, headerName);
    QFETCH(QString, headerValue);
    QFETCH(SyncTargetFormResult, expected);

    ScreenHarness h;
    auto task = SyncTargetFormDialog::show(h.window.get(), projectId);
    QCOMPARE(h.dialogCount(), 1);
    // The dialog is expected to be deleted during the test. QPointer turns null when that happens,
    // which the last check waits for; a raw pointer would dangle.
    QPointer<QWidget> dialog = h.topDialog();

    h.type(kName, name);
    h.type(kBaseUrl, baseUrl);
    // Tests for a value, not for text: an empty string must still reach retype(), or the "path
    // cleared" row would save the default.
    if (graphqlPath) {
        retype(h, kGraphqlPath, *graphqlPath);
    }
    h.type(kHeaderName, headerName);
    h.type(kHeaderValue, headerValue);
    h.click(QStringLiteral("saveButton"));

    // The dialog must be off the screen at once, while the task's completion and the widget's
    // deletion may need the event loop, which QTRY_VERIFY keeps running.
    QCOMPARE(h.dialogCount(), 0);
    QTRY_VERIFY(task.isReady());
    // The task is moved into await(), so nothing may ask it anything after this line.
    const std::optional<SyncTargetFormResult> result = await(std::move(task));
    QVERIFY(result.has_value());
    // The text comparison comes first because its failure message names the differing field. It is
    // also the one that covers the header name and value, which lie outside `target`.
    QCOMPARE(describe(*result), describe(expected));
    QVERIFY(result->target == expected.target);
    // The dialog, and the header value held by its input, are gone.
    QTRY_VERIFY(dialog.isNull());
}

void SyncTargetFormDialogTest::blankRequiredInputDoesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baseUrl");

    const QString url = QStringLiteral("https://bff.example.com");
    // Rows with blanks only stand beside the empty ones because the check must look at the trimmed
    // text. In each row at least one of the two inputs is blank.
    QTest::newRow("no name") << QString() << url;
    QTest::newRow("name of blanks") << QStringLiteral("    ") << url;
    QTest::newRow("no base URL") << QStringLiteral("bff") << QString();
    QTest::newRow("base URL of blanks") << QStringLiteral("bff") << QStringLiteral("   ");
    QTest::newRow("neither") << QString() << QString();
}

void SyncTargetFormDialogTest::blankRequiredInputDoesNothing() {
    QFETCH(QString, name);
    QFETCH(QString, baseUrl);

    ScreenHarness h;
    auto task = SyncTargetFormDialog::show(h.window.get(), QStringLiteral("p-1"));
    auto* dialog = qobject_cast<ui::Dialog*>(h.topDialog());
    QVERIFY(dialog != nullptr);
    // Taken before anything is typed, so that a label added by the refused save, such as an error
    // message, makes the lists differ.
    const QList<QLabel*> labelsBefore = dialog->findChildren<QLabel*>();

    h.type(kName, name);
    h.type(kBaseUrl, baseUrl);
    h.type(kHeaderName, QStringLiteral("X-Key"));
    h.type(kHeaderValue, QStringLiteral("v"));
    h.click(QStringLiteral("saveButton"));
    // Lets queued work run first. Without it, a close or a result that was merely posted would go
    // unnoticed by the checks below.
    QCoreApplication::processEvents();

    // Open, unchanged, and no message added.
    QCOMPARE(h.dialogCount(), 1);
    QCOMPARE(h.topDialog(), dialog);
    QVERIFY(!task.isReady());
    // Compared with the untrimmed text: a name of four blanks must still be four blanks, as a
    // refused save may not tidy the inputs.
    QCOMPARE(field(h, kName)->text(), name);
    QCOMPARE(field(h, kBaseUrl)->text(), baseUrl);
    QCOMPARE(field(h, kGraphqlPath)->text(), QStringLiteral("/graphql"));
    QCOMPARE(field(h, kHeaderName)->text(), QStringLiteral("X-Key"));
    QCOMPARE(field(h, kHeaderValue)->text(), QStringLiteral("v"));
    QCOMPARE(dialog->findChildren<QLabel*>(), labelsBefore);

    // Filling both in lets "Salvar" through.
    retype(h, kName, QStringLiteral("bff"));
    // Typing over is needed because some rows already filled one of the inputs: in "no base URL"
    // the name holds "bff", and plain typing would make it "bffbff".
    retype(h, kBaseUrl, QStringLiteral("http://x"));
    h.click(QStringLiteral("saveButton"));
    QTRY_VERIFY(task.isReady());
    const std::optional<SyncTargetFormResult> result = await(std::move(task));
    QVERIFY(result.has_value());
    QCOMPARE(result->target.name, QStringLiteral("bff"));
    QCOMPARE(result->target.baseUrl, QStringLiteral("http://x"));
    QCOMPARE(result->authHeaderValue, std::optional<QString>(QStringLiteral("v")));
}

void SyncTargetFormDialogTest::opensWithItsInputsInOrder() {
    ScreenHarness h;
    auto task = SyncTargetFormDialog::show(h.window.get(), QStringLiteral("p-1"));
    auto* dialog = qobject_cast<ui::Dialog*>(h.topDialog());
    QVERIFY(dialog != nullptr);
    QCOMPARE(dialog->title(), QStringLiteral("Novo Alvo de Sincronização"));

    // The comparison is exact, so an added, missing or moved widget fails it. The notice must
    // stand between the path and the header inputs.
    QCOMPARE(contentNames(h),
             (QStringList{kName, kBaseUrl, kGraphqlPath, QStringLiteral("syncTargetNotice"),
                          kHeaderName, kHeaderValue}));

    struct Expected {
        QString input;
        QString label;
        QString text;
    };
    // The label's example address comes from the application's settings, so the test follows that
    // setting. An empty one would leave a label ending in "(ex: )".
    const QString defaultUrl = ixo::defaultBackendUrl();
    QVERIFY(!defaultUrl.isEmpty());
    const Expected inputs[] = {
        {kName, QStringLiteral("Nome (ex: plimtor_bff)"), QString()},
        {kBaseUrl, QStringLiteral("URL base (ex: ") + defaultUrl + QStringLiteral(")"), QString()},
        {kGraphqlPath, QStringLiteral("Caminho do GraphQL"), QStringLiteral("/graphql")},
        {kHeaderName, QStringLiteral("Nome do header de autenticação (ex: X-Quorvane-Key)"),
         QString()},
        {kHeaderValue, QStringLiteral("Valor do header"), QString()},
    };
    // The path is the one input that starts with text. The default address appears in the base
    // URL's label but must not be filled in, and the header value alone is obscured.
    for (const Expected& input : inputs) {
        ui::TextField* f = field(h, input.input);
        QCOMPARE(f->label(), input.label);
        QCOMPARE(f->text(), input.text);
        QCOMPARE(f->inputKind(), ui::TextField::InputKind::Text);
        QCOMPARE(f->isObscure(), input.input == kHeaderValue);
    }

    auto* notice = h.find<QLabel>(QStringLiteral("syncTargetNotice"));
    QCOMPARE(notice->text(),
             QStringLiteral(
                 "Somente introspecção GraphQL por enquanto — REST/OpenAPI chega na Fase 4b."));
    // Size and colour are compared with what the theme gives for the style and tone, so a change
    // to the theme itself doesn't break this test.
    QCOMPARE(notice->font().pixelSize(), ui::textFont(ui::TextStyle::BodySmall).pixelSize());
    QCOMPARE(notice->palette().color(QPalette::WindowText), ui::toneColor(ui::TextTone::Dim));

    // Both actions are there and enabled from the start.
    QVERIFY(h.find<QAbstractButton>(QStringLiteral("cancelButton"))->isEnabled());
    QVERIFY(h.find<QAbstractButton>(QStringLiteral("saveButton"))->isEnabled());
}

void SyncTargetFormDialogTest::headerValueIsObscuredWithoutReveal_data() {
    QTest::addColumn<QString>("typed");

    QTest::newRow("letters") << QStringLiteral("abcd");
    QTest::newRow("blanks around") << QStringLiteral("  s3 cr ");
    QTest::newRow("quotes and dashes") << QStringLiteral("\"x\"--'y'");
    QTest::newRow("one character") << QStringLiteral("k");
}

void SyncTargetFormDialogTest::headerValueIsObscuredWithoutReveal() {
    QFETCH(QString, typed);

    ScreenHarness h;
    auto task = SyncTargetFormDialog::show(h.window.get(), QStringLiteral("p-1"));
    h.type(kHeaderValue, typed);

    ui::TextField* value = field(h, kHeaderValue);
    QCOMPARE(value->text(), typed);
    // One bullet (U+2022) per typed character, blanks included: "  s3 cr " has eight characters
    // and must show eight bullets. text() above must still give the real value.
    const QString bullets = QString(typed.size(), QChar(0x2022));
    QCOMPARE(value->displayText(), bullets);
    QCOMPARE(value->lineEdit()->displayText(), bullets);

    // The platform may neither predict, capitalise nor otherwise replace.
    const Qt::InputMethodHints hints = value->lineEdit()->inputMethodHints();
    QVERIFY(hints.testFlag(Qt::ImhNoPredictiveText));
    QVERIFY(hints.testFlag(Qt::ImhNoAutoUppercase));
    QVERIFY(hints.testFlag(Qt::ImhSensitiveData));

    // No control to reveal it: the only buttons are the two actions.
    QVERIFY(value->trailing() == nullptr);
    // Gathers every button below the dialog, nested ones too. A reveal button without an object
    // name would add an empty string and fail the comparison.
    QStringList buttons;
    for (QAbstractButton* button : h.topDialog()->findChildren<QAbstractButton*>()) {
        buttons << button->objectName();
    }
    // findChildren() follows the object tree, so sorting keeps the check independent of the order
    // in which the buttons were created.
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("cancelButton"), QStringLiteral("saveButton")}));
}

void SyncTargetFormDialogTest::returnNeverSubmits_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("key");
    // The texts build on what the input holds before "a": the name was filled with "bff", so
    // "bffab" is expected, the path starts as "/graphql", and the header inputs start empty.
    QTest::addColumn<QString>("text");  // the input's text after "a", the key, "b"

    const struct {
        const char* row;
        QString input;
        QString text;
    } inputs[] = {
        {"name", kName, QStringLiteral("bffab")},
        {"base URL", kBaseUrl, QStringLiteral("http://xab")},
        {"GraphQL path", kGraphqlPath, QStringLiteral("/graphqlab")},
        {"header name", kHeaderName, QStringLiteral("ab")},
        {"header value", kHeaderValue, QStringLiteral("ab")},
    };
    for (const auto& input : inputs) {
        // Return and the keypad's Enter are separate key codes, so each input gets a row for both,
        // ten in all. The key travels as an int and is cast back in the test.
        QTest::addRow("%s, Return", input.row) << input.input << int(Qt::Key_Return) << input.text;
        QTest::addRow("%s, Enter", input.row) << input.input << int(Qt::Key_Enter) << input.text;
    }
}

void SyncTargetFormDialogTest::returnNeverSubmits() {
    QFETCH(QString, input);
    QFETCH(int, key);
    QFETCH(QString, text);

    ScreenHarness h;
    auto task = SyncTargetFormDialog::show(h.window.get(), QStringLiteral("p-1"));
    // Both required inputs are filled, so a submit would close the dialog.
    h.type(kName, QStringLiteral("bff"));
    h.type(kBaseUrl, QStringLiteral("http://x"));
    h.type(input, QStringLiteral("a"));
    // Sent between two letters, so the final text shows that the key neither cleared nor changed
    // the input, and that it still takes typing afterwards.
    QTest::keyClick(field(h, input)->lineEdit(), Qt::Key(key));
    h.type(input, QStringLiteral("b"));
    // A submit that was only queued by the key has to run now, or the checks below would pass too
    // early.
    QCoreApplication::processEvents();

    QCOMPARE(h.dialogCount(), 1);
    QVERIFY(!task.isReady());
    QCOMPARE(field(h, input)->text(), text);
}

void SyncTargetFormDialogTest::dismissingGivesNoResult_data() {
    QTest::addColumn<QString>("how");

    QTest::newRow("Cancelar") << QStringLiteral("Cancelar");
    QTest::newRow("Escape in the header value") << QStringLiteral("Escape");
    QTest::newRow("click on the backdrop") << QStringLiteral("backdrop");
}

void SyncTargetFormDialogTest::dismissingGivesNoResult() {
    QFETCH(QString, how);

    ScreenHarness h;
    auto task = SyncTargetFormDialog::show(h.window.get(), QStringLiteral("p-1"));
    QPointer<QWidget> dialog = h.topDialog();
    // Everything a save needs is there, yet nothing is given.
    h.type(kName, QStringLiteral("bff"));
    h.type(kBaseUrl, QStringLiteral("http://x"));
    h.type(kHeaderName, QStringLiteral("X-Key"));
    h.type(kHeaderValue, QStringLiteral("secret"));

    if (how == QStringLiteral("Cancelar")) {
        h.click(QStringLiteral("cancelButton"));
    } else if (how == QStringLiteral("Escape")) {
        // The key is sent to the input, not to the dialog, so this also checks that a text field
        // doesn't keep Escape to itself.
        QTest::keyClick(field(h, kHeaderValue)->lineEdit(), Qt::Key_Escape);
    } else {
        // The point is given in the barrier's own coordinates, near its top left corner, and has
        // to lie outside the dialog to count as a click on the backdrop.
        QTest::mouseClick(h.modalHost()->topBarrier(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    QCOMPARE(h.dialogCount(), 0);
    QTRY_VERIFY(task.isReady());
    // Dismissing must complete the task with no value. A task left pending would keep its caller
    // waiting for good.
    QVERIFY(!await(std::move(task)).has_value());
    QTRY_VERIFY(dialog.isNull());
}

// Supplies main() with the application object that widgets and initTestCase() need. The .moc file
// is included below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(SyncTargetFormDialogTest)
#include "sync_target_form_dialog_test.moc"
