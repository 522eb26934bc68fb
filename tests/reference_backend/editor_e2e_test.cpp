// The contract editor page through its widgets, against the real reference
// backend started as its own process: every step the user takes is read back
// from the backend through the client.

#include "backend_process.h"

#include "await.h"
#include "screen_harness.h"

#include "client/failure_text.h"
#include "client/ixo_client.h"
#include "editor/editor_state.h"
#include "history/history_store.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_view.h"
#include "widgets/contract_row_delegate.h"
#include "widgets/shape_diff_view.h"
#include "widgets/sync_target_section.h"

#include "dropdown.h"
#include "error_banner.h"
#include "navigator.h"
#include "snackbar.h"
#include "text_area.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QFuture>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QtTest>

#include <memory>
#include <optional>

using namespace ixo;
using namespace ixo::test;

namespace {

const QString kPassword = QStringLiteral("editor e2e password");
constexpr int kWaitMs = 15000;

QStringList idsOf(const QList<Contract>& contracts) {
    QStringList ids;
    for (const Contract& c : contracts) {
        ids.append(c.id);
    }
    return ids;
}

// The ids in order, for comparing what the backend lists in its own order.
QStringList sortedIdsOf(const QList<Contract>& contracts) {
    QStringList ids = idsOf(contracts);
    ids.sort();
    return ids;
}

QStringList namesOf(const QList<Contract>& contracts) {
    QStringList names;
    for (const Contract& c : contracts) {
        names.append(c.name);
    }
    return names;
}

std::optional<Contract> withId(const QList<Contract>& contracts, const QString& id) {
    for (const Contract& c : contracts) {
        if (c.id == id) {
            return c;
        }
    }
    return std::nullopt;
}

// The harness's window showing the editor page of a signed-in client of the
// reference backend.
class EditorOnBackend : public ScreenHarness {
public:
    explicit EditorOnBackend(const IxoClient& client) {
        page = new IxoEditorPage(client);
        navigator->push(page);
    }

    ContractListView* list() const {
        return find<ContractListView>(QStringLiteral("contractListView"));
    }

    QList<Contract> rows() const { return list()->model()->contracts(); }

    QString title() const { return find<QLabel>(QStringLiteral("contractTitle"))->text(); }

    QString bannerText() const {
        QWidget* banner = visible(QStringLiteral("editorErrorBanner"));
        return banner ? static_cast<ui::ErrorBanner*>(banner)->text() : QString();
    }

    bool loaded() const { return visible(QStringLiteral("editorContent")) != nullptr; }

    bool examplesLoaded() const { return !visible(QStringLiteral("examplesLoadingIndicator")); }

    // The shown texts of the labels with that name, in order.
    QStringList shownTexts(const QString& labelName) const {
        QStringList texts;
        for (QLabel* label : window->findChildren<QLabel*>(labelName)) {
            if (label->isVisible()) {
                texts.append(label->text());
            }
        }
        return texts;
    }

    // Chooses the entry with that value in a dropdown, as a user does.
    void choose(const QString& dropdownName, const QString& value) const {
        auto* dropdown = find<ui::Dropdown>(dropdownName);
        const int index = dropdown->findData(value);
        if (index < 0) {
            failNow(QStringLiteral("\"%1\" offers no %2").arg(dropdownName, value));
        }
        dropdown->setCurrentIndex(index);
        emit dropdown->activated(index);
    }

    // Replaces the whole text of a one-line field, as a user selecting all of
    // it and typing over it does.
    void retype(const QString& fieldName, const QString& text) const {
        find<ui::TextField>(fieldName)->lineEdit()->selectAll();
        type(fieldName, text);
    }

    void clickRow(int row) const {
        QListView* view = list()->listView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        if (!rect.isValid()) {
            failNow(QStringLiteral("no row %1").arg(row));
        }
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    bool rowSelected(int row) const {
        return list()->model()->index(row).data(ContractListModel::SelectedRole).toBool();
    }

    QPointer<IxoEditorPage> page;
};

}  // namespace

// Runs a test body; an operation that fails unexpectedly fails the test with
// its text (a harness failure has failed it already).
#define GUARDED(...)                                              \
    try {                                                         \
        __VA_ARGS__                                               \
    } catch (const HarnessFailure&) {                             \
        return;                                                   \
    } catch (...) {                                               \
        QFAIL(qPrintable(failureText(std::current_exception()))); \
    }

class EditorE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void contractLifecycleThroughThePage();
    void syncTargetRunThroughThePage();
    void syncShowsWhatChangedInsideShapes();
    // Last: it stops the backend.
    void historyOfAContractEditedTwiceAndSyncedThenReadOffline();
    void cleanupTestCase();

private:
    std::unique_ptr<BackendProcess> _backend;
    std::optional<IxoClient> _client;
    QString _projectId;
};

void EditorE2ETest::initTestCase() {
    _backend = std::make_unique<BackendProcess>(kPassword);
    QVERIFY2(!_backend->url().isEmpty(), qPrintable(_backend->error()));
    GUARDED({
        const IxoClient anonymous(_backend->url(), _backend->key());
        _client = anonymous.withSession(await(anonymous.login(_backend->email(), kPassword)));
        for (const IxoProject& p : await(_client->getProjects())) {
            if (p.name == QStringLiteral("Quorvane BFF")) {
                _projectId = p.id;
            }
        }
        QVERIFY2(!_projectId.isEmpty(), "the demo has no project \"Quorvane BFF\"");
    })
}

void EditorE2ETest::contractLifecycleThroughThePage() {
    QVERIFY(_client && !_projectId.isEmpty());
    GUARDED({
        const IxoClient& client = *_client;
        const QList<Contract> before = await(client.getContracts(_projectId));

        EditorOnBackend h(client);
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded(), kWaitMs);
        // Before any choice the list holds what the backend lists with no project.
        QCOMPARE(idsOf(h.rows()), idsOf(await(client.getContracts())));

        // Open the project: its contracts, in the backend's order.
        h.choose(QStringLiteral("projectSelector"), _projectId);
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded() && idsOf(h.rows()) == idsOf(before), kWaitMs);
        QVERIFY(h.visible(QStringLiteral("noSelectionText")));

        // Create a contract of the project through the form.
        const QString name = QStringLiteral("Listar faturas");
        const QString path = QStringLiteral("GET /api/faturas");
        h.click(QStringLiteral("newContractButton"));
        QTRY_VERIFY(h.topDialog());
        h.type(QStringLiteral("contractNameField"), name);
        h.type(QStringLiteral("contractPathField"), path);
        h.choose(QStringLiteral("contractScopeSelector"), _projectId);
        h.click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(h.rows().size(), before.size() + 1, kWaitMs);
        QCOMPARE(h.dialogCount(), 0);
        const Contract shown = h.rows().last();
        QCOMPARE(namesOf(h.rows()), namesOf(before) << name);
        QTRY_COMPARE_WITH_TIMEOUT(h.title(), name, kWaitMs);
        QVERIFY(h.rowSelected(before.size()));
        QTRY_VERIFY_WITH_TIMEOUT(h.examplesLoaded(), kWaitMs);
        QVERIFY(h.visible(QStringLiteral("noExamplesText")));

        // The page appends the new row; the backend lists in its own order.
        QList<Contract> stored = await(client.getContracts(_projectId));
        QStringList expectedIds = idsOf(before) << shown.id;
        expectedIds.sort();
        QCOMPARE(sortedIdsOf(stored), expectedIds);
        const std::optional<Contract> created = withId(stored, shown.id);
        QVERIFY(created);
        QCOMPARE(*created, shown);
        QCOMPARE(created->name, name);
        QCOMPARE(created->pathOrOperation, std::optional<QString>(path));
        QCOMPARE(created->projectId, std::optional<QString>(_projectId));
        QCOMPARE(created->kind, ContractKind::rest);
        QCOMPARE(created->source, ContractSource::manual);
        QVERIFY(created->active);
        QCOMPARE(await(client.getExamples(shown.id)).size(), 0);

        // Add an example answered with 201.
        h.click(QStringLiteral("addExampleButton"));
        QTRY_VERIFY(h.topDialog());
        h.type(QStringLiteral("exampleNameField"), QStringLiteral("Criada"));
        h.retype(QStringLiteral("statusCodeField"), QStringLiteral("201"));
        h.click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(h.shownTexts(QStringLiteral("exampleName")),
                                  QStringList{QStringLiteral("Criada")}, kWaitMs);
        QCOMPARE(h.shownTexts(QStringLiteral("exampleStatusTag")),
                 QStringList{QStringLiteral("201")});
        const QList<ContractExample> examples = await(client.getExamples(shown.id));
        QCOMPARE(examples.size(), 1);
        QCOMPARE(examples.first().contractId, shown.id);
        QCOMPARE(examples.first().name, QStringLiteral("Criada"));
        QCOMPARE(examples.first().statusCode, std::optional<qint64>(201));

        // Rename it: same row, same examples.
        const QString renamed = QStringLiteral("Listar faturas abertas");
        h.click(QStringLiteral("editContractButton"));
        QTRY_VERIFY(h.topDialog());
        QCOMPARE(h.find<ui::TextField>(QStringLiteral("contractNameField"))->text(), name);
        h.retype(QStringLiteral("contractNameField"), renamed);
        h.click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(h.title(), renamed, kWaitMs);
        QCOMPARE(namesOf(h.rows()), namesOf(before) << renamed);
        QVERIFY(h.rowSelected(before.size()));
        QCOMPARE(h.shownTexts(QStringLiteral("exampleName")),
                 QStringList{QStringLiteral("Criada")});

        stored = await(client.getContracts(_projectId));
        QCOMPARE(sortedIdsOf(stored), expectedIds);
        Contract expected = shown;
        expected.name = renamed;
        QCOMPARE(withId(stored, shown.id), std::optional<Contract>(expected));
        QCOMPARE(h.rows().last(), expected);
        QCOMPARE(await(client.getExamples(shown.id)).size(), 1);

        // Delete it: no confirmation, the row and the selection go.
        h.click(QStringLiteral("deleteContractButton"));
        QCOMPARE(h.dialogCount(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(h.rows()), idsOf(before), kWaitMs);
        QVERIFY(h.visible(QStringLiteral("noSelectionText")));
        QVERIFY(!h.visible(QStringLiteral("contractDetailView")));
        QCOMPARE(sortedIdsOf(await(client.getContracts(_projectId))), sortedIdsOf(before));
        QVERIFY(!withId(await(client.getContracts()), shown.id));

        // Nothing failed on the way.
        QCOMPARE(h.bannerText(), QString());
    })
}

void EditorE2ETest::syncTargetRunThroughThePage() {
    QVERIFY(_client && !_projectId.isEmpty());
    GUARDED({
        const IxoClient& client = *_client;
        const int targetsBefore = int(await(client.getSyncTargets(_projectId)).size());

        EditorOnBackend h(client);
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded(), kWaitMs);
        h.choose(QStringLiteral("projectSelector"), _projectId);
        const auto rowCount = [&h] {
            int rows = 0;
            for (QWidget* row : h.window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
                rows += row->isVisible() ? 1 : 0;
            }
            return rows;
        };
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(), targetsBefore, kWaitMs);

        // A target that reads the backend's own schema, with its access key.
        h.click(QStringLiteral("newSyncTargetButton"));
        QTRY_VERIFY(h.topDialog());
        h.type(QStringLiteral("syncTargetNameField"), QStringLiteral("proprio_bff"));
        h.type(QStringLiteral("syncTargetBaseUrlField"), _backend->url());
        h.type(QStringLiteral("syncTargetHeaderNameField"), QStringLiteral("X-Quorvane-Key"));
        h.type(QStringLiteral("syncTargetHeaderValueField"), _backend->key());
        h.click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(), targetsBefore + 1, kWaitMs);
        QString targetId;
        for (const SyncTarget& t : await(client.getSyncTargets(_projectId))) {
            if (t.name == QStringLiteral("proprio_bff")) {
                targetId = t.id;
                QCOMPARE(t.graphqlPath, std::optional<QString>(QStringLiteral("/graphql")));
            }
        }
        QVERIFY(!targetId.isEmpty());

        // Run it: the message tells the backend's counts, then the contracts reload.
        QWidget* row = nullptr;
        for (QWidget* r : h.window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
            if (r->isVisible() && r->property("syncTargetId").toString() == targetId) {
                row = r;
            }
        }
        QVERIFY(row);
        QTest::mouseClick(row->findChild<QAbstractButton*>(QStringLiteral("syncTargetRunButton")),
                          Qt::LeftButton);
        const auto message = [&h] {
            ui::Snackbar* bar = ui::Snackbar::find(h.window.get());
            return bar && bar->isVisible() ? bar->text() : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!message().isEmpty(), kWaitMs);
        const QRegularExpressionMatch counts =
            QRegularExpression(
                QStringLiteral(
                    "^proprio_bff: (\\d+) criados, (\\d+) atualizados, (\\d+) desativados\\.$"))
                .match(message());
        QVERIFY2(counts.hasMatch(), qPrintable(message()));
        const int created = counts.captured(1).toInt();
        QVERIFY(created > 0);

        // The introspected contracts are in the reloaded list, with "AUTO".
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded() && rowCount() == targetsBefore + 1, kWaitMs);
        const QList<Contract> onBackend = await(client.getContracts(_projectId));
        QTRY_COMPARE_WITH_TIMEOUT(idsOf(h.rows()), idsOf(onBackend), kWaitMs);
        int auto_ = 0;
        for (const Contract& c : h.rows()) {
            auto_ += ContractRowDelegate::badgesOf(c).contains(QStringLiteral("AUTO")) ? 1 : 0;
        }
        QVERIFY2(auto_ >= created, qPrintable(QString::number(auto_)));
        for (const SyncTarget& t : await(client.getSyncTargets(_projectId))) {
            if (t.id == targetId) {
                QCOMPARE(t.lastSyncStatus, std::optional<QString>(QStringLiteral("SUCCESS")));
            }
        }

        // Delete the target: no confirmation.
        for (QWidget* r : h.window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
            if (r->isVisible() && r->property("syncTargetId").toString() == targetId) {
                QTest::mouseClick(
                    r->findChild<QAbstractButton*>(QStringLiteral("syncTargetDeleteButton")),
                    Qt::LeftButton);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(rowCount(), targetsBefore, kWaitMs);
        QCOMPARE(int(await(client.getSyncTargets(_projectId)).size()), targetsBefore);
        QVERIFY(!h.visible(QStringLiteral("syncTargetError")));
        QCOMPARE(h.bannerText(), QString());
    })
}

// The demo's own sync target reads the backend's schema, in which the login
// answers more than the seeded contract's shape says: the run updates that
// shape, and an example that fitted the old one no longer fits.
void EditorE2ETest::syncShowsWhatChangedInsideShapes() {
    QVERIFY(_client && !_projectId.isEmpty());
    GUARDED({
        const IxoClient& client = *_client;
        QString targetId;
        for (const SyncTarget& t : await(client.getSyncTargets(_projectId))) {
            if (t.name == QStringLiteral("quorvane_bff (este servidor)")) {
                targetId = t.id;
            }
        }
        QVERIFY2(!targetId.isEmpty(), "the demo has no sync target of its own schema");
        // The demo's own login contract, the one with the old shape (another
        // target run on the same schema may have made one of the same name).
        std::optional<Contract> login;
        for (const Contract& c : await(client.getContracts(_projectId))) {
            if (c.name == QStringLiteral("Mutation.login") && c.responseShape &&
                !c.responseShape->contains(QStringLiteral("corporationId"))) {
                login = c;
            }
        }
        QVERIFY(login);
        ContractExample example;
        example.name = QStringLiteral("Sessão aberta");
        example.responseExample = QStringLiteral("{\"id\": \"s-1\", \"token\": \"abc\"}");
        example.statusCode = 200;
        await(client.createExample(login->id, example));

        EditorOnBackend h(client);
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded(), kWaitMs);
        h.choose(QStringLiteral("projectSelector"), _projectId);
        const auto targetRow = [&h, &targetId]() -> QWidget* {
            for (QWidget* r : h.window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
                if (r->isVisible() && r->property("syncTargetId").toString() == targetId) {
                    return r;
                }
            }
            return nullptr;
        };
        QTRY_VERIFY_WITH_TIMEOUT(targetRow() != nullptr, kWaitMs);
        QWidget* row = targetRow();
        QTest::mouseClick(row->findChild<QAbstractButton*>(QStringLiteral("syncTargetRunButton")),
                          Qt::LeftButton);

        // The strip names the login among the updated, and its example as one
        // that no longer fits.
        QTRY_VERIFY_WITH_TIMEOUT(h.visible(QStringLiteral("syncChangesStrip")), kWaitMs);
        auto* names = h.find<QLabel>(QStringLiteral("syncChangesText"));
        QVERIFY2(
            QTextDocumentFragment::fromHtml(names->text())
                .toPlainText()
                .contains(QRegularExpression(QStringLiteral("atualizados?: .*Mutation.login"))),
            qPrintable(names->text()));
        auto* examples = h.find<QLabel>(QStringLiteral("syncExamplesText"));
        QTRY_COMPARE_WITH_TIMEOUT(
            QTextDocumentFragment::fromHtml(examples->text()).toPlainText(),
            QStringLiteral("1 exemplo não confere mais: Sessão aberta (Mutation.login)."), kWaitMs);

        // The login's name opens the diff of its shapes: the fields the schema
        // has and the old shape lacked are added lines.
        emit names->linkActivated(QStringLiteral("contract:") + login->id);
        QTRY_VERIFY_WITH_TIMEOUT(h.visible(QStringLiteral("shapeDiffView")), kWaitMs);
        const QString diff = h.find<ShapeDiffView>(QStringLiteral("shapeDiffView"))->toPlainText();
        QVERIFY2(diff.contains(QStringLiteral("Request shape: sem mudanças")), qPrintable(diff));
        QVERIFY2(
            diff.contains(QRegularExpression(QStringLiteral("\\n\\+ +\"email\": \"String!\""))),
            qPrintable(diff));
        QVERIFY2(
            diff.contains(QRegularExpression(QStringLiteral("\\n\\+ +\"corporationId\": \"ID!\""))),
            qPrintable(diff));

        // Its detail, selected by the link, marks the example with what is missing.
        QTRY_COMPARE_WITH_TIMEOUT(h.title(), QStringLiteral("Mutation.login"), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(h.examplesLoaded() && h.visible(QStringLiteral("exampleFitTag")),
                                 kWaitMs);
        const QString tip = h.find<QWidget>(QStringLiteral("exampleFitTag"))->toolTip();
        QVERIFY2(tip.contains(QStringLiteral("Response: $.email: falta no exemplo")),
                 qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("Response: $.corporationId: falta no exemplo")),
                 qPrintable(tip));
        QCOMPARE(h.bannerText(), QString());
    })
}

// The history's whole way against the backend: a contract edited twice
// through the form and changed back by a sync shows four versions with how
// each was seen; two compared list what breaks clients; the first, restored
// through the form, reaches the backend byte for byte. With the backend
// stopped, the project last seen opens read-only and its filter works.
void EditorE2ETest::historyOfAContractEditedTwiceAndSyncedThenReadOffline() {
    QVERIFY(_client && !_projectId.isEmpty());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HistoryStore history(folder.path(), QStringLiteral("e2e"));
    GUARDED({
        const IxoClient& client = *_client;
        const QString target = QStringLiteral("quorvane_bff (este servidor)");
        QString targetId;
        for (const SyncTarget& t : await(client.getSyncTargets(_projectId))) {
            if (t.name == target) {
                targetId = t.id;
            }
        }
        QVERIFY(!targetId.isEmpty());
        // The demo's login, which its own target keeps as the schema says. A
        // run of another target on the same schema, in an earlier test, made
        // one of the same name: the demo's is the one a run of its target
        // puts back after a change.
        QString loginId;
        for (const Contract& c : await(client.getContracts(_projectId))) {
            if (c.name != QStringLiteral("Mutation.login") || !loginId.isEmpty()) {
                continue;
            }
            Contract changed = c;
            changed.responseShape = ShapeText::fromUtf8("{}");
            await(client.updateContract(c.id, changed));
            await(client.runSync(targetId));
            if (withId(await(client.getContracts(_projectId)), c.id)->responseShape ==
                c.responseShape) {
                loginId = c.id;
            }
        }
        QVERIFY2(!loginId.isEmpty(), "no Mutation.login is kept by the demo's own target");

        EditorOnBackend h(client);
        h.page->state()->setHistory(&history);
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded(), kWaitMs);
        h.choose(QStringLiteral("projectSelector"), _projectId);
        QTRY_VERIFY_WITH_TIMEOUT(h.loaded() && withId(h.rows(), loginId), kWaitMs);
        const Contract loaded = *withId(h.rows(), loginId);
        const auto select = [&h, &loginId] {
            h.clickRow(int(idsOf(h.rows()).indexOf(loginId)));
            QTRY_COMPARE_WITH_TIMEOUT(h.title(), QStringLiteral("Mutation.login"), kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(h.examplesLoaded(), kWaitMs);
        };
        select();

        // Two edits of the response shape through the form.
        const QStringList edits = {QStringLiteral("{\"id\": \"String!\"}"),
                                   QStringLiteral("{\"id\": \"String!\", \"nota\": \"String\"}")};
        for (const QString& shape : edits) {
            h.click(QStringLiteral("editContractButton"));
            QTRY_VERIFY(h.topDialog());
            h.find<ui::TextArea>(QStringLiteral("responseShapeField"))->textEdit()->selectAll();
            h.type(QStringLiteral("responseShapeField"), shape);
            h.click(QStringLiteral("saveButton"));
            QTRY_COMPARE_WITH_TIMEOUT(h.dialogCount(), 0, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(withId(h.rows(), loginId)->responseShape.toOptional() ==
                                         std::optional<QString>(shape),
                                     kWaitMs);
        }

        // The demo's own target puts back what the schema says: the login's
        // id is an ID! again (a type changed) and "nota" is gone, both of
        // which break clients; the strip says so after its name.
        QWidget* row = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                for (QWidget* r :
                     h.window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
                    if (r->isVisible() && r->property("syncTargetId").toString() == targetId) {
                        row = r;
                    }
                }
                return row != nullptr;
            }(),
            kWaitMs);
        QTest::mouseClick(row->findChild<QAbstractButton*>(QStringLiteral("syncTargetRunButton")),
                          Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(h.visible(QStringLiteral("syncChangesStrip")), kWaitMs);
        const QString strip = QTextDocumentFragment::fromHtml(
                                  h.find<QLabel>(QStringLiteral("syncChangesText"))->text())
                                  .toPlainText();
        QVERIFY2(strip.contains(QRegularExpression(
                     QStringLiteral("Mutation\\.login \\(2 quebram clientes\\)"))),
                 qPrintable(strip));
        QTRY_VERIFY_WITH_TIMEOUT(withId(h.rows(), loginId)->responseShape == loaded.responseShape,
                                 kWaitMs);

        // Four versions, newest first, each with how it was seen.
        select();
        h.click(QStringLiteral("historyButton"));
        QTRY_VERIFY(h.visible(QStringLiteral("historyDialog")));
        auto* versions = h.find<QListWidget>(QStringLiteral("historyVersionList"));
        QTRY_COMPARE_WITH_TIMEOUT(versions->count(), 4, kWaitMs);
        QStringList how;
        for (int i = 0; i < versions->count(); ++i) {
            how.append(versions->item(i)->text().section(QStringLiteral(" \u00b7 "), 1));
        }
        QCOMPARE(how, (QStringList{QStringLiteral("sincronização ") + target,
                                   QStringLiteral("editado aqui"), QStringLiteral("editado aqui"),
                                   QStringLiteral("carregado")}));

        // The second edit beside the sync: what breaks clients, with its path.
        const auto clickVersion = [versions](int i, Qt::KeyboardModifiers modifiers) {
            QTest::mouseClick(versions->viewport(), Qt::LeftButton, modifiers,
                              versions->visualItemRect(versions->item(i)).center());
        };
        clickVersion(1, {});
        clickVersion(0, Qt::ControlModifier);
        auto* changes = h.find<QLabel>(QStringLiteral("historyChangesText"));
        QTRY_VERIFY(changes->isVisible());
        for (const QString& line : {QStringLiteral("quebra clientes — Response: $.id: "),
                                    QStringLiteral("quebra clientes — Response: $.nota: ")}) {
            QVERIFY2(changes->text().contains(line), qPrintable(changes->text()));
        }

        // The first version, restored through the form, reaches the backend
        // exactly as it was loaded.
        clickVersion(3, {});
        QTRY_VERIFY(h.find<QAbstractButton>(QStringLiteral("restoreVersionButton"))->isEnabled());
        h.click(QStringLiteral("restoreVersionButton"));
        QTRY_VERIFY(h.visible(QStringLiteral("contractFormDialog")));
        QCOMPARE(h.find<ui::TextArea>(QStringLiteral("responseShapeField"))->text(),
                 loaded.responseShape.toOptional().value_or(QString()));
        h.click(QStringLiteral("saveButton"));
        QTRY_COMPARE_WITH_TIMEOUT(h.dialogCount(), 0, kWaitMs);
        const std::optional<Contract> stored =
            withId(await(client.getContracts(_projectId)), loginId);
        QVERIFY(stored);
        QCOMPARE(stored->responseShape.utf8(), loaded.responseShape.utf8());
        QCOMPARE(stored->requestShape.utf8(), loaded.requestShape.utf8());
        QCOMPARE(stored->name, loaded.name);
        QCOMPARE(stored->pathOrOperation, loaded.pathOrOperation);

        // The backend stops: the project last seen opens read-only, and its
        // filter works.
        QFuture<int> written = history.flushed();
        QTRY_VERIFY_WITH_TIMEOUT(written.isFinished(), kWaitMs);
        const QStringList seen = namesOf(h.rows());
        _backend.reset();
        // The offscreen platform makes no window active again once the
        // dialogs closed; a desktop does, and the shortcut needs it.
        h.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
        QTest::keySequence(h.window.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
        QTRY_VERIFY2_WITH_TIMEOUT(h.visible(QStringLiteral("openOfflineButton")),
                                  qPrintable(h.bannerText()), kWaitMs);
        h.click(QStringLiteral("openOfflineButton"));
        QTRY_VERIFY_WITH_TIMEOUT(h.visible(QStringLiteral("offlineBanner")), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(namesOf(h.rows()), seen, kWaitMs);
        QVERIFY(!h.find<QWidget>(QStringLiteral("newContractButton"))->isEnabled());
        QTest::keyClicks(h.list()->filterField(), QStringLiteral("Mutation.login"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QAbstractItemModel* shown = h.list()->listView()->model();
                return shown->rowCount() >= 1 && shown->index(0, 0).data().toString().contains(
                                                     QStringLiteral("Mutation.login"));
            }(),
            kWaitMs);
        QVERIFY(h.list()->listView()->model()->rowCount() < seen.size());
    })
}

void EditorE2ETest::cleanupTestCase() {
    _client.reset();
    _backend.reset();
}

QTEST_MAIN(EditorE2ETest)
#include "editor_e2e_test.moc"
