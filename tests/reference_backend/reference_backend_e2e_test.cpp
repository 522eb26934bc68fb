// Every IxoClient operation against the real reference backend, started as
// its own process on a free port.

#include "client/failure_text.h"
#include "client/ixo_client.h"

#include "await.h"
#include "backend_process.h"

#include <QCoroTask>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

using namespace ixo;
using ixo::test::await;
using ixo::test::BackendProcess;

namespace {

// Drives an IxoClient through sign-in, project, contract, example and sync calls against a live
// backend process, and compares results and failure texts with exact expected values. Qt Test runs
// the slots in declaration order and they share state: the sign-in test fills the client and
// session, the project test fills the project list, and later tests check for these before
// starting. Test bodies run inside GUARDED, so an exception thrown by an awaited call becomes a
// test failure with readable text. This password is handed to the backend at start and used for
// the sign-ins, so both sides agree on it.
const QString kPassword = QStringLiteral("e2e password");

// The text a screen would show for the operation's failure; empty when it succeeded.
template <typename T>
QString failed(QCoro::Task<T> task) {
    // The task is moved on because a QCoro::Task can't be copied. An unexpected success yields an
    // empty string, so comparing the result with an expected message also catches an operation
    // that should have failed but didn't.
    return test::failureOf(std::move(task)).value_or(QString());
}

// Whether the operation failed as a session the backend no longer accepts.
template <typename T>
bool endsTheSession(QCoro::Task<T> task) {
    // Awaiting rethrows whatever the operation threw. The result value is dropped, since only the
    // kind of failure matters here.
    try {
        (void)test::await(std::move(task));
    } catch (...) {
        // A failure of another kind gives false, not an error. A test expecting false therefore
        // can't tell such a failure from a success by this alone, and has to check the text with
        // failed() as well.
        return sessionEnded(std::current_exception());
    }
    // Reached only when the operation succeeded.
    return false;
}

}  // namespace

// Runs a test body; an operation that fails unexpectedly fails the test with its text.
#define GUARDED(...)                                              \
    try {                                                         \
        __VA_ARGS__                                               \
    } catch (...) {                                               \
        QFAIL(qPrintable(failureText(std::current_exception()))); \
    }

// The declaration order of the slots is part of the test's logic: login() and projects() must stay
// ahead of the tests that use their results. Running one of those later tests on its own stops at
// its opening QVERIFY.
class ReferenceBackendE2ETest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void login();
    void projects();
    void contractLists();
    void contractLifecycle();
    void examples();
    void syncTargetsAndRuns();
    void credentialsAreChecked();
    void repeatedFailedSignInsAreSlowed();
    void cleanupTestCase();

private:
    IxoClient signedIn(const QString& email) const;
    QString projectId(const QString& name) const;

    // Created in initTestCase() and kept for the whole run, so what one test writes to the backend
    // is still there for the next.
    std::unique_ptr<BackendProcess> _backend;
    std::optional<IxoClient> _client;  // signed in as the demo user
    // Kept beside the client so that tests can compare corporation ids with it and build altered
    // copies, such as one with a forged token.
    std::optional<IxoSession> _session;
    // Filled by projects() and read through projectId(), which turns demo names into the ids the
    // backend assigned.
    QList<IxoProject> _projects;
};

// Signs in through a fresh client and returns a separate one carrying the session, leaving _client
// untouched. A refused sign-in throws out of here, so call it inside GUARDED. It works only for
// accounts that share kPassword.
IxoClient ReferenceBackendE2ETest::signedIn(const QString& email) const {
    IxoClient anonymous(_backend->url(), _backend->key());
    return anonymous.withSession(await(anonymous.login(email, kPassword)));
}

// Looks only in the list projects() stored, without asking the backend.
QString ReferenceBackendE2ETest::projectId(const QString& name) const {
    for (const IxoProject& p : _projects)
        if (p.name == name)
            return p.id;
    // An unknown name gives an empty id and no failure here, so a renamed demo project shows up
    // only in the calls that use the id.
    return {};
}

// When this check fails, Qt Test skips the test functions, so they can rely on a running backend.
void ReferenceBackendE2ETest::initTestCase() {
    _backend = std::make_unique<BackendProcess>(kPassword);
    // An empty URL is the sign that the backend didn't start; its error text then becomes the
    // failure message.
    QVERIFY2(!_backend->url().isEmpty(), qPrintable(_backend->error()));
}

// The client and session are stored only after the session's fields have passed, so a bad session
// leaves _client empty and stops the tests that need it. They are stored before the two refused
// sign-ins, so a wrong text there doesn't block the rest. A wrong password and an unknown e-mail
// must give the same text, which keeps the answer from revealing which accounts exist.
void ReferenceBackendE2ETest::login() {
    GUARDED({
        IxoClient anonymous(_backend->url(), _backend->key());
        const IxoSession session = await(anonymous.login(_backend->email(), kPassword));
        QCOMPARE(session.email, _backend->email());
        QCOMPARE(session.name, std::optional<QString>(QStringLiteral("Ana Souza")));
        QVERIFY(!session.avatarUrl.has_value());
        QVERIFY(session.corporationId.has_value() && !session.corporationId->isEmpty());
        QCOMPARE(session.token.size(), 43);
        QVERIFY(!session.id.isEmpty() && session.id != QStringLiteral("null"));

        const IxoClient client = anonymous.withSession(session);
        QCOMPARE(client.authToken(), std::optional<QString>(session.token));
        QCOMPARE(client.corporationId(), session.corporationId);
        _client = client;
        _session = session;

        QCOMPARE(failed(anonymous.login(_backend->email(), kPassword + QStringLiteral("x"))),
                 QStringLiteral("Exception: Invalid e-mail or password"));
        QCOMPARE(failed(anonymous.login(QStringLiteral("nobody@demo.example"), kPassword)),
                 QStringLiteral("Exception: Invalid e-mail or password"));
    })
}

// The names are compared as a list, so their order counts as well as their number. _projects is
// assigned before the comparison, so later tests still get their ids when a name differs.
void ReferenceBackendE2ETest::projects() {
    QVERIFY(_client);
    GUARDED({
        _projects = await(_client->getProjects());
        QStringList names;
        for (const IxoProject& p : _projects)
            names << p.name;
        QCOMPARE(names, (QStringList{QStringLiteral("App Mobile"), QStringLiteral("Loja Online"),
                                     QStringLiteral("Quorvane BFF")}));
        for (const IxoProject& p : _projects)
            QVERIFY(!p.id.isEmpty());
    })
}

// Covers the three ways to list: a project id gives that project's contracts, the id with true
// gives only the common ones, which carry no project id, and no argument gives everything. The
// first two lists can't overlap, so the full list must be at least as long as both together.
void ReferenceBackendE2ETest::contractLists() {
    QVERIFY(_client && !_projects.isEmpty());
    GUARDED({
        const QString loja = projectId(QStringLiteral("Loja Online"));
        const QList<Contract> ofProject = await(_client->getContracts(loja));
        const QList<Contract> common = await(_client->getContracts(loja, true));
        const QList<Contract> all = await(_client->getContracts());

        QVERIFY(!ofProject.isEmpty());
        for (const Contract& c : ofProject)
            QCOMPARE(c.projectId, std::optional<QString>(loja));
        QVERIFY(!common.isEmpty());
        for (const Contract& c : common)
            QVERIFY(!c.projectId.has_value());
        QVERIFY(all.size() >= ofProject.size() + common.size());
        for (const Contract& c : all)
            QCOMPARE(c.corporationId, _session->corporationId);

        bool introspected = false, graphql = false, inactive = false, openapi = false;
        for (const Contract& c : all) {
            // Each flag stays set once some contract matches. The four may be met by different
            // contracts, but all must occur in the demo data.
            introspected |= c.source == ContractSource::introspected;
            openapi |= c.source == ContractSource::openapi;
            graphql |= c.kind == ContractKind::graphql;
            inactive |= !c.active;
        }
        QVERIFY(introspected && openapi && graphql && inactive);
    })
}

// Follows one contract from creation to deletion, comparing whole objects so that a field lost on
// the way shows up. The backend supplies the id, corporation and source; the rest must come back
// as sent. The request shape is sent first as an empty string and later as nullopt, because the
// two are different values. After the update the contract has no project and is inactive, yet must
// still appear among the common ones. Once deleted, updating and deleting it again must both fail.
void ReferenceBackendE2ETest::contractLifecycle() {
    QVERIFY(_client && !_projects.isEmpty());
    GUARDED({
        const QString app = projectId(QStringLiteral("App Mobile"));
        Contract draft;
        draft.id = QString();
        draft.projectId = app;
        draft.name = QStringLiteral("Listar cupons");
        draft.kind = ContractKind::rest;
        draft.pathOrOperation = QStringLiteral("GET /api/cupons");
        draft.requestShape = QString();  // empty, not absent
        draft.responseShape = QStringLiteral("{\"items\": [\"Cupom\"]}");
        draft.active = true;

        const Contract created = await(_client->createContract(draft));
        QVERIFY(!created.id.isEmpty());
        Contract expected = draft;
        expected.id = created.id;
        expected.corporationId = _session->corporationId;
        expected.source = ContractSource::manual;
        QCOMPARE(created, expected);

        Contract change = created;
        change.projectId = std::nullopt;  // common to all projects now
        change.kind = ContractKind::graphql;
        change.name = QStringLiteral("cupons");
        change.pathOrOperation = QStringLiteral("coupons");
        change.requestShape = std::nullopt;
        change.active = false;
        const Contract updated = await(_client->updateContract(created.id, change));
        QCOMPARE(updated, change);

        bool listed = false;
        for (const Contract& c : await(_client->getContracts(std::nullopt, true)))
            listed |= c == updated;
        QVERIFY(listed);

        await(_client->deleteContract(created.id));
        for (const Contract& c : await(_client->getContracts()))
            QVERIFY(c.id != created.id);
        QCOMPARE(failed(_client->updateContract(created.id, change)),
                 QStringLiteral("Exception: Contract not found"));
        QCOMPARE(failed(_client->deleteContract(created.id)),
                 QStringLiteral("Exception: Contract not found"));
    })
}

// Adds an example to a demo contract, changes it and removes it, so the contract ends with as many
// examples as it had. The new example must be listed last, which ties the check to creation order.
void ReferenceBackendE2ETest::examples() {
    QVERIFY(_client && !_projects.isEmpty());
    GUARDED({
        const QList<Contract> contracts =
            await(_client->getContracts(projectId(QStringLiteral("Loja Online"))));
        QVERIFY(!contracts.isEmpty());
        // A contract of the demo with examples, and one status code among them.
        std::optional<Contract> withExamples;
        QList<ContractExample> before;
        for (const Contract& c : contracts) {
            // Overwritten on each pass; after the break it holds the chosen contract's examples.
            // Its size is the baseline for later: one more after the creation, the same again
            // after the deletion.
            before = await(_client->getExamples(c.id));
            if (!before.isEmpty()) {
                // Stays empty if no contract has examples, and the check after the loop then fails
                // before the value is read.
                withExamples = c;
                break;
            }
        }
        QVERIFY(withExamples);
        const QString contractId = withExamples->id;
        for (const ContractExample& e : before) {
            QCOMPARE(e.contractId, contractId);
            // Demo examples must all have a status code, although the field is optional.
            QVERIFY(e.statusCode.has_value());
        }

        ContractExample draft;
        draft.contractId = contractId;
        draft.name = QStringLiteral("Não encontrado");
        draft.responseExample = QStringLiteral("{\"error\": \"não há\"}");
        draft.statusCode = 404;
        const ContractExample created = await(_client->createExample(contractId, draft));
        QVERIFY(!created.id.isEmpty());
        QCOMPARE(created.contractId, contractId);
        QCOMPARE(created.name, draft.name);
        QVERIFY(!created.requestExample.has_value());
        QCOMPARE(created.responseExample, draft.responseExample);
        QCOMPARE(created.statusCode, std::optional<qint64>(404));

        ContractExample change = created;
        change.requestExample = QStringLiteral("GET /api/orders/999");
        change.statusCode = 410;
        const ContractExample updated =
            await(_client->updateExample(contractId, created.id, change));
        QCOMPARE(updated.id, created.id);
        QCOMPARE(updated.requestExample, change.requestExample);
        QCOMPARE(updated.statusCode, std::optional<qint64>(410));

        QList<ContractExample> after = await(_client->getExamples(contractId));
        QCOMPARE(after.size(), before.size() + 1);
        QCOMPARE(after.last().id, created.id);
        QCOMPARE(after.last().statusCode, std::optional<qint64>(410));

        await(_client->deleteExample(contractId, created.id));
        after = await(_client->getExamples(contractId));
        QCOMPARE(after.size(), before.size());
        QCOMPARE(failed(_client->deleteExample(contractId, created.id)),
                 QStringLiteral("Exception: Example not found"));
    })
}

// Runs a sync against the backend's own GraphQL schema, so no other service is needed. The first
// run reports 14 in its first count and the repeat reports 0, showing that a second pass over an
// unchanged schema finds nothing new. A sync that can't read the schema doesn't throw: runSync
// returns a FAILED result, and the same reason is stored on the target. Both targets are deleted
// at the end, leaving the project's target list empty as it was at the start.
void ReferenceBackendE2ETest::syncTargetsAndRuns() {
    QVERIFY(_client && !_projects.isEmpty());
    GUARDED({
        // The demo target reads the backend itself.
        const QList<SyncTarget> demo =
            await(_client->getSyncTargets(projectId(QStringLiteral("Quorvane BFF"))));
        QCOMPARE(demo.size(), 1);
        QCOMPARE(demo.first().kind, SyncTargetKind::graphql);
        QCOMPARE(demo.first().baseUrl, _backend->url());
        QVERIFY(!demo.first().lastSyncedAt.has_value());

        // A new target of another project, reading the backend with its access key.
        const QString loja = projectId(QStringLiteral("Loja Online"));
        QCOMPARE(await(_client->getSyncTargets(loja)), QList<SyncTarget>());
        SyncTarget draft;
        draft.projectId = loja;
        draft.name = QStringLiteral("quorvane_bff");
        draft.kind = SyncTargetKind::graphql;
        draft.baseUrl = _backend->url();
        draft.graphqlPath = QStringLiteral("/graphql");
        const SyncTarget created = await(
            _client->createSyncTarget(draft, QStringLiteral("X-Quorvane-Key"), _backend->key()));
        SyncTarget expected = draft;
        expected.id = created.id;
        QVERIFY(!created.id.isEmpty());
        QCOMPARE(created, expected);

        const SyncResult first = await(_client->runSync(created.id));
        QCOMPARE(first, (SyncResult{14, 0, 0, QStringLiteral("SUCCESS"), std::nullopt}));
        QVERIFY(first.isSuccess());
        QCOMPARE(await(_client->runSync(created.id)),
                 (SyncResult{0, 0, 0, QStringLiteral("SUCCESS"), std::nullopt}));

        const QList<SyncTarget> listed = await(_client->getSyncTargets(loja));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().lastSyncStatus, std::optional<QString>(QStringLiteral("SUCCESS")));
        QVERIFY(!listed.first().lastSyncError.has_value());
        QVERIFY(listed.first().lastSyncedAt.has_value());
        QVERIFY(QDateTime::fromString(*listed.first().lastSyncedAt, Qt::ISODate).isValid());

        bool found = false;
        for (const Contract& c : await(_client->getContracts(loja))) {
            // The sync brings in many contracts; this one operation is checked in detail as a
            // sample.
            if (c.pathOrOperation != QStringLiteral("runSync"))
                continue;
            // Without this flag the loop would pass silently if the operation were missing.
            found = true;
            QCOMPARE(c.name, QStringLiteral("Mutation.runSync"));
            QCOMPARE(c.kind, ContractKind::graphql);
            QCOMPARE(c.source, ContractSource::introspected);
            // Shapes are text that maps names to GraphQL types. Searching for one entry leaves
            // room for other fields, but its spacing must match exactly.
            QVERIFY(c.requestShape->contains(QStringLiteral("\"syncTargetId\": \"ID!\"")));
            QVERIFY(c.responseShape->contains(QStringLiteral("\"deactivated\": \"Int!\"")));
            QVERIFY(c.active);
        }
        QVERIFY(found);

        // Without the header the backend refuses the schema request: the run
        // completes with FAILED, and the target remembers why.
        SyncTarget keyless = draft;
        keyless.name = QStringLiteral("sem chave");
        const SyncTarget failing = await(_client->createSyncTarget(keyless));
        const SyncResult refused = await(_client->runSync(failing.id));
        const QString reason =
            QStringLiteral("The service answered HTTP 401: Missing or invalid X-Quorvane-Key");
        QCOMPARE(refused, (SyncResult{0, 0, 0, QStringLiteral("FAILED"), reason}));
        QVERIFY(!refused.isSuccess());
        const QList<SyncTarget> both = await(_client->getSyncTargets(loja));
        QCOMPARE(both.size(), 2);
        QCOMPARE(both.last().lastSyncStatus, std::optional<QString>(QStringLiteral("FAILED")));
        QCOMPARE(both.last().lastSyncError, std::optional<QString>(reason));

        await(_client->deleteSyncTarget(failing.id));
        await(_client->deleteSyncTarget(created.id));
        QCOMPARE(await(_client->getSyncTargets(loja)), QList<SyncTarget>());
        QCOMPARE(failed(_client->runSync(created.id)),
                 QStringLiteral("Exception: Sync target not found"));
    })
}

// Tries each credential in turn: the access key, the session token, then the corporation. A
// missing or unknown token must end the session, while a wrong key or a foreign corporation must
// not, since signing in again wouldn't cure either. The wrong-key case carries a valid session to
// prove that the key alone causes the refusal. Another corporation's project is reported as not
// found, so its existence isn't disclosed.
void ReferenceBackendE2ETest::credentialsAreChecked() {
    QVERIFY(_client && _session);
    GUARDED({
        IxoClient wrongKey(_backend->url(), _backend->key() + QStringLiteral("x"));
        QCOMPARE(failed(wrongKey.login(_backend->email(), kPassword)),
                 QStringLiteral(
                     "Exception: quorvane_bff error (401): Missing or invalid X-Quorvane-Key"));

        IxoClient anonymous(_backend->url(), _backend->key());
        QCOMPARE(failed(anonymous.getProjects()),
                 QStringLiteral("Exception: Not signed in: the X-Auth-Token header is missing"));

        IxoSession forged = *_session;
        forged.token = QStringLiteral("not-a-token");
        QCOMPARE(failed(anonymous.withSession(forged).getContracts()),
                 QStringLiteral("Exception: Session expired or invalid: sign in again"));
        // The client asks for a new sign-in for that refusal, and for no other.
        QVERIFY(endsTheSession(anonymous.withSession(forged).getContracts()));
        QVERIFY(endsTheSession(anonymous.getProjects()));
        QVERIFY(!endsTheSession(wrongKey.withSession(*_session).getProjects()));

        // Carla's token with Ana's corporation is refused; with her own it sees none of Ana's data.
        const IxoClient carla = signedIn(QStringLiteral("carla@outra.example"));
        IxoSession mixed = *_session;
        mixed.token = *carla.authToken();
        QVERIFY(!endsTheSession(anonymous.withSession(mixed).getProjects()));
        QCOMPARE(
            failed(anonymous.withSession(mixed).getProjects()),
            QStringLiteral(
                "Exception: The X-Corporation-Id header does not match the signed-in corporation"));
        const QList<IxoProject> carlas = await(carla.getProjects());
        QCOMPARE(carlas.size(), 1);
        QCOMPARE(failed(carla.getContracts(projectId(QStringLiteral("Loja Online")))),
                 QStringLiteral("Exception: Project not found"));
    })
}

// Needs only the running backend, not the shared client. The last sign-in uses the demo user's
// e-mail and must succeed, which shows that the delay holds back the guessed address and not
// everyone.
void ReferenceBackendE2ETest::repeatedFailedSignInsAreSlowed() {
    GUARDED({
        // An e-mail of its own, so that no other test's sign-in is held up.
        const QString email = QStringLiteral("guessed@demo.example");
        const IxoClient anonymous(_backend->url(), _backend->key());
        for (int i = 0; i < 5; ++i) {
            // Attempts one to five get the ordinary refusal; the sixth, after the loop, must be
            // answered with 429. Its pattern accepts any number of seconds because the remaining
            // wait depends on timing.
            QCOMPARE(failed(anonymous.login(email, kPassword)),
                     QStringLiteral("Exception: Invalid e-mail or password"));
        }
        // The short text reaches the user as the failure of the sign-in.
        const QString refused = failed(anonymous.login(email, kPassword));
        QVERIFY2(QRegularExpression(QStringLiteral("^Exception: quorvane_bff error \\(429\\): Too "
                                                   "many failed sign-ins: try again in \\d+ s$"))
                     .match(refused)
                     .hasMatch(),
                 qPrintable(refused));
        QCOMPARE(failed(anonymous.login(_backend->email(), kPassword)), QString());
    })
}

// Drops the client before the backend process it talks to. Both resets are harmless when the
// member was never filled, as after a failed start.
void ReferenceBackendE2ETest::cleanupTestCase() {
    _client.reset();
    _backend.reset();
}

// Provides main() with a QCoreApplication, which gives the awaited network calls an event loop
// without needing a display. The .moc include below is required because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(ReferenceBackendE2ETest)
#include "reference_backend_e2e_test.moc"
