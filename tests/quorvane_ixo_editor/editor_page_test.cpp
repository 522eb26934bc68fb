// The contract editor page through its widgets, against the loopback fake.

#include "answers.h"
#include "await.h"
#include "screen_harness.h"

#include "editor/editor_state.h"
#include "history/history_store.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_detail_view.h"
#include "widgets/contract_list_view.h"
#include "widgets/contract_row_delegate.h"
#include "widgets/project_picker.h"
#include "widgets/shape_box.h"

#include "dialog.h"
#include "dropdown.h"
#include "error_banner.h"
#include "icon_button.h"
#include "modal_host.h"
#include "navigator.h"
#include "text_area.h"
#include "text_field.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

using namespace ixo;
using namespace ixo::test;
using Json = nlohmann::ordered_json;
using answers::ContractFields;

namespace {

// Sets the identity and the project of a contract and leaves the rest as ContractFields has it,
// such as the path GET /orders that some tests compare with. Passing std::nullopt as the project
// gives a common contract.
Json contractJson(const QString& id, const QString& name,
                  std::optional<QString> projectId = QStringLiteral("p-1")) {
    ContractFields f;
    f.id = id;
    f.name = name;
    f.projectId = std::move(projectId);
    return answers::contract(f);
}

// Reads a missing variable and a null one alike: both give the QString() that the data rows
// expect. Callers use value(key, Json()) for a variable that may be left out and at(key) for one
// that must be there.
QString text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// A page on a fake scripted for the ordinary case. The answers do not depend on the variables: the
// start, p-1 and p-2 show the same two contracts, and either contract has the example Ok. Tests
// that must tell one answer from another script a handler of their own. A test that needs a load
// in progress calls hold() before the action and release() after its checks.
class EditorHarness : public ScreenHarness {
public:
    EditorHarness() {
        backend.on(QStringLiteral("projects"),
                   FakeAnswer::data(answers::projects(
                       {answers::project(QStringLiteral("p-1"), QStringLiteral("Loja")),
                        answers::project(QStringLiteral("p-2"), QStringLiteral("App"))})));
        backend.on(QStringLiteral("contracts"),
                   FakeAnswer::data(answers::contracts(
                       {contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos")),
                        contractJson(QStringLiteral("c-2"), QStringLiteral("Criar pedido"))})));
        backend.on(QStringLiteral("contractExamples"),
                   FakeAnswer::data(answers::examples({answers::example(
                       QStringLiteral("e-1"), QStringLiteral("c-1"), QStringLiteral("Ok"))})));
    }

    // The page as the home screen shows it, once its first load is over.
    IxoEditorPage* open(bool waitForLoad = true) { return open(signedInClient(), waitForLoad); }
    // waitForLoad is false where the load must not be waited for here: the fake is holding its
    // answers, the load is meant to fail, or the history has to be attached before the first
    // answer comes in.
    IxoEditorPage* open(IxoClient client, bool waitForLoad) {
        page = new IxoEditorPage(std::move(client));
        navigator->push(page);
        if (waitForLoad &&
            !QTest::qWaitFor([this] { return visible(QStringLiteral("editorContent")); })) {
            failNow(QStringLiteral("the editor never finished loading"));
        }
        return page;
    }

    ContractListView* list() const {
        return find<ContractListView>(QStringLiteral("contractListView"));
    }
    ui::Dropdown* picker() const { return find<ui::Dropdown>(QStringLiteral("projectSelector")); }

    // Reads the full list behind the filter, so a typed filter does not change the result;
    // shownNames() further down reads what the view shows.
    QStringList rowNames() const {
        QStringList names;
        for (const Contract& c : list()->model()->contracts()) {
            names.append(c.name);
        }
        return names;
    }

    // Returns without waiting for the list, so that a test can look at the load under way or
    // choose again before the first answer. activated is emitted by hand because setting the index
    // from code does not signal a user's choice.
    void choose(const QString& value) const {
        ui::Dropdown* dropdown = picker();
        const int index = dropdown->findData(value);
        if (index < 0) {
            failNow(QStringLiteral("the picker offers no %1").arg(value));
        }
        dropdown->setCurrentIndex(index);
        emit dropdown->activated(index);
    }

    void clickRow(int row) const {
        QListView* view = list()->listView();
        // The row is one the view shows, after the filter. The click goes to the viewport, where
        // an item view takes its mouse events and whose coordinates visualRect uses.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        if (!rect.isValid()) {
            failNow(QStringLiteral("no row %1").arg(row));
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Empty while the banner is hidden, so comparing with QString() checks that no failure is
    // shown. The cast relies on this object name being given to an ErrorBanner.
    QString bannerText() const {
        QWidget* banner = visible(QStringLiteral("editorErrorBanner"));
        return banner ? static_cast<ui::ErrorBanner*>(banner)->text() : QString();
    }

    // In order of arrival, counted from the last clearRequests().
    QStringList requestedRoots() const {
        QStringList roots;
        for (const RecordedRequest& r : backend.requests()) {
            roots.append(r.rootField);
        }
        return roots;
    }

    // Waits for the examples of the selected contract.
    void waitForExamples() const {
        // Waits for the indicator to go, which also holds when no examples are being read. It
        // therefore belongs after a selection, and it says nothing about whose examples are shown;
        // tests compare the example's name for that.
        if (!QTest::qWaitFor(
                [this] { return !visible(QStringLiteral("examplesLoadingIndicator")); })) {
            failNow(QStringLiteral("the examples never arrived"));
        }
    }

    // Types a name into the open contract form and saves it.
    void saveContractForm(const QString& name) const {
        // Returns as soon as the button is clicked. The request and its answer follow in the event
        // loop, so callers wait for the row, the banner or the request they expect.
        type(QStringLiteral("contractNameField"), name);
        click(QStringLiteral("saveButton"));
    }

    // Becomes null when the page is deleted, which the test of a form that outlives its page
    // checks.
    QPointer<IxoEditorPage> page;
};

}  // namespace

// Slots that need a page build their own harness, so neither page nor fake carries state from one
// test into the next. A slot whose name ends in _data fills the table for the slot named before
// the suffix, which then runs once for each row.
class EditorPageTest : public QObject {
    Q_OBJECT

private slots:
    void startSendsBothRequestsSideBySide();
    void projectFailureShowsAfterLoadingAndOnlyTheCommonEntry();
    void choosingAnEntrySendsItsVariables_data();
    void choosingAnEntrySendsItsVariables();
    void selectingAContractLoadsItsExamples();
    void createAppendsAndSelects();
    void editKeepsPositionAndExamples();
    void historyComparesVersionsAndRestoresOneThroughTheForm();
    void deleteNeedsNoConfirmation();
    void failedDeleteKeepsEverythingAndShowsTheBanner();
    void bannerStaysUntilClosedAndTakesNewerFailures();
    void cancellingAFormSendsNothing_data();
    void cancellingAFormSendsNothing();
    void lateContractListIsDropped();
    void lateExamplesAreDropped();
    void contractCreatedForAnEntryNoLongerShownIsNotListed();
    void badges_data();
    void badges();
    void shapesAndStatusTags();
    void examplesThatDoNotFitTheirShapesAreMarked();
    void rowButtonsPassTheirOwnExample();
    void filter_data();
    void filter();
    void filteredOutSelectionStaysAndProjectChangeKeepsTheFilter();
    void filterMatchesAreShadedAndWalkedInTheDetail();
    void keysWalkTheListAndLoadOnceAtRest();
    void keysOpenTheForms();
    void ctrlReturnSavesAndReturnDoesNot();
    void shapeColouringNeverChangesTheText_data();
    void shapeColouringNeverChangesTheText();
    void shapeBoxFitsItsText_data();
    void shapeBoxFitsItsText();
    void copyButtonsCopyTheStoredText();
    void stalledOrOversizedLoadEndsInTheBanner_data();
    void stalledOrOversizedLoadEndsInTheBanner();
    void savedTextsKeepEveryByte_data();
    void savedTextsKeepEveryByte();
    void refusedSaveBringsTheFormBack_data();
    void refusedSaveBringsTheFormBack();
    void cutCreateReloadsBeforeTheFormComesBack();
    void writeCutAfterItWasStoredIsSentOnce_data();
    void writeCutAfterItWasStoredIsSentOnce();
    void readCutByARestartIsSentAgainUnseen();
    void formSavedOnceThePageIsGoneIsStillSent_data();
    void formSavedOnceThePageIsGoneIsStillSent();
};

void EditorPageTest::startSendsBothRequestsSideBySide() {
    EditorHarness h;
    // With the answers held back, a second request can arrive only if it did not wait for the
    // first answer. That is what shows that the two go out together.
    h.backend.hold();
    h.open(false);
    QVERIFY(h.backend.waitForRequests(2));
    QCOMPARE(h.requestedRoots(), (QStringList{"projects", "contracts"}));
    // Only the centred progress indicator while the contracts load.
    QVERIFY(h.visible(QStringLiteral("editorLoadingIndicator")));
    QVERIFY(!h.visible(QStringLiteral("editorContent")));
    // No project chosen yet: no project id, not the common contracts.
    const Json variables = h.backend.requests().at(1).variables();
    // A projectId left out and a null one mean the same here, so both pass. Request 1 is the
    // contract list, as the order compared above guarantees.
    QVERIFY(!variables.contains("projectId") || variables.at("projectId").is_null());
    QVERIFY(!variables.value("global", false));
    h.backend.release();
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    QCOMPARE(h.rowNames(), (QStringList{"Listar pedidos", "Criar pedido"}));
    // Index -1 means that no entry is chosen: the opening list is neither a project's nor the
    // common one. The slot for the sync targets goes with a project, so it stays hidden.
    QCOMPARE(h.picker()->currentIndex(), -1);
    QVERIFY(!h.visible(QStringLiteral("syncTargetSlot")));
    QVERIFY(h.visible(QStringLiteral("noSelectionText")));
    QCOMPARE(h.bannerText(), QString());
}

void EditorPageTest::projectFailureShowsAfterLoadingAndOnlyTheCommonEntry() {
    EditorHarness h;
    // The projects fail while the contracts load normally, so the page has to show a list and a
    // failure side by side rather than give up the whole load.
    h.backend.on(QStringLiteral("projects"), FakeAnswer::graphqlError(QStringLiteral("boom")));
    h.open();
    // Waited for, since open() ends when the content is shown and the failure may reach the banner
    // after that.
    QTRY_COMPARE(h.bannerText(), QStringLiteral("Exception: boom"));
    // The picker still offers the common entry, as that one does not come from the backend's
    // answer.
    QCOMPARE(h.picker()->count(), 1);
    QCOMPARE(h.picker()->itemText(0), QStringLiteral("\U0001F310 Comuns a todos os projetos"));
    QCOMPARE(h.rowNames().size(), 2);
}

void EditorPageTest::choosingAnEntrySendsItsVariables_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("projectId");
    QTest::addColumn<bool>("global");
    QTest::addColumn<bool>("syncSlot");
    QTest::newRow("a project") << "p-2"
                               << "p-2" << false << true;
    // "__global__" is the data of the common entry and not a project id: choosing it sends global
    // true and no project. The sync slot is for projects, so this row expects none.
    QTest::newRow("the common contracts") << "__global__" << QString() << true << false;
}

void EditorPageTest::choosingAnEntrySendsItsVariables() {
    QFETCH(QString, entry);
    QFETCH(QString, projectId);
    QFETCH(bool, global);
    QFETCH(bool, syncSlot);
    EditorHarness h;
    h.open();
    // A contract is selected first, so that there is a selection for the new choice to clear.
    h.clickRow(0);
    h.waitForExamples();
    // Drops the requests of opening and selecting, so that the wait below is met by what the
    // choice sends.
    h.backend.clearRequests();
    h.choose(entry);
    QVERIFY(h.backend.waitForRequests(1));
    const RecordedRequest request = h.backend.lastRequest();
    QCOMPARE(request.rootField, QStringLiteral("contracts"));
    QCOMPARE(text(request.variables().value("projectId", Json())), projectId);
    QCOMPARE(request.variables().value("global", false), global);
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    // The selection is cleared by a new choice.
    QVERIFY(h.visible(QStringLiteral("noSelectionText")));
    QCOMPARE(h.picker()->currentData().toString(), entry);
    // visible() gives a null pointer for a widget that is not shown, which the comparison turns
    // into the bool of the row.
    QCOMPARE(h.visible(QStringLiteral("syncTargetSlot")) != nullptr, syncSlot);
}

void EditorPageTest::selectingAContractLoadsItsExamples() {
    EditorHarness h;
    h.open();
    // Selecting and the examples' arrival redraw the rows, never rebuild the list.
    QSignalSpy resets(h.list()->model(), &QAbstractItemModel::modelReset);
    // Holds the page between the click and the answer, when the title and the marked row must
    // already be there and the examples not yet. The wait below is for three requests because the
    // two of the opening are still counted.
    h.backend.hold();
    h.clickRow(0);
    QVERIFY(h.backend.waitForRequests(3));
    const RecordedRequest request = h.backend.lastRequest();
    QCOMPARE(request.rootField, QStringLiteral("contractExamples"));
    QCOMPARE(text(request.variables().at("contractId")), QStringLiteral("c-1"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Listar pedidos"));
    QVERIFY(h.visible(QStringLiteral("examplesLoadingIndicator")));
    QVERIFY(!h.visible(QStringLiteral("exampleRows")));
    QVERIFY(h.list()->model()->index(0).data(ContractListModel::SelectedRole).toBool());
    QVERIFY(!h.list()->model()->index(1).data(ContractListModel::SelectedRole).toBool());
    h.backend.release();
    h.waitForExamples();
    QCOMPARE(h.find<QLabel>(QStringLiteral("exampleName"))->text(), QStringLiteral("Ok"));
    // A model reset makes a view drop its current row, so marking a row as selected has to be
    // signalled as a change of that row.
    QCOMPARE(resets.count(), 0);
}

void EditorPageTest::createAppendsAndSelects() {
    EditorHarness h;
    h.open();
    h.backend.on(QStringLiteral("createContract"),
                 FakeAnswer::data({{"createContract",
                                    contractJson(QStringLiteral("c-9"), QStringLiteral("Novo"))}}));
    // The new contract has no examples, unlike the fixed answer of the harness, so the detail must
    // show the text for none.
    h.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(answers::examples({})));
    h.click(QStringLiteral("newContractButton"));
    QTRY_VERIFY(h.topDialog());
    h.saveContractForm(QStringLiteral("Novo"));
    QTRY_COMPARE(h.rowNames(), (QStringList{"Listar pedidos", "Criar pedido", "Novo"}));
    // Request 2 is the create; 0 and 1 were the projects and the contracts of the opening.
    const Json input = h.backend.requests().at(2).variables().at("input");
    QCOMPARE(text(input.at("name")), QStringLiteral("Novo"));
    // The page takes the created contract from the answer, with the id c-9 that the form could not
    // know. It goes to the end of the list, is selected, and has its examples asked for, which
    // makes that the last request.
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(), QStringLiteral("Novo"));
    QVERIFY(h.list()->model()->index(2).data(ContractListModel::SelectedRole).toBool());
    h.waitForExamples();
    QVERIFY(h.visible(QStringLiteral("noExamplesText")));
    QCOMPARE(h.backend.lastRequest().rootField, QStringLiteral("contractExamples"));
}

void EditorPageTest::editKeepsPositionAndExamples() {
    EditorHarness h;
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    // The page shows what the update answers and not what was typed, so the answer has to carry
    // the new name.
    Json updated = contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos v2"));
    h.backend.on(QStringLiteral("updateContract"), FakeAnswer::data({{"updateContract", updated}}));
    h.backend.clearRequests();
    h.click(QStringLiteral("editContractButton"));
    QTRY_VERIFY(h.topDialog());
    h.saveContractForm(QStringLiteral(" v2"));
    // The changed row keeps its place before Criar pedido. The example further down stays shown
    // although its examples were not asked for again.
    QTRY_COMPARE(h.rowNames(), (QStringList{"Listar pedidos v2", "Criar pedido"}));
    QCOMPARE(h.backend.requests().size(), 1);  // no reload of anything
    QCOMPARE(text(h.backend.lastRequest().variables().at("id")), QStringLiteral("c-1"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Listar pedidos v2"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("exampleName"))->text(), QStringLiteral("Ok"));
}

// Two saves leave two versions beside the one read; two chosen show what
// changed with what it does to clients; one restored comes back through the
// form, and is saved with its texts exactly as they were.
void EditorPageTest::historyComparesVersionsAndRestoresOneThroughTheForm() {
    // The order of these locals matters, as they go in reverse: first the harness with its page,
    // then the history the page points to, then the folder the history keeps its file in.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HistoryStore history(folder.path(), QStringLiteral("w-1"));
    EditorHarness h;
    ContractFields first;
    first.id = QStringLiteral("c-1");
    // The name and the shape hold characters that a text widget tends to change: a no-break space,
    // CR LF, a tab before a line end and U+2028. Qt's toPlainText gives a blank for U+00A0 and a
    // line feed for U+2028, so a restore that relied on it would fail the last comparisons.
    first.name = QStringLiteral("Listar\u00a0pedidos");
    first.responseShape =
        QStringLiteral("{\r\n  \"total\": \"Int!\",\r\n  \"nota\": \"a\u00a0b\u2028c\"\t\r\n}");
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts({answers::contract(first)})));
    // Not waiting lets setHistory run before the first list arrives; the version marked
    // "carregado" further down comes from that list.
    h.open(h.signedInClient(), false)->state()->setHistory(&history);
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    h.clickRow(0);
    h.waitForExamples();

    // second changes the types in the response shape and keeps the name; third changes the name
    // and keeps the shape. The wait at the end of the loop depends on this.
    ContractFields second = first;
    second.responseShape = QStringLiteral("{\"total\": \"String\", \"nota\": \"String\"}");
    ContractFields third = second;
    third.name = QStringLiteral("Listar pedidos v3");
    // The form is saved as it opened, with nothing typed. The new contents come from the answer
    // scripted for this round, which the page takes over as the saved contract.
    for (const ContractFields& saved : {second, third}) {
        h.backend.on(QStringLiteral("updateContract"),
                     FakeAnswer::data({{"updateContract", answers::contract(saved)}}));
        h.click(QStringLiteral("editContractButton"));
        QTRY_VERIFY(h.topDialog());
        h.click(QStringLiteral("saveButton"));
        QTRY_COMPARE(h.dialogCount(), 0);
        // Name and shape are awaited together. In the first round the name is the old one and in
        // the second the shape is, so either check alone would be true before the answer of one of
        // the rounds had come.
        QTRY_VERIFY(h.page->state()->contracts().first().responseShape.toOptional() ==
                        saved.responseShape &&
                    h.rowNames() == QStringList{saved.name});
    }

    h.click(QStringLiteral("historyButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("historyDialog")));
    auto* versions = h.find<QListWidget>(QStringLiteral("historyVersionList"));
    // Three versions: the one read at the start and one for each of the two saves.
    QTRY_COMPARE(versions->count(), 3);
    QStringList how;
    for (int row = 0; row < versions->count(); ++row) {
        // Drops what stands before the first middle dot and keeps how the version came about. The
        // newest is on top, so the version that was read is in the last row.
        how.append(versions->item(row)->text().section(QStringLiteral(" \u00b7 "), 1));
    }
    QCOMPARE(how, (QStringList{"editado aqui", "editado aqui", "carregado"}));

    // A plain click selects one row alone and Ctrl adds another to it, which is how the dialog
    // gets one version to restore or two to compare.
    const auto clickVersion = [versions](int row, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(versions->viewport(), Qt::LeftButton, modifiers,
                          versions->visualItemRect(versions->item(row)).center());
    };
    auto* changes = h.find<QLabel>(QStringLiteral("historyChangesText"));
    auto* restore = h.find<QAbstractButton>(QStringLiteral("restoreVersionButton"));
    // Rows 1 and 2 are the first save and the version read. Between them $.total went from "Int!"
    // to "String", which the dialog reports as breaking clients.
    clickVersion(1, {});
    clickVersion(2, Qt::ControlModifier);
    QTRY_VERIFY(changes->isVisible());
    QVERIFY2(changes->text().contains(QStringLiteral("quebra clientes — Response: $.total: ")),
             qPrintable(changes->text()));
    // Restoring takes exactly one version, so the button is off while two are selected; the plain
    // click on row 2 below turns it on and hides the comparison.
    QVERIFY(!restore->isEnabled());

    clickVersion(2, {});
    QTRY_VERIFY(restore->isEnabled());
    QVERIFY(!changes->isVisible());
    h.backend.clearRequests();
    // Restoring sends nothing by itself: it opens the form with the old version and a notice, and
    // the one request counted below goes out when that form is saved.
    h.click(QStringLiteral("restoreVersionButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("contractFormDialog")));
    QVERIFY(h.topDialog()->findChild<QLabel*>(QStringLiteral("ixoDialogNotice"))->isVisible());
    h.click(QStringLiteral("saveButton"));
    QTRY_COMPARE(h.backend.requests().size(), 1);
    const Json input = h.backend.lastRequest().variables().at("input");
    QCOMPARE(text(h.backend.lastRequest().variables().at("id")), first.id);
    // The contract on the page is by now third, with an ordinary blank in its name. What is sent
    // must be the first version to the character, with its no-break space and CR LF.
    QCOMPARE(text(input.at("name")), first.name);
    QCOMPARE(text(input.at("responseShape")), *first.responseShape);
}

void EditorPageTest::deleteNeedsNoConfirmation() {
    EditorHarness h;
    h.open();
    h.clickRow(1);
    h.waitForExamples();
    h.backend.on(QStringLiteral("deleteContract"),
                 FakeAnswer::data({{"deleteContract", {{"success", true}}}}));
    h.click(QStringLiteral("deleteContractButton"));
    // Checked straight after the click, when a question to the user would already be open.
    QCOMPARE(h.dialogCount(), 0);
    // The row goes once the backend has answered, hence the wait. As c-2 was the selected
    // contract, the detail gives way to the text for no selection.
    QTRY_COMPARE(h.rowNames(), QStringList{"Listar pedidos"});
    QCOMPARE(text(h.backend.lastRequest().variables().at("id")), QStringLiteral("c-2"));
    QVERIFY(h.visible(QStringLiteral("noSelectionText")));
    QVERIFY(!h.visible(QStringLiteral("contractDetailView")));
}

void EditorPageTest::failedDeleteKeepsEverythingAndShowsTheBanner() {
    EditorHarness h;
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    // The refusal comes as a GraphQL error in the answer; the banner puts "Exception: " before its
    // message.
    h.backend.on(QStringLiteral("deleteContract"), FakeAnswer::graphqlError(QStringLiteral("no")));
    h.click(QStringLiteral("deleteContractButton"));
    QTRY_COMPARE(h.bannerText(), QStringLiteral("Exception: no"));
    // These checks come after the banner is up, when the failure has been handled: had the row or
    // the detail been removed ahead of the answer, it would be missing here.
    QCOMPARE(h.rowNames().size(), 2);
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Listar pedidos"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("exampleName"))->text(), QStringLiteral("Ok"));
}

void EditorPageTest::bannerStaysUntilClosedAndTakesNewerFailures() {
    EditorHarness h;
    h.open();
    h.backend.on(QStringLiteral("contractExamples"),
                 FakeAnswer::graphqlError(QStringLiteral("first")));
    h.clickRow(0);
    QTRY_COMPARE(h.bannerText(), QStringLiteral("Exception: first"));
    // Successes leave it in place.
    h.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(answers::examples({})));
    h.clickRow(1);
    h.waitForExamples();
    // A successful read of the contracts, after the successful read of c-2's examples; neither may
    // take the banner down.
    h.choose(QStringLiteral("p-1"));
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    QCOMPARE(h.bannerText(), QStringLiteral("Exception: first"));
    // A newer failure replaces the text.
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::graphqlError(QStringLiteral("second")));
    h.choose(QStringLiteral("p-2"));
    QTRY_COMPARE(h.bannerText(), QStringLiteral("Exception: second"));
    QCOMPARE(h.rowNames().size(), 2);  // the previous list stays
    // Only its close button removes it.
    QTest::mouseClick(h.find<ui::ErrorBanner>(QStringLiteral("editorErrorBanner"))->closeButton(),
                      Qt::LeftButton);
    QVERIFY(!h.visible(QStringLiteral("editorErrorBanner")));
}

void EditorPageTest::cancellingAFormSendsNothing_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("new contract") << "newContractButton";
    QTest::newRow("edit contract") << "editContractButton";
    QTest::newRow("new example") << "addExampleButton";
    QTest::newRow("edit example") << "editExampleButton";
}

void EditorPageTest::cancellingAFormSendsNothing() {
    QFETCH(QString, button);
    EditorHarness h;
    h.open();
    // The edit and example buttons work on a selected contract, so one is selected for the whole
    // table, even where the button would not need it.
    h.clickRow(0);
    h.waitForExamples();
    h.backend.clearRequests();
    h.click(button);
    QTRY_VERIFY(h.topDialog());
    // A second click while the form is open opens nothing more.
    QCOMPARE(h.dialogCount(), 1);
    h.click(QStringLiteral("cancelButton"));
    QTRY_COMPARE(h.dialogCount(), 0);
    h.settle();  // nothing is sent afterwards either
    QCOMPARE(h.backend.requests().size(), 0);
    QCOMPARE(h.rowNames().size(), 2);
}

void EditorPageTest::lateContractListIsDropped() {
    EditorHarness h;
    h.open();
    // The single contract in an answer is named after the project asked for, so the row's name
    // tells which of the two answers the list shows.
    h.backend.on(QStringLiteral("contracts"), [](const RecordedRequest& request) {
        const QString project = text(request.variables().value("projectId", Json()));
        return FakeAnswer::data(
            answers::contracts({contractJson(QStringLiteral("c-") + project, project, project)}));
    });
    // Holding the answers keeps the first choice unanswered while the second is made, so both
    // requests are under way together.
    h.backend.hold();
    h.backend.clearRequests();
    h.choose(QStringLiteral("p-1"));
    h.choose(QStringLiteral("p-2"));
    QVERIFY(h.backend.waitForRequests(2));
    // The index counts the held answers from 0: p-1's list is 0 and p-2's is 1.
    h.backend.releaseOne(1);  // p-2 answers first
    QTRY_COMPARE(h.rowNames(), QStringList{"p-2"});
    h.backend.release();  // then p-1's late answer
    // Gives p-1's answer time to arrive. Comparing at once would pass even if that answer replaced
    // the list a moment later.
    h.settle();
    QCOMPARE(h.rowNames(), QStringList{"p-2"});
    QVERIFY(h.visible(QStringLiteral("editorContent")));
}

void EditorPageTest::lateExamplesAreDropped() {
    EditorHarness h;
    h.open();
    // The example is named after the contract asked for, so the name in the detail says whose
    // answer was taken.
    h.backend.on(QStringLiteral("contractExamples"), [](const RecordedRequest& request) {
        const QString contract = text(request.variables().at("contractId"));
        return FakeAnswer::data(answers::examples({answers::example(
            QStringLiteral("e-") + contract, contract, QStringLiteral("of ") + contract)}));
    });
    h.backend.hold();
    h.clickRow(0);
    h.clickRow(1);
    // Four requests: two from the opening and one for each click. The index below counts held
    // answers, so 1 is the second click's and not the second request recorded.
    QVERIFY(h.backend.waitForRequests(4));
    h.backend.releaseOne(1);  // the examples of c-2
    h.waitForExamples();
    QCOMPARE(h.find<QLabel>(QStringLiteral("exampleName"))->text(), QStringLiteral("of c-2"));
    h.backend.release();  // c-1's arrive late
    h.settle();
    // c-1's answer has been delivered by now; it must not replace the examples of c-2, which is
    // the selected contract.
    QCOMPARE(h.find<QLabel>(QStringLiteral("exampleName"))->text(), QStringLiteral("of c-2"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Criar pedido"));
}

void EditorPageTest::contractCreatedForAnEntryNoLongerShownIsNotListed() {
    EditorHarness h;
    h.open();
    h.backend.on(QStringLiteral("createContract"),
                 FakeAnswer::data({{"createContract",
                                    contractJson(QStringLiteral("c-9"), QStringLiteral("Novo"))}}));
    h.click(QStringLiteral("newContractButton"));
    QTRY_VERIFY(h.topDialog());
    // Held from here on, with the form already open, so the create and p-2's list are the two held
    // answers, 0 and 1.
    h.backend.hold();
    h.backend.clearRequests();
    h.saveContractForm(QStringLiteral("Novo"));
    // Waiting for the create to arrive fixes it as answer 0 and makes sure it was sent before
    // another entry is chosen.
    QVERIFY(h.backend.waitForRequests(1));
    h.choose(QStringLiteral("p-2"));
    QVERIFY(h.backend.waitForRequests(2));
    h.backend.releaseOne(1);  // p-2's list first
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    h.backend.release();  // then the contract created while p-1 was shown
    h.settle();
    // The fake gives p-2 the same two rows as the start, so the point is that Novo is not added to
    // them. It is not selected either, which is why no examples are asked for.
    QCOMPARE(h.rowNames(), (QStringList{"Listar pedidos", "Criar pedido"}));
    QVERIFY(h.visible(QStringLiteral("noSelectionText")));
    QVERIFY(!h.requestedRoots().contains(QStringLiteral("contractExamples")));
}

void EditorPageTest::badges_data() {
    QTest::addColumn<std::optional<QString>>("projectId");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("badges");
    // The common badge comes before the one for the source. INTROSPECTED shows AUTO and OPENAPI
    // shows API, while MANUAL has no badge of its own.
    QTest::newRow("common, introspected")
        << std::optional<QString>() << "INTROSPECTED" << QStringList{"\U0001F310 COMUM", "AUTO"};
    QTest::newRow("project, manual") << std::optional<QString>("p-1") << "MANUAL" << QStringList{};
    QTest::newRow("project, openapi")
        << std::optional<QString>("p-1") << "OPENAPI" << QStringList{"API"};
    QTest::newRow("empty project id is not common")
        << std::optional<QString>("") << "MANUAL" << QStringList{};
    QTest::newRow("common, manual")
        << std::optional<QString>() << "MANUAL" << QStringList{"\U0001F310 COMUM"};
}

void EditorPageTest::badges() {
    QFETCH(std::optional<QString>, projectId);
    QFETCH(QString, source);
    QFETCH(QStringList, badges);
    ContractFields f;
    f.projectId = projectId;
    f.source = source;
    // Goes through fromJson, so that the row is tested from the backend's answer on. badgesOf
    // works on the contract alone and needs neither a page nor a view.
    const Contract contract = Contract::fromJson(answers::contract(f));
    QCOMPARE(ContractRowDelegate::badgesOf(contract), badges);
}

void EditorPageTest::shapesAndStatusTags() {
    EditorHarness h;
    // c-1 has no path and a response shape with blanks around it; c-2 has a request shape made of
    // blanks. Blanks count as text and are shown as stored, while the dash is for a shape with
    // nothing to show.
    ContractFields f;
    f.id = QStringLiteral("c-1");
    f.pathOrOperation = std::nullopt;
    f.requestShape = QStringLiteral("");
    f.responseShape = QStringLiteral("  {\n  \"a\": 1 }  ");
    Json blank = contractJson(QStringLiteral("c-2"), QStringLiteral("b"));
    blank["requestShape"] = "   ";
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts({answers::contract(f), blank})));
    h.backend.on(QStringLiteral("contractExamples"),
                 FakeAnswer::data(answers::examples(
                     {answers::example(QStringLiteral("e-1"), QStringLiteral("c-1"),
                                       QStringLiteral("a"), 201),
                      answers::example(QStringLiteral("e-2"), QStringLiteral("c-1"),
                                       QStringLiteral("b"), std::nullopt)})));
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    QVERIFY(!h.visible(QStringLiteral("contractPathText")));
    QCOMPARE(h.find<ShapeBox>(QStringLiteral("requestShapeBox"))->toPlainText(),
             QStringLiteral("\u2014"));
    QCOMPARE(h.find<ShapeBox>(QStringLiteral("responseShapeBox"))->toPlainText(),
             QStringLiteral("  {\n  \"a\": 1 }  "));
    QStringList tags;
    // Hidden tags are passed over, since the search goes through the whole window and not just the
    // rows on show.
    for (QLabel* tag : h.window->findChildren<QLabel*>(QStringLiteral("exampleStatusTag"))) {
        if (tag->isVisible()) {
            tags.append(tag->text());
        }
    }
    // The second example has no status code, which its tag shows as a dash.
    QCOMPARE(tags, (QStringList{"201", "\u2014"}));

    h.clickRow(1);
    h.waitForExamples();
    QCOMPARE(h.find<ShapeBox>(QStringLiteral("requestShapeBox"))->toPlainText(),
             QStringLiteral("   "));
    QCOMPARE(h.find<ShapeBox>(QStringLiteral("responseShapeBox"))->toPlainText(),
             QStringLiteral("\u2014"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractPathText"))->text(),
             QStringLiteral("GET /orders"));
}

void EditorPageTest::examplesThatDoNotFitTheirShapesAreMarked() {
    EditorHarness h;
    ContractFields f;
    // "number" in a shape takes whole and decimal numbers alike: the 10 and the 2.5 of e-1 both
    // fit.
    f.requestShape = QStringLiteral("{\"id\": \"number\"}");
    f.responseShape = QStringLiteral("{\"items\": [{\"total\": \"number\"}]}");
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts({answers::contract(f)})));
    // Takes an ordinary example and replaces its two texts. They are stored as strings, whether or
    // not they hold JSON, which is what makes e-4 possible.
    const auto example = [](const QString& id, const QString& name, std::optional<int> status,
                            const char* request, const char* response) {
        Json e = answers::example(id, QStringLiteral("c-1"), name, status);
        e["requestExample"] = request;
        e["responseExample"] = response;
        return e;
    };
    h.backend.on(
        QStringLiteral("contractExamples"),
        FakeAnswer::data(answers::examples({
            example(QStringLiteral("e-1"), QStringLiteral("Confere"), 200, R"({"id": 1})",
                    R"({"items": [{"total": 10}, {"total": 2.5}]})"),
            example(QStringLiteral("e-2"), QStringLiteral("Total em texto"), 200, R"({"id": 1})",
                    R"({"items": [{"total": 10}, {"total": "10"}]})"),
            // An error answer: its response is not what the shape describes.
            example(QStringLiteral("e-3"), QStringLiteral("Erro"), 404, R"({"id": 1})",
                    R"({"error": "x"})"),
            // Not JSON: nothing to compare.
            example(QStringLiteral("e-4"), QStringLiteral("Livre"), 200, "id 1", "tudo certo"),
            example(QStringLiteral("e-5"), QStringLiteral("Sem id"), std::nullopt, R"({})",
                    R"({"items": [], "extra": true})"),
        })));
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    // Gives the tag of one example's row, or null when that row shows none. A row that cannot be
    // found ends the test, so null is not mistaken for a missing row; failNow does not come back,
    // hence no return after it.
    const auto tagOf = [&h](const QString& id) -> QAbstractButton* {
        for (QWidget* row : h.window->findChildren<QWidget*>(QStringLiteral("exampleRow"))) {
            if (row->isVisible() && row->property("exampleId").toString() == id) {
                auto* tag = row->findChild<QAbstractButton*>(QStringLiteral("exampleFitTag"));
                return tag != nullptr && tag->isVisible() ? tag : nullptr;
            }
        }
        failNow(QStringLiteral("no row of %1").arg(id));
    };
    QVERIFY(!tagOf(QStringLiteral("e-1")));
    QVERIFY(!tagOf(QStringLiteral("e-3")));
    QVERIFY(!tagOf(QStringLiteral("e-4")));
    // One of the two totals in e-2 is a text. Positions in a list count from 0, so the second item
    // is $.items[1]; the first one fits and is not mentioned.
    QAbstractButton* tag = tagOf(QStringLiteral("e-2"));
    QVERIFY(tag);
    QCOMPARE(tag->accessibleName(), QStringLiteral("Não confere com o shape: 1 diferença"));
    QCOMPARE(tag->toolTip(),
             QStringLiteral("Response: $.items[1].total: número no shape, texto no exemplo"));
    // e-5 has no status code and its response is compared all the same. Its request lacks id and
    // its response has extra, one line for each with the request first, while the empty items list
    // fits.
    QVERIFY(tagOf(QStringLiteral("e-5")));
    QCOMPARE(tagOf(QStringLiteral("e-5"))->toolTip(),
             QStringLiteral("Request: $.id: falta no exemplo\n"
                            "Response: $.extra: não está no shape"));

    // The tag shows and hides the differences under its row.
    QWidget* row = tag->parentWidget();
    // Searched from the tag's parent down, so that this is the label of e-2's row and not that of
    // another example.
    auto* differences = row->findChild<QLabel*>(QStringLiteral("exampleDifferences"));
    QVERIFY(differences && !differences->isVisible());
    QTest::mouseClick(tag, Qt::LeftButton);
    QVERIFY(differences->isVisible());
    QCOMPARE(differences->text(),
             QStringLiteral("Response: $.items[1].total: número no shape, texto no exemplo"));
    QTest::mouseClick(tag, Qt::LeftButton);
    QVERIFY(!differences->isVisible());

    // A shape edited to take texts too: the example fits, the tag goes.
    ContractFields edited = f;
    // With "number | string" the text "10" of e-2 fits. The form is saved unchanged and the new
    // shape comes with the answer; the examples have to be compared with it again. e-5 still lacks
    // id and has extra, so its tag stays.
    edited.responseShape = QStringLiteral("{\"items\": [{\"total\": \"number | string\"}]}");
    h.backend.on(QStringLiteral("updateContract"),
                 FakeAnswer::data({{"updateContract", answers::contract(edited)}}));
    h.click(QStringLiteral("editContractButton"));
    QTRY_VERIFY(h.topDialog());
    h.click(QStringLiteral("saveButton"));
    // Looked up again with tagOf instead of using the earlier pointer, as the rows may have been
    // built anew after the save.
    QTRY_VERIFY(!tagOf(QStringLiteral("e-2")));
    QVERIFY(tagOf(QStringLiteral("e-5")));
}

void EditorPageTest::rowButtonsPassTheirOwnExample() {
    EditorHarness h;
    // Three examples, so that the middle one can be deleted: had its button passed the first or
    // the last example, the id sent would tell.
    h.backend.on(
        QStringLiteral("contractExamples"),
        FakeAnswer::data(answers::examples(
            {answers::example(QStringLiteral("e-1"), QStringLiteral("c-1"), QStringLiteral("um")),
             answers::example(QStringLiteral("e-2"), QStringLiteral("c-1"), QStringLiteral("dois")),
             answers::example(QStringLiteral("e-3"), QStringLiteral("c-1"),
                              QStringLiteral("três"))})));
    h.backend.on(QStringLiteral("deleteContractExample"),
                 FakeAnswer::data({{"deleteContractExample", {{"success", true}}}}));
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    // The rows are taken in the order of the answer, so the one at index 1 is e-2.
    const auto rows = h.window->findChildren<QWidget*>(QStringLiteral("exampleRow"));
    QCOMPARE(rows.size(), 3);
    QTest::mouseClick(
        rows.at(1)->findChild<QAbstractButton*>(QStringLiteral("deleteExampleButton")),
        Qt::LeftButton);
    QTRY_COMPARE(h.backend.lastRequest().rootField, QStringLiteral("deleteContractExample"));
    QCOMPARE(text(h.backend.lastRequest().variables().at("exampleId")), QStringLiteral("e-2"));
    // Reads the visible names, because the widgets of a deleted example may still exist for a
    // moment after it left the page.
    const auto shownNames = [&h] {
        QStringList names;
        for (QLabel* name : h.window->findChildren<QLabel*>(QStringLiteral("exampleName"))) {
            if (name->isVisible()) {
                names.append(name->text());
            }
        }
        return names;
    };
    QTRY_COMPARE(shownNames(), (QStringList{"um", "três"}));

    // The edit button opens the form with that row's example.
    const auto shown = h.window->findChildren<QWidget*>(QStringLiteral("exampleRow"));
    QWidget* last = nullptr;
    // Found by its exampleId and not by its place, which changed when e-2 went.
    for (QWidget* row : shown) {
        if (row->isVisible() && row->property("exampleId").toString() == QStringLiteral("e-3")) {
            last = row;
        }
    }
    QVERIFY(last);
    QTest::mouseClick(last->findChild<QAbstractButton*>(QStringLiteral("editExampleButton")),
                      Qt::LeftButton);
    QTRY_VERIFY(h.topDialog());
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("exampleNameField"))->text(),
             QStringLiteral("três"));
}

namespace {

// Sets the two texts that the table of filters searches, the name and the path or operation.
Json namedContract(const QString& id, const QString& name, const QString& path) {
    ContractFields f;
    f.id = id;
    f.name = name;
    f.pathOrOperation = path;
    return answers::contract(f);
}

// Four contracts to filter.
void scriptFilterList(EditorHarness& h) {
    // One contract for each kind of match: c-1 has an accent in its name, c-2 holds "orders" in
    // its path alone, c-3 in both name and path, and c-4 has accented capitals.
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts(
                     {namedContract(QStringLiteral("c-1"), QStringLiteral("Listar domínios"),
                                    QStringLiteral("GET /api/domains")),
                      namedContract(QStringLiteral("c-2"), QStringLiteral("Criar pedido"),
                                    QStringLiteral("POST /api/orders")),
                      namedContract(QStringLiteral("c-3"), QStringLiteral("Query.orders"),
                                    QStringLiteral("orders")),
                      namedContract(QStringLiteral("c-4"), QStringLiteral("AÇÃO Única"),
                                    QStringLiteral("PUT /api/acoes/{id}"))})));
}

// The contracts whose examples were asked for, in order.
QStringList requestedContracts(const EditorHarness& h) {
    // Requests for other roots are passed over, so the result is the order in which contracts came
    // to rest in the detail.
    QStringList ids;
    for (const RecordedRequest& request : h.backend.requests()) {
        if (request.rootField == QLatin1String("contractExamples")) {
            ids.append(text(request.variables().at("contractId")));
        }
    }
    return ids;
}

// The names the list shows, in order.
QStringList shownNames(const EditorHarness& h) {
    // Reads the model the view is on, after the filter, unlike rowNames(). The position of a name
    // here is the row that clickRow() takes.
    QStringList names;
    const QAbstractItemModel* shown = h.list()->listView()->model();
    for (int row = 0; row < shown->rowCount(); ++row) {
        names.append(shown->index(row, 0).data().toString());
    }
    return names;
}

// The field is cleared first, so that the new text stands alone. Text with other characters is set
// in one step; the filter ends on the same text, without the stages in between.
void typeFilter(const EditorHarness& h, const QString& text) {
    QLineEdit* field = h.find<QLineEdit>(QStringLiteral("contractFilterField"));
    field->clear();
    // Typed key by key where the test keyboard has the keys (ASCII).
    bool ascii = true;
    for (const QChar c : text) {
        ascii = ascii && c.unicode() < 0x80;
    }
    if (ascii) {
        QTest::keyClicks(field, text);
    } else {
        field->setText(text);
    }
}

}  // namespace

void EditorPageTest::filter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // "1 de 4" is the rows shown out of the rows in the list. With nothing typed the label is
    // hidden, which the test reads as an empty text.
    QTest::addColumn<QString>("count");
    QTest::newRow("nothing typed")
        << "" << QStringList{"Listar domínios", "Criar pedido", "Query.orders", "AÇÃO Única"} << "";
    QTest::newRow("any case") << "LISTAR" << QStringList{"Listar domínios"} << "1 de 4";
    QTest::newRow("without accents") << "dominio" << QStringList{"Listar domínios"} << "1 de 4";
    QTest::newRow("accents typed, none stored")
        << "pédido" << QStringList{"Criar pedido"} << "1 de 4";
    QTest::newRow("capital accents") << "acao unica" << QStringList{"AÇÃO Única"} << "1 de 4";
    // c-2 is found by its path and c-3 by its name and its operation; a contract that matches
    // twice is still listed once.
    QTest::newRow("path or operation")
        << "orders" << QStringList{"Criar pedido", "Query.orders"} << "2 de 4";
    QTest::newRow("path only") << "/api/acoes" << QStringList{"AÇÃO Única"} << "1 de 4";
    QTest::newRow("no match") << "zzz" << QStringList{} << "0 de 4";
    QTest::newRow("blanks around") << "  criar  " << QStringList{"Criar pedido"} << "1 de 4";
}

void EditorPageTest::filter() {
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);
    EditorHarness h;
    scriptFilterList(h);
    h.open();
    h.backend.clearRequests();
    typeFilter(h, typed);
    // Compared without a wait, so the filter has to take effect while the keys are being handled.
    QCOMPARE(shownNames(h), shown);
    QWidget* counter = h.visible(QStringLiteral("contractFilterCount"));
    QCOMPARE(counter ? static_cast<QLabel*>(counter)->text() : QString(), count);
    // The text for no matches must be there exactly when the list is empty, so a filter that
    // leaves a row must not bring it up.
    QCOMPARE(h.visible(QStringLiteral("noMatchingContractsText")) != nullptr, shown.isEmpty());
    QCOMPARE(h.backend.requests().size(), 0);  // filtering asks nothing
    // Escape clears it.
    QTest::keyClick(h.find<QLineEdit>(QStringLiteral("contractFilterField")), Qt::Key_Escape);
    QCOMPARE(shownNames(h).size(), 4);
    QVERIFY(!h.visible(QStringLiteral("contractFilterCount")));
}

void EditorPageTest::filteredOutSelectionStaysAndProjectChangeKeepsTheFilter() {
    EditorHarness h;
    scriptFilterList(h);
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    typeFilter(h, QStringLiteral("orders"));
    QCOMPARE(shownNames(h), (QStringList{"Criar pedido", "Query.orders"}));
    // The selected contract, filtered out of view, stays in the detail.
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Listar domínios"));
    // A click on a shown row selects that row's contract.
    h.clickRow(1);
    // Row 1 of the filtered list is Query.orders, while row 1 of the whole list is Criar pedido,
    // so the title shows that the click was taken through the filter.
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
                 QStringLiteral("Query.orders"));
    // The fake answers p-2 with the same four contracts, so the filter left in the field must
    // reduce the newly read list to the same two.
    h.choose(QStringLiteral("p-2"));
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    QCOMPARE(h.find<QLineEdit>(QStringLiteral("contractFilterField"))->text(),
             QStringLiteral("orders"));
    QCOMPARE(shownNames(h), (QStringList{"Criar pedido", "Query.orders"}));
}

// The detail follows the filter: every match in the shapes shaded over the
// JSON colours with the text untouched, the first one scrolled to; Enter
// and F3 go on to the next match, then to the next contract the list shows,
// and with Shift back.
void EditorPageTest::filterMatchesAreShadedAndWalkedInTheDetail() {
    EditorHarness h;
    ContractFields first;
    first.id = QStringLiteral("c-1");
    first.name = QStringLiteral("Listar pedidos");
    first.requestShape =
        QStringLiteral("{\r\n  \"orderId\": \"ID!\",\r\n  \"itens\": [{\"ORDERID\": 1}]\r\n}");
    first.responseShape = QStringLiteral("{\"total\": 1}");
    // Does not hold "orderid", so the filter takes it out and the walk must step over it.
    ContractFields none;
    none.id = QStringLiteral("c-2");
    none.name = QStringLiteral("Criar cupom");
    ContractFields last;
    last.id = QStringLiteral("c-3");
    last.name = QStringLiteral("Query.pedido");
    // Neither the name nor the operation of c-3 holds "orderid". It stays in the list because of
    // its response shape, so the filter searches the shapes as well.
    last.pathOrOperation = QStringLiteral("pedido");
    last.responseShape = QStringLiteral("{\"orderId\": \"ID!\"}");
    h.backend.on(
        QStringLiteral("contracts"),
        FakeAnswer::data(answers::contracts(
            {answers::contract(first), answers::contract(none), answers::contract(last)})));
    h.open();
    auto* request = h.find<ShapeBox>(QStringLiteral("requestShapeBox"));
    auto* response = h.find<ShapeBox>(QStringLiteral("responseShapeBox"));
    QLineEdit* filter = h.find<QLineEdit>(QStringLiteral("contractFilterField"));
    const auto title = [&] { return h.find<QLabel>(QStringLiteral("contractTitle"))->text(); };
    // Where the detail is: the contract, then the current match in each box.
    const auto at = [&] {
        // -1 stands for no current match in a box: "Listar pedidos 0 -1" is the first match of the
        // request box and none in the response box. Comparing one text keeps a check from passing
        // with the title of one contract and the match of another.
        return QStringLiteral("%1 %2 %3")
            .arg(title())
            .arg(request->currentMatch())
            .arg(response->currentMatch());
    };

    typeFilter(h, QStringLiteral("orderid"));
    QCOMPARE(shownNames(h), (QStringList{"Listar pedidos", "Query.pedido"}));
    QCOMPARE(static_cast<QLabel*>(h.visible(QStringLiteral("contractFilterCount")))->text(),
             QStringLiteral("2 de 3"));
    // Nothing selected yet: Enter selects the first contract shown.
    QTest::keyClick(filter, Qt::Key_Return);
    // Waited for because this Enter changes the contract; steps between two matches of one
    // contract are compared at once.
    QTRY_COMPARE(at(), QStringLiteral("Listar pedidos 0 -1"));
    h.waitForExamples();
    // Matches are places in the stored text, CR LF and all.
    const int lower = int(first.requestShape->indexOf(QStringLiteral("orderId")));
    const int capitals = int(first.requestShape->indexOf(QStringLiteral("ORDERID")));
    // In the stored text the two matches start at 6 and 38. With the CRs dropped they would be at
    // 5 and 36, as one CR stands before the first and two before the second. Both are 7 long and
    // found whatever their case.
    QCOMPARE(request->matches(), (QList<std::pair<int, int>>{{lower, 7}, {capitals, 7}}));
    QCOMPARE(request->shownText().mid(lower, 7), QStringLiteral("orderId"));
    QCOMPARE(request->shownText().mid(capitals, 7), QStringLiteral("ORDERID"));
    QCOMPARE(response->matches(), (QList<std::pair<int, int>>{}));
    QCOMPARE(request->shownText(), *first.requestShape);
    QVERIFY(request->isColoured());

    // This goes to the second match of the request box. c-1 has none in its response, so the Enter
    // after it leaves for c-3, which has its one match in the response box.
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(at(), QStringLiteral("Listar pedidos 1 -1"));
    QTest::keyClick(filter, Qt::Key_Return);
    QTRY_COMPARE(at(), QStringLiteral("Query.pedido -1 0"));
    h.waitForExamples();
    QCOMPARE(response->matchCount(), 1);
    // Round the list, and back into a contract at its last match.
    QTest::keyClick(filter, Qt::Key_Return);
    QTRY_COMPARE(at(), QStringLiteral("Listar pedidos 0 -1"));
    h.waitForExamples();
    // Back from the first match of the first contract goes round to the last contract shown. One
    // more step back enters c-1 at match 1, its last, and not at 0.
    QTest::keyClick(filter, Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(at(), QStringLiteral("Query.pedido -1 0"));
    h.waitForExamples();
    QTest::keyClick(filter, Qt::Key_Return, Qt::ShiftModifier);
    QTRY_COMPARE(at(), QStringLiteral("Listar pedidos 1 -1"));
    h.waitForExamples();
    // F3 and Shift+F3 do the same from anywhere in the page.
    h.list()->listView()->setFocus();
    QTest::keyClick(h.list()->listView(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(at(), QStringLiteral("Listar pedidos 0 -1"));
    QTest::keyClick(h.list()->listView(), Qt::Key_F3);
    QCOMPARE(at(), QStringLiteral("Listar pedidos 1 -1"));

    // A name match: the contract is shown, its shapes hold nothing to shade.
    typeFilter(h, QStringLiteral("pedido"));
    // "pedido" is in the name of c-1 and not in its shapes, so the contract stays in the list
    // while the matches of the filter before are gone from both boxes.
    QCOMPARE(at(), QStringLiteral("Listar pedidos -1 -1"));
    QCOMPARE(request->matchCount(), 0);
    // No text: nothing shaded, and Enter does nothing.
    filter->clear();
    QCOMPARE(request->matchCount(), 0);
    QTest::keyClick(filter, Qt::Key_Return);
    QCOMPARE(at(), QStringLiteral("Listar pedidos -1 -1"));
    // After all the shading the text is still the stored one, CR LF included, so shading has to be
    // formatting and not an edit.
    QCOMPARE(request->shownText(), *first.requestShape);
}

void EditorPageTest::keysWalkTheListAndLoadOnceAtRest() {
    EditorHarness h;
    scriptFilterList(h);
    h.open();
    QListView* view = h.list()->listView();
    view->setFocus();
    h.backend.clearRequests();
    // Row 0 is current to begin with. Three steps down reach row 3 and one up row 2, which is
    // Query.orders or c-3; the rows passed on the way must not be asked for.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    // Nothing is loaded while the keys move on ...
    QCOMPARE(h.backend.requests().size(), 0);
    // ... and once they rest, the examples of the row reached, once.
    // (Taking the focus made the first row current: the walk went from there.)
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
                 QStringLiteral("Query.orders"));
    QVERIFY(h.backend.waitForRequests(1));
    QCOMPARE(requestedContracts(h), QStringList{"c-3"});
    // End and Home reach the last and the first row; examples that arrive
    // for the row left behind while the keys move on do not pull the walk back.
    h.backend.hold();
    // The answers are held from here, so that c-4's examples are still to come when Home moves on
    // to the first row.
    QTest::keyClick(view, Qt::Key_End);
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
                 QStringLiteral("AÇÃO Única"));
    // The End walk rested after any rest the first walk could still have had
    // pending: no other load came between.
    QVERIFY(h.backend.waitForRequests(2));
    QCOMPARE(requestedContracts(h), (QStringList{"c-3", "c-4"}));
    QTest::keyClick(view, Qt::Key_Home);
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
                 QStringLiteral("Listar domínios"));
    // c-4's answer comes now, for a row already left. The settling below gives a wrong jump back
    // the time to happen before the title is compared.
    h.backend.release();
    h.waitForExamples();
    h.settle();
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Listar domínios"));
    // Three rests, three requests, in the order of the walk: neither the rows passed over nor the
    // late answer caused another.
    QCOMPARE(requestedContracts(h), (QStringList{"c-3", "c-4", "c-1"}));
    // "/" leads to the filter.
    QTest::keyClick(view, Qt::Key_Slash);
    QCOMPARE(QApplication::focusWidget(), h.find<QLineEdit>(QStringLiteral("contractFilterField")));
}

void EditorPageTest::keysOpenTheForms() {
    EditorHarness h;
    h.open();
    // Sent to the window and not to a field, as the page's keys have to work wherever the focus
    // is.
    QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_F));
    QCOMPARE(QApplication::focusWidget(), h.find<QLineEdit>(QStringLiteral("contractFilterField")));
    QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QTRY_VERIFY(h.topDialog());
    QCOMPARE(static_cast<ui::Dialog*>(h.topDialog())->title(), QStringLiteral("Novo Contrato"));
    // No page key acts while a dialog is open.
    QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_N));
    QCOMPARE(h.dialogCount(), 1);
    // Goes to the widget that has the focus, which is inside the dialog by now, so Escape closes
    // the dialog from within.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(h.dialogCount(), 0);
    // F2 edits the selected contract; with none it does nothing.
    QCoreApplication::sendPostedEvents();
    // No contract has been selected since the page opened, so there is none to edit.
    QTest::keySequence(h.window.get(), QKeySequence(Qt::Key_F2));
    QCOMPARE(h.dialogCount(), 0);
    h.clickRow(1);
    h.waitForExamples();
    // (The offscreen platform may leave the window inactive by now.)
    h.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QTest::keySequence(h.window.get(), QKeySequence(Qt::Key_F2));
    QTRY_VERIFY(h.topDialog());
    QCOMPARE(static_cast<ui::Dialog*>(h.topDialog())->title(), QStringLiteral("Editar Contrato"));
    // The title alone would fit either contract; the name in the field shows that the form was
    // opened for row 1.
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("contractNameField"))->text(),
             QStringLiteral("Criar pedido"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_COMPARE(h.dialogCount(), 0);
    // Ctrl+R reloads the contracts.
    QCoreApplication::sendPostedEvents();
    // Drops the requests of opening and selecting, so that the one awaited is the reload.
    h.backend.clearRequests();
    QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
    QVERIFY(h.backend.waitForRequests(1));
    QCOMPARE(h.backend.lastRequest().rootField, QStringLiteral("contracts"));
}

void EditorPageTest::ctrlReturnSavesAndReturnDoesNot() {
    EditorHarness h;
    h.open();
    h.backend.on(QStringLiteral("createContract"),
                 FakeAnswer::data({{"createContract",
                                    contractJson(QStringLiteral("c-9"), QStringLiteral("Novo"))}}));
    h.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(answers::examples({})));
    h.click(QStringLiteral("newContractButton"));
    QTRY_VERIFY(h.topDialog());
    h.type(QStringLiteral("contractNameField"), QStringLiteral("Novo"));
    QLineEdit* name = h.find<ui::TextField>(QStringLiteral("contractNameField"))->lineEdit();
    // Return in the one-line name field must not save the form, which a dialog's default button
    // could otherwise do.
    QTest::keyClick(name, Qt::Key_Return);
    QPlainTextEdit* shape = h.find<ui::TextArea>(QStringLiteral("requestShapeField"))->textEdit();
    QTest::keyClicks(shape, QStringLiteral("{"));
    QTest::keyClick(shape, Qt::Key_Return);
    QTest::keyClicks(shape, QStringLiteral("}"));
    QCOMPARE(h.dialogCount(), 1);
    QCOMPARE(shape->toPlainText(), QStringLiteral("{\n}"));
    // With Ctrl the same key saves instead of breaking the line. It must leave no line break of
    // its own behind, which the comparison of the sent shape with "{\n}" shows.
    QTest::keyClick(shape, Qt::Key_Return, Qt::ControlModifier);
    QTRY_COMPARE(h.rowNames(), (QStringList{"Listar pedidos", "Criar pedido", "Novo"}));
    QCOMPARE(h.dialogCount(), 0);
    // Request 2 is the create, after the two of the opening.
    const Json input = h.backend.requests().at(2).variables().at("input");
    QCOMPARE(text(input.at("requestShape")), QStringLiteral("{\n}"));
}

void EditorPageTest::shapeColouringNeverChangesTheText_data() {
    QTest::addColumn<QString>("shape");
    // Tells whether the box takes the text for JSON it colours. The text itself must come back
    // unchanged in either case.
    QTest::addColumn<bool>("coloured");
    QTest::newRow("object") << "{\n  \"a\": [1, -2.5e3, true, null],\n  \"b\": \"x\"\n}" << true;
    QTest::newRow("lone string") << "\"only a string\"" << true;
    QTest::newRow("invalid") << "{ \"a\": 1, }" << false;
    QTest::newRow("not json at all") << "POST /orders -> 201" << false;
    // Thirty digits fit neither a 64-bit integer nor, exactly, a double, so a box that wrote the
    // parsed value back would show other digits.
    QTest::newRow("huge number") << "[123456789012345678901234567890]" << true;
    // The escapes must stay as they were written and not turn into the characters they name.
    QTest::newRow("unicode escapes") << "{\"\\u00e9\": \"\\ud83c\\udf10 \\\"q\\\"\"}" << true;
    QTest::newRow("blanks around") << "  \n {\"a\":1}\n  " << true;
    QString big = QStringLiteral("[");
    // Each piece ends in a comma, so the "{}]" added after the loop makes the whole a valid list.
    // It stays plain because of its size and not because of a mistake in it.
    while (big.size() < 300 * 1024) {
        big += QStringLiteral("{\"k\": \"vvvvvvvvvvvvvvvvvvvv\", \"n\": 12345},\n");
    }
    big += QStringLiteral("{}]");
    QTest::newRow("300 KB, plain") << big << false;
}

void EditorPageTest::shapeColouringNeverChangesTheText() {
    QFETCH(QString, shape);
    QFETCH(bool, coloured);
    // A box on its own, with no page and no window: setShape alone has to settle both the text and
    // its colours.
    ShapeBox box;
    box.resize(400, 200);
    box.setShape(shape);
    QCOMPARE(box.toPlainText(), shape);
    QCOMPARE(box.isColoured(), coloured);
    // Another text replaces it whole, colours included.
    box.setShape(QStringLiteral("plain"));
    QCOMPARE(box.toPlainText(), QStringLiteral("plain"));
    QVERIFY(!box.isColoured());
    // And the first one again is shown as at first.
    box.setShape(shape);
    QCOMPARE(box.toPlainText(), shape);
    QCOMPARE(box.isColoured(), coloured);
}

void EditorPageTest::shapeBoxFitsItsText_data() {
    QTest::addColumn<QString>("shape");
    QTest::newRow("one line") << "{}";
    QTest::newRow("ending in CR") << "{}\r";
    // The line ends are where counting line feeds would give a wrong number of rows: a lone CR and
    // U+2029 split lines too, and CR LF is one end and not two. An end at the very end of the text
    // opens one more, empty row.
    QTest::newRow("ending in LF") << "{}\n";
    QTest::newRow("ending in CR LF") << "{}\r\n";
    QTest::newRow("lines split by CR") << "{\r  \"a\": 1,\r  \"b\": 2\r}";
    QTest::newRow("paragraph separator") << QStringLiteral("{}\u2029{}");
    QTest::newRow("blank lines at the end") << "{}\n\n\r\n";
    // 300 letters without a blank cannot be wrapped between words, so the word itself has to be
    // split over several rows.
    QTest::newRow("one word wider than the box") << QString(300, QLatin1Char('x'));
    QTest::newRow("words wider than the box")
        << QStringLiteral("{\"description\": \"%1\"}")
               .arg(QStringLiteral("um texto longo com palavras ").repeated(8));
}

// The box takes the height of its lines: it shows them all, with no scroll
// bar, and no more than a line's height besides.
void EditorPageTest::shapeBoxFitsItsText() {
    QFETCH(QString, shape);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new ShapeBox;
    layout->addWidget(box);
    // The stretch takes the height left over in the window. Without it the layout could spread the
    // box over that height, and the box's own would not be measured.
    layout->addStretch();
    window.resize(320, 600);
    box->setShape(shape);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Layout requests are posted events; delivering them settles the height before it is measured.
    QCoreApplication::sendPostedEvents();
    // A box at its greatest height may need its scroll bar, so the texts must stay below that
    // height for the next two checks to mean anything.
    QVERIFY(box->height() < ShapeBox::kMaxHeight);
    QVERIFY(!box->verticalScrollBar()->isVisible());
    QCOMPARE(box->verticalScrollBar()->maximum(), 0);
    // rowCount has to count wrapped rows, since 300 letters are one line of text but several rows,
    // and the bound below is built on rows. For "{}" that is one row, so the height must stay
    // under two line spacings plus the padding above and below.
    const int lines = box->rowCount();
    const int margins = 2 * ShapeBox::kPadding;
    QVERIFY2(box->height() < (lines + 1) * box->fontMetrics().lineSpacing() + margins,
             qPrintable(QStringLiteral("%1 px for %2 lines").arg(box->height()).arg(lines)));
}

void EditorPageTest::copyButtonsCopyTheStoredText() {
    EditorHarness h;
    ContractFields f;
    f.id = QStringLiteral("c-1");
    // The blanks in front and the line feed at the end belong to the stored text and must reach
    // the clipboard with it.
    f.requestShape = QStringLiteral("  {\"a\": 1}\n");
    f.responseShape = std::nullopt;
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts({answers::contract(f)})));
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    QClipboard* clipboard = QGuiApplication::clipboard();
    h.click(QStringLiteral("copyRequestShapeButton"));
    QCOMPARE(clipboard->text(), QStringLiteral("  {\"a\": 1}\n"));
    h.click(QStringLiteral("copyPathButton"));
    QCOMPARE(clipboard->text(), QStringLiteral("GET /orders"));
    // Nothing to copy for an absent shape.
    QVERIFY(!h.visible(QStringLiteral("copyResponseShapeButton")));
}

// The macro needs just the class declared above, so the functions defined after it belong to the
// same run. The moc file included at the end holds the meta-object through which QtTest finds the
// slots.
QTEST_MAIN(EditorPageTest)
void EditorPageTest::stalledOrOversizedLoadEndsInTheBanner_data() {
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("failure");
    // The 0.2 s here are the transfer timeout of 200 ms that the test gives its client, and the
    // 2000 bytes of the next row its limit on answers. Changing either there changes the text
    // expected here.
    QTest::newRow("backend says nothing")
        << true << QStringLiteral("quorvane_bff sent nothing for 0.2 s; the request was given up");
    QTest::newRow("contract list too large")
        << false
        << QStringLiteral("The answer of quorvane_bff is larger than 2000 bytes; it was not read");
}

void EditorPageTest::stalledOrOversizedLoadEndsInTheBanner() {
    QFETCH(bool, stall);
    QFETCH(QString, failure);
    EditorHarness h;
    if (stall) {
        // These answers are not released in this test, so the client's own time limit has to end
        // the load.
        h.backend.hold();
    } else {
        QList<Json> many;
        // Forty contracts pass the limit of 2000 bytes as soon as each takes more than 50.
        for (int i = 0; i < 40; ++i) {
            many.push_back(contractJson(QStringLiteral("c-%1").arg(i), QStringLiteral("Contrato")));
        }
        h.backend.on(QStringLiteral("contracts"), FakeAnswer::data(answers::contracts(many)));
    }
    IxoSession session;
    session.token = QStringLiteral("tok-1");
    // Built here and not by signedInClient(), to give the client its two small limits; the session
    // is then added by hand. The page is not waited for, as this load is meant to fail.
    h.open(IxoClient(h.backend.url(), QStringLiteral("key-1"),
                     {.transferTimeout = std::chrono::milliseconds(200), .maxAnswerBytes = 2000})
               .withSession(session),
           false);
    QVERIFY(h.backend.waitForRequests(2));
    QTRY_COMPARE(h.bannerText(), failure);
    // The loading state has to end with a failure too. The list is empty because none had been
    // read before.
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    QVERIFY(!h.visible(QStringLiteral("editorLoadingIndicator")));
    QCOMPARE(h.rowNames(), QStringList());
}

namespace {

// Texts as a user on another system may have stored them: Windows line ends,
// a lone CR, a no-break space, Unicode line and paragraph separators, a tab.
const QString kStoredRequest = QStringLiteral("{\r\n  \"valor\": \"R$\u00a010,00\"\r\n}");
// The lone CR, U+2028 and U+2029 are one character each both here and in the text area's document,
// so positions in the two agree, unlike those after a CR LF.
const QString kStoredResponse =
    QStringLiteral("{\"nota\": \"linha\u2028nova\tfim\",\r\"p\": \"a\u2029b\"}");

// toStdString gives UTF-8, which is also how the JSON library holds its strings, so the
// comparisons are made on the bytes sent.
std::string utf8(const QString& text) {
    return text.toStdString();
}

// Types into an input of the open form: a text field at its end, a text
// area at the document position `at`; "\n" in `typed` presses Return.
void typeInto(const EditorHarness& h, const QString& input, int at, const QString& typed) {
    QWidget* target = h.find<QWidget>(input);
    QWidget* edit = nullptr;
    if (auto* area = qobject_cast<ui::TextArea*>(target)) {
        QTextCursor cursor = area->textEdit()->textCursor();
        // The position counts characters of the document, where CR LF is a single line break.
        // After such a break it is therefore smaller than the position in the stored text, by one
        // for each break passed.
        cursor.setPosition(at);
        area->textEdit()->setTextCursor(cursor);
        edit = area->textEdit();
    } else {
        auto* field = qobject_cast<ui::TextField*>(target);
        // end(false) moves the cursor without marking text, so that what is typed is added and
        // does not replace a selection.
        field->lineEdit()->end(false);
        edit = field->lineEdit();
    }
    // "X\nY" gives X, Return and Y; "\n" alone gives two empty pieces and so a single Return.
    const QStringList pieces = typed.split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(edit, Qt::Key_Return);
        }
        QTest::keyClicks(edit, pieces[i]);
    }
}

}  // namespace

void EditorPageTest::savedTextsKeepEveryByte_data() {
    QTest::addColumn<bool>("example");   // the example form, else the contract form
    QTest::addColumn<QString>("input");  // empty: nothing typed
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("response");

    QTest::newRow("contract saved unchanged")
        << false << QString() << 0 << QString() << "Listar pedidos" << kStoredRequest
        << kStoredResponse;
    QTest::newRow("contract name edited")
        << false << "contractNameField" << 0 << " 2"
        << "Listar pedidos 2" << kStoredRequest << kStoredResponse;
    // Position 1 is just after the opening brace. The Return typed between X and Y is sent as CR
    // LF, the line end the stored text has elsewhere.
    QTest::newRow("request shape edited, its own line ends")
        << false << "requestShapeField" << 1 << "X\nY"
        << "Listar pedidos" << QStringLiteral("{X\r\nY\r\n  \"valor\": \"R$\u00a010,00\"\r\n}")
        << kStoredResponse;
    // The position is just before the closing brace, so the tab, the separators and the lone CR in
    // front of it all have to survive an edit in the same text.
    QTest::newRow("response shape edited after the separators")
        << false << "responseShapeField" << int(kStoredResponse.size()) - 1 << "Z"
        << "Listar pedidos" << kStoredRequest
        << QStringLiteral("{\"nota\": \"linha\u2028nova\tfim\",\r\"p\": \"a\u2029b\"Z}");
    QTest::newRow("example saved unchanged")
        << true << QString() << 0 << QString() << "Ok" << kStoredRequest << kStoredResponse;
    // Adds a digit to the status code. The table has no column for the code, so this row is about
    // the texts beside it, which must stay as stored.
    QTest::newRow("example status edited") << true << "statusCodeField" << 0 << "1"
                                           << "Ok" << kStoredRequest << kStoredResponse;
    // The stored request is 27 characters long, so this is position 23. The document counts its
    // two CR LF as one each, which puts 23 at the end of the line with "valor". Return there adds
    // an empty line before the brace, and it is sent with a CR LF of its own.
    QTest::newRow("example request edited")
        << true << "requestExampleField" << int(kStoredRequest.size()) - 4 << "\n"
        << "Ok" << QStringLiteral("{\r\n  \"valor\": \"R$\u00a010,00\"\r\n\r\n}")
        << kStoredResponse;
}

// A contract or example is opened with its pencil and saved: what the user
// did not change goes back to the backend byte for byte.
void EditorPageTest::savedTextsKeepEveryByte() {
    QFETCH(bool, example);
    QFETCH(QString, input);
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, request);
    QFETCH(QString, response);
    EditorHarness h;
    ContractFields f;
    f.requestShape = kStoredRequest;
    f.responseShape = kStoredResponse;
    Json stored =
        answers::example(QStringLiteral("e-1"), QStringLiteral("c-1"), QStringLiteral("Ok"));
    stored["requestExample"] = utf8(kStoredRequest);
    stored["responseExample"] = utf8(kStoredResponse);
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts({answers::contract(f)})));
    h.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(answers::examples({stored})));
    // Both updates answer with the stored texts whatever was sent; what counts is the request,
    // which is read below.
    h.backend.on(QStringLiteral("updateContract"),
                 FakeAnswer::data({{"updateContract", answers::contract(f)}}));
    h.backend.on(QStringLiteral("updateContractExample"),
                 FakeAnswer::data({{"updateContractExample", stored}}));
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    h.click(example ? QStringLiteral("editExampleButton") : QStringLiteral("editContractButton"));
    QTRY_VERIFY(h.topDialog());
    if (!input.isEmpty()) {
        typeInto(h, input, at, typed);
    }
    // Cleared once the form is filled in, so that the request awaited next is the save and not a
    // read of the examples.
    h.backend.clearRequests();
    h.click(QStringLiteral("saveButton"));
    QVERIFY(h.backend.waitForRequests(1));
    const Json sent = h.backend.lastRequest().variables().at("input");
    // get throws for anything but a string, so a text sent as null fails here as well.
    QCOMPARE(sent.at("name").get<std::string>(), utf8(name));
    QCOMPARE(sent.at(example ? "requestExample" : "requestShape").get<std::string>(),
             utf8(request));
    QCOMPARE(sent.at(example ? "responseExample" : "responseShape").get<std::string>(),
             utf8(response));
}

void EditorPageTest::refusedSaveBringsTheFormBack_data() {
    QTest::addColumn<bool>("example");
    QTest::newRow("contract") << false;
    QTest::newRow("example") << true;
}

// A create that the backend refuses: the banner says so and offers the form
// again, with everything typed; saving it sends the same variables.
void EditorPageTest::refusedSaveBringsTheFormBack() {
    QFETCH(bool, example);
    EditorHarness h;
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    const QString create =
        example ? QStringLiteral("createContractExample") : QStringLiteral("createContract");
    // This is an answer, unlike a cut connection: the page takes it as a refusal and has no reason
    // to read a list again.
    h.backend.on(create, FakeAnswer::text(500, "falhou"));
    h.click(example ? QStringLiteral("addExampleButton") : QStringLiteral("newContractButton"));
    QTRY_VERIFY(h.topDialog());
    const QString nameField =
        example ? QStringLiteral("exampleNameField") : QStringLiteral("contractNameField");
    const QString shapeField =
        example ? QStringLiteral("responseExampleField") : QStringLiteral("responseShapeField");
    h.type(nameField, QStringLiteral("Novo"));
    // The no-break space has to survive the failed save and the return of the form, where
    // toPlainText would give an ordinary blank.
    typeInto(h, shapeField, 0, QStringLiteral("{\"a\":\u00a01}"));
    h.backend.clearRequests();
    h.click(QStringLiteral("saveButton"));
    QVERIFY(h.backend.waitForRequests(1));
    // The variables of the first attempt are kept whole, so comparing them with the second also
    // covers the fields nobody typed in.
    const Json first = h.backend.lastRequest().variables();
    QTRY_VERIFY(h.visible(QStringLiteral("reopenFormButton")));
    QVERIFY(h.bannerText().startsWith(QStringLiteral("Exception: ")));
    QCOMPARE(h.backend.requests().size(), 1);  // a refusal reloads nothing

    h.click(QStringLiteral("reopenFormButton"));
    QTRY_VERIFY(h.topDialog());
    QVERIFY(!h.visible(QStringLiteral("reopenFormButton")));
    QCOMPARE(h.find<ui::TextField>(nameField)->text(), QStringLiteral("Novo"));
    QCOMPARE(h.find<ui::TextArea>(shapeField)->text(), QStringLiteral("{\"a\":\u00a01}"));
    QVERIFY(h.find<QLabel>(QStringLiteral("ixoDialogNotice"))
                ->text()
                .startsWith(QStringLiteral("Não foi salvo: Exception: ")));
    h.click(QStringLiteral("saveButton"));
    // The requests are not cleared between the attempts, so the second save is the second request.
    QVERIFY(h.backend.waitForRequests(2));
    QCOMPARE(h.backend.lastRequest().rootField, create);
    QCOMPARE(h.backend.lastRequest().variables(), first);
}

// The backend stores the contract, then the connection breaks before its
// answer: the list is reloaded first (it shows the contract), and the form
// comes back saying that it may have been saved.
void EditorPageTest::cutCreateReloadsBeforeTheFormComesBack() {
    EditorHarness h;
    h.open();
    bool stored = false;
    // stored is set before the connection is cut, so lists read from then on include c-9, as with
    // a backend that did the work and lost the answer.
    h.backend.on(QStringLiteral("createContract"), [&stored](const RecordedRequest&) {
        stored = true;
        return FakeAnswer::hangUp();
    });
    h.backend.on(QStringLiteral("contracts"), [&stored](const RecordedRequest&) {
        QList<Json> list{contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos"))};
        if (stored) {
            list.append(contractJson(QStringLiteral("c-9"), QStringLiteral("Novo")));
        }
        return FakeAnswer::data(answers::contracts(list));
    });
    h.click(QStringLiteral("newContractButton"));
    QTRY_VERIFY(h.topDialog());
    h.saveContractForm(QStringLiteral("Novo"));
    QTRY_VERIFY(h.visible(QStringLiteral("reopenFormButton")));
    // Compared without a wait: the button must not appear before the reloaded list is in, so the
    // new row is already there.
    QCOMPARE(h.rowNames(), (QStringList{"Listar pedidos", "Novo"}));
    QVERIFY(h.bannerText().endsWith(
        QStringLiteral(" — não se sabe se foi salvo; a lista foi recarregada.")));
    h.click(QStringLiteral("reopenFormButton"));
    QTRY_VERIFY(h.topDialog());
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("contractNameField"))->text(),
             QStringLiteral("Novo"));
    // After a refusal the notice begins with "Não foi salvo"; here it says that the outcome is not
    // known, since saving again could store a second Novo.
    QVERIFY(h.find<QLabel>(QStringLiteral("ixoDialogNotice"))
                ->text()
                .startsWith(QStringLiteral("Não se sabe se o quorvane_bff salvou")));
}

void EditorPageTest::writeCutAfterItWasStoredIsSentOnce_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("reload");  // the list read again before the failure shows
    QTest::addColumn<QString>("said");    // how the banner ends
    const QString saved = QStringLiteral(" — não se sabe se foi salvo; a lista foi recarregada.");
    const QString deleted =
        QStringLiteral(" — não se sabe se foi excluído; a lista foi recarregada.");
    // A write to a contract is followed by a new read of the contracts, one to an example by a new
    // read of the selected contract's examples. The rows for deletes end in a different sentence,
    // with "excluído" for "salvo".
    QTest::newRow("new contract") << "createContract"
                                  << "newContractButton"
                                  << "contracts" << saved;
    QTest::newRow("edited contract") << "updateContract"
                                     << "editContractButton"
                                     << "contracts" << saved;
    QTest::newRow("deleted contract") << "deleteContract"
                                      << "deleteContractButton"
                                      << "contracts" << deleted;
    QTest::newRow("new example") << "createContractExample"
                                 << "addExampleButton"
                                 << "contractExamples" << saved;
    QTest::newRow("edited example") << "updateContractExample"
                                    << "editExampleButton"
                                    << "contractExamples" << saved;
    QTest::newRow("deleted example") << "deleteContractExample"
                                     << "deleteExampleButton"
                                     << "contractExamples" << deleted;
}

// The backend carries the write out, then the connection it came on (kept
// alive from the loads before it) closes without an answer, as when a backend
// behind a load balancer restarts. Qt would send the write again on a new
// connection, where it would succeed: it must arrive once, and the user is
// told that whether it was done is not known, with the list read again.
void EditorPageTest::writeCutAfterItWasStoredIsSentOnce() {
    QFETCH(QString, write);
    QFETCH(QString, button);
    QFETCH(QString, reload);
    QFETCH(QString, said);
    EditorHarness h;
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    const Json contract = contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos"));
    const Json example =
        answers::example(QStringLiteral("e-1"), QStringLiteral("c-1"), QStringLiteral("Ok"));
    // The answer a second arrival would get, shaped for the write at hand: success for a delete,
    // otherwise the example or the contract. With it a write sent twice would look like an
    // ordinary save, with no banner.
    const Json answer = write.startsWith(QStringLiteral("delete"))
                            ? Json{{"success", true}}
                            : (write.endsWith(QStringLiteral("Example")) ? example : contract);
    int arrivals = 0;
    // The arrival is counted before the answer is chosen, so the first one is cut and a later one
    // would be answered.
    h.backend.on(write, [&](const RecordedRequest&) {
        return ++arrivals == 1 ? FakeAnswer::hangUp()
                               : FakeAnswer::data({{write.toStdString(), answer}});
    });
    h.backend.clearRequests();
    h.click(button);
    // A delete goes out on the click, with no form; the other writes are sent when their form is
    // saved.
    if (!write.startsWith(QStringLiteral("delete"))) {
        QTRY_VERIFY(h.topDialog());
        h.type(write.endsWith(QStringLiteral("Example")) ? QStringLiteral("exampleNameField")
                                                         : QStringLiteral("contractNameField"),
               QStringLiteral("Novo"));
        h.click(QStringLiteral("saveButton"));
    }
    // The banner comes after the new read of the list, so the arrivals and the order checked below
    // are complete by then.
    QTRY_VERIFY2(h.bannerText().endsWith(said), qPrintable(h.bannerText()));
    QCOMPARE(arrivals, 1);
    const QStringList roots = h.requestedRoots();
    QCOMPARE(roots.count(write), 1);
    // The search starts at the write, so a read sent before it does not count. For createContract
    // followed by contracts the positions are 0 and 1; with no read after the write indexOf gives
    // -1 and the check fails.
    QVERIFY2(roots.indexOf(reload, roots.indexOf(write)) > roots.indexOf(write),
             qPrintable(roots.join(u' ')));
    // A form can be brought back with its contents. A delete had none, so its banner offers no
    // button.
    QCOMPARE(h.visible(QStringLiteral("reopenFormButton")) != nullptr,
             !write.startsWith(QStringLiteral("delete")));
}

// The backend restarted and closed the kept-alive connection a list load
// went out on: Qt sends the read again on a new connection, and the list
// shows with no failure.
void EditorPageTest::readCutByARestartIsSentAgainUnseen() {
    EditorHarness h;
    // The opening loads leave behind a connection that has already carried requests, which is the
    // kind Qt sends a read again for.
    h.open();
    int arrivals = 0;
    h.backend.on(QStringLiteral("contracts"), [&](const RecordedRequest&) {
        return ++arrivals == 1 ? FakeAnswer::hangUp()
                               : FakeAnswer::data(answers::contracts({contractJson(
                                     QStringLiteral("c-7"), QStringLiteral("Do outro projeto"))}));
    });
    h.choose(QStringLiteral("p-2"));
    QTRY_COMPARE(h.rowNames(), QStringList{"Do outro projeto"});
    // The page asked once and the fake saw two arrivals: the repeat happens below the page, in
    // Qt's network code, which is why no failure reaches the banner.
    QCOMPARE(arrivals, 2);
    QCOMPARE(h.bannerText(), QString());
}

void EditorPageTest::formSavedOnceThePageIsGoneIsStillSent_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("nameField");
    QTest::addColumn<QString>("write");
    QTest::newRow("new contract") << "newContractButton"
                                  << "contractNameField"
                                  << "createContract";
    QTest::newRow("edited contract") << "editContractButton"
                                     << "contractNameField"
                                     << "updateContract";
    QTest::newRow("new example") << "addExampleButton"
                                 << "exampleNameField"
                                 << "createContractExample";
    QTest::newRow("edited example") << "editExampleButton"
                                    << "exampleNameField"
                                    << "updateContractExample";
}

// The page goes while its form is open (the window moved on): what the form
// saves is still sent, and its answer finds no page to show it in.
void EditorPageTest::formSavedOnceThePageIsGoneIsStillSent() {
    QFETCH(QString, button);
    QFETCH(QString, nameField);
    QFETCH(QString, write);
    EditorHarness h;
    h.open();
    h.clickRow(0);
    h.waitForExamples();
    const Json contract = contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos v2"));
    const Json example =
        answers::example(QStringLiteral("e-1"), QStringLiteral("c-1"), QStringLiteral("Ok v2"));
    const bool ofExample = write.endsWith(QStringLiteral("Example"));
    h.backend.on(write, FakeAnswer::data({{write.toStdString(), ofExample ? example : contract}}));
    h.click(button);
    QTRY_VERIFY(h.topDialog());
    h.type(nameField, QStringLiteral(" v2"));
    // The page is deleted directly, with the form still open. The dialog is not a part of the page
    // and stays, so what its save needs must not depend on the page being there.
    delete h.page.data();
    QVERIFY(h.page.isNull());
    // Cleared after the page is gone, so that the request awaited comes from the form.
    h.backend.clearRequests();
    h.click(QStringLiteral("saveButton"));
    QVERIFY(h.backend.waitForRequests(1));
    QCOMPARE(h.backend.lastRequest().rootField, write);
    // The form closes as after any other save, although its answer has no page to go to.
    QTRY_COMPARE(h.dialogCount(), 0);
}

#include "editor_page_test.moc"
