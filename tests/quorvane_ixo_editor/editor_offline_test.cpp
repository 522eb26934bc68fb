// Reading a project offline from the workspace's history, through the
// editor's widgets, against the loopback fake stopped and started again.

#include "answers.h"
#include "screen_harness.h"

#include "editor/editor_state.h"
#include "history/history_store.h"
#include "item_models/contract_filter_model.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_view.h"
#include "widgets/offline_banner.h"

#include "button.h"
#include "dropdown.h"
#include "error_banner.h"
#include "modal_host.h"
#include "navigator.h"

#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace ixo;
using namespace ixo::test;
using Json = nlohmann::ordered_json;
using answers::ContractFields;

namespace {

// The project decides where a contract turns up: with an id it is listed under that project, and
// with std::nullopt it belongs to none, so serve() lists it under the common entry.
ContractFields fields(const QString& id, const QString& name,
                      std::optional<QString> projectId = QStringLiteral("p-1"),
                      std::optional<QString> path = QStringLiteral("GET /orders")) {
    ContractFields f;
    f.id = id;
    f.name = name;
    f.projectId = std::move(projectId);
    f.pathOrOperation = std::move(path);
    f.responseShape = QStringLiteral("{\"total\": \"Int!\"}");
    return f;
}

// Builds the client's own Contract rather than the backend's JSON, so that a test can put it into
// the history without a request. The project is fixed to p-1.
Contract seen(const QString& id, const QString& name) {
    Contract c;
    c.id = id;
    c.projectId = QStringLiteral("p-1");
    c.name = name;
    return c;
}

// Runs the event loop while it waits, so that work which reports back through this thread can
// finish. There is no time limit here: a future that does not finish keeps the test in this loop.
template <typename T>
T waitFor(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

class OfflineHarness : public ScreenHarness {
public:
    OfflineHarness()
        : history(std::make_unique<HistoryStore>(folder.path(), QStringLiteral("w-1"))) {
        backend.on(QStringLiteral("projects"),
                   FakeAnswer::data(answers::projects(
                       {answers::project(QStringLiteral("p-1"), QStringLiteral("Loja")),
                        answers::project(QStringLiteral("p-2"), QStringLiteral("App"))})));
        backend.on(QStringLiteral("syncTargets"),
                   FakeAnswer::data(answers::syncTargets({answers::syncTarget({})})));
        backend.on(QStringLiteral("contractExamples"),
                   FakeAnswer::data(answers::examples({answers::example(
                       QStringLiteral("e-1"), QStringLiteral("c-1"), QStringLiteral("Ok"))})));
        // Four contracts in three places: c-1 and c-2 in p-1, c-4 in p-2 and c-3 in no project.
        // The list read at the start, with no project chosen, holds all four, which is how Login
        // gets into the history without p-2 being opened.
        serve({fields(QStringLiteral("c-1"), QStringLiteral("Listar pedidos")),
               fields(QStringLiteral("c-2"), QStringLiteral("Criar pedido"), QStringLiteral("p-1"),
                      QStringLiteral("POST /orders")),
               fields(QStringLiteral("c-3"), QStringLiteral("Saúde"), std::nullopt,
                      QStringLiteral("GET /health")),
               fields(QStringLiteral("c-4"), QStringLiteral("Login"), QStringLiteral("p-2"))});
    }

    // The contracts the fake holds, listed per entry as the backend lists them.
    void serve(QList<ContractFields> all) {
        // The list is captured by value because the handler runs after serve() has returned. A
        // second call puts another handler in place for the same root, which the way back online
        // uses to change what the backend holds.
        backend.on(QStringLiteral("contracts"), [all](const RecordedRequest& request) {
            const Json variables = request.variables();
            // at() throws when a key is missing, so this handler expects both variables in the
            // request, with a null projectId when no project is meant.
            const bool global = variables.at("global").get<bool>();
            const std::optional<QString> project =
                variables.at("projectId").is_null()
                    ? std::nullopt
                    : std::optional<QString>(
                          QString::fromStdString(variables.at("projectId").get<std::string>()));
            QList<Json> listed;
            for (const ContractFields& f : all) {
                // Global lists the contracts without a project, a project id lists its own, and
                // neither lists everything. With the contracts of the constructor, global gives
                // Saúde, p-2 gives Login, and a null project with global false gives all four.
                if ((global && !f.projectId) || (!global && project && f.projectId == project) ||
                    (!global && !project)) {
                    listed.append(answers::contract(f));
                }
            }
            return FakeAnswer::data(answers::contracts(listed));
        });
    }

    IxoEditorPage* open() {
        page = new IxoEditorPage(signedInClient());
        // The history is attached before the wait below lets an answer in, so the first lists are
        // recorded too. The page gets a bare pointer; the harness stays the owner.
        page->state()->setHistory(history.get());
        navigator->push(page);
        waitForContent();
        return page;
    }

    void waitForContent() const {
        // The content comes back when a load ends, also when it ends in a failure, so this wait
        // serves live, failed and offline starts alike.
        if (!QTest::qWaitFor([this] { return visible(QStringLiteral("editorContent")); })) {
            failNow(QStringLiteral("the editor never finished loading"));
        }
    }

    void choose(const QString& value) const {
        auto* dropdown = find<ui::Dropdown>(QStringLiteral("projectSelector"));
        const int index = dropdown->findData(value);
        if (index < 0) {
            failNow(QStringLiteral("the picker offers no %1").arg(value));
        }
        dropdown->setCurrentIndex(index);
        // Setting the index from code does not count as a user's choice, so activated is emitted
        // by hand. It comes second, so that a receiver reading the current entry finds the new
        // one.
        emit dropdown->activated(index);
        waitForContent();
    }

    // Entry 0 is the one for the common contracts, so callers that want the project names compare
    // from mid(1).
    QStringList pickerNames() const {
        auto* dropdown = find<ui::Dropdown>(QStringLiteral("projectSelector"));
        QStringList names;
        for (int i = 0; i < dropdown->count(); ++i) {
            names.append(dropdown->itemText(i));
        }
        return names;
    }

    ContractListView* list() const {
        return find<ContractListView>(QStringLiteral("contractListView"));
    }

    // The rows the filter lets through, as shown.
    QStringList shownNames() const {
        QStringList names;
        ContractFilterModel* shown = list()->filterModel();
        for (int row = 0; row < shown->rowCount(); ++row) {
            names.append(shown->index(row, 0).data(Qt::DisplayRole).toString());
        }
        return names;
    }

    void clickRow(int row) const {
        QListView* view = list()->listView();
        // The row is counted after the filter, since the rectangle comes from the view's own
        // model. A row that is not there has an invalid rectangle.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        if (!rect.isValid()) {
            failNow(QStringLiteral("no row %1").arg(row));
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    QString offlineText() const {
        QWidget* banner = visible(QStringLiteral("offlineBanner"));
        // A hidden banner reads as an empty text, so a QTRY_COMPARE on the text also waits for the
        // banner to appear.
        return banner ? static_cast<OfflineBanner*>(banner)->text() : QString();
    }

    // isEnabled is also false when a parent widget is disabled, so a control counts as disabled
    // when the section around it is.
    bool enabled(const QString& name) const { return find(name)->isEnabled(); }

    void pressKeys(const QKeySequence& keys) const { QTest::keySequence(window.get(), keys); }

    // Everything recorded so far is in the file.
    void flushHistory() const { (void)waitFor(history->flushed()); }

    std::unique_ptr<HistoryStore> history;
    // Does not own the page, which is handed to the navigator; Qt clears the pointer when the page
    // is deleted.
    QPointer<IxoEditorPage> page;
};

// The time is shown in local time and cut to the minute: 14:05:59 UTC on a machine three hours
// behind reads 11:05, and two readings within the same minute give the same text.
QString offlineSince(const QDateTime& at) {
    return QStringLiteral(
               "Offline — mostrando a última versão vista em %1. Nada pode ser "
               "alterado.")
        .arg(at.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

}  // namespace

class EditorOfflineTest : public QObject {
    Q_OBJECT

private slots:
    void lastSeenProjectOpensReadOnlyAndGoesLiveAgain();
    void retryWhileTheBackendIsStillAwayStaysOffline();
    void offeredOnlyWhenTheBackendCannotBeReached_data();
    void offeredOnlyWhenTheBackendCannotBeReached();
    void reopenedPageStartsOfflineFromTheHistoryAlone();
};

// The whole way: seen live, the backend stops, the project opens offline with
// its filter and history, nothing can be written, and once the backend is
// back "Tentar de novo" returns to the live project.
void EditorOfflineTest::lastSeenProjectOpensReadOnlyAndGoesLiveAgain() {
    OfflineHarness h;
    h.open();
    h.choose(QStringLiteral("p-1"));
    QCOMPARE(h.shownNames(), (QStringList{"Listar pedidos", "Criar pedido"}));
    QTRY_VERIFY(h.visible(QStringLiteral("syncTargetRow")));
    h.flushHistory();
    // value() throws if the list of p-1 was not recorded, so a missing recording ends the test
    // here. The banner has to quote this very time further down.
    const QDateTime seenBefore =
        waitFor(h.history->lastSeen(QStringLiteral("p-1"))).listLoadedAt.value();

    h.backend.stop();
    // Stopping the fake changes nothing on the page by itself; the reload is what runs into the
    // refused connection and brings up the offer.
    h.pressKeys(QKeySequence(Qt::CTRL | Qt::Key_R));
    QTRY_VERIFY(h.visible(QStringLiteral("openOfflineButton")));
    QVERIFY(h.visible(QStringLiteral("editorErrorBanner")));
    h.click(QStringLiteral("openOfflineButton"));

    QTRY_COMPARE(h.offlineText(), offlineSince(seenBefore));
    QVERIFY(!h.visible(QStringLiteral("editorErrorBanner")));
    QCOMPARE(h.shownNames(), (QStringList{"Listar pedidos", "Criar pedido"}));
    QCOMPARE(h.pickerNames().mid(1), (QStringList{"Loja", "App"}));

    // The filter narrows the offline list as it does the live one.
    QTest::keyClicks(h.list()->filterField(), QStringLiteral("post"));
    // The filter finds "post" in POST /orders, the path of c-2, whatever the case; GET /orders of
    // c-1 does not match.
    QTRY_COMPARE(h.shownNames(), QStringList{"Criar pedido"});
    QTest::keyClick(h.list()->filterField(), Qt::Key_Escape);
    QTRY_COMPARE(h.shownNames().size(), 2);

    // Every write is disabled; the sync targets read before show, disabled.
    h.clickRow(0);
    QTRY_VERIFY(h.visible(QStringLiteral("contractDetailView")));
    for (const char* name : {"newContractButton", "editContractButton", "deleteContractButton",
                             "addExampleButton", "syncTargetSection"}) {
        QVERIFY2(!h.enabled(QString::fromLatin1(name)), name);
    }
    QVERIFY(h.enabled(QStringLiteral("historyButton")));
    QVERIFY(h.enabled(QStringLiteral("copyRequestShapeButton")));
    // The fake has an example for c-1, but no contract was selected while the page was live, so
    // its examples were not read and there are none to show.
    QVERIFY(h.visible(QStringLiteral("noExamplesText")));

    // The history reads as ever; no version can be restored.
    h.click(QStringLiteral("historyButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("historyDialog")));
    auto* versions = h.find<QListWidget>(QStringLiteral("historyVersionList"));
    // c-1 was read twice, in the opening list and in that of p-1, with the same fields, and the
    // history keeps one version of it.
    QTRY_COMPARE(versions->count(), 1);
    QTRY_VERIFY(versions->item(0)->isSelected());
    // On a live page one selected version can be restored, so the dialog gets time to react before
    // the button is found disabled.
    h.settle();
    QVERIFY(!h.enabled(QStringLiteral("restoreVersionButton")));
    h.click(QStringLiteral("closeButton"));
    QTRY_COMPARE(h.dialogCount(), 0);

    // With the backend listening again but not yet tried, no key and no
    // click sends anything.
    QVERIFY(h.backend.start());
    h.backend.clearRequests();
    // Ctrl+N and F2 open forms on a live page. The two deletes below are called on the state
    // itself, past the disabled buttons, to show that the state sends nothing either.
    h.pressKeys(QKeySequence(Qt::CTRL | Qt::Key_N));
    h.pressKeys(QKeySequence(Qt::Key_F2));
    h.page->state()->deleteSelected();
    h.page->state()->deleteExample(ContractExample{});
    h.settle();
    QCOMPARE(h.dialogCount(), 0);
    QCOMPARE(h.backend.requests().size(), 0);

    // Another project offline: its list was never read, its contract was
    // seen in the list of every contract at the start.
    h.choose(QStringLiteral("p-2"));
    QTRY_COMPARE(h.offlineText(),
                 QStringLiteral("Offline — mostrando a última versão vista de cada contrato. Nada "
                                "pode ser alterado."));
    QCOMPARE(h.shownNames(), QStringList{"Login"});
    h.choose(QStringLiteral("p-1"));
    QTRY_COMPARE(h.shownNames().size(), 2);
    // c-2 is selected because the backend renames it next: keeping the selection and taking over
    // the new contents can then be told apart.
    h.clickRow(1);
    QTRY_COMPARE(h.page->state()->selectedId(), std::optional<QString>(QStringLiteral("c-2")));
    QCOMPARE(h.backend.requests().size(), 0);

    // Back: the list as the backend has it now, the selection kept, writes on.
    h.serve({fields(QStringLiteral("c-1"), QStringLiteral("Listar pedidos")),
             fields(QStringLiteral("c-2"), QStringLiteral("Criar pedido v2"), QStringLiteral("p-1"),
                    QStringLiteral("POST /orders")),
             fields(QStringLiteral("c-5"), QStringLiteral("Cancelar pedido"))});
    h.click(QStringLiteral("retryOnlineButton"));
    QTRY_VERIFY(!h.visible(QStringLiteral("offlineBanner")));
    QTRY_COMPARE(h.shownNames(),
                 (QStringList{"Listar pedidos", "Criar pedido v2", "Cancelar pedido"}));
    QVERIFY(!h.page->state()->offline());
    QTRY_COMPARE(h.page->state()->selected()->name, QStringLiteral("Criar pedido v2"));
    // Both conditions stand in one wait, since while the examples are being read neither the text
    // nor the rows need be visible.
    QTRY_VERIFY(!h.visible(QStringLiteral("noExamplesText")) &&
                h.visible(QStringLiteral("exampleRows")));
    for (const char* name : {"newContractButton", "editContractButton", "deleteContractButton",
                             "addExampleButton", "syncTargetSection"}) {
        QVERIFY2(h.enabled(QString::fromLatin1(name)), name);
    }
    QVERIFY(!h.visible(QStringLiteral("editorErrorBanner")));
}

// "Tentar de novo" with the backend still away: the failure shows, the page
// stays offline with its list, and the button is there to try again.
void EditorOfflineTest::retryWhileTheBackendIsStillAwayStaysOffline() {
    OfflineHarness h;
    h.open();
    h.choose(QStringLiteral("p-1"));
    h.flushHistory();
    h.backend.stop();
    h.pressKeys(QKeySequence(Qt::CTRL | Qt::Key_R));
    QTRY_VERIFY(h.visible(QStringLiteral("openOfflineButton")));
    h.click(QStringLiteral("openOfflineButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("retryOnlineButton")));
    // Kept to show that a failed attempt does not move the time: the list on the page is still the
    // one seen before.
    const QString said = h.offlineText();

    h.click(QStringLiteral("retryOnlineButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("editorErrorBanner")));
    // The wait allows for the button being disabled while the attempt runs.
    QTRY_VERIFY(h.enabled(QStringLiteral("retryOnlineButton")));
    QVERIFY(h.page->state()->offline());
    QCOMPARE(h.offlineText(), said);
    QCOMPARE(h.shownNames(), (QStringList{"Listar pedidos", "Criar pedido"}));
    QVERIFY(!h.enabled(QStringLiteral("newContractButton")));
}

// Which failures of a read offer the history: only those that never reached
// the backend, and only when the history holds something.
void EditorOfflineTest::offeredOnlyWhenTheBackendCannotBeReached_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("seenBefore");
    QTest::addColumn<bool>("offered");
    QTest::newRow("connection refused") << "refused" << true << true;
    QTest::newRow("connection refused, nothing in the history") << "refused" << false << false;
    QTest::newRow("401, the key refused") << "401" << true << false;
    QTest::newRow("500") << "500" << true << false;
    QTest::newRow("session ended") << "session" << true << false;
    // The request went out: the backend may be there, only slow or broken.
    QTest::newRow("connection closed after the request") << "hangUp" << true << false;
}

void EditorOfflineTest::offeredOnlyWhenTheBackendCannotBeReached() {
    QFETCH(QString, failure);
    QFETCH(bool, seenBefore);
    QFETCH(bool, offered);
    OfflineHarness h;
    if (seenBefore) {
        // Goes straight into the store, as a page of an earlier run would have left it, with no
        // request sent.
        h.history->recordLoaded(QStringLiteral("p-1"),
                                {seen(QStringLiteral("c-1"), QStringLiteral("Listar pedidos"))});
        h.flushHistory();
    }
    // "refused" falls through to hangUp here, but that answer is not used: the fake is stopped
    // below, before the page opens.
    FakeAnswer answer = failure == QStringLiteral("401")
                            ? FakeAnswer::text(401, "Missing or invalid X-Quorvane-Key")
                        : failure == QStringLiteral("500")     ? FakeAnswer::text(500, "boom")
                        : failure == QStringLiteral("session") ? FakeAnswer::sessionEnded()
                                                               : FakeAnswer::hangUp();
    // The page asks for projects and contracts at the start, so both must fail in the same way for
    // the banner to have one cause.
    for (const char* root : {"projects", "contracts"}) {
        h.backend.on(QString::fromLatin1(root), answer);
    }
    if (failure == QStringLiteral("refused")) {
        h.backend.stop();
    }
    h.open();
    QTRY_VERIFY(h.visible(QStringLiteral("editorErrorBanner")));
    if (offered) {
        QTRY_VERIFY(h.visible(QStringLiteral("openOfflineButton")));
    } else {
        h.settle();
        (void)waitFor(h.history->holdsAnything());  // any question asked of it is answered
        h.settle();
        QVERIFY(!h.visible(QStringLiteral("offlineBanner")));
    }
}

// Opened offline from the start (as the home screen does when sign-in could
// not reach the backend): the history alone, with nothing sent.
void EditorOfflineTest::reopenedPageStartsOfflineFromTheHistoryAlone() {
    OfflineHarness h;
    // One project is recorded where the fake has two, and c-9 is not among the contracts the fake
    // serves, so names out of the history cannot be confused with live ones.
    h.history->recordProjects({{QStringLiteral("p-1"), QStringLiteral("Loja")}});
    h.history->recordLoaded(QString(),
                            {seen(QStringLiteral("c-9"), QStringLiteral("Visto antes"))});
    h.flushHistory();
    h.page = new IxoEditorPage(h.signedInClient());
    h.page->state()->setHistory(h.history.get());
    // Called before the push, so that the page is already offline when it is shown; the harness's
    // open() would show a live one.
    h.page->state()->openOffline();
    h.navigator->push(h.page);
    h.waitForContent();
    QTRY_COMPARE(h.shownNames(), QStringList{"Visto antes"});
    // The store takes the time of recording itself, so just the beginning of the sentence is known
    // here.
    QVERIFY(h.offlineText().startsWith(
        QStringLiteral("Offline — mostrando a última versão vista em ")));
    QCOMPARE(h.pickerNames().mid(1), QStringList{"Loja"});
    h.settle();
    // The fake is running all the while and would have recorded a request, so an empty list means
    // that the page did not try.
    QCOMPARE(h.backend.requests().size(), 0);
}

// QTEST_MAIN sets up the QApplication the widgets need. The moc file is included because the
// Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(EditorOfflineTest)
#include "editor_offline_test.moc"
