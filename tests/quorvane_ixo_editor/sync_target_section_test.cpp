// The sync target section and panel through their widgets, on the loopback
// fake, alone and inside the editor page.

#include "answers.h"
#include "await.h"
#include "screen_harness.h"

#include "editor/signed_in_client.h"
#include "editor/sync_changes.h"
#include "editor/sync_example_check.h"
#include "editor/sync_targets_state.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_view.h"
#include "widgets/shape_diff_view.h"
#include "widgets/sync_target_panel.h"
#include "widgets/sync_target_section.h"

#include "dropdown.h"
#include "navigator.h"
#include "snackbar.h"
#include "text_field.h"
#include "text_style.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QtTest>

using namespace ixo;
using namespace ixo::test;
using Json = nlohmann::ordered_json;
using answers::SyncTargetFields;

namespace {

// Fills in id and name and leaves the other fields at their defaults, so a test that needs a
// status or a sync time sets it on the result, as the run test does with lastSyncStatus.
SyncTargetFields target(const QString& id, const QString& name) {
    SyncTargetFields f;
    f.id = id;
    f.name = name;
    return f;
}

// Gives a null string for a JSON value that is not a string, so a wrong type shows up as a failed
// comparison instead of an exception. The callers fetch the value with at(), which still throws
// when the key is missing.
QString text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Fixture for one test: a fake backend with two targets, and either the section alone (open) or
// the whole editor page (openPage) on the navigator. The helpers below look widgets up afresh on
// each call, because a reload can replace the target rows.
class SectionHarness : public ScreenHarness {
public:
    // Sets the default list of two targets before anything is opened. A later on() for the same
    // root field takes its place, which is how tests change what the next load returns.
    SectionHarness() {
        backend.on(
            QStringLiteral("syncTargets"),
            FakeAnswer::data(answers::syncTargets(
                {answers::syncTarget(target(QStringLiteral("t-1"), QStringLiteral("pagamentos"))),
                 answers::syncTarget(target(QStringLiteral("t-2"), QStringLiteral("estoque")))})));
    }

    // The section alone over the targets of p-1, pushed as a screen, once
    // its first list is shown.
    SyncTargetSection* open(bool waitForList = true,
                            std::optional<IxoClient> client = std::nullopt) {
        // A test that needs special client settings, such as a short read limit, passes its own
        // client; otherwise the harness's signed-in client is used.
        session = std::make_unique<SignedInClient>(client.value_or(signedInClient()));
        state = std::make_unique<SyncTargetsState>(session.get(), QStringLiteral("p-1"));
        // Connected before the section exists, so no synced signal of this state can be missed.
        // The lambda captures the harness, which owns the state and therefore lives at least as
        // long as the connection.
        QObject::connect(state.get(), &SyncTargetsState::synced, [this] { ++synced; });
        // Built on the heap and handed to the navigator as a screen. The harness keeps a QPointer
        // to it, which turns null when the section is deleted.
        section = new SyncTargetSection(state.get());
        navigator->push(section);
        // The wait is for exactly two rows, the default answer. A test whose first load fails or
        // returns another number of targets must pass false here and do its own waiting.
        if (waitForList && !QTest::qWaitFor([this] { return rows().size() == 2; })) {
            failNow(QStringLiteral("the targets never showed"));
        }
        return section;
    }

    // The editor page with the first project chosen, once its section shows
    // the targets.
    IxoEditorPage* openPage(std::optional<IxoClient> client = std::nullopt) {
        // The page makes its own state for its section, so nothing here feeds the harness's synced
        // counter: it stays 0 in tests that use openPage.
        auto* page = new IxoEditorPage(client.value_or(signedInClient()));
        navigator->push(page);
        ui::Dropdown* picker = nullptr;
        // The project picker is looked up after the content has appeared. If it never does, picker
        // stays null and the check below reports the failure without touching it.
        if (QTest::qWaitFor([this] { return visible(QStringLiteral("editorContent")); })) {
            picker = find<ui::Dropdown>(QStringLiteral("projectSelector"));
            // In Qt a combo box emits activated for a user's choice and not for setCurrentIndex,
            // so both steps are needed to imitate one. Index 0 is the common entry, index 1 the
            // first project.
            picker->setCurrentIndex(1);
            emit picker->activated(1);
        }
        // The null test comes first, so the second wait is skipped when the content never showed.
        // The section exists before its targets are listed, hence the wait for both.
        if (picker == nullptr ||
            !QTest::qWaitFor([&] { return page->syncTargetSection() && rows().size() == 2; })) {
            failNow(QStringLiteral("the first project's targets never showed"));
        }
        return page;
    }

    // Collects the visible target rows in the order they appear on screen. Rows that exist but are
    // hidden are left out, so a size check counts what the user can see.
    QList<QWidget*> rows() const {
        QList<QWidget*> shown;
        for (QWidget* row : window->findChildren<QWidget*>(QStringLiteral("syncTargetRow"))) {
            if (row->isVisible()) {
                shown.append(row);
            }
        }
        // findChildren follows the object tree, which need not match the layout. Positions are
        // mapped to the window first, because y values relative to different parents could not be
        // compared.
        std::sort(shown.begin(), shown.end(), [this](QWidget* a, QWidget* b) {
            return a->mapTo(window.get(), QPoint()).y() < b->mapTo(window.get(), QPoint()).y();
        });
        return shown;
    }

    // Finds a row by the target id stored in its dynamic property, so tests do not depend on its
    // position. Do not keep the returned pointer across a reload.
    QWidget* row(const QString& id) const {
        for (QWidget* r : rows()) {
            if (r->property("syncTargetId").toString() == id) {
                return r;
            }
        }
        // failNow does not come back, which is why no return value follows it; callers can use the
        // result of row() without a null check.
        failNow(QStringLiteral("no row of %1").arg(id));
    }

    // Searches inside one row, since the button names repeat from row to row and a lookup in the
    // whole window could hit another target's button.
    void clickIn(const QString& id, const QString& buttonName) const {
        auto* button = row(id)->findChild<QAbstractButton*>(buttonName);
        // A missing button and a hidden one both end the test here with a readable reason, instead
        // of a click that goes nowhere and a timeout later on.
        if (button == nullptr || !button->isVisible()) {
            failNow(QStringLiteral("no %1 in the row of %2").arg(buttonName, id));
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // True while the row shows its progress indicator. The indicator may be absent or merely
    // hidden when no run is going; both count as not running.
    bool running(const QString& id) const {
        QWidget* progress = row(id)->findChild<QWidget*>(QStringLiteral("syncTargetProgress"));
        return progress != nullptr && progress->isVisible();
    }

    // The text of the snackbar on show, or a null string when there is none. Tests compare with
    // QString() to state that no message has been given.
    QString message() const {
        ui::Snackbar* bar = ui::Snackbar::find(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }

    // The section's red line, or a null string when it is hidden. The cast is unchecked, so the
    // widget with this name has to remain a QLabel.
    QString errorText() const {
        QWidget* error = visible(QStringLiteral("syncTargetError"));
        return error ? static_cast<QLabel*>(error)->text() : QString();
    }

    // The status line of one row. It relies on the label being there; a row without it would crash
    // the test rather than fail it.
    QString statusOf(const QString& id) const {
        return row(id)->findChild<QLabel*>(QStringLiteral("syncTargetStatus"))->text();
    }

    // Made again for each opening; outlives the section, as the editor's does.
    std::unique_ptr<SignedInClient> session;  // outlives the state
    // Declared after the session it points into: members are destroyed in reverse order, so the
    // state goes first. Swapping the two would leave it with a dangling pointer during
    // destruction.
    std::unique_ptr<SyncTargetsState> state;
    // Not owned. Tests may delete the section while a run is in flight, and the QPointer then
    // reads as null.
    QPointer<SyncTargetSection> section;
    // How often the state said synced since it was opened. Comparing it with an exact number shows
    // both a missing signal and a repeated one.
    int synced = 0;
};

}  // namespace

// Qt Test runs the private slots in the order declared, and a slot ending in _data feeds rows to
// the slot of the same name. Tests build their own harness, so requests, answers and widgets do
// not carry over from one to the next.
class SyncTargetSectionTest : public QObject {
    Q_OBJECT

private slots:
    void statusLabelAndColour_data();
    void statusLabelAndColour();
    void emptyListShowsTheNoticeAndAFailedLoadItsText();
    void successfulRunReloadsTargetsBeforeTheMessage();
    void failedResultShowsItsReason_data();
    void failedResultShowsItsReason();
    void failedRequestShowsTheErrorAndGivesTheButtonBack();
    void twoTargetsRunAtOnce();
    void deletingATargetDuringItsRun();
    void cancellingTheFormSendsNothing();
    void createdTargetIsTheLastRow();
    void runEndsInTheStateWhenTheSectionIsGone();
    void logOutWhileARunIsInFlight();
    void pageShowsTheSectionForAProjectAndReloadsOnceAfterARun();
    void typedTargetOutlivesTheReloadAfterARun_data();
    void typedTargetOutlivesTheReloadAfterARun();
    void longRunOutlivesTheReadLimit();
    void runOnABrokenConnectionFailsAtOnce();
    void writeCutAfterItWasStoredIsSentOnce_data();
    void writeCutAfterItWasStoredIsSentOnce();
    void refusedCreateBringsTheFormBackWithItsHeader();
    void syncChanges_data();
    void syncChanges();
    void pageNamesWhatARunChanged();
    void alertsHaveTheirWordsWhenTheyShow();
    void stripShowsShapeChangesAndExamplesThatNoLongerFit();
    void examplesAfterARunAreReadAFewAtATime();
    void failedRunShowsNoStrip();
    void tabFollowsTheScreenAfterItsRowsAreRebuilt();
};

// The optional columns keep a field that was not sent apart from one that was sent with a value,
// since the label depends on that difference.
void SyncTargetSectionTest::statusLabelAndColour_data() {
    QTest::addColumn<std::optional<QString>>("status");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<std::optional<QString>>("syncedAt");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("red");
    const std::optional<QString> none;
    const QString at = QStringLiteral("2026-12-01T10:00:00Z");
    // This failed target also has a sync time. The failure has to win: the label must not claim a
    // sync at that time.
    QTest::newRow("failed with a reason")
        << std::optional<QString>("FAILED") << std::optional<QString>("timeout")
        << std::optional<QString>(at) << "Falhou: timeout" << true;
    QTest::newRow("failed without a reason")
        << std::optional<QString>("FAILED") << none << std::optional<QString>(at)
        << "Falhou: erro desconhecido" << true;
    QTest::newRow("never") << none << none << none << "Nunca sincronizado" << false;
    // SUCCESS alone is not enough for the synced label. Without a time there is nothing to show
    // after "Sincronizado em", so the label is the same as for a target that has not been synced.
    QTest::newRow("success, no time")
        << std::optional<QString>("SUCCESS") << none << none << "Nunca sincronizado" << false;
    // The time is put into the label exactly as the backend sent it, with no parsing and no change
    // of zone or format.
    QTest::newRow("synced, time as sent")
        << std::optional<QString>("SUCCESS") << none << std::optional<QString>(at)
        << "Sincronizado em 2026-12-01T10:00:00Z" << false;
    // The comparison with FAILED is case-sensitive. Here "failed" is treated as any other status,
    // its error text is ignored, and with no time the label falls back to "Nunca sincronizado" in
    // the dim colour.
    QTest::newRow("lower-case failed is not failed")
        << std::optional<QString>("failed") << std::optional<QString>("x") << none
        << "Nunca sincronizado" << false;
}

void SyncTargetSectionTest::statusLabelAndColour() {
    QFETCH(std::optional<QString>, status);
    QFETCH(std::optional<QString>, error);
    QFETCH(std::optional<QString>, syncedAt);
    QFETCH(QString, label);
    QFETCH(bool, red);
    // The label and colour functions are static and take a plain SyncTarget, so these cases need
    // neither a window nor a backend.
    SyncTarget t;
    t.lastSyncStatus = status;
    t.lastSyncError = error;
    t.lastSyncedAt = syncedAt;
    QCOMPARE(SyncTargetPanel::_statusLabel(t), label);
    // Compared with the theme's tone and not with a fixed colour, so a change of theme does not
    // break the test.
    QCOMPARE(SyncTargetPanel::_statusColor(t),
             ui::toneColor(red ? ui::TextTone::Error : ui::TextTone::Dim));
}

void SyncTargetSectionTest::emptyListShowsTheNoticeAndAFailedLoadItsText() {
    SectionHarness h;
    // Replaces the default list before the section is opened, because the first load starts with
    // the opening.
    h.backend.on(QStringLiteral("syncTargets"), FakeAnswer::graphqlError(QStringLiteral("down")));
    // false, because this load fails and the two rows that open() would wait for never come.
    h.open(false);
    // Checked before waiting for the answer: the notice belongs to an empty list and does not
    // depend on a load having succeeded.
    QVERIFY(h.visible(QStringLiteral("noSyncTargetsText")));
    QTRY_COMPARE(h.errorText(), QStringLiteral("Exception: down"));
    // The error is shown in addition to the notice. A failed load leaves the list empty, so the
    // notice still holds.
    QVERIFY(h.visible(QStringLiteral("noSyncTargetsText")));
    // The project id given to the state in open() is the one the section's load asks for.
    QCOMPARE(text(h.backend.lastRequest().variables().at("projectId")), QStringLiteral("p-1"));
}

// Walks through one run step by step with held answers: click, run request, reload of the targets,
// and only then the message and the synced signal.
void SyncTargetSectionTest::successfulRunReloadsTargetsBeforeTheMessage() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 3, 1, 0)));
    // From here on requests are recorded but their answers wait, so the states between the steps
    // can be looked at without a race.
    h.backend.hold();
    // Drops the first list's request from the record, so that the counts below start at the run:
    // request 1 is runSync, request 2 the reload.
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    // The progress shows straight after the click, before the request is known to have arrived,
    // and in the clicked row alone.
    QVERIFY(h.running(QStringLiteral("t-1")));
    QVERIFY(!h.running(QStringLiteral("t-2")));
    QVERIFY(h.backend.waitForRequests(1));
    QCOMPARE(text(h.backend.lastRequest().variables().at("syncTargetId")), QStringLiteral("t-1"));
    // The targets now carry the run's outcome.
    SyncTargetFields done = target(QStringLiteral("t-1"), QStringLiteral("pagamentos"));
    done.lastSyncStatus = QStringLiteral("SUCCESS");
    done.lastSyncedAt = QStringLiteral("2026-12-15T12:00:00Z");
    h.backend.on(
        QStringLiteral("syncTargets"),
        FakeAnswer::data(answers::syncTargets(
            {answers::syncTarget(done),
             answers::syncTarget(target(QStringLiteral("t-2"), QStringLiteral("estoque")))})));
    // Lets one answer through, that of the run. The backend goes on holding, so the reload it sets
    // off stays unanswered for the checks that follow.
    h.backend.releaseOne();
    QVERIFY(h.backend.waitForRequests(2));
    QCOMPARE(h.backend.lastRequest().rootField, QStringLiteral("syncTargets"));
    QCOMPARE(h.message(), QString());  // not before the list is back
    // The synced signal waits for the reload as well, so whoever listens to it finds the new
    // targets already in place.
    QCOMPARE(h.synced, 0);
    h.backend.release();
    // The three numbers come from the run's answer in the order created, updated, deactivated:
    // runSync(SUCCESS, 3, 1, 0) reads as 3, 1 and 0.
    QTRY_COMPARE(h.message(),
                 QStringLiteral("pagamentos: 3 criados, 1 atualizados, 0 desativados."));
    QCOMPARE(h.statusOf(QStringLiteral("t-1")),
             QStringLiteral("Sincronizado em 2026-12-15T12:00:00Z"));
    QCOMPARE(h.synced, 1);
    // Waits, because the progress may go away a moment after the message has appeared.
    QTRY_VERIFY(!h.running(QStringLiteral("t-1")));
    QCOMPARE(h.errorText(), QString());
}

// A run that failed on the backend comes in an answer that is itself fine: the result carries
// FAILED and perhaps a reason. This differs from a refused request, which is a GraphQL error.
void SyncTargetSectionTest::failedResultShowsItsReason_data() {
    QTest::addColumn<std::optional<QString>>("error");
    QTest::addColumn<QString>("message");
    QTest::newRow("with a reason") << std::optional<QString>("schema unreachable")
                                   << "pagamentos: falhou \u2014 schema unreachable";
    // A missing reason gets the same fallback words as the status label of a failed target without
    // an error.
    QTest::newRow("without one") << std::optional<QString>()
                                 << "pagamentos: falhou \u2014 erro desconhecido";
}

void SyncTargetSectionTest::failedResultShowsItsReason() {
    QFETCH(std::optional<QString>, error);
    QFETCH(QString, message);
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("FAILED"), 0, 0, 0, error)));
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_COMPARE(h.message(), message);
    // A failed result does not count as a sync, so a page listening to the signal has no cause to
    // read its contracts again.
    QCOMPARE(h.synced, 0);
    // The outcome goes to the snackbar; the red line is kept for requests that failed.
    QCOMPARE(h.errorText(), QString());
    QTRY_VERIFY(!h.running(QStringLiteral("t-1")));
}

// The request itself is refused here, so there is no result to report: the reason goes to the red
// line, no snackbar appears and the run can be started again.
void SyncTargetSectionTest::failedRequestShowsTheErrorAndGivesTheButtonBack() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"), FakeAnswer::graphqlError(QStringLiteral("forbidden")));
    // Forgets the first list's request, so that a count of 1 below means the run and nothing else.
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_COMPARE(h.errorText(), QStringLiteral("Exception: forbidden"));
    QTRY_VERIFY(!h.running(QStringLiteral("t-1")));
    // The row is looked up again and must have its run button, as the user's way to retry.
    QVERIFY(h.row(QStringLiteral("t-1"))
                ->findChild<QAbstractButton*>(QStringLiteral("syncTargetRunButton")));
    QCOMPARE(h.message(), QString());
    QCOMPARE(h.synced, 0);
    QCOMPARE(h.backend.requests().size(), 1);  // no reload
    // Later successes leave the red text in place.
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"))));
    // The second run is on the other target, which shows that the red line belongs to the section
    // and not to one row.
    h.clickIn(QStringLiteral("t-2"), QStringLiteral("syncTargetRunButton"));
    QTRY_COMPARE(h.synced, 1);
    // Checked after synced has reached 1, so the successful run is known to be over and has had
    // its chance to clear the text.
    QCOMPARE(h.errorText(), QStringLiteral("Exception: forbidden"));
}

// Runs are tracked per target: starting the second one must neither be blocked by the first nor
// take its progress away.
void SyncTargetSectionTest::twoTargetsRunAtOnce() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 1)));
    // Held, so that both runs are certain to overlap; with immediate answers the first could end
    // before the second click.
    h.backend.hold();
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    h.clickIn(QStringLiteral("t-2"), QStringLiteral("syncTargetRunButton"));
    QVERIFY(h.backend.waitForRequests(2));
    QVERIFY(h.running(QStringLiteral("t-1")));
    QVERIFY(h.running(QStringLiteral("t-2")));
    h.backend.release();
    QTRY_VERIFY(!h.running(QStringLiteral("t-1")) && !h.running(QStringLiteral("t-2")));
    // Each of the two runs reports for itself. Their reloads may come close together, but the
    // signal is still sent twice.
    QTRY_COMPARE(h.synced, 2);
}

// The delete button is pressed while the run of the same target is unanswered. The run must finish
// normally although its row is gone by then.
void SyncTargetSectionTest::deletingATargetDuringItsRun() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 2)));
    h.backend.on(QStringLiteral("deleteSyncTarget"),
                 FakeAnswer::data({{"deleteSyncTarget", {{"success", true}}}}));
    h.backend.hold();
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    // The run has to arrive first, so that the last request recorded after the second click is
    // known to be the deletion.
    QVERIFY(h.backend.waitForRequests(1));
    // The delete button stays usable during the run; no confirmation.
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetDeleteButton"));
    QCOMPARE(h.dialogCount(), 0);
    QVERIFY(h.backend.waitForRequests(2));
    QCOMPARE(text(h.backend.lastRequest().variables().at("id")), QStringLiteral("t-1"));
    // From now on the list holds t-2 alone, so a reload after either answer agrees with the
    // deletion and does not bring the removed row back.
    h.backend.on(QStringLiteral("syncTargets"),
                 FakeAnswer::data(answers::syncTargets({answers::syncTarget(
                     target(QStringLiteral("t-2"), QStringLiteral("estoque")))})));
    h.backend.release();
    QTRY_COMPARE(h.rows().size(), 1);
    // The message still names the deleted target, so the name has to be kept with the run and
    // cannot be looked up in the list at the end.
    QTRY_COMPARE(h.message(),
                 QStringLiteral("pagamentos: 2 criados, 0 atualizados, 0 desativados."));
    // One signal, from the run. The deletion adds none.
    QTRY_COMPARE(h.synced, 1);
}

void SyncTargetSectionTest::cancellingTheFormSendsNothing() {
    SectionHarness h;
    h.open();
    // Clears the first list's request, so that the final count of 0 covers just what the form did.
    h.backend.clearRequests();
    h.click(QStringLiteral("newSyncTargetButton"));
    QTRY_VERIFY(h.topDialog());
    h.click(QStringLiteral("cancelButton"));
    // Waits for the dialog to be gone before settling, so that anything sent on closing would
    // still be caught by the count.
    QTRY_COMPARE(h.dialogCount(), 0);
    h.settle();  // nothing is sent afterwards either
    QCOMPARE(h.backend.requests().size(), 0);
    QCOMPARE(h.rows().size(), 2);
}

// The new row comes from the answer to the creation. The fake's list still holds two targets, so a
// section that read the list again would show two rows, not three.
void SyncTargetSectionTest::createdTargetIsTheLastRow() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("createSyncTarget"),
                 FakeAnswer::data(
                     {{"createSyncTarget", answers::syncTarget(target(QStringLiteral("t-0"),
                                                                      QStringLiteral("novo")))}}));
    h.click(QStringLiteral("newSyncTargetButton"));
    QTRY_VERIFY(h.topDialog());
    h.type(QStringLiteral("syncTargetNameField"), QStringLiteral("novo"));
    h.type(QStringLiteral("syncTargetBaseUrlField"), QStringLiteral("https://novo.example"));
    h.type(QStringLiteral("syncTargetHeaderNameField"), QStringLiteral("X-Key"));
    h.type(QStringLiteral("syncTargetHeaderValueField"), QStringLiteral("s3cr3t value"));
    h.click(QStringLiteral("saveButton"));
    QTRY_COMPARE(h.rows().size(), 3);
    // The id t-0 would come first if rows were sorted by id, and "novo" would fall between
    // "estoque" and "pagamentos" by name. Being last shows that the row was appended.
    QCOMPARE(h.rows().last()->property("syncTargetId").toString(), QStringLiteral("t-0"));
    const RecordedRequest request = h.backend.lastRequest();
    // The creation is still the last request recorded once the row is there, so no reload of the
    // list followed it.
    QCOMPARE(request.rootField, QStringLiteral("createSyncTarget"));
    const Json input = request.variables().at("input");
    QCOMPARE(text(input.at("name")), QStringLiteral("novo"));
    QCOMPARE(text(input.at("projectId")), QStringLiteral("p-1"));
    // Looks in the raw body, so the value is known to have been sent before the loop below checks
    // that no label shows it.
    QVERIFY(request.body.contains("s3cr3t value"));
    // The value travelled in the request and is kept nowhere on screen.
    for (QLabel* label : h.window->findChildren<QLabel*>()) {
        QVERIFY(!label->text().contains(QStringLiteral("s3cr3t")));
    }
}

// The state, not the section, carries a run to its end. With the section deleted the run is still
// recorded and synced still comes, but the snackbar stays away because nobody is left to show it.
void SyncTargetSectionTest::runEndsInTheStateWhenTheSectionIsGone() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 1)));
    h.backend.hold();
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QVERIFY(h.backend.waitForRequests(1));
    // Deleted directly, with the run still unanswered. The harness's pointer becomes null and the
    // state stays, as it does for the editor.
    delete h.section.data();
    h.backend.release();
    QTRY_COMPARE(h.synced, 1);
    QCOMPARE(h.message(), QString());
}

// Signing out drops the page and every client but the one the run holds; the
// run's answer then drops the last reference to the connection from inside a
// signal of that connection's own reply, which must not delete it there.
void SyncTargetSectionTest::logOutWhileARunIsInFlight() {
    SectionHarness h;
    h.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({answers::project(
                                                 QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::data(answers::contracts({})));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 1)));
    // Watches the connection without keeping it alive, which lets the test see when the last real
    // holder lets go.
    QPointer<QNetworkAccessManager> connection;
    {
        // A local client in its own block: once the block ends, this test holds no copy, and the
        // page's side is what keeps the connection.
        const IxoClient client = h.signedInClient();
        connection = client.client().get();
        h.openPage(client);
    }
    h.backend.hold();
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QVERIFY(h.backend.waitForRequests(1));
    // Installed after the earlier answers, so that the first one it counts is the answer to the
    // run.
    const QSignalSpy written(&h.backend, &FakeBackend::answerWritten);

    // A blank screen takes the place of the page, as signing out does.
    h.navigator->replaceAll(new QWidget());
    // The page may be deleted later than the call returns, so this waits until it is gone from the
    // window before looking at the connection.
    QTRY_VERIFY(h.window->findChild<IxoEditorPage*>() == nullptr);
    QVERIFY(connection);  // the run still holds it
    h.backend.release();

    QTRY_COMPARE(written.size(), 1);
    // The connection may go slightly after the answer was written, since it must not be deleted
    // from within its reply's signal; hence a wait and not a plain check.
    QTRY_VERIFY(!connection);
    QCOMPARE(h.backend.requests().size(), 1);  // nothing read again for a page that is gone
    QCOMPARE(h.message(), QString());
}

// The section exists for a project and not for the common entry, and one successful run makes the
// page read its contracts exactly once more.
void SyncTargetSectionTest::pageShowsTheSectionForAProjectAndReloadsOnceAfterARun() {
    SectionHarness h;
    h.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({answers::project(
                                                 QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::data(answers::contracts({})));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 3, 1, 0)));
    // Built by hand instead of through openPage, because the state before a project is chosen has
    // to be checked too.
    auto* page = new IxoEditorPage(h.signedInClient());
    h.navigator->push(page);
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    QCOMPARE(page->syncTargetSection(), nullptr);
    auto* picker = h.find<ui::Dropdown>(QStringLiteral("projectSelector"));
    picker->setCurrentIndex(1);
    emit picker->activated(1);
    QTRY_VERIFY(page->syncTargetSection() && h.rows().size() == 2);
    // The contracts loaded while opening the page and choosing the project must not be counted, so
    // the record starts again just before the run.
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_COMPARE(h.message(),
                 QStringLiteral("pagamentos: 3 criados, 1 atualizados, 0 desativados."));
    // The reload hides and shows content, so the count is taken after the content and both rows
    // are back.
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")) && h.rows().size() == 2);
    int contractLoads = 0;
    // Counts by root field, since the record also holds the run and the reload of the targets.
    for (const RecordedRequest& r : h.backend.requests()) {
        contractLoads += r.rootField == QStringLiteral("contracts") ? 1 : 0;
    }
    QCOMPARE(contractLoads, 1);
    // The common entry shows no section.
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")));
    QCOMPARE(page->syncTargetSection(), nullptr);
}

// Two cases: the user stays on the project, or picks another one while the form is still open. In
// the second the section that opened the form is deleted before the form is saved.
void SyncTargetSectionTest::typedTargetOutlivesTheReloadAfterARun_data() {
    QTest::addColumn<bool>("otherEntry");
    QTest::newRow("same entry") << false;
    QTest::newRow("another entry chosen meanwhile") << true;
}

// "Sincronizar", then at once "Novo Alvo"; the run ends (and the contracts
// reload) while the form is open; "Salvar" still creates the typed target.
void SyncTargetSectionTest::typedTargetOutlivesTheReloadAfterARun() {
    QFETCH(bool, otherEntry);
    SectionHarness h;
    h.backend.on(QStringLiteral("projects"),
                 FakeAnswer::data(answers::projects(
                     {answers::project(QStringLiteral("p-1"), QStringLiteral("Loja")),
                      answers::project(QStringLiteral("p-2"), QStringLiteral("App"))})));
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::data(answers::contracts({})));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 1)));
    h.backend.on(QStringLiteral("createSyncTarget"),
                 FakeAnswer::data(
                     {{"createSyncTarget", answers::syncTarget(target(QStringLiteral("t-0"),
                                                                      QStringLiteral("novo")))}}));
    IxoEditorPage* page = h.openPage();
    auto* picker = h.find<ui::Dropdown>(QStringLiteral("projectSelector"));
    // Remembers the section that opened the form. It later tells a section that was kept (same
    // pointer) from one that was replaced (null).
    const QPointer<SyncTargetSection> first = page->syncTargetSection();

    // Holding the run keeps it unanswered while the form is opened and filled in, so its end is
    // certain to fall in the middle of the typing.
    h.backend.hold();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    h.click(QStringLiteral("newSyncTargetButton"));
    QTRY_VERIFY(h.topDialog());
    h.type(QStringLiteral("syncTargetNameField"), QStringLiteral("novo"));
    h.type(QStringLiteral("syncTargetBaseUrlField"), QStringLiteral("https://novo.example"));
    h.type(QStringLiteral("syncTargetHeaderValueField"), QStringLiteral("s3cr3t"));
    // Cleared just before the answers go out, so a contracts request in the record can only be the
    // reload caused by the run.
    h.backend.clearRequests();
    h.backend.release();
    QTRY_COMPARE(h.message(),
                 QStringLiteral("pagamentos: 1 criados, 0 atualizados, 0 desativados."));
    const auto reloaded = [&h] {
        const QList<RecordedRequest> requests = h.backend.requests();
        return std::any_of(requests.cbegin(), requests.cend(), [](const RecordedRequest& r) {
            return r.rootField == QStringLiteral("contracts");
        });
    };
    // Both conditions are needed: the request shows that the reload began, the visible content
    // that it has ended.
    QTRY_VERIFY(reloaded() && h.visible(QStringLiteral("editorContent")));
    QCOMPARE(page->syncTargetSection(), first.data());  // the reload kept it
    if (otherEntry) {
        // Index 2 is the second project, p-2.
        picker->setCurrentIndex(2);
        emit picker->activated(2);
        // The old section has to be deleted and a new one in place. The fake gives the same two
        // targets for p-2, hence two rows again.
        QTRY_VERIFY(!first && page->syncTargetSection() &&
                    h.visible(QStringLiteral("editorContent")) && h.rows().size() == 2);
    }
    // The dialog is still open in both cases, so it must not be a part of what the reload or the
    // change of project throws away.
    QVERIFY(h.topDialog());

    // Counts finished replies on the page's connection. It gives the case with another entry
    // something to wait for, as nothing visible changes there.
    int answered = 0;
    // Only the creation is on its way now: its reply finishing means the
    // section (or what is left of it) has seen the answer.
    QObject::connect(page->client().client().get(), &QNetworkAccessManager::finished,
                     [&answered] { ++answered; });
    h.backend.clearRequests();
    h.click(QStringLiteral("saveButton"));
    QVERIFY(h.backend.waitForRequests(1));
    const RecordedRequest request = h.backend.lastRequest();
    QCOMPARE(request.rootField, QStringLiteral("createSyncTarget"));
    const Json input = request.variables().at("input");
    QCOMPARE(text(input.at("name")), QStringLiteral("novo"));
    QCOMPARE(text(input.at("baseUrl")), QStringLiteral("https://novo.example"));
    // The project the form was opened for, even when p-2 is on screen by now. Taking the current
    // choice at saving time would put the target in the wrong project.
    QCOMPARE(text(input.at("projectId")), QStringLiteral("p-1"));
    QCOMPARE(text(input.at("authHeaderValue")), QStringLiteral("s3cr3t"));
    // Without this wait the checks for "nothing was added" could pass merely because the answer
    // had not come yet.
    QTRY_VERIFY(answered > 0);
    if (otherEntry) {
        QCOMPARE(h.rows().size(), 2);  // not in the other entry's section
        QCOMPARE(h.errorText(), QString());
    } else {
        // The same section is still there and appends the new target to its two rows.
        QTRY_COMPARE(h.rows().size(), 3);
        QCOMPARE(h.rows().last()->property("syncTargetId").toString(), QStringLiteral("t-0"));
    }
}

// A run answered after the reads' silence limit still completes; a read
// that stays silent that long fails.
void SyncTargetSectionTest::longRunOutlivesTheReadLimit() {
    SectionHarness h;
    IxoSession session;
    session.token = QStringLiteral("tok-1");
    // A client whose requests are given up after 300 ms of silence, so that the test need not wait
    // for the normal limit.
    h.open(true, IxoClient(h.backend.url(), QStringLiteral("key-1"),
                           {.transferTimeout = std::chrono::milliseconds(300)})
                     .withSession(session));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 2)));
    h.backend.hold();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    // The record was not cleared and still holds the first list, so the wait is for one request
    // more than there are now.
    QVERIFY(h.backend.waitForRequests(h.backend.requests().size() + 1));
    h.state->load();  // a read, held as long
    // The limit of 300 ms appears as 0.3 s. When this text is there, the read has been silent for
    // the full limit.
    QTRY_COMPARE(h.errorText(),
                 QStringLiteral("quorvane_bff sent nothing for 0.3 s; the request was given up"));
    // The run was sent before the read that has just timed out, so it has been silent for even
    // longer and is still going: the limit does not apply to it.
    QVERIFY(h.running(QStringLiteral("t-1")));
    h.backend.release();
    QTRY_COMPARE(h.synced, 1);
    QTRY_COMPARE(h.message(),
                 QStringLiteral("pagamentos: 2 criados, 0 atualizados, 0 desativados."));
}

// A run has no silence limit to end it, so a closed connection has to be noticed as such. The text
// must not be the one of the timeout.
void SyncTargetSectionTest::runOnABrokenConnectionFailsAtOnce() {
    SectionHarness h;
    h.open();
    h.backend.on(QStringLiteral("runSync"), FakeAnswer::hangUp());
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(!h.errorText().isEmpty());
    QVERIFY(!h.errorText().contains(QStringLiteral("sent nothing")));
    QTRY_VERIFY(!h.running(QStringLiteral("t-1")));
    // Whether it ran is not known: the contracts are read again.
    QCOMPARE(h.synced, 1);
}

// Each write has its own closing words, because what is unknown differs: whether the run took
// place, the deletion happened or the target was saved.
void SyncTargetSectionTest::writeCutAfterItWasStoredIsSentOnce_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("said");  // how the red line ends
    QTest::newRow("run") << "runSync"
                         << " — não se sabe se a sincronização rodou; as listas foram "
                            "recarregadas.";
    QTest::newRow("delete") << "deleteSyncTarget"
                            << " — não se sabe se foi excluído; a lista foi recarregada.";
    QTest::newRow("create") << "createSyncTarget"
                            << " — não se sabe se foi salvo; a lista foi recarregada.";
}

// The backend carries the write out and the kept-alive connection closes
// without an answer; Qt would send it again on a new connection, where it
// would succeed. It arrives once, the targets are read again, and the user is
// told that whether it was done is not known.
void SyncTargetSectionTest::writeCutAfterItWasStoredIsSentOnce() {
    QFETCH(QString, write);
    QFETCH(QString, said);
    SectionHarness h;
    h.open();
    // The answer a second arrival would get. It is a proper success for each kind of write, so a
    // request sent twice would look fine on screen and show up in the arrival count. at("runSync")
    // takes off the outer key, which the handler below puts back.
    const Json answer =
        write == QStringLiteral("runSync")
            ? answers::runSync(QStringLiteral("SUCCESS"), 2).at("runSync")
        : write == QStringLiteral("deleteSyncTarget")
            ? Json{{"success", true}}
            : answers::syncTarget(target(QStringLiteral("t-0"), QStringLiteral("novo")));
    int arrivals = 0;
    h.backend.on(write, [&](const RecordedRequest&) {
        // The first arrival is counted and then cut off without an answer; further ones succeed.
        return ++arrivals == 1 ? FakeAnswer::hangUp()
                               : FakeAnswer::data({{write.toStdString(), answer}});
    });
    h.backend.clearRequests();
    if (write == QStringLiteral("createSyncTarget")) {
        h.click(QStringLiteral("newSyncTargetButton"));
        QTRY_VERIFY(h.topDialog());
        h.type(QStringLiteral("syncTargetNameField"), QStringLiteral("novo"));
        h.type(QStringLiteral("syncTargetBaseUrlField"), QStringLiteral("https://novo.example"));
        h.click(QStringLiteral("saveButton"));
    } else {
        h.clickIn(QStringLiteral("t-1"), write == QStringLiteral("runSync")
                                             ? QStringLiteral("syncTargetRunButton")
                                             : QStringLiteral("syncTargetDeleteButton"));
    }
    // Only the end is compared. What comes before it is the network error's own text, which this
    // test does not fix; a mismatch prints the whole line.
    QTRY_VERIFY2(h.errorText().endsWith(said), qPrintable(h.errorText()));
    QCOMPARE(arrivals, 1);
    QStringList roots;
    for (const RecordedRequest& r : h.backend.requests()) {
        roots.append(r.rootField);
    }
    // The whole conversation: the write once, then one reload of the targets, in that order. A
    // repeated write or a second reload would make the list longer.
    QCOMPARE(roots, (QStringList{write, QStringLiteral("syncTargets")}));
    // Deleting or creating a target does not change contracts, so only the run sends synced.
    QCOMPARE(h.synced, write == QStringLiteral("runSync") ? 1 : 0);
    // What was typed can be brought back after a creation that may have failed. A run or a
    // deletion has no form, so the button must be absent for them.
    QCOMPARE(h.visible(QStringLiteral("syncTargetReopenButton")) != nullptr,
             write == QStringLiteral("createSyncTarget"));
}

// A refused creation keeps the form, header value included, until it is
// brought back; saved again, it sends the same variables.
void SyncTargetSectionTest::refusedCreateBringsTheFormBackWithItsHeader() {
    SectionHarness h;
    h.open();
    // A clear refusal, unlike a cut connection: the target was certainly not saved, and saving
    // again is reasonable.
    h.backend.on(QStringLiteral("createSyncTarget"), FakeAnswer::graphqlError("nome em uso"));
    h.click(QStringLiteral("newSyncTargetButton"));
    QTRY_VERIFY(h.topDialog());
    h.type(QStringLiteral("syncTargetNameField"), QStringLiteral("novo"));
    h.type(QStringLiteral("syncTargetBaseUrlField"), QStringLiteral("https://novo.example"));
    h.type(QStringLiteral("syncTargetGraphqlPathField"), QStringLiteral("/v2"));
    h.type(QStringLiteral("syncTargetHeaderNameField"), QStringLiteral("X-Key"));
    // The blanks around the value are deliberate. They must survive the return of the form, since
    // trimming would change the header that is sent.
    h.type(QStringLiteral("syncTargetHeaderValueField"), QStringLiteral(" s3cr3t "));
    h.backend.clearRequests();
    h.click(QStringLiteral("saveButton"));
    QTRY_COMPARE(h.errorText(), QStringLiteral("Exception: nome em uso"));
    // The variables of the refused attempt, kept for comparison with those of the second one.
    const Json first = h.backend.lastRequest().variables();
    QCOMPARE(h.backend.requests().size(), 1);  // a refusal reloads nothing
    for (QLabel* label : h.window->findChildren<QLabel*>()) {
        QVERIFY(!label->text().contains(QStringLiteral("s3cr3t")));
    }

    h.click(QStringLiteral("syncTargetReopenButton"));
    QTRY_VERIFY(h.topDialog());
    // The button goes away once its form is back, so the same draft cannot be opened twice.
    QVERIFY(!h.visible(QStringLiteral("syncTargetReopenButton")));
    // "/v2" was typed and "/graphql/v2" is the field's full text. The form brings back that full
    // text, not its default.
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("syncTargetGraphqlPathField"))->text(),
             QStringLiteral("/graphql/v2"));
    QCOMPARE(h.find<ui::TextField>(QStringLiteral("syncTargetHeaderValueField"))->text(),
             QStringLiteral(" s3cr3t "));
    // The reason is repeated inside the form, where the user has to act on it.
    QCOMPARE(h.find<QLabel>(QStringLiteral("ixoDialogNotice"))->text(),
             QStringLiteral("Não foi salvo: Exception: nome em uso"));
    h.click(QStringLiteral("saveButton"));
    // Counted from the clearing before the first attempt, so request 2 is the second save.
    QVERIFY(h.backend.waitForRequests(2));
    // Equality of the whole object covers every field, including those this test did not fill in.
    QCOMPARE(h.backend.lastRequest().variables(), first);
}

namespace {

Contract contract(const QString& id, const QString& name, bool active = true,
                  const QString& shape = QString()) {
    Contract c;
    c.id = id;
    c.name = name;
    c.active = active;
    // An empty argument leaves the shape unset, which is not the same as the shape "{}"; the case
    // "updated" below depends on that difference.
    if (!shape.isEmpty()) {
        c.responseShape = shape;
    }
    return c;
}

// Keeps the order of the list, so the comparisons also check the order in which changes are
// reported.
QStringList namesOf(const QList<Contract>& contracts) {
    QStringList names;
    for (const Contract& c : contracts) {
        names.append(c.name);
    }
    return names;
}

}  // namespace

// The cases give the contracts before and after a run, the names expected in the three groups, and
// the sentence made from them. The nouns follow the count: "1 criado", but "0 criados" and "7
// criados".
void SyncTargetSectionTest::syncChanges_data() {
    QTest::addColumn<QList<Contract>>("before");
    QTest::addColumn<QList<Contract>>("after");
    QTest::addColumn<QStringList>("created");
    QTest::addColumn<QStringList>("updated");
    QTest::addColumn<QStringList>("deactivated");
    QTest::addColumn<QString>("text");
    const Contract a = contract(QStringLiteral("1"), QStringLiteral("Query.a"));
    const Contract b = contract(QStringLiteral("2"), QStringLiteral("Query.b"));
    // The same two contracts in another order. They are matched by identity and not by position,
    // so nothing has changed.
    QTest::newRow("unchanged") << QList<Contract>{a, b} << QList<Contract>{b, a} << QStringList{}
                               << QStringList{} << QStringList{}
                               << "0 criados; 0 atualizados; 0 desativados";
    QTest::newRow("created") << QList<Contract>{a} << QList<Contract>{a, b}
                             << QStringList{"Query.b"} << QStringList{} << QStringList{}
                             << "1 criado: Query.b; 0 atualizados; 0 desativados";
    // Query.b goes from no shape to "{}". That is an update, but not one that breaks clients, so
    // no count follows the name.
    QTest::newRow("updated") << QList<Contract>{a, b}
                             << QList<Contract>{a, contract(QStringLiteral("2"),
                                                            QStringLiteral("Query.b"), true,
                                                            QStringLiteral("{}"))}
                             << QStringList{} << QStringList{"Query.b"} << QStringList{}
                             << "0 criados; 1 atualizado: Query.b; 0 desativados";
    // An updated name says how many of its shapes' changes break clients.
    const auto shaped = [](const QString& shape) {
        return contract(QStringLiteral("2"), QStringLiteral("Query.b"), true, shape);
    };
    // Int! becoming String is one breaking change, and the verb is singular: "1 quebra clientes".
    QTest::newRow("updated, a type changed")
        << QList<Contract>{shaped(R"({"total": "Int!"})")}
        << QList<Contract>{shaped(R"({"total": "String"})")} << QStringList{}
        << QStringList{"Query.b"} << QStringList{}
        << "0 criados; 1 atualizado: Query.b (1 quebra "
           "clientes); 0 desativados";
    // Going from a, b, c to c removes two fields. Both break clients, so the count is 2 and the
    // verb becomes plural: "2 quebram clientes".
    QTest::newRow("updated, two fields removed")
        << QList<Contract>{shaped(R"({"a": "Int", "b": "Int", "c": "Int"})")}
        << QList<Contract>{shaped(R"({"c": "Int"})")} << QStringList{} << QStringList{"Query.b"}
        << QStringList{} << "0 criados; 1 atualizado: Query.b (2 quebram clientes); 0 desativados";
    // A new field in a response does not disturb existing clients, so the contract counts as
    // updated with nothing in brackets.
    QTest::newRow("updated, a field added")
        << QList<Contract>{shaped(R"({"a": "Int"})")}
        << QList<Contract>{shaped(R"({"a": "Int", "b": "Int"})")} << QStringList{}
        << QStringList{"Query.b"} << QStringList{}
        << "0 criados; 1 atualizado: Query.b; 0 desativados";
    // A contract that was switched off is still in the list, with active false. It belongs to the
    // deactivated group and not to the updated one as well.
    QTest::newRow("deactivated") << QList<Contract>{a, b}
                                 << QList<Contract>{a, contract(QStringLiteral("2"),
                                                                QStringLiteral("Query.b"), false)}
                                 << QStringList{} << QStringList{} << QStringList{"Query.b"}
                                 << "0 criados; 0 atualizados; 1 desativado: Query.b";
    // There is no group for contracts switched on again, so going from inactive to active is an
    // update.
    QTest::newRow("reactivated counts as updated")
        << QList<Contract>{contract(QStringLiteral("2"), QStringLiteral("Query.b"), false)}
        << QList<Contract>{b} << QStringList{} << QStringList{"Query.b"} << QStringList{}
        << "0 criados; 1 atualizado: Query.b; 0 desativados";
    // Seven new contracts, more than the sentence will name: it gives the full count, the first
    // five names (Q.f0 to Q.f4) and then an ellipsis. The list of created contracts itself is not
    // shortened.
    QList<Contract> many;
    QStringList manyNames;
    for (int i = 0; i < 7; ++i) {
        many.append(contract(QString::number(10 + i), QStringLiteral("Q.f%1").arg(i)));
        manyNames.append(QStringLiteral("Q.f%1").arg(i));
    }
    QTest::newRow("many created") << QList<Contract>{} << many << manyNames << QStringList{}
                                  << QStringList{}
                                  << "7 criados: Q.f0, Q.f1, Q.f2, Q.f3, Q.f4, …; 0 "
                                     "atualizados; 0 desativados";
}

void SyncTargetSectionTest::syncChanges() {
    QFETCH(QList<Contract>, before);
    QFETCH(QList<Contract>, after);
    QFETCH(QStringList, created);
    QFETCH(QStringList, updated);
    QFETCH(QStringList, deactivated);
    // Within this function the name means the expected sentence and hides the JSON helper of the
    // same name.
    QFETCH(QString, text);
    const SyncChanges changes = SyncChanges::between(before, after);
    QCOMPARE(namesOf(changes.created), created);
    QCOMPARE(namesOf(changes.updated), updated);
    QCOMPARE(namesOf(changes.deactivated), deactivated);
    QCOMPARE(changes.plainText(), text);
}

void SyncTargetSectionTest::pageNamesWhatARunChanged() {
    SectionHarness h;
    answers::ContractFields kept;
    kept.id = QStringLiteral("c-1");
    kept.name = QStringLiteral("Query.kept");
    answers::ContractFields gone = kept;
    gone.id = QStringLiteral("c-2");
    // The name contains markup on purpose. The strip is rich text, so a name put in without
    // escaping would turn the rest bold and lose the "<b>".
    gone.name = QStringLiteral("Query.gone <b>");
    h.backend.on(QStringLiteral("projects"),
                 FakeAnswer::data(answers::projects(
                     {answers::project(QStringLiteral("p-1"), QStringLiteral("Loja")),
                      answers::project(QStringLiteral("p-2"), QStringLiteral("App"))})));
    h.backend.on(
        QStringLiteral("contracts"),
        FakeAnswer::data(answers::contracts({answers::contract(kept), answers::contract(gone)})));
    h.backend.on(QStringLiteral("contractExamples"), FakeAnswer::data(answers::examples({})));
    // One created, none updated, one deactivated. These numbers feed the snackbar; the strip works
    // out its own from the two lists of contracts.
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 1, 0, 1)));
    IxoEditorPage* page = h.openPage();
    auto* picker = h.find<ui::Dropdown>(QStringLiteral("projectSelector"));
    // Loading a project for the first time is not a change, so there is no strip before a run.
    QVERIFY(!h.visible(QStringLiteral("syncChangesStrip")));

    // After the run: one created, one deactivated.
    answers::ContractFields fresh = kept;
    fresh.id = QStringLiteral("c-3");
    fresh.name = QStringLiteral("Query.fresh");
    gone.active = false;
    // Changed after the page has loaded the old list and before the run is started, so the reload
    // after the run is the first to see the new one.
    h.backend.on(
        QStringLiteral("contracts"),
        FakeAnswer::data(answers::contracts(
            {answers::contract(kept), answers::contract(gone), answers::contract(fresh)})));
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("syncChangesStrip")));
    auto* strip = h.find<QLabel>(QStringLiteral("syncChangesText"));
    // Reading the HTML back as plain text undoes the escaping; "Query.gone <b>" comes out whole
    // only if it was escaped going in.
    QCOMPARE(QTextDocumentFragment::fromHtml(strip->text()).toPlainText(),
             QStringLiteral("1 criado: Query.fresh; 0 atualizados; 1 desativado: Query.gone <b>"));
    // The section's own message keeps its text.
    QTRY_COMPARE(h.message(),
                 QStringLiteral("pagamentos: 1 criados, 0 atualizados, 1 desativados."));
    // The changed rows carry the mark; a name selects its contract.
    const auto marked = [page, &h] {
        // Asks the model for the ids of the rows marked as changed. The list view is looked up on
        // each call, because the page may have built a new one since.
        QStringList ids;
        const auto* model = h.find<ContractListView>(QStringLiteral("contractListView"))->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row).data(ContractListModel::ChangedRole).toBool()) {
                ids.append(model->contracts()[row].id);
            }
        }
        Q_UNUSED(page);
        return ids;
    };
    // In the order of the list. The deactivated contract is marked too, since it is still listed.
    QCOMPARE(marked(), (QStringList{"c-2", "c-3"}));
    // Sends what the label would send on a click of the link. The address holds the contract's id,
    // so contracts with equal names stay distinct.
    emit strip->linkActivated(QStringLiteral("contract:c-3"));
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
                 QStringLiteral("Query.fresh"));
    // Closing the strip keeps the marks; another project clears them.
    h.click(QStringLiteral("syncChangesCloseButton"));
    QVERIFY(!h.visible(QStringLiteral("syncChangesStrip")));
    QCOMPARE(marked(), (QStringList{"c-2", "c-3"}));
    // Index 2 is the second project, for which no run has been made.
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    QTRY_VERIFY(h.visible(QStringLiteral("editorContent")) && page->syncTargetSection());
    // The fake returns the same contracts for p-2, ids included. The marks must therefore be
    // dropped on the change of project, or c-2 and c-3 would still be marked here.
    QCOMPARE(marked(), QStringList{});
}

namespace {

// What a screen reader is told when an alert appears: its words at that very
// moment, one entry per alert shown.
QStringList alertsShown;

// Installed as Qt's accessibility update handler, which is a plain function without a context
// argument; that is why it writes to a list at namespace scope.
void recordShownAlerts(QAccessibleEvent* event) {
    // Events of other kinds, such as a later change of name, are ignored: what counts is the text
    // at the moment of showing.
    if (event->type() != QAccessible::ObjectShow) {
        return;
    }
    // The event may have no interface to offer, so the pointer is tested before its role is read.
    if (QAccessibleInterface* shown = event->accessibleInterface();
        shown != nullptr && shown->role() == QAccessible::AlertMessage) {
        // Read right here and not at the end of the test, when an alert shown empty could have
        // received its words.
        alertsShown.append(shown->text(QAccessible::Name));
    }
}

}  // namespace

// The page, its section and its strip never show an alert before it has its
// words: not when the page is built, nor when a failure or a run's changes
// appear.
void SyncTargetSectionTest::alertsHaveTheirWordsWhenTheyShow() {
    SectionHarness h;
    h.backend.on(QStringLiteral("projects"),
                 FakeAnswer::data(answers::projects(
                     {answers::project(QStringLiteral("p-1"), QStringLiteral("Loja")),
                      answers::project(QStringLiteral("p-2"), QStringLiteral("App"))})));
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::data(answers::contracts({})));
    h.backend.on(QStringLiteral("runSync"), FakeAnswer::graphqlError(QStringLiteral("recusado")));
    // Qt raises accessibility events only where the platform has
    // accessibility: the run of this test on an X server with the
    // accessibility bus up (see CMakeLists.txt).
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        // Without accessibility no events would be raised, and the checks for missing words would
        // pass without having looked at anything.
        QSKIP("run on an X server with the accessibility bus");
    }
    // Asks the session bus to start the accessibility bus. Qt becomes active some time afterwards,
    // hence the wait on the next line.
    QDBusConnection::sessionBus().interface()->startService(QStringLiteral("org.a11y.Bus"));
    QTRY_VERIFY(QAccessible::isActive());
    // The list outlives a single test, so it is emptied before recording starts.
    alertsShown.clear();
    QAccessible::installUpdateHandler(recordShownAlerts);
    // A failed check returns from the function early; the guard takes the handler out in that case
    // too, so that later tests are not recorded.
    const auto quiet = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
    h.openPage();
    // No alert at all while the page is built, not even one that has words: there is nothing to
    // announce yet.
    QCOMPARE(alertsShown, QStringList());

    // A run refused: the section's line.
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("syncTargetError")));
    // A run that changed something: the strip.
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 0, 0, 0)));
    // The run changes nothing, and the strip appears all the same with "0 atualizados" among its
    // words, which is what is looked for below.
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("syncChangesStrip")));
    // The contracts of another project fail: the page's banner.
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::graphqlError(QStringLiteral("fora")));
    auto* picker = h.find<ui::Dropdown>(QStringLiteral("projectSelector"));
    picker->setCurrentIndex(2);
    emit picker->activated(2);
    QTRY_VERIFY(h.visible(QStringLiteral("editorErrorBanner")));

    // An empty string in Qt compares equal to a null one, so this finds an alert shown with
    // either. The message lists everything that was recorded.
    QVERIFY2(!alertsShown.contains(QString()), qPrintable(alertsShown.join(QStringLiteral(" | "))));
    // Looks for the words inside an alert, because the alert may carry more text around them.
    const auto shown = [](const QString& words) {
        return std::any_of(alertsShown.cbegin(), alertsShown.cend(),
                           [&](const QString& alert) { return alert.contains(words); });
    };
    QVERIFY2(shown(QStringLiteral("recusado")),
             qPrintable(alertsShown.join(QStringLiteral(" | "))));
    QVERIFY2(shown(QStringLiteral("0 atualizados")),
             qPrintable(alertsShown.join(QStringLiteral(" | "))));
    QVERIFY2(shown(QStringLiteral("fora")), qPrintable(alertsShown.join(QStringLiteral(" | "))));
}

// One run with three kinds of update: c-1 gains a field, c-2 changes a type, c-3 changes its name
// alone. The test follows them through the examples' line, the diff view and the judgement of each
// change.
void SyncTargetSectionTest::stripShowsShapeChangesAndExamplesThatNoLongerFit() {
    SectionHarness h;
    answers::ContractFields login;
    login.id = QStringLiteral("c-1");
    login.name = QStringLiteral("Mutation.login");
    // Written over several lines, so that the diff has separate lines to compare.
    login.responseShape = QStringLiteral("{\n  \"id\": \"ID!\",\n  \"token\": \"String!\"\n}");
    answers::ContractFields other = login;
    other.id = QStringLiteral("c-2");
    other.name = QStringLiteral("Query.other");
    other.responseShape = QStringLiteral("{\"a\": \"number\"}");
    // A copy of login with the same shape. The shape is left untouched later, so its update has no
    // shape change to show.
    answers::ContractFields renamed = login;
    renamed.id = QStringLiteral("c-3");
    renamed.name = QStringLiteral("Query.before");
    h.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({answers::project(
                                                 QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    h.backend.on(
        QStringLiteral("contracts"),
        FakeAnswer::data(answers::contracts(
            {answers::contract(login), answers::contract(other), answers::contract(renamed)})));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 0, 3, 0)));
    // The login example fits the old shape; Query.other's list fails to load.
    h.backend.on(QStringLiteral("contractExamples"), [](const RecordedRequest& request) {
        const QString id = text(request.variables().at("contractId"));
        // The examples of this contract cannot be read. That must be reported beside the results
        // of the others, not in place of them.
        if (id == QStringLiteral("c-2")) {
            return FakeAnswer::graphqlError(QStringLiteral("indisponível"));
        }
        Json fits = answers::example(QStringLiteral("e-1"), id, QStringLiteral("Login ok"));
        fits["requestExample"] = nullptr;
        // Has id and token, which satisfies the old shape. The new one also requires email
        // (String!), so after the run this example no longer fits.
        fits["responseExample"] = R"({"id": "s-1", "token": "t"})";
        Json never = answers::example(QStringLiteral("e-2"), id, QStringLiteral("Sempre errado"));
        never["requestExample"] = nullptr;
        // An id of true is wrong under both shapes. It did not fit before the run either, so it
        // must not be counted among those that no longer fit.
        never["responseExample"] = R"({"id": true, "token": "t"})";
        return FakeAnswer::data(answers::examples({fits, never}));
    });
    h.openPage();

    // The run: login gains a field, other changes a type, the third only its name.
    login.responseShape = QStringLiteral(
        "{\n  \"id\": \"ID!\",\n  \"token\": \"String!\",\n  \"email\": \"String!\"\n}");
    other.responseShape = QStringLiteral("{\"a\": \"string\"}");
    renamed.name = QStringLiteral("Query.after");
    h.backend.on(
        QStringLiteral("contracts"),
        FakeAnswer::data(answers::contracts(
            {answers::contract(login), answers::contract(other), answers::contract(renamed)})));
    // Reading examples while the page opened must not show up in the list of contracts read, which
    // is checked below.
    h.backend.clearRequests();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("syncChangesStrip")));
    auto* examples = h.find<QLabel>(QStringLiteral("syncExamplesText"));
    const auto plain = [](const QLabel* label) {
        return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    };
    // One example from c-1, and one contract, c-2, whose examples could not be read. The example
    // that was already wrong is missing from the count.
    QTRY_COMPARE(plain(examples),
                 QStringLiteral("1 exemplo não confere mais: Login ok (Mutation.login). Não foi "
                                "possível ler os exemplos de 1 contrato."));
    QVERIFY(examples->isVisible());
    // The link is checked in the raw HTML, since the conversion to plain text drops it.
    QVERIFY(examples->text().contains(QStringLiteral("href=\"contract:c-1\"")));
    // Only the contracts whose shapes changed were read.
    QStringList read;
    for (const RecordedRequest& r : h.backend.requests()) {
        if (r.rootField == QStringLiteral("contractExamples")) {
            read.append(text(r.variables().at("contractId")));
        }
    }
    // Requests may arrive in either order, so the ids are sorted before the comparison.
    read.sort();
    // c-3 is absent: its shape is the same as before, so its examples cannot have stopped fitting.
    QCOMPARE(read, (QStringList{"c-1", "c-2"}));

    // A name in the examples' line selects its contract.
    emit examples->linkActivated(QStringLiteral("contract:c-1"));
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
                 QStringLiteral("Mutation.login"));

    // An updated contract's name opens what changed in its shapes.
    QVERIFY(!h.visible(QStringLiteral("shapeDiffView")));
    auto* names = h.find<QLabel>(QStringLiteral("syncChangesText"));
    // The link has the same form as in the examples' line, but from this label it opens the diff
    // as well as the contract.
    emit names->linkActivated(QStringLiteral("contract:c-1"));
    QTRY_VERIFY(h.visible(QStringLiteral("shapeDiffView")));
    auto* diff = h.find<ShapeDiffView>(QStringLiteral("shapeDiffView"));
    // The diff works on lines of text. The token line gains a comma because email now follows it,
    // so it counts as removed and added again: 1 removed, and 2 added together with email.
    QCOMPARE(diff->toPlainText(), QStringLiteral("Request shape: sem mudanças\n"
                                                 "Response shape: 1 linha removida, 2 adicionadas\n"
                                                 "  {\n"
                                                 "    \"id\": \"ID!\",\n"
                                                 "-   \"token\": \"String!\"\n"
                                                 "+   \"token\": \"String!\",\n"
                                                 "+   \"email\": \"String!\"\n"
                                                 "  }"));
    QCOMPARE(diff->accessibleName(), QStringLiteral("Mudanças nos shapes de Mutation.login"));
    // Beside it, what each change does to clients; the names say which break them.
    auto* judged = h.find<QLabel>(QStringLiteral("syncShapeChangesText"));
    QVERIFY(judged->isVisible());
    // The judgement looks at the fields and not at the text: the comma is no change there, so the
    // new field is the single entry.
    QCOMPARE(judged->text(), QStringLiteral("compatível — Response: $.email: campo novo"));
    QVERIFY2(plain(names).contains(QStringLiteral("Query.other (1 quebra clientes)")),
             qPrintable(plain(names)));
    // The opening bracket is part of the search, because the name itself does appear; it must just
    // not be followed by a count of breaking changes.
    QVERIFY(!plain(names).contains(QStringLiteral("Mutation.login (")));
    emit names->linkActivated(QStringLiteral("contract:c-2"));
    // number became string under a, which breaks clients. The view moves from one contract to the
    // other without being closed in between.
    QTRY_VERIFY(judged->text().startsWith(QStringLiteral("quebra clientes — Response: $.a: ")));
    // Back to c-1, whose diff has both removed and added lines for the check of colours.
    emit names->linkActivated(QStringLiteral("contract:c-1"));
    // Removed and added lines in colours of their own.
    const auto colourOf = [diff](QChar sign) {
        // The colours are read from each block's layout, which is where a syntax highlighter puts
        // its formats; the text's own character formats would not show them.
        for (QTextBlock b = diff->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().startsWith(sign) && !b.layout()->formats().isEmpty()) {
                return b.layout()->formats().first().format.foreground().color();
            }
        }
        // An invalid colour when no coloured line begins with the sign. The check below tests for
        // that, so two missing colours cannot pass as a result.
        return QColor();
    };
    const QColor removedColour = colourOf(u'-');
    const QColor addedColour = colourOf(u'+');
    QVERIFY(removedColour.isValid() && addedColour.isValid() && removedColour != addedColour);

    // A contract updated without a change of shapes says so.
    emit names->linkActivated(QStringLiteral("contract:c-3"));
    QTRY_COMPARE(diff->toPlainText(),
                 QStringLiteral("Request shape: sem mudanças\nResponse shape: sem mudanças"));
    QCOMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(),
             QStringLiteral("Query.after"));
    // The same name again closes it.
    emit names->linkActivated(QStringLiteral("contract:c-3"));
    // The link of the contract already on show works as a switch. With another contract's link the
    // view stays open and changes its content.
    QVERIFY(!h.visible(QStringLiteral("shapeDiffView")));
    // Opened again so that closing the strip has an open diff view to take with it.
    emit names->linkActivated(QStringLiteral("contract:c-1"));
    QVERIFY(h.visible(QStringLiteral("shapeDiffView")));

    // Closing the strip closes all of it.
    h.click(QStringLiteral("syncChangesCloseButton"));
    QVERIFY(!h.visible(QStringLiteral("syncChangesStrip")));
    QVERIFY(!h.visible(QStringLiteral("shapeDiffView")));
}

// Reading the examples of many updated contracts must not flood the backend: no more than
// SyncExampleCheck::kAtATime requests may be unanswered at once, and the rest follow as answers
// come in.
void SyncTargetSectionTest::examplesAfterARunAreReadAFewAtATime() {
    SectionHarness h;
    QList<answers::ContractFields> fields;
    // Builds the answer from the fields as they are at the time of the call, so calling it again
    // after changing the shapes gives the new list.
    const auto listed = [&fields] {
        QList<Json> list;
        for (const answers::ContractFields& f : std::as_const(fields)) {
            list.append(answers::contract(f));
        }
        return FakeAnswer::data(answers::contracts(list));
    };
    // Five contracts, so that there are more of them than may be read at the same time.
    for (int i = 0; i < 5; ++i) {
        answers::ContractFields f;
        f.id = QStringLiteral("c-%1").arg(i);
        f.name = QStringLiteral("Query.f%1").arg(i);
        f.responseShape = QStringLiteral("{\"a\": \"number\"}");
        fields.append(f);
    }
    h.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({answers::project(
                                                 QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    h.backend.on(QStringLiteral("contracts"), listed());
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 0, 5, 0)));
    h.backend.on(QStringLiteral("contractExamples"), [](const RecordedRequest& request) {
        Json e = answers::example(QStringLiteral("e"), text(request.variables().at("contractId")),
                                  QStringLiteral("Um"));
        // The number 1 fits the shape before the run and not the one after it, so each contract
        // ends up with one example that no longer fits.
        e["responseExample"] = R"({"a": 1})";
        return FakeAnswer::data(answers::examples({e}));
    });
    h.openPage();
    // All five change from number to string, which puts every one of them in need of a check.
    for (answers::ContractFields& f : fields) {
        f.responseShape = QStringLiteral("{\"a\": \"string\"}");
    }
    h.backend.on(QStringLiteral("contracts"), listed());
    // From the first list of examples asked for, answers wait.
    int asked = 0;
    // The holding starts when the first examples request arrives and not earlier, because the
    // answers to the run and to the reload of contracts have to pass for that request to be made.
    connect(&h.backend, &FakeBackend::requestReceived, &h.backend,
            [&h, &asked](const RecordedRequest& request) {
                if (request.rootField == QStringLiteral("contractExamples")) {
                    ++asked;
                    // After a release the next examples request switches the holding on again,
                    // which is why a second release is needed further down.
                    if (!h.backend.isHolding()) {
                        h.backend.hold();
                    }
                }
            });
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(asked > 0);
    auto* examples = h.find<QLabel>(QStringLiteral("syncExamplesText"));
    // Shown while the answers are out, so that the user does not take an unfinished check for a
    // good result.
    QCOMPARE(examples->text(),
             QStringLiteral("Conferindo os exemplos dos contratos atualizados\u2026"));
    // Gives surplus requests time to arrive. Without it the count below could be right just
    // because they were still on their way.
    h.settle();
    QCOMPARE(asked, SyncExampleCheck::kAtATime);
    // The waiting answers go out, and the places they free are taken by the remaining contracts
    // until all five have been asked for.
    h.backend.release();
    QTRY_COMPARE(asked, 5);
    h.settle();
    // Lets the second batch go; the result needs the answers of all five contracts.
    h.backend.release();
    QTRY_VERIFY(examples->text().startsWith(QStringLiteral("5 exemplos não conferem mais: ")));
    // The examples are named in the order of the contracts, f0 to f4, whichever answer came first.
    QCOMPARE(QTextDocumentFragment::fromHtml(examples->text()).toPlainText(),
             QStringLiteral("5 exemplos não conferem mais: Um (Query.f0), Um (Query.f1), Um "
                            "(Query.f2), Um (Query.f3), Um (Query.f4)."));
}

// A run that failed has no changes to name. The failure is told in the snackbar, and the strip
// must not appear with zeros in it.
void SyncTargetSectionTest::failedRunShowsNoStrip() {
    SectionHarness h;
    h.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({answers::project(
                                                 QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    h.backend.on(QStringLiteral("contracts"), FakeAnswer::data(answers::contracts({})));
    h.backend.on(
        QStringLiteral("runSync"),
        FakeAnswer::data(answers::runSync(QStringLiteral("FAILED"), 0, 0, 0, QStringLiteral("x"))));
    h.openPage();
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_COMPARE(h.message(), QStringLiteral("pagamentos: falhou — x"));
    // Checked after the message, when the run is known to be over.
    QVERIFY(!h.visible(QStringLiteral("syncChangesStrip")));
}

// Rows built after the rest of the page (targets after a run, the examples of
// another contract) are reached by Tab where they show, not last.
void SyncTargetSectionTest::tabFollowsTheScreenAfterItsRowsAreRebuilt() {
    SectionHarness h;
    answers::ContractFields first;
    answers::ContractFields second;
    second.id = QStringLiteral("c-2");
    second.name = QStringLiteral("Criar pedido");
    // Its path sets this contract apart from the first one, which keeps the defaults of
    // ContractFields.
    second.pathOrOperation = QStringLiteral("POST /orders");
    h.backend.on(QStringLiteral("projects"), FakeAnswer::data(answers::projects({answers::project(
                                                 QStringLiteral("p-1"), QStringLiteral("Loja"))})));
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(
                     answers::contracts({answers::contract(first), answers::contract(second)})));
    // The fake does not look at the contract asked for, so both contracts show these two examples
    // and selecting the second one builds the rows again.
    h.backend.on(QStringLiteral("contractExamples"),
                 FakeAnswer::data(answers::examples(
                     {answers::example(QStringLiteral("e-1"), QStringLiteral("c-2"),
                                       QStringLiteral("Criado")),
                      answers::example(QStringLiteral("e-2"), QStringLiteral("c-2"),
                                       QStringLiteral("Recusado"), 422)})));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 0, 0, 0)));
    h.openPage();
    auto* list = h.find<QAbstractItemView>(QStringLiteral("contractList"));
    // An item view takes its mouse events on the viewport, so the click goes there, at the centre
    // of the row's rectangle.
    const auto select = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    };
    // The first contract's example rows have to exist before the second is chosen; only then are
    // rows replaced and not just built for the first time.
    select(0);
    QTRY_VERIFY(h.visible(QStringLiteral("editExampleButton")) != nullptr);
    select(1);
    // The title shows that the second contract has arrived. The example buttons alone would not,
    // as the first contract had them too.
    QTRY_COMPARE(h.find<QLabel>(QStringLiteral("contractTitle"))->text(), second.name);
    QTRY_VERIFY(h.visible(QStringLiteral("editExampleButton")) != nullptr);
    // The run builds the target rows anew, after the example rows.
    h.clickIn(QStringLiteral("t-1"), QStringLiteral("syncTargetRunButton"));
    QTRY_VERIFY(!h.message().isEmpty());
    // Lets the reloads after the run finish, so that the rows are not replaced again while Tab is
    // being pressed.
    h.settle();
    QTRY_VERIFY(h.rows().size() == 2 && !h.running(QStringLiteral("t-1")));

    QWidget* start = h.find(QStringLiteral("projectSelector"));
    start->setFocus(Qt::TabFocusReason);
    // Focus arrives only once the window is active, so it is waited for; starting too early would
    // record the wrong first stop.
    QTRY_VERIFY(start->hasFocus());
    // The stops in the order Tab reaches them. Object name and accessible name are joined because
    // several buttons share an object name: the two run buttons differ only by "pagamentos" and
    // "estoque".
    QStringList order;
    // The limit ends the walk even if focus gets stuck or circles without returning to a known
    // stop.
    for (int i = 0; i < 40; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // What a screen reader says for each stop (a drop-down says its entry
        // on some systems and its label on others: its object name will do).
        const QString stop =
            qobject_cast<QComboBox*>(focus)
                ? focus->objectName()
                : focus->objectName() + QStringLiteral(" ") +
                      QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name);
        // A stop seen before means that the chain has come round, so the list is complete.
        if (order.contains(stop)) {
            break;
        }
        order.append(stop);
        // The key goes to the widget that has the focus now, as it would for a user.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // From top to bottom as on screen: targets, strip, list of contracts, details, examples. The
    // target rows were built last and the example rows before them, so an order of creation would
    // put both in other places.
    const QStringList expected{
        QStringLiteral("projectSelector"),
        QStringLiteral("newSyncTargetButton Novo Alvo"),
        QStringLiteral("syncTargetRunButton Sincronizar pagamentos"),
        QStringLiteral("syncTargetDeleteButton Excluir pagamentos"),
        QStringLiteral("syncTargetRunButton Sincronizar estoque"),
        QStringLiteral("syncTargetDeleteButton Excluir estoque"),
        QStringLiteral("syncChangesText 0 criados; 0 atualizados; 0 desativados"),
        QStringLiteral("syncChangesCloseButton Fechar"),
        QStringLiteral("newContractButton Novo Contrato"),
        QStringLiteral("contractFilterField Filtrar contratos"),
        QStringLiteral("contractList Contratos"),
        QStringLiteral("editContractButton Editar"),
        QStringLiteral("historyButton Histórico"),
        QStringLiteral("deleteContractButton Excluir"),
        QStringLiteral("copyPathButton Copiar caminho"),
        QStringLiteral("contractDetailScroll Detalhes do contrato"),
        QStringLiteral("requestShapeBox Request shape"),
        QStringLiteral("responseShapeBox Response shape"),
        QStringLiteral("addExampleButton Adicionar"),
        QStringLiteral("editExampleButton Editar Criado"),
        QStringLiteral("deleteExampleButton Excluir Criado"),
        QStringLiteral("editExampleButton Editar Recusado"),
        QStringLiteral("deleteExampleButton Excluir Recusado"),
    };
    // Compares just the leading part, so stops that follow the examples do not matter. A walk that
    // ended early gives a shorter list and fails.
    QCOMPARE(order.mid(0, expected.size()), expected);
}

// Makes the application object and runs the slots. The class is declared in this source file, so
// moc's output has to be included after it.
QTEST_MAIN(SyncTargetSectionTest)
#include "sync_target_section_test.moc"
