/*
 * Drives two modal editor forms, one for contracts and one for contract examples, the way a user
 * would, and checks what each hands back. A test builds its own harness, opens a form with show(),
 * types, chooses and clicks on widgets found by object name, then awaits the returned task for an
 * optional record. Saving with a name yields a filled record, dismissing yields an empty optional,
 * and a blank name leaves both the dialog and the task open. Table-driven slots take their rows
 * from the matching _data slot, and the helpers at the top turn text into key presses and records
 * into comparable lines.
 */
#include "await.h"
#include "screen_harness.h"

#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"
#include "widgets/contract_form_dialog.h"
#include "widgets/example_form_dialog.h"
#include "widgets/json_mistake_label.h"

#include "dialog.h"
#include "dropdown.h"
#include "modal_host.h"
#include "text_area.h"
#include "text_field.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <limits>
#include <optional>

using namespace ixo;
using ixo::test::await;
using ixo::test::failNow;
using ixo::test::ScreenHarness;

// QtTest keeps the values of its data tables by metatype, so the record types used as columns are
// declared here. The macro has to stand at global scope, ahead of the first addColumn or QFETCH
// that names the type.
Q_DECLARE_METATYPE(ixo::Contract)
Q_DECLARE_METATYPE(std::optional<ixo::Contract>)
Q_DECLARE_METATYPE(ixo::ContractExample)
Q_DECLARE_METATYPE(std::optional<ixo::ContractExample>)
Q_DECLARE_METATYPE(QList<ixo::IxoProject>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The scope entry that stands for no project. Its value in the selector is IxoProject::commonId,
// but a contract saved with it has an absent projectId.
const QString kCommonEntry = QStringLiteral("🌐 Comum a todos os projetos");
// The path input carries one of these two labels depending on the chosen kind, both when the form
// opens and after a switch.
const QString kRestPathLabel = QStringLiteral("Método + path (ex: GET /api/domains)");
const QString kGraphqlPathLabel = QStringLiteral("Operação GraphQL (ex: getDomains)");

// Keeps absent and empty apart: an absent text prints as <absent> without quotes, an empty one as
// a pair of quotes. The forms must save blank inputs as absent, so the two may not look alike in a
// failed comparison.
QString shown(const std::optional<QString>& text) {
    return text ? QLatin1Char('"') + *text + QLatin1Char('"') : QStringLiteral("<absent>");
}

// Records as one readable line each, so a failed comparison says which field differs.
QString describe(const Contract& c) {
    // The first arg() call fills %1 to %9 together. The second then finds %10 and %11 as the
    // lowest markers left, so its two values land there; a new field needs its marker and its
    // argument in matching places.
    return QStringLiteral(
               "id=%1 corporationId=%2 projectId=%3 repositoryId=%4 name=%5 kind=%6 source=%7 "
               "path=%8 request=%9 response=%10 active=%11")
        .arg(shown(c.id), shown(c.corporationId), shown(c.projectId), shown(c.repositoryId),
             shown(c.name), QString::number(int(c.kind)), QString::number(int(c.source)),
             shown(c.pathOrOperation), shown(c.requestShape))
        .arg(shown(c.responseShape), c.active ? QStringLiteral("true") : QStringLiteral("false"));
}

// exampleSubmit compares records only through this text, so a field added to ContractExample goes
// unchecked there until it is added here too.
QString describe(const ContractExample& e) {
    return QStringLiteral("id=%1 contractId=%2 name=%3 request=%4 response=%5 status=%6")
        .arg(shown(e.id), shown(e.contractId), shown(e.name), shown(e.requestExample),
             shown(e.responseExample),
             e.statusCode ? QString::number(*e.statusCode) : QStringLiteral("<absent>"));
}

// The order counts: scopeEntries expects the selector to list the common entry, then Alfa, then
// Beta, with these ids as their values.
QList<IxoProject> twoProjects() {
    return {IxoProject{QStringLiteral("p-1"), QStringLiteral("Alfa")},
            IxoProject{QStringLiteral("p-2"), QStringLiteral("Beta")}};
}

// Every optional is filled, and repositoryId, source and active are set although the tests have no
// input for them. That lets the edit rows show that such fields are carried over, and that
// corporationId is not.
Contract storedContract() {
    Contract c;
    c.id = QStringLiteral("c-1");
    c.corporationId = QStringLiteral("corp-9");
    c.projectId = QStringLiteral("p-1");
    c.repositoryId = QStringLiteral("r-7");
    c.name = QStringLiteral("Domains");
    c.kind = ContractKind::graphql;
    c.source = ContractSource::introspected;
    c.pathOrOperation = QStringLiteral("getDomains");
    c.requestShape = QStringLiteral("{\n  \"id\": \"ID\"\n}");
    c.responseShape = QStringLiteral("[Domain]");
    c.active = false;
    return c;
}

// contractId differs on purpose from the "c-1" that the tests pass to show(), so a result tells
// which of the two won. Likewise 201 differs from the fallback of 200, so a kept status cannot be
// mistaken for a default one.
ContractExample storedExample() {
    ContractExample e;
    e.id = QStringLiteral("e-1");
    e.contractId = QStringLiteral("c-old");
    e.name = QStringLiteral("Found");
    e.requestExample = QStringLiteral("{\"id\": 1}");
    e.responseExample = QStringLiteral("[]");
    e.statusCode = 201;
    return e;
}

// The object name belongs to the field around the editor. Keys sent with QTest go straight to the
// widget given, so they need the inner editor.
QWidget* editorOf(const ScreenHarness& h, const QString& inputName) {
    return h.find<ui::FieldBase>(inputName)->editor();
}

// Types like a user; every "\n" is a press of Return.
void typeLines(const ScreenHarness& h, const QString& inputName, const QString& text) {
    // split() keeps empty parts: "a\n\nb" gives three parts and thus two presses of Return, and an
    // empty text gives one empty part and no press.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes before each part except the first. A text ending in a break ends in an empty
        // part, so its last Return is still pressed.
        if (i > 0) {
            QTest::keyClick(editorOf(h, inputName), Qt::Key_Return);
        }
        h.type(inputName, lines[i]);
    }
}

// Selects all of the input's text and types `text` over it.
void retype(const ScreenHarness& h, const QString& inputName, const QString& text) {
    // The Delete is what makes an empty `text` work: nothing is typed after it, so without it the
    // old text would stay selected but unchanged. The "status emptied" row depends on this.
    QWidget* editor = editorOf(h, inputName);
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    typeLines(h, inputName, text);
}

// Chooses the entry showing `text` as a keyboard user does, with the arrow
// keys on the focused selector.
void choose(const ScreenHarness& h, const QString& selectorName, const QString& text) {
    auto* selector = h.find<ui::Dropdown>(selectorName);
    // findText() gives -1 for a text that is not offered, which is reported with the selector's
    // name instead of being chased by the loop below.
    const int target = selector->findText(text);
    if (target < 0) {
        failNow(QStringLiteral("\"%1\" offers no \"%2\"").arg(selectorName, text));
    }
    selector->setFocus();
    while (selector->currentIndex() != target) {
        // Walks one key press at a time towards the target. An index of -1, nothing chosen, lies
        // before every entry, so the walk then goes down. If the wanted entry is already current,
        // no key is pressed at all.
        const int before = selector->currentIndex();
        QTest::keyClick(selector, before < target ? Qt::Key_Down : Qt::Key_Up);
        // Without this check a selector that ignores the arrow keys would keep the loop running
        // forever.
        if (selector->currentIndex() == before) {
            failNow(QStringLiteral("the arrow keys do not move \"%1\"").arg(selectorName));
        }
    }
}

// Gives the texts in selector order, the same order as entryValues(), so position i in both lists
// is the same entry.
QStringList entryTexts(const ui::Dropdown* selector) {
    QStringList texts;
    for (int i = 0; i < selector->count(); ++i) {
        texts << selector->itemText(i);
    }
    return texts;
}

// The values are what the entries stand for, such as "p-1" behind "Alfa" or "rest" behind "REST".
QStringList entryValues(const ui::Dropdown* selector) {
    QStringList values;
    for (int i = 0; i < selector->count(); ++i) {
        values << selector->valueAt(i);
    }
    return values;
}

// Gives an empty title when the top dialog is missing or of another class, so the caller's
// QCOMPARE fails with both texts instead of reading through a null pointer.
QString titleOf(const ScreenHarness& h) {
    auto* dialog = qobject_cast<ui::Dialog*>(h.topDialog());
    return dialog ? dialog->title() : QString();
}

}  // namespace

// QtTest runs the private slots by name: for a slot X with an X_data, the data slot fills the
// table first and X then runs once per row. The class holds no fields, so rows and tests pass
// nothing on to one another.
class EditorFormDialogsTest : public QObject {
    Q_OBJECT
private slots:
    // Contract form.
    void contractSubmit_data();
    void contractSubmit();
    void contractInitialInputs_data();
    void contractInitialInputs();
    void contractBlankNameDoesNothing_data();
    void contractBlankNameDoesNothing();
    void kindSwitchRelabelsThePathAndKeepsItsText();
    void scopeEntries_data();
    void scopeEntries();
    void contractReturnNeverSubmits_data();
    void contractReturnNeverSubmits();

    // Example form.
    void statusCodeFromText_data();
    void statusCodeFromText();
    void exampleSubmit_data();
    void exampleSubmit();
    void exampleInitialInputs_data();
    void exampleInitialInputs();
    void exampleBlankNameDoesNothing();
    void exampleReturnNeverSubmits_data();
    void exampleReturnNeverSubmits();

    // Both.
    void dismissingSendsNothing_data();
    void dismissingSendsNothing();

    // The line of JSON mistakes under each JSON input.
    void jsonMistakeFollowsTyping_data();
    void jsonMistakeFollowsTyping();
};

// ---------------------------------------------------------------- contract form

void EditorFormDialogsTest::contractSubmit_data() {
    // Rows are streamed in the order of these columns, and contractSubmit fetches them by the same
    // names and types. A new column needs a value in every row below and a QFETCH there.
    QTest::addColumn<QList<IxoProject>>("projects");
    QTest::addColumn<std::optional<Contract>>("existing");
    QTest::addColumn<QString>("name");  // typed after the text already there
    QTest::addColumn<QString>("kind");  // entry chosen in "Tipo"; empty: none
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("scope");  // entry chosen in "Escopo"; empty: none
    QTest::addColumn<Contract>("expected");

    // A typed empty optional, because a streamed value must have exactly the column's type;
    // std::nullopt would not match.
    const std::optional<Contract> none;
    {
        // The blanks around the typed name must be trimmed off. All else in the expected record
        // stays at the defaults of Contract, so an untouched form may not save empty strings for
        // path or shapes.
        Contract c;
        c.name = QStringLiteral("List domains");
        QTest::newRow("new, name only")
            << twoProjects() << none << QStringLiteral("  List domains  ") << QString() << QString()
            << QString() << QString() << QString() << c;
    }
    {
        Contract c;
        c.name = QStringLiteral("List domains");
        c.projectId = QStringLiteral("p-2");
        // Only the ends are trimmed: the two blanks between GET and the path are kept, while those
        // typed around the whole text go.
        c.pathOrOperation = QStringLiteral("GET  /api/domains");
        // The typed text has a break and two blanks before the brace, and blanks and two breaks
        // after the last one. Trimming removes those ends but leaves the inner breaks and the
        // indent of the "id" line.
        c.requestShape = QStringLiteral("{\n  \"id\": 1\n}");
        QTest::newRow("new, every input; shapes trimmed, inner breaks kept, blank one absent")
            << twoProjects() << none << QStringLiteral("List domains") << QString()
            << QStringLiteral("  GET  /api/domains  ")
            << QStringLiteral("\n  {\n  \"id\": 1\n}  \n\n") << QStringLiteral("   \n  ")
            << QStringLiteral("Beta") << c;
    }
    {
        // With no projects the common entry is still offered. It is already current, so choosing
        // it changes nothing, and projectId stays absent.
        Contract c;
        c.name = QStringLiteral("Domains");
        c.kind = ContractKind::graphql;
        c.pathOrOperation = QStringLiteral("getDomains");
        QTest::newRow("new graphql, common")
            << QList<IxoProject>() << none << QStringLiteral("Domains") << QStringLiteral("GraphQL")
            << QStringLiteral("getDomains") << QString() << QString() << kCommonEntry << c;
    }
    {
        // Nothing is typed or chosen, yet the result is not the stored record as it was:
        // corporationId "corp-9" comes back absent, while the other fields are the same.
        Contract c = storedContract();
        c.corporationId.reset();
        QTest::newRow("edit, unchanged: keeps id, repository, source, active; no corporation")
            << twoProjects() << std::optional(storedContract()) << QString() << QString()
            << QString() << QString() << QString() << QString() << c;
    }
    {
        // Typing " v2 " after the "Domains" already there gives "Domains v2 ", and trimming
        // removes only the last blank. Moving from Alfa to the common entry turns projectId "p-1"
        // into an absent one.
        Contract c = storedContract();
        c.corporationId.reset();
        c.projectId.reset();
        c.name = QStringLiteral("Domains v2");
        QTest::newRow("edit, renamed and made common")
            << twoProjects() << std::optional(storedContract()) << QStringLiteral(" v2 ")
            << QString() << QString() << QString() << QString() << kCommonEntry << c;
    }
    {
        // "getDomains" stays although it is no REST path: a change of kind neither clears nor
        // checks the path.
        Contract c = storedContract();
        c.corporationId.reset();
        c.kind = ContractKind::rest;
        QTest::newRow("edit, switched to REST keeps the path")
            << twoProjects() << std::optional(storedContract()) << QString()
            << QStringLiteral("REST") << QString() << QString() << QString() << QString() << c;
    }
    // "p-9" is in neither project list used below, so the scope selector has no entry for this
    // contract.
    Contract elsewhere = storedContract();
    elsewhere.projectId = QStringLiteral("p-9");
    {
        // One expected record serves both rows. An unlisted projectId must survive a save in which
        // the scope is not touched, instead of turning into the common scope or the first project.
        Contract c = elsewhere;
        c.corporationId.reset();
        QTest::newRow("edit, project not in the list is kept")
            << twoProjects() << std::optional(elsewhere) << QString() << QString() << QString()
            << QString() << QString() << QString() << c;
        QTest::newRow("edit, project not in the list, no projects at all")
            << QList<IxoProject>() << std::optional(elsewhere) << QString() << QString()
            << QString() << QString() << QString() << QString() << c;
    }
    {
        // Once the user does choose an entry, that choice replaces the unlisted id: "p-9" becomes
        // "p-1".
        Contract c = elsewhere;
        c.corporationId.reset();
        c.projectId = QStringLiteral("p-1");
        QTest::newRow("edit, project not in the list, another chosen")
            << twoProjects() << std::optional(elsewhere) << QString() << QString() << QString()
            << QString() << QString() << QStringLiteral("Alfa") << c;
    }
    {
        // The same record is input and expected output. corporationId is absent from the start, so
        // it needs no reset, and the inputs left blank must come back absent, not as empty
        // strings.
        Contract bare;
        bare.id = QStringLiteral("c-2");
        bare.name = QStringLiteral("Bare");
        bare.source = ContractSource::openapi;
        bare.active = false;
        QTest::newRow("edit, nothing optional")
            << twoProjects() << std::optional(bare) << QString() << QString() << QString()
            << QString() << QString() << QString() << bare;
    }
}

// Opens the form, types into it in the order of the inputs, saves, and compares the record from
// the task. An empty text types nothing; an empty kind or scope leaves that selector alone.
void EditorFormDialogsTest::contractSubmit() {
    QFETCH(QList<IxoProject>, projects);
    QFETCH(std::optional<Contract>, existing);
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, path);
    QFETCH(QString, request);
    QFETCH(QString, response);
    QFETCH(QString, scope);
    QFETCH(Contract, expected);

    ScreenHarness h;
    // The dialog is expected to be up as soon as show() returns, before any event loop runs; the
    // task finishes only when the form is closed.
    auto task = ContractFormDialog::show(h.window.get(), projects, existing);
    QCOMPARE(h.dialogCount(), 1);
    typeLines(h, QStringLiteral("contractNameField"), name);
    if (!kind.isEmpty()) {
        choose(h, QStringLiteral("contractKindSelector"), kind);
    }
    typeLines(h, QStringLiteral("contractPathField"), path);
    typeLines(h, QStringLiteral("requestShapeField"), request);
    typeLines(h, QStringLiteral("responseShapeField"), response);
    if (!scope.isEmpty()) {
        choose(h, QStringLiteral("contractScopeSelector"), scope);
    }
    h.click(QStringLiteral("saveButton"));

    // The dialog must be gone right after the click, but the task may need the event loop to
    // finish, so only the task is waited for.
    QCOMPARE(h.dialogCount(), 0);
    QTRY_VERIFY(task.isReady());
    // await() takes the task over, so `task` may not be used after this line.
    const std::optional<Contract> result = await(std::move(task));
    QVERIFY(result.has_value());
    // The texts are compared first because they name the differing field; the equality after them
    // judges the records themselves.
    QCOMPARE(describe(*result), describe(expected));
    QVERIFY(*result == expected);
}

void EditorFormDialogsTest::contractInitialInputs_data() {
    QTest::addColumn<std::optional<Contract>>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");  // name, path, request shape, response shape
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("pathLabel");

    const Contract stored = storedContract();
    // The list holds four empty strings, one for each text input, and must keep that length
    // because it is compared as a whole.
    QTest::newRow("new") << std::optional<Contract>() << QStringLiteral("Novo Contrato")
                         << QStringList{{}, {}, {}, {}} << QStringLiteral("REST") << kRestPathLabel;
    // A stored GraphQL contract must show the GraphQL label from the start, not only after the
    // kind is switched by hand.
    QTest::newRow("edit") << std::optional(stored) << QStringLiteral("Editar Contrato")
                          << QStringList{stored.name, *stored.pathOrOperation, *stored.requestShape,
                                         *stored.responseShape}
                          << QStringLiteral("GraphQL") << kGraphqlPathLabel;
}

// Reads the form as it opens, with nothing typed, so a failure here points to how the inputs are
// filled and not to how they react.
void EditorFormDialogsTest::contractInitialInputs() {
    QFETCH(std::optional<Contract>, existing);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);
    QFETCH(QString, kind);
    QFETCH(QString, pathLabel);

    ScreenHarness h;
    // Declared after the harness, the task is destroyed before it, while the window still exists.
    auto task = ContractFormDialog::show(h.window.get(), twoProjects(), existing);
    QCOMPARE(titleOf(h), title);

    auto* name = h.find<ui::TextField>(QStringLiteral("contractNameField"));
    auto* path = h.find<ui::TextField>(QStringLiteral("contractPathField"));
    auto* request = h.find<ui::TextArea>(QStringLiteral("requestShapeField"));
    auto* response = h.find<ui::TextArea>(QStringLiteral("responseShapeField"));
    // QCOMPARE is a macro and would split its arguments at the commas inside the braces; the outer
    // parentheses keep the list in one piece.
    QCOMPARE((QStringList{name->text(), path->text(), request->text(), response->text()}), texts);
    QCOMPARE(name->label(), QStringLiteral("Nome do contrato"));
    QCOMPARE(path->label(), pathLabel);
    QCOMPARE(h.find<ui::Dropdown>(QStringLiteral("contractKindSelector"))->currentText(), kind);
    QCOMPARE(request->label(), QStringLiteral("Request shape (JSON livre)"));
    QCOMPARE(response->label(), QStringLiteral("Response shape (JSON livre)"));
    for (ui::TextArea* area : {request, response}) {
        QCOMPARE(area->lineCount(), 5);
        QCOMPARE(area->textEdit()->font().family(), QStringLiteral("monospace"));
    }
    QCOMPARE(h.find<QWidget>(QStringLiteral("cancelButton"))->isEnabled(), true);
    // Save is enabled even while the name is blank. The blank name is caught on the click, as
    // contractBlankNameDoesNothing shows.
    QCOMPARE(h.find<QWidget>(QStringLiteral("saveButton"))->isEnabled(), true);
}

// Both rows must be refused alike, since a name is judged after trimming.
void EditorFormDialogsTest::contractBlankNameDoesNothing_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("nothing typed") << QString();
    QTest::newRow("only blanks") << QStringLiteral("   ");
}

// Checks a refused save in two halves: first that it leaves the dialog, the task and the inputs as
// they were, then that the same dialog can still be saved once it has a name.
void EditorFormDialogsTest::contractBlankNameDoesNothing() {
    QFETCH(QString, name);

    ScreenHarness h;
    auto task = ContractFormDialog::show(h.window.get(), twoProjects());
    h.type(QStringLiteral("contractNameField"), name);
    h.type(QStringLiteral("contractPathField"), QStringLiteral("GET /x"));
    typeLines(h, QStringLiteral("requestShapeField"), QStringLiteral("{\n}"));
    h.click(QStringLiteral("saveButton"));
    // Lets queued work run before the checks, so a dialog or task that finishes a moment later
    // does not slip through as still open.
    QCoreApplication::processEvents();

    QCOMPARE(h.dialogCount(), 1);
    QVERIFY(!task.isReady());
    // The input must still hold the raw text, blanks included: trimming applies to the saved
    // record, not to what the user sees.
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("contractNameField"))->text(), name);
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("contractPathField"))->text(),
             QStringLiteral("GET /x"));
    QCOMPARE(h.find<ui::TextArea>(QStringLiteral("requestShapeField"))->text(),
             QStringLiteral("{\n}"));

    // The dialog still works, with the input as it was left.
    h.type(QStringLiteral("contractNameField"), QStringLiteral("x"));
    h.click(QStringLiteral("saveButton"));
    QTRY_VERIFY(task.isReady());
    const std::optional<Contract> result = await(std::move(task));
    QVERIFY(result.has_value());
    QCOMPARE(result->name, QStringLiteral("x"));
    QCOMPARE(result->pathOrOperation, std::optional<QString>(QStringLiteral("GET /x")));
    QCOMPARE(result->requestShape, std::optional<QString>(QStringLiteral("{\n}")));
}

// Goes from REST to GraphQL and back in one dialog, so the label has to follow the kind in both
// directions while the text stays put.
void EditorFormDialogsTest::kindSwitchRelabelsThePathAndKeepsItsText() {
    ScreenHarness h;
    auto task = ContractFormDialog::show(h.window.get(), twoProjects());
    auto* path = h.find<ui::TextField>(QStringLiteral("contractPathField"));
    auto* kind = h.find<ui::Dropdown>(QStringLiteral("contractKindSelector"));
    QCOMPARE(entryTexts(kind), (QStringList{QStringLiteral("REST"), QStringLiteral("GraphQL")}));
    QCOMPARE(entryValues(kind), (QStringList{QStringLiteral("rest"), QStringLiteral("graphql")}));
    // Typed before the first switch, because the point is that text already entered outlives a
    // change of label.
    h.type(QStringLiteral("contractPathField"), QStringLiteral("GET /api/domains"));
    QCOMPARE(path->label(), kRestPathLabel);

    choose(h, QStringLiteral("contractKindSelector"), QStringLiteral("GraphQL"));
    QCOMPARE(path->label(), kGraphqlPathLabel);
    QCOMPARE(path->text(), QStringLiteral("GET /api/domains"));
    QCOMPARE(kind->currentText(), QStringLiteral("GraphQL"));

    choose(h, QStringLiteral("contractKindSelector"), QStringLiteral("REST"));
    QCOMPARE(path->label(), kRestPathLabel);
    QCOMPARE(path->text(), QStringLiteral("GET /api/domains"));
}

// Each row gives the whole list of entries with their values, and the one entry shown when the
// form opens.
void EditorFormDialogsTest::scopeEntries_data() {
    QTest::addColumn<QList<IxoProject>>("projects");
    QTest::addColumn<std::optional<Contract>>("existing");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("shown");  // empty: no entry shown

    // In the selector the common scope has an id of its own, whereas in a contract it is an absent
    // projectId. The rows for a new and for a common contract check that the absent id leads to
    // this entry.
    const QString common = IxoProject::commonId;
    const QStringList allTexts{kCommonEntry, QStringLiteral("Alfa"), QStringLiteral("Beta")};
    const QStringList allValues{common, QStringLiteral("p-1"), QStringLiteral("p-2")};
    Contract ofBeta = storedContract();
    ofBeta.projectId = QStringLiteral("p-2");
    Contract ofNone = storedContract();
    ofNone.projectId.reset();
    // The entries stay the same three for "p-9": the unknown project is not added to the list, and
    // the selector shows an empty text instead of passing the contract off as common.
    Contract ofUnknown = storedContract();
    ofUnknown.projectId = QStringLiteral("p-9");

    QTest::newRow("no projects, new")
        << QList<IxoProject>() << std::optional<Contract>() << QStringList{kCommonEntry}
        << QStringList{common} << kCommonEntry;
    QTest::newRow("two projects, new")
        << twoProjects() << std::optional<Contract>() << allTexts << allValues << kCommonEntry;
    QTest::newRow("editing a contract of Beta") << twoProjects() << std::optional(ofBeta)
                                                << allTexts << allValues << QStringLiteral("Beta");
    QTest::newRow("editing a common contract")
        << twoProjects() << std::optional(ofNone) << allTexts << allValues << kCommonEntry;
    QTest::newRow("editing a contract of a project not listed")
        << twoProjects() << std::optional(ofUnknown) << allTexts << allValues << QString();
}

void EditorFormDialogsTest::scopeEntries() {
    QFETCH(QList<IxoProject>, projects);
    QFETCH(std::optional<Contract>, existing);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, values);
    // Within this method the local hides the helper function shown().
    QFETCH(QString, shown);

    ScreenHarness h;
    auto task = ContractFormDialog::show(h.window.get(), projects, existing);
    auto* scope = h.find<ui::Dropdown>(QStringLiteral("contractScopeSelector"));
    QCOMPARE(scope->label(), QStringLiteral("Escopo"));
    QCOMPARE(entryTexts(scope), texts);
    QCOMPARE(entryValues(scope), values);
    QCOMPARE(scope->currentText(), shown);
}

// The name input already holds "N" when the keys are sent, hence "Nab". One-line inputs must
// swallow the key, while the text areas turn it into a break. An empty text marks a selector,
// which gets only the key.
void EditorFormDialogsTest::contractReturnNeverSubmits_data() {
    QTest::addColumn<QString>("input");
    // Stored as int, a type QtTest can hold without a declaration, and cast back to Qt::Key where
    // it is pressed. Return and the keypad's Enter are separate key codes, so both are tried.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");  // the input's text after "a", the key, "b"

    QTest::newRow("name, Return") << QStringLiteral("contractNameField") << int(Qt::Key_Return)
                                  << QStringLiteral("Nab");
    QTest::newRow("name, Enter") << QStringLiteral("contractNameField") << int(Qt::Key_Enter)
                                 << QStringLiteral("Nab");
    QTest::newRow("path") << QStringLiteral("contractPathField") << int(Qt::Key_Return)
                          << QStringLiteral("ab");
    QTest::newRow("request shape")
        << QStringLiteral("requestShapeField") << int(Qt::Key_Return) << QStringLiteral("a\nb");
    QTest::newRow("response shape, Enter")
        << QStringLiteral("responseShapeField") << int(Qt::Key_Enter) << QStringLiteral("a\nb");
    QTest::newRow("kind selector")
        << QStringLiteral("contractKindSelector") << int(Qt::Key_Return) << QString();
    QTest::newRow("scope selector")
        << QStringLiteral("contractScopeSelector") << int(Qt::Key_Return) << QString();
}

void EditorFormDialogsTest::contractReturnNeverSubmits() {
    QFETCH(QString, input);
    QFETCH(int, key);
    QFETCH(QString, text);

    ScreenHarness h;
    auto task = ContractFormDialog::show(h.window.get(), twoProjects());
    // A name is there, so a submit would close the dialog.
    h.type(QStringLiteral("contractNameField"), QStringLiteral("N"));
    // The empty text tells the two sorts of input apart: a selector has no editor to type into, so
    // the key goes to the selector itself.
    if (text.isEmpty()) {
        QWidget* selector = h.find<ui::Dropdown>(input);
        selector->setFocus();
        QTest::keyClick(selector, Qt::Key(key));
    } else {
        h.type(input, QStringLiteral("a"));
        QTest::keyClick(editorOf(h, input), Qt::Key(key));
        // Typing on after the key shows that the input still takes text, and where the key left
        // the cursor: "a\nb" in an area, "ab" in a line.
        h.type(input, QStringLiteral("b"));
    }
    QCoreApplication::processEvents();

    QCOMPARE(h.dialogCount(), 1);
    QVERIFY(!task.isReady());
    if (!text.isEmpty()) {
        auto* field = h.find<ui::FieldBase>(input);
        // The text is read through the concrete type, since the lookup by name gives only the base
        // class. What is not a TextField is taken to be a TextArea, so a new sort of input in the
        // table needs a case here.
        const QString actual = qobject_cast<ui::TextField*>(field)
                                   ? qobject_cast<ui::TextField*>(field)->text()
                                   : qobject_cast<ui::TextArea*>(field)->text();
        QCOMPARE(actual, text);
    }
}

// ---------------------------------------------------------------- example form

void EditorFormDialogsTest::statusCodeFromText_data() {
    // The rule behind the rows: after trimming, the whole text must be a number that fits a signed
    // 64-bit integer, otherwise the result is 200. The value is not held to the range of HTTP
    // status codes, so -1, 0 and 999 pass.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("expected");

    QTest::newRow("404 with blanks around") << QStringLiteral(" 404 ") << qint64(404);
    QTest::newRow("empty") << QString() << qint64(200);
    QTest::newRow("only blanks") << QStringLiteral("  ") << qint64(200);
    QTest::newRow("letters") << QStringLiteral("abc") << qint64(200);
    // No partial reading: the result is the fallback 200, not the 12 in front of the letter.
    QTest::newRow("digits then a letter") << QStringLiteral("12a") << qint64(200);
    QTest::newRow("minus one") << QStringLiteral("-1") << qint64(-1);
    QTest::newRow("plus sign") << QStringLiteral("+5") << qint64(5);
    // A zero that was typed must stay zero and not be taken for the sign of a failed conversion.
    QTest::newRow("zero") << QStringLiteral("0") << qint64(0);
    QTest::newRow("999") << QStringLiteral("999") << qint64(999);
    QTest::newRow("leading zeros") << QStringLiteral("007") << qint64(7);
    // The 0x prefix switches to base 16: 1 * 16 + 15 = 31.
    QTest::newRow("hexadecimal") << QStringLiteral("0x1F") << qint64(31);
    QTest::newRow("hexadecimal, small letters") << QStringLiteral("0xff") << qint64(255);
    QTest::newRow("prefix without digits") << QStringLiteral("0x") << qint64(200);
    // A sign is accepted with decimal digits only; with the prefix it leads to the fallback,
    // whether it stands before or after it.
    QTest::newRow("hexadecimal with a sign") << QStringLiteral("-0x1F") << qint64(200);
    QTest::newRow("sign after the prefix") << QStringLiteral("0x-1") << qint64(200);
    QTest::newRow("largest") << QStringLiteral("9223372036854775807")
                             << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << QStringLiteral("-9223372036854775808")
                              << std::numeric_limits<qint64>::min();
    // A number one step out of range falls back to 200; it neither wraps round to the smallest
    // value nor sticks at the largest.
    QTest::newRow("one past the largest") << QStringLiteral("9223372036854775808") << qint64(200);
    QTest::newRow("far too large") << QStringLiteral("99999999999999999999") << qint64(200);
    QTest::newRow("largest hexadecimal")
        << QStringLiteral("0x7FFFFFFFFFFFFFFF") << std::numeric_limits<qint64>::max();
    // These 64 set bits would be -1 if read as a signed number. They count as too large, so the
    // result is 200.
    QTest::newRow("hexadecimal past the range")
        << QStringLiteral("0xFFFFFFFFFFFFFFFF") << qint64(200);
    QTest::newRow("only a sign") << QStringLiteral("-") << qint64(200);
    QTest::newRow("blank inside") << QStringLiteral("4 04") << qint64(200);
    QTest::newRow("blank after the sign") << QStringLiteral("- 5") << qint64(200);
    QTest::newRow("decimal point") << QStringLiteral("1.5") << qint64(200);
    QTest::newRow("exponent") << QStringLiteral("1e3") << qint64(200);
    // These are Arabic-Indic digits that read 404. Only the digits 0 to 9 count, so the text is
    // treated like letters.
    QTest::newRow("digits of another script") << QStringLiteral("٤٠٤") << qint64(200);
}

void EditorFormDialogsTest::statusCodeFromText() {
    QFETCH(QString, text);
    QFETCH(qint64, expected);
    // The slot has the same name as the function under test and hides it inside the class, so the
    // call must be qualified.
    QCOMPARE(ixo::statusCodeFromText(text), expected);
}

void EditorFormDialogsTest::exampleSubmit_data() {
    QTest::addColumn<std::optional<ContractExample>>("existing");
    QTest::addColumn<QString>("name");                   // typed after the text already there
    // Three cases in one column: absent leaves the status input alone, an empty text clears it,
    // and other text replaces what is shown.
    QTest::addColumn<std::optional<QString>>("status");  // typed over the shown text
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("response");
    QTest::addColumn<ContractExample>("expected");

    const std::optional<ContractExample> none;
    const std::optional<QString> untouched;
    // Builds the record expected from a new example. Its contractId is the "c-1" that
    // exampleSubmit passes to show(), not something typed into the form.
    auto fresh = [](qint64 status) {
        ContractExample e;
        e.contractId = QStringLiteral("c-1");
        e.name = QStringLiteral("Found");
        e.statusCode = status;
        return e;
    };
    QTest::newRow("new, name only")
        << none << QStringLiteral("  Found  ") << untouched << QString() << QString() << fresh(200);
    QTest::newRow("new, status 404 with blanks")
        << none << QStringLiteral("Found") << std::optional(QStringLiteral(" 404 ")) << QString()
        << QString() << fresh(404);
    // Clearing the input does not save an absent status: it becomes 200, just as unreadable text
    // does.
    QTest::newRow("new, status emptied")
        << none << QStringLiteral("Found") << std::optional(QString()) << QString() << QString()
        << fresh(200);
    QTest::newRow("new, status of letters")
        << none << QStringLiteral("Found") << std::optional(QStringLiteral("abc")) << QString()
        << QString() << fresh(200);
    QTest::newRow("new, status minus one")
        << none << QStringLiteral("Found") << std::optional(QStringLiteral("-1")) << QString()
        << QString() << fresh(-1);
    {
        ContractExample e = fresh(200);
        e.requestExample = QStringLiteral("{\"id\": 1,\n  \"all\": true}");
        QTest::newRow("new, request trimmed with inner breaks kept, blank response absent")
            << none << QStringLiteral("Found") << untouched
            << QStringLiteral("\n  {\"id\": 1,\n  \"all\": true}  \n") << QStringLiteral("  \n ")
            << e;
    }
    {
        // The stored "c-old" is replaced by the "c-1" given to show(), so the parameter decides
        // which contract the example belongs to. The id and the status 201 are kept.
        ContractExample e = storedExample();
        e.contractId = QStringLiteral("c-1");
        QTest::newRow("edit, unchanged: keeps id, contract from the parameter")
            << std::optional(storedExample()) << QString() << untouched << QString() << QString()
            << e;
    }
    {
        // A record without a status opens with 200 in the input, so saving it untouched gives it
        // that status. Here an edit without any typing does change the record.
        ContractExample stored = storedExample();
        stored.statusCode.reset();
        ContractExample e = stored;
        e.contractId = QStringLiteral("c-1");
        e.statusCode = 200;
        QTest::newRow("edit, without status code")
            << std::optional(stored) << QString() << untouched << QString() << QString() << e;
    }
}

void EditorFormDialogsTest::exampleSubmit() {
    QFETCH(std::optional<ContractExample>, existing);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, status);
    QFETCH(QString, request);
    QFETCH(QString, response);
    QFETCH(ContractExample, expected);

    ScreenHarness h;
    auto task = ExampleFormDialog::show(h.window.get(), QStringLiteral("c-1"), existing);
    QCOMPARE(h.dialogCount(), 1);
    typeLines(h, QStringLiteral("exampleNameField"), name);
    if (status) {
        // The status input is never blank at the start, so typing alone would append: "404" after
        // "200" would read "200404".
        retype(h, QStringLiteral("statusCodeField"), *status);
        // Confirms that the input took the text as it is, letters and blanks included, so the
        // fallback to 200 is shown to happen on saving and not while typing.
        QCOMPARE(h.find<ui::TextField>(QStringLiteral("statusCodeField"))->text(), *status);
    }
    typeLines(h, QStringLiteral("requestExampleField"), request);
    typeLines(h, QStringLiteral("responseExampleField"), response);
    h.click(QStringLiteral("saveButton"));

    QCOMPARE(h.dialogCount(), 0);
    QTRY_VERIFY(task.isReady());
    const std::optional<ContractExample> result = await(std::move(task));
    QVERIFY(result.has_value());
    QCOMPARE(describe(*result), describe(expected));
}

void EditorFormDialogsTest::exampleInitialInputs_data() {
    QTest::addColumn<std::optional<ContractExample>>("existing");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("texts");  // name, status, request, response

    const ContractExample stored = storedExample();
    ContractExample noStatus = stored;
    // An absent status must show as 200, the same text a new example starts with.
    noStatus.statusCode.reset();
    ContractExample bare;
    bare.id = QStringLiteral("e-2");
    bare.name = QStringLiteral("Bare");
    // A negative status is shown as it was stored, and is not replaced by the default.
    bare.statusCode = -1;

    QTest::newRow("new") << std::optional<ContractExample>() << QStringLiteral("Novo Exemplo")
                         << QStringList{{}, QStringLiteral("200"), {}, {}};
    QTest::newRow("edit") << std::optional(stored) << QStringLiteral("Editar Exemplo")
                          << QStringList{stored.name, QStringLiteral("201"), *stored.requestExample,
                                         *stored.responseExample};
    QTest::newRow("edit, no status code")
        << std::optional(noStatus) << QStringLiteral("Editar Exemplo")
        << QStringList{stored.name, QStringLiteral("200"), *stored.requestExample,
                       *stored.responseExample};
    QTest::newRow("edit, negative status, nothing optional")
        << std::optional(bare) << QStringLiteral("Editar Exemplo")
        << QStringList{QStringLiteral("Bare"), QStringLiteral("-1"), {}, {}};
}

// Looks at a freshly opened form without typing. In the edit rows the status input must show the
// stored number as text, such as 201.
void EditorFormDialogsTest::exampleInitialInputs() {
    QFETCH(std::optional<ContractExample>, existing);
    QFETCH(QString, title);
    QFETCH(QStringList, texts);

    ScreenHarness h;
    auto task = ExampleFormDialog::show(h.window.get(), QStringLiteral("c-1"), existing);
    QCOMPARE(titleOf(h), title);

    auto* name = h.find<ui::TextField>(QStringLiteral("exampleNameField"));
    auto* status = h.find<ui::TextField>(QStringLiteral("statusCodeField"));
    auto* request = h.find<ui::TextArea>(QStringLiteral("requestExampleField"));
    auto* response = h.find<ui::TextArea>(QStringLiteral("responseExampleField"));
    QCOMPARE((QStringList{name->text(), status->text(), request->text(), response->text()}), texts);
    QCOMPARE(name->label(), QStringLiteral("Nome do exemplo"));
    QCOMPARE(status->label(), QStringLiteral("Status code"));
    // The number kind does not keep other characters out: the rows of exampleSubmit type letters
    // into this same input and find them there.
    QCOMPARE(status->inputKind(), ui::TextField::InputKind::Number);
    QCOMPARE(request->label(), QStringLiteral("Request (JSON)"));
    QCOMPARE(response->label(), QStringLiteral("Response (JSON)"));
    for (ui::TextArea* area : {request, response}) {
        QCOMPARE(area->lineCount(), 5);
        QCOMPARE(area->textEdit()->font().family(), QStringLiteral("monospace"));
    }
}

// The counterpart of contractBlankNameDoesNothing for the example form: a refused save keeps the
// dialog, the task and the inputs, and a later save still works.
void EditorFormDialogsTest::exampleBlankNameDoesNothing() {
    ScreenHarness h;
    auto task = ExampleFormDialog::show(h.window.get(), QStringLiteral("c-1"));
    h.type(QStringLiteral("exampleNameField"), QStringLiteral("  "));
    // The status is changed from its default, so the checks below would notice a refused save that
    // sets the form back to 200.
    retype(h, QStringLiteral("statusCodeField"), QStringLiteral("404"));
    h.type(QStringLiteral("responseExampleField"), QStringLiteral("[]"));
    h.click(QStringLiteral("saveButton"));
    QCoreApplication::processEvents();

    QCOMPARE(h.dialogCount(), 1);
    QVERIFY(!task.isReady());
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("exampleNameField"))->text(),
             QStringLiteral("  "));
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("statusCodeField"))->text(),
             QStringLiteral("404"));
    QCOMPARE(h.find<ui::TextArea>(QStringLiteral("responseExampleField"))->text(),
             QStringLiteral("[]"));

    // The input now holds "  x", which is saved trimmed. The status and the response come from
    // what was typed before the refused save.
    h.type(QStringLiteral("exampleNameField"), QStringLiteral("x"));
    h.click(QStringLiteral("saveButton"));
    QTRY_VERIFY(task.isReady());
    const std::optional<ContractExample> result = await(std::move(task));
    QVERIFY(result.has_value());
    QCOMPARE(result->name, QStringLiteral("x"));
    QCOMPARE(result->statusCode, std::optional<qint64>(404));
    QCOMPARE(result->responseExample, std::optional<QString>(QStringLiteral("[]")));
}

// The status input starts with "200" and the name input gets an "N" first, hence "200ab" and
// "Nab". The two areas start empty and take the Return as a break.
void EditorFormDialogsTest::exampleReturnNeverSubmits_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");  // the input's text after "a", Return, "b"

    QTest::newRow("name") << QStringLiteral("exampleNameField") << QStringLiteral("Nab");
    QTest::newRow("status code") << QStringLiteral("statusCodeField") << QStringLiteral("200ab");
    QTest::newRow("request") << QStringLiteral("requestExampleField") << QStringLiteral("a\nb");
    QTest::newRow("response") << QStringLiteral("responseExampleField") << QStringLiteral("a\nb");
}

void EditorFormDialogsTest::exampleReturnNeverSubmits() {
    QFETCH(QString, input);
    QFETCH(QString, text);

    ScreenHarness h;
    auto task = ExampleFormDialog::show(h.window.get(), QStringLiteral("c-1"));
    // With a name in place nothing but the key handling keeps the form open; with a blank name the
    // test would pass even if Return did submit.
    h.type(QStringLiteral("exampleNameField"), QStringLiteral("N"));
    h.type(input, QStringLiteral("a"));
    QTest::keyClick(editorOf(h, input), Qt::Key_Return);
    h.type(input, QStringLiteral("b"));
    QCoreApplication::processEvents();

    QCOMPARE(h.dialogCount(), 1);
    QVERIFY(!task.isReady());
    auto* field = h.find<ui::FieldBase>(input);
    const QString actual = qobject_cast<ui::TextField*>(field)
                               ? qobject_cast<ui::TextField*>(field)->text()
                               : qobject_cast<ui::TextArea*>(field)->text();
    QCOMPARE(actual, text);
}

// ---------------------------------------------------------------- both

void EditorFormDialogsTest::dismissingSendsNothing_data() {
    QTest::addColumn<bool>("contract");  // else the example form
    QTest::addColumn<QString>("how");

    // Three ways of closing times two forms make six rows, each named after its form and its way.
    for (const QString& how :
         {QStringLiteral("Cancelar"), QStringLiteral("Escape"), QStringLiteral("backdrop")}) {
        QTest::addRow("contract, %s", qPrintable(how)) << true << how;
        QTest::addRow("example, %s", qPrintable(how)) << false << how;
    }
}

void EditorFormDialogsTest::dismissingSendsNothing() {
    QFETCH(bool, contract);
    QFETCH(QString, how);

    ScreenHarness h;
    // The two forms return tasks of different types, so there is one slot for each, and a row
    // fills just one. The optionals also keep the task alive beyond the branch that creates it.
    std::optional<QCoro::Task<std::optional<Contract>>> contractTask;
    std::optional<QCoro::Task<std::optional<ContractExample>>> exampleTask;
    QString nameField;
    if (contract) {
        // Opened on a stored record, the form has a name and could be saved, so an empty result
        // can come only from the dismissal.
        contractTask.emplace(
            ContractFormDialog::show(h.window.get(), twoProjects(), storedContract()));
        nameField = QStringLiteral("contractNameField");
    } else {
        exampleTask.emplace(
            ExampleFormDialog::show(h.window.get(), QStringLiteral("c-1"), storedExample()));
        nameField = QStringLiteral("exampleNameField");
    }
    // Something was changed, yet nothing is sent.
    h.type(nameField, QStringLiteral(" changed"));

    if (how == QStringLiteral("Cancelar")) {
        h.click(QStringLiteral("cancelButton"));
    } else if (how == QStringLiteral("Escape")) {
        // The key goes to the editor the user was typing in, so the input has to let Escape
        // through for the dialog to close.
        QTest::keyClick(editorOf(h, nameField), Qt::Key_Escape);
    } else {
        // Clicks close to the top left corner of the barrier behind the dialog, at a point meant
        // to lie beside the dialog itself.
        QTest::mouseClick(h.modalHost()->topBarrier(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    QCOMPARE(h.dialogCount(), 0);
    if (contract) {
        QTRY_VERIFY(contractTask->isReady());
        // Dismissing has to finish the task with an empty optional. A task left pending would keep
        // its caller waiting.
        QVERIFY(!await(std::move(*contractTask)).has_value());
    } else {
        QTRY_VERIFY(exampleTask->isReady());
        QVERIFY(!await(std::move(*exampleTask)).has_value());
    }
}

void EditorFormDialogsTest::jsonMistakeFollowsTyping_data() {
    QTest::addColumn<bool>("contractForm");
    QTest::addColumn<QString>("input");
    // QtTest stores a plain string literal as a QString, so it fits the column without
    // QStringLiteral.
    QTest::newRow("request shape") << true << "requestShapeField";
    QTest::newRow("response shape") << true << "responseShapeField";
    QTest::newRow("request example") << false << "requestExampleField";
    QTest::newRow("response example") << false << "responseExampleField";
}

// Takes one JSON input through a chain of texts in a single dialog, waiting each time for the line
// under it to appear, change or go. The steps build on one another: each check for a hidden line
// needs a mistake shown just before, or it would prove nothing.
void EditorFormDialogsTest::jsonMistakeFollowsTyping() {
    QFETCH(bool, contractForm);
    QFETCH(QString, input);
    ScreenHarness h;
    std::optional<QCoro::Task<std::optional<Contract>>> contractTask;
    std::optional<QCoro::Task<std::optional<ContractExample>>> exampleTask;
    if (contractForm) {
        contractTask.emplace(ContractFormDialog::show(h.window.get(), twoProjects()));
    } else {
        exampleTask.emplace(ExampleFormDialog::show(h.window.get(), QStringLiteral("c-1")));
    }
    // The line is found by the name of its input with "JsonError" added, so the pair has to be
    // renamed together.
    const QString lineName = input + QStringLiteral("JsonError");
    QVERIFY(!h.visible(lineName));

    // A comma missing: said under the input, where and what.
    const QString broken = QStringLiteral("{\n  \"a\": 1\n  \"b\": 2\n}");
    typeLines(h, input, broken);
    auto* line = h.find<QLabel>(lineName);
    // The line may be updated a little after the last key, so its state is waited for and not read
    // at once.
    QTRY_VERIFY(line->isVisible());
    QCOMPARE(line->text(), QStringLiteral("JSON inválido na linha 3, coluna 3: falta uma vírgula"));
    // Both positions are taken in window coordinates. An area at y 100 with height 80 ends on row
    // 179, so the line has to start at 180 or lower.
    auto* area = h.find<ui::TextArea>(input);
    QVERIFY(line->mapTo(h.window.get(), QPoint()).y() >
            area->mapTo(h.window.get(), QPoint()).y() + area->height() - 1);
    QCOMPARE(area->text(), broken);  // read, never changed

    // The comma typed where it was missing: the line goes.
    auto* edit = area->textEdit();
    edit->setFocus();
    edit->moveCursor(QTextCursor::Start);
    edit->moveCursor(QTextCursor::Down);
    edit->moveCursor(QTextCursor::EndOfLine);
    QTest::keyClicks(edit, QStringLiteral(","));
    QTRY_VERIFY(!line->isVisible());

    // Broken again, then free text (not meant as JSON): nothing to say.
    retype(h, input, QStringLiteral("[1 2"));
    // The brackets open in column 1, the 1 stands in column 2 and the blank in column 3, so the 2
    // without a comma is in column 4.
    QTRY_COMPARE(line->text(),
                 QStringLiteral("JSON inválido na linha 1, coluna 4: falta uma vírgula"));
    // The same broken piece now follows plain words. The text no longer begins like JSON, so it is
    // taken as free text and the line goes.
    retype(h, input, QStringLiteral("lista de [1 2"));
    QTRY_VERIFY(!line->isVisible());

    // Broken again, then a text too long to read at once: not checked.
    retype(h, input, QStringLiteral("[1 2"));
    QTRY_VERIFY(line->isVisible());
    // Each repeat is three characters, so the repeats come to at most two short of the limit, and
    // the five characters around them push the text past it. With a limit of 10 that is 9 + 5 =
    // 14. The missing comma near the end would be reported if the text were read, so a hidden line
    // means it was not.
    area->setText(QStringLiteral("[") +
                  QStringLiteral("1, ").repeated(JsonMistakeLabel::kMaxChecked / 3) +
                  QStringLiteral("2 3]"));
    QTRY_VERIFY(!line->isVisible());

    // It never stops the form from saving the text as typed.
    retype(h, input, QStringLiteral("{\"a\": tru}"));
    QTRY_VERIFY(line->isVisible());
    // The unknown word starts in column 7, after the brace, the quoted key in columns 2 to 4, the
    // colon and a blank.
    QCOMPARE(line->text(),
             QStringLiteral("JSON inválido na linha 1, coluna 7: palavra desconhecida (use true, "
                            "false, null ou um texto entre aspas)"));
    // Both forms were opened without a record, so the name is still blank and saving would be
    // refused for that reason alone.
    typeLines(
        h, contractForm ? QStringLiteral("contractNameField") : QStringLiteral("exampleNameField"),
        QStringLiteral("n"));
    h.click(QStringLiteral("saveButton"));
    QCOMPARE(h.dialogCount(), 0);
    QString saved;
    if (contractTask) {
        QTRY_VERIFY(contractTask->isReady());
        const std::optional<Contract> result = await(std::move(*contractTask));
        QVERIFY(result);
        // Picks the shape that belongs to the input under test. An absent one becomes an empty
        // text, which then fails the last comparison in a readable way.
        saved = (input == QStringLiteral("requestShapeField") ? result->requestShape
                                                              : result->responseShape)
                    .value_or(QString());
    } else {
        QTRY_VERIFY(exampleTask->isReady());
        const std::optional<ContractExample> result = await(std::move(*exampleTask));
        QVERIFY(result);
        saved = (input == QStringLiteral("requestExampleField") ? result->requestExample
                                                                : result->responseExample)
                    .value_or(QString());
    }
    QCOMPARE(saved, QStringLiteral("{\"a\": tru}"));
}

// Supplies main() with the application object that widgets need. The include after it brings in
// the generated meta-object code, which has to be part of this source because the Q_OBJECT class
// is declared here and not in a header.
QTEST_MAIN(EditorFormDialogsTest)
#include "editor_form_dialogs_test.moc"
