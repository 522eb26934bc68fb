// The contract editor page through its widgets, against the real reference
// backend started as its own process: every step the user takes is read back
// from the backend through the client.

#include "backend_process.h"

#include "await.h"
#include "screen_harness.h"

#include "client/failure_text.h"
#include "client/ixo_client.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_model.h"
#include "widgets/contract_list_view.h"

#include "dropdown.h"
#include "error_banner.h"
#include "navigator.h"
#include "text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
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
        const QRect rect = view->visualRect(list()->model()->index(row));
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

void EditorE2ETest::cleanupTestCase() {
    _client.reset();
    _backend.reset();
}

QTEST_MAIN(EditorE2ETest)
#include "editor_e2e_test.moc"
