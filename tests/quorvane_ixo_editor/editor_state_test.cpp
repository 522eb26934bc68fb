// The editor's state without a widget, on the loopback fake: which answers
// it takes and which it drops, what a failed save leaves, writes sent when
// nobody is left to show them, and sync runs.

#include "answers.h"
#include "fake_backend.h"

#include "editor/editor_state.h"
#include "editor/signed_in_client.h"
#include "editor/sync_targets_state.h"
#include "history/history_store.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#if defined(QT_WIDGETS_LIB)
#error "the editor's state is tested without Qt Widgets"
#endif

using namespace ixo;
using namespace ixo::test;
using Json = nlohmann::ordered_json;

namespace {

// A JSON null, as for a contract without a project, or a value that is not a string gives a null
// QString instead of the exception that get<std::string>() would throw.
QString text(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Fields not named here keep the defaults of answers::ContractFields, so two calls with the same
// id and name give equal contracts. Passing std::nullopt as the project makes a contract that
// belongs to none.
Json contractJson(const QString& id, const QString& name,
                  std::optional<QString> projectId = QStringLiteral("p-1")) {
    answers::ContractFields f;
    f.id = id;
    f.name = name;
    f.projectId = std::move(projectId);
    return answers::contract(f);
}

// Keeps the order of the rows, so comparing the result with a literal list checks the order and
// the count as well as the names.
QStringList namesOf(const QList<Contract>& contracts) {
    QStringList names;
    for (const Contract& c : contracts) {
        names.append(c.name);
    }
    return names;
}

// Opened by the test: stands for a form that the user closes later.
class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Stands for a form the user has filled in already: nothing is awaited, so the task is finished
// when the caller gets it. The optional around the value is what the save functions expect.
template <typename T>
QCoro::Task<std::optional<T>> filled(T value) {
    co_return value;
}

// Stands for a form still on screen. The value is a by-value parameter and lives in the
// coroutine's frame, so it outlasts the lambda that made it. The gate is a plain pointer and must
// stay alive until the signal has come.
template <typename T>
QCoro::Task<std::optional<T>> filledOnceOpen(Gate* gate, T value) {
    // The wait listens from this point on: an opened() emitted before the coroutine got here would
    // be missed and the form would stay open.
    co_await qCoro(gate, &Gate::opened);
    co_return value;
}

// One fake backend and one editor state talking to it. The constructor scripts default answers but
// sends nothing, so a test can still change an answer, or attach a history, before start(). The
// helpers that wait go in the order start(), choose(), selectFirst(), with choose() needed by
// tests that use the state's sync targets.
class StateHarness {
public:
    // The defaults the tests count on: projects p-1 and p-2, contracts c-1 and c-2 in that order,
    // one example e-1 of c-1, and one sync target. They are fixed answers, so p-1 and p-2 show the
    // same contracts unless a test scripts a handler that looks at the request.
    StateHarness() {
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
        backend.on(QStringLiteral("syncTargets"),
                   FakeAnswer::data(answers::syncTargets({answers::syncTarget({})})));
        // Made last, once the backend has its answers, since the client takes the backend's
        // address.
        state = std::make_unique<EditorState>(client());
    }

    // Clients made here differ in their token alone. The state starts with "tok-1"; a test plays
    // the new sign-in by handing client("tok-2") to the session's renew().
    IxoClient client(const QString& token = QStringLiteral("tok-1")) const {
        IxoSession session;
        session.token = token;
        return IxoClient(backend.url(), QStringLiteral("key-1")).withSession(session);
    }

    // The backend restarts: from now on it accepts the session "tok-2" only,
    // and answers those root fields so; every other one refuses the session.
    void restart(const QList<std::pair<QString, FakeAnswer>>& answers) {
        for (const auto& rootAnswer : answers) {
            // The answer is copied into the handler, which is called long after this loop and its
            // argument are gone.
            backend.on(rootAnswer.first, [answer = rootAnswer.second](const RecordedRequest& r) {
                // Decided for each request by the token it carries, so one sent with "tok-1" is
                // refused while the same read sent again with "tok-2" gets its answer.
                return r.header("X-Auth-Token") == "tok-2" ? answer : FakeAnswer::sessionEnded();
            });
        }
        // The reads scripted by the constructor must be replaced too, or they would go on
        // accepting "tok-1". With afterRestart, which names the other three, this leaves
        // "projects" to be refused, whatever token it carries.
        for (const QString& root :
             {QStringLiteral("projects"), QStringLiteral("contracts"),
              QStringLiteral("contractExamples"), QStringLiteral("syncTargets")}) {
            if (std::none_of(answers.cbegin(), answers.cend(),
                             [&](const auto& a) { return a.first == root; })) {
                backend.on(root, FakeAnswer::sessionEnded());
            }
        }
    }

    // The tokens the requests with that root field carried, in order.
    QList<QByteArray> tokensOf(const QString& root) const {
        // Two entries mean that the request went out twice: {"tok-1", "tok-2"} is a read refused
        // once and then repeated with the new session.
        QList<QByteArray> tokens;
        for (const RecordedRequest& r : backend.requests()) {
            if (r.rootField == root) {
                tokens.append(r.header("X-Auth-Token"));
            }
        }
        return tokens;
    }

    // Started, its first list read.
    void start() {
        state->start();
        // qWaitFor tests its condition before it waits, so this relies on loading() being true by
        // the time start() returns.
        if (!QTest::qWaitFor([this] { return !state->loading(); })) {
            // QFAIL marks the test as failed but returns from this helper alone; the calling test
            // function goes on by default.
            QFAIL("the first list never came");
        }
    }

    // An entry chosen and its list read.
    void choose(const QString& id = QStringLiteral("p-1")) {
        // Besides reading the list, this gives the state the sync targets of that project, so it
        // comes before a test's first use of syncTargets().
        state->chooseProject(id);
        if (!QTest::qWaitFor([this] { return !state->loading(); })) {
            QFAIL("the project's list never came");
        }
    }

    // Needs a list that is not empty, so it comes after start(). With the default answers it
    // selects c-1 and leaves its one example loaded.
    void selectFirst() {
        state->select(state->contracts().first());
        if (!QTest::qWaitFor([this] { return !state->loadingExamples(); })) {
            QFAIL("the examples never came");
        }
    }

    // The root fields in the order the requests were recorded, counted from the last
    // clearRequests(). Comparing the whole list shows a request too many as well as a missing one.
    QStringList roots() const {
        QStringList roots;
        for (const RecordedRequest& r : backend.requests()) {
            roots.append(r.rootField);
        }
        return roots;
    }

    // Every answer owed has been written.
    bool settled() {
        // True says that the backend has written its answers, not that the state has read them. A
        // test that wants to see an answer ignored therefore runs the event loop once more before
        // it looks.
        return QTest::qWaitFor([this] { return backend.owedCount() == 0; });
    }

    // Declared before the state, so destroyed after it: the state's client still has a backend to
    // talk to while the state is torn down.
    FakeBackend backend;
    std::unique_ptr<EditorState> state;
};

}  // namespace

// Each test builds its own harness on the stack, so no backend, session or selection passes from
// one test, or one data row, to the next. A slot whose name ends in _data supplies the rows for
// the test of the same name.
class EditorStateTest : public QObject {
    Q_OBJECT
private slots:
    void historyKeepsEveryVersionTheStateSees();
    void lateContractListIsDropped();
    void lateExamplesAreDropped();
    void lateTargetListIsDropped();
    void editsTellTheirRows_data();
    void editsTellTheirRows();
    void failedSave_data();
    void failedSave();
    void failedTargetCreation_data();
    void failedTargetCreation();
    void writeIsSentWhenNobodyShowsItsAnswer_data();
    void writeIsSentWhenNobodyShowsItsAnswer();
    void runReadsTargetsThenTellsThenReloadsContracts();
    void failedRunRequestReloadsNothing();
    void runOutlivesAnotherProjectChosen();
    void readIsSentAgainWithTheNewSession_data();
    void readIsSentAgainWithTheNewSession();
    void readsFailingTogetherAskOnce();
    void writeIsNotSentAgain_data();
    void writeIsNotSentAgain();
    void notSignedInAgain_data();
    void notSignedInAgain();
    void goneWhileAsking();
};

void EditorStateTest::lateContractListIsDropped() {
    StateHarness h;
    h.start();
    // The contract is named after the project asked for, so the names shown tell which of the two
    // answers the state took.
    h.backend.on(QStringLiteral("contracts"), [](const RecordedRequest& request) {
        // value() with a null default accepts a request that carries no projectId; text() then
        // turns it into an empty name.
        const QString project = text(request.variables().value("projectId", Json()));
        return FakeAnswer::data(
            answers::contracts({contractJson(QStringLiteral("c-") + project, project, project)}));
    });
    // Held from here, after the first list has been read, and the record emptied, so that the two
    // requests waited for below are the two made by chooseProject().
    h.backend.hold();
    h.backend.clearRequests();
    const QSignalSpy resets(h.state.get(), &EditorState::contractsReset);
    // Neither call is waited for, so p-1's read is still open when p-2 is chosen and overtakes it.
    h.state->chooseProject(QStringLiteral("p-1"));
    h.state->chooseProject(QStringLiteral("p-2"));
    QVERIFY(h.backend.waitForRequests(2));
    h.backend.releaseOne(1);  // p-2 answers first
    QTRY_VERIFY(!h.state->loading());
    QCOMPARE(namesOf(h.state->contracts()), QStringList{"p-2"});
    h.backend.release();  // then p-1's late answer
    QVERIFY(h.settled());
    // Gives the state its chance to read the late answer. Without this the comparison below could
    // pass merely because the answer had not been looked at yet.
    QCoreApplication::processEvents();
    QCOMPARE(namesOf(h.state->contracts()), QStringList{"p-2"});
    // The spy was made after the first list, so the one reset is p-2's; taking p-1's answer would
    // have made it two.
    QCOMPARE(resets.size(), 1);
    QVERIFY(!h.state->loading());
}

void EditorStateTest::lateExamplesAreDropped() {
    StateHarness h;
    h.start();
    h.backend.on(QStringLiteral("contractExamples"), [](const RecordedRequest& request) {
        // at() throws when the key is absent, unlike value(): a read of examples has to say whose
        // examples it wants.
        const QString contract = text(request.variables().at("contractId"));
        return FakeAnswer::data(answers::examples({answers::example(
            QStringLiteral("e-") + contract, contract, QStringLiteral("of ") + contract)}));
    });
    h.backend.hold();
    h.backend.clearRequests();
    // Rows 0 and 1 are c-1 and c-2, so the second selection overtakes the first while both reads
    // are held.
    h.state->select(h.state->contracts()[0]);
    h.state->select(h.state->contracts()[1]);
    QVERIFY(h.backend.waitForRequests(2));
    h.backend.releaseOne(1);  // the examples of c-2
    QTRY_VERIFY(!h.state->loadingExamples());
    h.backend.release();  // c-1's arrive late
    QVERIFY(h.settled());
    QCoreApplication::processEvents();
    // The selection and the examples are checked together: had c-1's late answer been taken, c-2
    // would be selected with the example "of c-1" beneath it.
    QCOMPARE(h.state->selectedId(), QStringLiteral("c-2"));
    QCOMPARE(h.state->examples().size(), 1);
    QCOMPARE(h.state->examples().first().name, QStringLiteral("of c-2"));
}

// A read of the targets that a newer read overtook is dropped.
void EditorStateTest::lateTargetListIsDropped() {
    StateHarness h;
    int read = 0;
    // Reads are numbered as the handler is called: the first gives t-1, the second t-2. This
    // relies on the handler running when a request arrives; run at release, the second read,
    // released first, would be given t-1.
    h.backend.on(QStringLiteral("syncTargets"), [&read](const RecordedRequest&) {
        answers::SyncTargetFields f;
        f.id = QStringLiteral("t-%1").arg(++read);
        return FakeAnswer::data(answers::syncTargets({answers::syncTarget(f)}));
    });
    // Declared before the targets, which keep a pointer to it, so that it is destroyed after them.
    // The harness's own editor state is not started here; the targets are tested alone.
    SignedInClient session(h.client());
    SyncTargetsState targets(&session, QStringLiteral("p-1"));
    h.backend.hold();
    targets.load();
    targets.load();
    QVERIFY(h.backend.waitForRequests(2));
    h.backend.releaseOne(1);  // the second read first
    QTRY_COMPARE(targets.targets().size(), 1);
    QCOMPARE(targets.targets().first().id, QStringLiteral("t-2"));
    h.backend.release();
    QVERIFY(h.settled());
    QCoreApplication::processEvents();
    // The count would be 1 with either answer, so it is the id that shows the older read was
    // dropped.
    QCOMPARE(targets.targets().first().id, QStringLiteral("t-2"));
}

void EditorStateTest::editsTellTheirRows_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("told");
    QTest::addColumn<QStringList>("names");
    // The expected rows follow from c-1 and c-2 at rows 0 and 1 with c-1 selected: the edit
    // touches row 0, a new contract is appended at row 2, and the deletion takes row 0 and moves
    // "Criar pedido" up.
    QTest::newRow("edited") << "updateContract"
                            << "updated 0" << QStringList{"Editado", "Criar pedido"};
    QTest::newRow("created") << "createContract"
                             << "inserted 2"
                             << QStringList{"Listar pedidos", "Criar pedido", "Editado"};
    QTest::newRow("deleted") << "deleteContract"
                             << "removed 0" << QStringList{"Criar pedido"};
}

// Each write changes the rows it concerns, told one by one; the list is never
// handed over whole.
void EditorStateTest::editsTellTheirRows() {
    QFETCH(QString, edit);
    QFETCH(QString, told);
    QFETCH(QStringList, names);
    StateHarness h;
    h.start();
    // deleteSelected() acts on the selection, so c-1 has to be selected. For the other two rows it
    // gives the selection a starting point to be compared with.
    h.selectFirst();
    // The three writes are scripted whichever one the row uses. The update answers with c-1's own
    // id and is matched to its row; the creation answers with c-9, an id the list does not hold.
    h.backend.on(QStringLiteral("updateContract"),
                 FakeAnswer::data({{"updateContract", contractJson(QStringLiteral("c-1"),
                                                                   QStringLiteral("Editado"))}}));
    h.backend.on(QStringLiteral("createContract"),
                 FakeAnswer::data({{"createContract", contractJson(QStringLiteral("c-9"),
                                                                   QStringLiteral("Editado"))}}));
    h.backend.on(QStringLiteral("deleteContract"), FakeAnswer::data({{"deleteContract", true}}));
    // The four signals write into one list, so comparing it whole finds a reset, a second signal
    // or a wrong row as well as a missing one.
    QStringList seen;
    EditorState* state = h.state.get();
    QObject::connect(state, &EditorState::contractsReset, [&] { seen.append("reset"); });
    QObject::connect(state, &EditorState::contractInserted,
                     [&](int row) { seen.append(QStringLiteral("inserted %1").arg(row)); });
    QObject::connect(state, &EditorState::contractUpdated,
                     [&](int row) { seen.append(QStringLiteral("updated %1").arg(row)); });
    QObject::connect(state, &EditorState::contractRemoved,
                     [&](int row) { seen.append(QStringLiteral("removed %1").arg(row)); });
    Contract written = state->contracts().first();
    written.name = QStringLiteral("Editado");
    if (edit == QStringLiteral("updateContract")) {
        // The first argument is the contract as it was, the form's result the contract as edited.
        // With std::nullopt in that place, as below, the same call creates.
        state->saveContract(state->contracts().first(), [&] { return filled(written); });
    } else if (edit == QStringLiteral("createContract")) {
        state->saveContract(std::nullopt, [&] { return filled(written); });
    } else {
        state->deleteSelected();
    }
    // The signal is what is waited for; the list, the error and the selection are then read as a
    // slot connected to it would find them.
    QTRY_COMPARE(seen, QStringList{told});
    QCOMPARE(namesOf(state->contracts()), names);
    QVERIFY(!state->error());
    // The selection follows: the edited contract, the created one, or none.
    QCOMPARE(state->selected() ? state->selected()->name : QString(),
             edit == QStringLiteral("deleteContract") ? QString() : QStringLiteral("Editado"));
}

// The four pairs of refused or cut off and contract or example. The notices are the beginnings of
// the texts and are compared with startsWith().
void EditorStateTest::failedSave_data() {
    QTest::addColumn<bool>("cut");
    QTest::addColumn<bool>("example");
    QTest::addColumn<QString>("notice");
    QTest::newRow("contract refused: not saved")
        << false << false << QStringLiteral("Não foi salvo: Exception: nome em uso");
    QTest::newRow("example refused: not saved")
        << false << true << QStringLiteral("Não foi salvo: Exception: nome em uso");
    QTest::newRow("contract cut off: not known")
        << true << false << QStringLiteral("Não se sabe se o quorvane_bff salvou");
    QTest::newRow("example cut off: not known")
        << true << true << QStringLiteral("Não se sabe se o quorvane_bff salvou");
}

// A refused save reloads nothing; one whose fate is not known reads the list
// it went to again before its form is kept. Either way the form is kept as
// it was written, until taken once.
void EditorStateTest::failedSave() {
    QFETCH(bool, cut);
    QFETCH(bool, example);
    QFETCH(QString, notice);
    StateHarness h;
    h.start();
    h.selectFirst();
    const QString write =
        example ? QStringLiteral("createContractExample") : QStringLiteral("createContract");
    // A GraphQL error is an answer, so the save is known to have failed. A connection closed
    // without one leaves open whether the backend had saved before it went.
    h.backend.on(write, cut ? FakeAnswer::hangUp() : FakeAnswer::graphqlError("nome em uso"));
    h.backend.clearRequests();
    Contract contract;
    // The no-break space would be lost if the text were tidied on its way into the kept form.
    contract.name = QStringLiteral("Novo\u00a0contrato");
    ContractExample written;
    written.name = QStringLiteral("Novo\u00a0exemplo");
    if (example) {
        h.state->saveExample(QStringLiteral("c-1"), std::nullopt, [&] { return filled(written); });
    } else {
        h.state->saveContract(std::nullopt, [&] { return filled(contract); });
    }
    // The form is kept after the reload, if there is one, so once it is there the record of
    // requests is complete and can be compared.
    QTRY_VERIFY(h.state->failedForm());
    QStringList expected{write};
    if (cut) {
        expected.append(example ? QStringLiteral("contractExamples") : QStringLiteral("contracts"));
    }
    // Counted from the last time the write went out, since Qt may repeat a request whose
    // connection was closed. For createContract, createContract, contracts the last index is 1 and
    // the rest is createContract, contracts.
    QCOMPARE(h.roots().mid(h.roots().lastIndexOf(write)), expected);
    if (cut) {
        // After a cut connection the error tells the user that the list was read again, so that
        // they can look for the entry before saving it a second time.
        QVERIFY(h.state->error()->endsWith(QStringLiteral("a lista foi recarregada.")));
    } else {
        QCOMPARE(h.state->error(), QStringLiteral("Exception: nome em uso"));
    }
    QVERIFY(h.state->failedForm()->notice.startsWith(notice));
    QCOMPARE(h.state->selectedId(), QStringLiteral("c-1"));

    // Taking the form hands it over and empties the state's place for it, so the same form is not
    // offered twice.
    std::optional<EditorState::FailedForm> kept = h.state->takeFailedForm();
    QVERIFY(kept);
    if (example) {
        QCOMPARE(kept->example->name, written.name);
        // The contract's id is kept beside the example because the user may have selected another
        // contract by the time the form is opened again.
        QCOMPARE(kept->contractId, QStringLiteral("c-1"));
    } else {
        QCOMPARE(kept->contract->name, contract.name);
    }
    QVERIFY(!h.state->failedForm());
    QVERIFY(h.state->error());  // the failure stays until dismissed
    h.state->dismissError();
    QVERIFY(!h.state->error());
}

void EditorStateTest::failedTargetCreation_data() {
    QTest::addColumn<bool>("cut");
    QTest::newRow("refused: not saved") << false;
    QTest::newRow("cut off: not known") << true;
}

void EditorStateTest::failedTargetCreation() {
    QFETCH(bool, cut);
    StateHarness h;
    SignedInClient session(h.client());
    SyncTargetsState targets(&session, QStringLiteral("p-1"));
    h.backend.on(QStringLiteral("createSyncTarget"),
                 cut ? FakeAnswer::hangUp() : FakeAnswer::graphqlError("nome em uso"));
    SyncTargetFormResult form;
    form.target.name = QStringLiteral("novo");
    form.target.projectId = QStringLiteral("p-1");
    form.authHeaderName = QStringLiteral("X-Key");
    // The blanks around the value must survive in the kept form, and the value itself must not
    // turn up in the error text, which is shown to the user.
    form.authHeaderValue = QStringLiteral(" s3cr3t ");
    targets.create([&] { return filled(form); });
    QTRY_VERIFY(targets.hasFailedForm());
    // Neither the editor nor the targets have read anything before, so a read of syncTargets in
    // the record comes from the failed creation: present when its fate is unknown, absent when it
    // was refused.
    QCOMPARE(h.roots().contains(QStringLiteral("syncTargets")), cut);
    QVERIFY(!targets.error()->contains(QStringLiteral("s3cr3t")));
    // A pair: the form as written, and the notice that goes with it when it is opened again.
    auto kept = targets.takeFailedForm();
    QVERIFY(kept);
    QCOMPARE(kept->first.authHeaderValue, QStringLiteral(" s3cr3t "));
    // A refusal says that nothing was saved. A cut connection must not say so, as the backend may
    // have the target.
    QCOMPARE(kept->second.startsWith(QStringLiteral("Não foi salvo")), !cut);
    QVERIFY(!targets.hasFailedForm());
    QVERIFY(!targets.takeFailedForm());
}

void EditorStateTest::writeIsSentWhenNobodyShowsItsAnswer_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("new contract") << "createContract";
    QTest::newRow("edited contract") << "updateContract";
    QTest::newRow("new example") << "createContractExample";
    QTest::newRow("edited example") << "updateContractExample";
    QTest::newRow("new sync target") << "createSyncTarget";
}

// The form closes after the state is gone (the window moved on): what it
// returned is still sent, and the answer finds nothing to change.
void EditorStateTest::writeIsSentWhenNobodyShowsItsAnswer() {
    QFETCH(QString, write);
    StateHarness h;
    h.start();
    h.choose();
    h.selectFirst();
    // Its fate not known: a state that lived would read its list again.
    h.backend.on(write, FakeAnswer::hangUp());
    Gate gate;
    // Copies, since the state that owns the originals is destroyed before the form returns them.
    const Contract contract = h.state->contracts().first();
    ContractExample example = h.state->examples().first();
    if (write == QStringLiteral("createContract")) {
        // The save has begun and waits at the gate for its form: the state will be gone before the
        // form gives its result.
        h.state->saveContract(std::nullopt, [&] { return filledOnceOpen(&gate, contract); });
    } else if (write == QStringLiteral("updateContract")) {
        h.state->saveContract(contract, [&] { return filledOnceOpen(&gate, contract); });
    } else if (write == QStringLiteral("createContractExample")) {
        h.state->saveExample(contract.id, std::nullopt,
                             [&] { return filledOnceOpen(&gate, example); });
    } else if (write == QStringLiteral("updateContractExample")) {
        h.state->saveExample(contract.id, example, [&] { return filledOnceOpen(&gate, example); });
    } else {
        SyncTargetFormResult form;
        form.target.name = QStringLiteral("novo");
        // The form is passed to filledOnceOpen by value, so what waits at the gate does not depend
        // on this local, which ends with the branch.
        h.state->syncTargets()->create([&] { return filledOnceOpen(&gate, form); });
    }
    // The order matters: the state goes first, then the record is emptied, then the gate opens.
    // Opened earlier, the save would find its state alive, and this would be an ordinary failed
    // save.
    h.state.reset();
    h.backend.clearRequests();
    emit gate.opened();
    QVERIFY(h.backend.waitForRequests(1));
    QCOMPARE(h.backend.lastRequest().rootField, write);
    QVERIFY(h.settled());
    QCoreApplication::processEvents();
    // Qt may send it once more on a new connection; nothing else follows.
    for (const QString& root : h.roots()) {
        // Were the state's code still at work after the cut connection, a read of contracts,
        // contractExamples or syncTargets would stand here.
        QCOMPARE(root, write);
    }
}

// A run marks its target running, reads the targets again, tells its
// outcome, and only then reloads the contracts and names what it changed.
void EditorStateTest::runReadsTargetsThenTellsThenReloadsContracts() {
    StateHarness h;
    h.start();
    h.choose();
    SyncTargetsState* targets = h.state->syncTargets();
    QVERIFY(targets);
    QCOMPARE(targets->projectId(), QStringLiteral("p-1"));
    // Loaded before the run, so that there is a target to pass to it and so that its name can
    // appear in the message.
    targets->load();
    QTRY_COMPARE(targets->targets().size(), 1);
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 1)));
    // The list gains c-3 over the c-1 and c-2 already shown. That difference is what the state has
    // to find and report as created by the run.
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts(
                     {contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos")),
                      contractJson(QStringLiteral("c-2"), QStringLiteral("Criar pedido")),
                      contractJson(QStringLiteral("c-3"), QStringLiteral("Novo"))})));
    QStringList told;
    QObject::connect(targets, &SyncTargetsState::runFinished, [&](const QString& message) {
        // Runs inside the signal, the one moment when it can be seen that the targets were read
        // and the contracts not yet asked for. A QCOMPARE that fails in here returns from the
        // lambda alone.
        told.append(message);
        QCOMPARE(h.roots().last(), QStringLiteral("syncTargets"));  // read before the message
    });
    // Held so that the run stays unanswered while its mark is looked at.
    h.backend.hold();
    h.backend.clearRequests();
    targets->run(targets->targets().first());
    // Checked with no event loop in between: the mark is set before run() returns, so a view can
    // show it at once.
    QCOMPARE(targets->runningIds(), QSet<QString>{QStringLiteral("t-1")});
    QVERIFY(h.backend.waitForRequests(1));
    h.backend.release();
    // syncChanges() is the last thing to be set, after the contracts have come, so waiting for it
    // covers the whole chain of requests.
    QTRY_VERIFY(h.state->syncChanges());
    // The counts are those given to runSync above: one created, none updated and none deactivated.
    QCOMPARE(told, QStringList{"pagamentos: 1 criados, 0 atualizados, 0 desativados."});
    QVERIFY(targets->runningIds().isEmpty());
    QCOMPARE(h.roots(), (QStringList{"runSync", "syncTargets", "contracts"}));
    // c-1 and c-2 come back as they were and are not named; c-3 is the single difference.
    QCOMPARE(namesOf(h.state->syncChanges()->created), QStringList{"Novo"});
    QCOMPARE(h.state->changedIds(), QSet<QString>{QStringLiteral("c-3")});
    QVERIFY(!targets->error());
}

void EditorStateTest::failedRunRequestReloadsNothing() {
    StateHarness h;
    h.start();
    h.choose();
    SyncTargetsState* targets = h.state->syncTargets();
    // Here the request itself is refused, so there is no outcome to tell: the failure goes to
    // error(), and neither runFinished nor synced is emitted.
    h.backend.on(QStringLiteral("runSync"), FakeAnswer::graphqlError(QStringLiteral("forbidden")));
    const QSignalSpy finished(targets, &SyncTargetsState::runFinished);
    const QSignalSpy synced(targets, &SyncTargetsState::synced);
    h.backend.clearRequests();
    // Made by hand with just an id, so the targets need not be loaded and runSync stays the one
    // request on record.
    SyncTarget target;
    target.id = QStringLiteral("t-1");
    targets->run(target);
    QTRY_COMPARE(targets->error(), QStringLiteral("Exception: forbidden"));
    // The mark has to be taken off after a failure too, or the target would look as if it ran for
    // good.
    QVERIFY(targets->runningIds().isEmpty());
    QCOMPARE(h.roots(), QStringList{"runSync"});
    QCOMPARE(finished.size(), 0);
    QCOMPARE(synced.size(), 0);
}

// The targets of a project live as long as the editor: a run started before
// another entry was chosen is still running when its project comes back.
void EditorStateTest::runOutlivesAnotherProjectChosen() {
    StateHarness h;
    h.start();
    h.choose();
    SyncTargetsState* first = h.state->syncTargets();
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"))));
    // Keeps the run open while the projects change. The contract lists that the two choices ask
    // for are held with it.
    h.backend.hold();
    h.backend.clearRequests();
    SyncTarget target;
    target.id = QStringLiteral("t-1");
    first->run(target);
    QVERIFY(h.backend.waitForRequests(1));
    h.state->chooseProject(QStringLiteral("p-2"));
    QVERIFY(h.state->syncTargets() != first);
    h.state->chooseProject(QStringLiteral("p-1"));
    // The same object, not an equal one: the run still open belongs to it, and a new object would
    // know nothing of t-1.
    QCOMPARE(h.state->syncTargets(), first);
    QCOMPARE(first->runningIds(), QSet<QString>{QStringLiteral("t-1")});
    const QSignalSpy synced(first, &SyncTargetsState::synced);
    h.backend.release();
    // The run finishes once, on the object that started it, although its project was left and
    // chosen again in the meantime.
    QTRY_COMPARE(synced.size(), 1);
    QVERIFY(first->runningIds().isEmpty());
}

namespace {

// The text shown for a refusal because the session ended, with the "Exception: " that other
// backend errors carry in front as well.
const QString ended = QStringLiteral("Exception: Session expired or invalid: sign in again");

// The counterpart of contractJson() for sync targets; the other fields keep their defaults.
Json targetJson(const QString& id, const QString& name) {
    answers::SyncTargetFields f;
    f.id = id;
    f.name = name;
    return answers::syncTarget(f);
}

// Answers for the session "tok-2", given to restart(). They differ from the harness's defaults, so
// data shown from here can only have come with the new session. c-1 is in both lists, which lets a
// selection of it survive the reload.
const QList<std::pair<QString, FakeAnswer>> afterRestart = {
    {QStringLiteral("contracts"),
     FakeAnswer::data(
         answers::contracts({contractJson(QStringLiteral("c-1"), QStringLiteral("Listar pedidos")),
                             contractJson(QStringLiteral("c-9"), QStringLiteral("Depois"))}))},
    {QStringLiteral("contractExamples"),
     FakeAnswer::data(answers::examples({answers::example(
         QStringLiteral("e-9"), QStringLiteral("c-1"), QStringLiteral("Depois"))}))},
    {QStringLiteral("syncTargets"), FakeAnswer::data(answers::syncTargets({targetJson(
                                        QStringLiteral("t-9"), QStringLiteral("depois"))}))},
    {QStringLiteral("runSync"), FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS")))},
};

}  // namespace

void EditorStateTest::readIsSentAgainWithTheNewSession_data() {
    // The value is the root field of the read; it picks the call to make and is also what the
    // recorded requests are compared with.
    QTest::addColumn<QString>("read");
    QTest::newRow("the contracts") << "contracts";
    QTest::newRow("the examples") << "contractExamples";
    QTest::newRow("the sync targets") << "syncTargets";
}

// A read the backend refuses because the session ended waits, without a
// failure shown, while a new session is asked for; then it goes again with
// the new session and its answer is shown. The sync targets go on with the
// new session too.
void EditorStateTest::readIsSentAgainWithTheNewSession() {
    QFETCH(QString, read);
    StateHarness h;
    h.start();
    h.choose();
    h.selectFirst();
    SyncTargetsState* targets = h.state->syncTargets();
    targets->load();
    QTRY_COMPARE(targets->targets().size(), 1);
    // The spy is also the listener that the session needs: with nobody connected to signInWanted
    // the read would fail at once instead of waiting.
    const QSignalSpy asked(h.state->session(), &SignedInClient::signInWanted);
    h.restart(afterRestart);
    h.backend.clearRequests();
    if (read == QStringLiteral("contracts")) {
        h.state->reload();
    } else if (read == QStringLiteral("contractExamples")) {
        h.state->select(h.state->contracts().first());
    } else {
        targets->load();
    }
    QTRY_COMPARE(asked.size(), 1);
    QVERIFY(h.settled());
    QVERIFY(!h.state->error());
    QVERIFY(!targets->error());
    // While the sign-in is pending the read that waits still counts as loading; the other one,
    // which was not repeated, must not.
    QCOMPARE(h.state->loading(), read == QStringLiteral("contracts"));
    QCOMPARE(h.state->loadingExamples(), read == QStringLiteral("contractExamples"));
    // Sent once so far. Repeated before renew(), it would carry "tok-1" again and be refused
    // again.
    QCOMPARE(h.tokensOf(read), QList<QByteArray>{"tok-1"});

    // This is what a finished sign-in does: the session takes the new client, and the read that
    // waited goes out by itself.
    h.state->session()->renew(h.client(QStringLiteral("tok-2")));
    if (read == QStringLiteral("contracts")) {
        QTRY_COMPARE(namesOf(h.state->contracts()), (QStringList{"Listar pedidos", "Depois"}));
        QVERIFY(!h.state->loading());
    } else if (read == QStringLiteral("contractExamples")) {
        QTRY_VERIFY(!h.state->loadingExamples());
        QCOMPARE(h.state->examples().size(), 1);
        QCOMPARE(h.state->examples().first().name, QStringLiteral("Depois"));
    } else {
        QTRY_COMPARE(targets->targets().first().name, QStringLiteral("depois"));
    }
    QCOMPARE(h.tokensOf(read), (QList<QByteArray>{"tok-1", "tok-2"}));
    // Nothing else is read along with it: the record holds the refused read and its repetition.
    QCOMPARE(h.roots(), (QStringList{read, read}));
    QVERIFY(!h.state->error());
    QCOMPARE(h.state->selectedId(), QStringLiteral("c-1"));
    QCOMPARE(asked.size(), 1);

    SyncTarget target;
    // The run is the third request, after the two reads. It carries "tok-2" though this targets
    // object was made under "tok-1", so it takes its client from the shared session and not from a
    // copy of its own.
    target.id = QStringLiteral("t-9");
    targets->run(target);
    QVERIFY(h.backend.waitForRequests(3));
    QCOMPARE(h.tokensOf(QStringLiteral("runSync")), QList<QByteArray>{"tok-2"});
}

// Reads refused together ask once, and one that was sent with the ended
// session but refused only after the new sign-in goes again at once.
void EditorStateTest::readsFailingTogetherAskOnce() {
    StateHarness h;
    h.start();
    h.choose();
    h.selectFirst();
    const QSignalSpy asked(h.state->session(), &SignedInClient::signInWanted);
    h.restart(afterRestart);
    h.backend.clearRequests();
    // Three reads are put on their way with "tok-1" and held, so the test decides which refusals
    // come before the sign-in and which after it.
    h.backend.hold();
    h.state->reload();
    h.state->select(h.state->contracts().last());
    h.state->syncTargets()->load();
    QVERIFY(h.backend.waitForRequests(3));
    h.backend.releaseOne();  // the contracts
    h.backend.releaseOne();  // the examples
    QTRY_COMPARE(asked.size(), 1);
    QVERIFY(h.backend.waitForRequests(3));  // nothing more while asking
    // Two refusals have been given and the third is still held, so the sign-in below takes place
    // with one read open from the ended session.
    QCOMPARE(h.backend.answeredCount(), 2);

    h.state->session()->renew(h.client(QStringLiteral("tok-2")));
    // Three first requests and two repeated ones. The targets' read is not among the repeated, as
    // its refusal has not come yet.
    QVERIFY(h.backend.waitForRequests(5));  // the two again
    h.backend.release();                    // the targets' refusal comes late
    // The targets were not loaded before, so a list of one proves that the read was repeated after
    // its late refusal.
    QTRY_COMPARE(h.state->syncTargets()->targets().size(), 1);
    QCOMPARE(h.state->syncTargets()->targets().first().name, QStringLiteral("depois"));
    QTRY_VERIFY(!h.state->loading() && !h.state->loadingExamples());
    QCOMPARE(namesOf(h.state->contracts()), (QStringList{"Listar pedidos", "Depois"}));
    QCOMPARE(h.state->examples().first().name, QStringLiteral("Depois"));
    QCOMPARE(h.tokensOf(QStringLiteral("syncTargets")), (QList<QByteArray>{"tok-1", "tok-2"}));
    // The late refusal concerned "tok-1" while the session already held "tok-2": sending again was
    // enough, and the user is not asked a second time.
    QCOMPARE(asked.size(), 1);
    QVERIFY(!h.state->error());
    QVERIFY(!h.state->syncTargets()->error());
}

void EditorStateTest::writeIsNotSentAgain_data() {
    QTest::addColumn<QString>("write");
    QTest::newRow("new contract") << "createContract";
    QTest::newRow("new example") << "createContractExample";
}

// A write the backend refused because the session ended asks for a new one
// but is not sent again: its form is kept, as written, as after any failed
// save. Sent again by the user, it goes with the new session.
void EditorStateTest::writeIsNotSentAgain() {
    QFETCH(QString, write);
    const bool example = write == QStringLiteral("createContractExample");
    StateHarness h;
    h.start();
    h.selectFirst();
    // A copy with the two creations added, so that these too are refused for "tok-1" and accepted
    // for "tok-2".
    QList<std::pair<QString, FakeAnswer>> scripted = afterRestart;
    Json created = Json::object();
    created["createContract"] = contractJson(QStringLiteral("c-7"), QStringLiteral("Novo"));
    scripted.append({QStringLiteral("createContract"), FakeAnswer::data(created)});
    Json createdExample = Json::object();
    createdExample["createContractExample"] =
        answers::example(QStringLiteral("e-7"), QStringLiteral("c-1"), QStringLiteral("Novo"));
    scripted.append({QStringLiteral("createContractExample"), FakeAnswer::data(createdExample)});
    h.restart(scripted);
    const QSignalSpy asked(h.state->session(), &SignedInClient::signInWanted);
    h.backend.clearRequests();
    Contract contract;
    // Blanks at the ends, a no-break space, a tab, a line separator and both kinds of line ending:
    // characters that trimming or normalising would change, so the comparisons below show that the
    // form was kept exactly.
    contract.name = QStringLiteral(" Novo\u00a0contrato\r\n");
    contract.pathOrOperation = QStringLiteral("GET /a\tb\u2028");
    ContractExample written;
    written.name = QStringLiteral("Novo\u00a0exemplo \r");
    written.requestExample = QStringLiteral("{\"a\":\r\n 1}");
    if (example) {
        h.state->saveExample(QStringLiteral("c-1"), std::nullopt, [&] { return filled(written); });
    } else {
        h.state->saveContract(std::nullopt, [&] { return filled(contract); });
    }
    // The form is kept without waiting for the sign-in, unlike a read, which stays open until
    // there is a new session or none is coming.
    QTRY_VERIFY(h.state->failedForm());
    QTRY_COMPARE(asked.size(), 1);
    QCOMPARE(h.state->error(), ended);

    h.state->session()->renew(h.client(QStringLiteral("tok-2")));
    // The next request after the sign-in is the read asked for here.
    h.state->reload();
    QTRY_VERIFY(!h.state->loading());
    // Had renew() sent the write again, it would stand a second time before the reload. The reload
    // is there to give such a request time to show.
    QCOMPARE(h.roots(), (QStringList{write, QStringLiteral("contracts")}));
    // Neither the new session nor a successful read clears the error: it belongs to the write,
    // which is still not saved.
    QCOMPARE(h.state->error(), ended);
    std::optional<EditorState::FailedForm> kept = h.state->takeFailedForm();
    QVERIFY(kept);
    if (example) {
        QCOMPARE(kept->example->name, written.name);
        QCOMPARE(kept->example->requestExample, written.requestExample);
        QCOMPARE(kept->contractId, QStringLiteral("c-1"));
        // The user sends the kept form again. The lambda reads it from the local copy, since
        // taking it has emptied the state's.
        h.state->saveExample(kept->contractId, std::nullopt,
                             [&] { return filled(*kept->example); });
        // The one example shown before and the new e-7 make two.
        QTRY_COMPARE(h.state->examples().size(), 2);
    } else {
        QCOMPARE(kept->contract, contract);
        h.state->saveContract(std::nullopt, [&] { return filled(*kept->contract); });
        // A created contract becomes the selected one, so the selection reaching c-7 shows that
        // the answer was taken.
        QTRY_COMPARE(h.state->selectedId(), QStringLiteral("c-7"));
    }
    QCOMPARE(h.tokensOf(write), (QList<QByteArray>{"tok-1", "tok-2"}));
    QVERIFY(!h.state->failedForm());
    QCOMPARE(asked.size(), 1);
}

void EditorStateTest::notSignedInAgain_data() {
    QTest::addColumn<bool>("listened");
    QTest::newRow("sign-in cancelled") << true;
    QTest::newRow("nobody to ask") << false;
}

// Without a new session a refused read fails as it did: the failure shown,
// the list and the selection as they were. A later refusal asks again.
void EditorStateTest::notSignedInAgain() {
    QFETCH(bool, listened);
    StateHarness h;
    h.start();
    h.selectFirst();
    // Optional because making a QSignalSpy connects it. In the "nobody to ask" row no spy may
    // exist, or the session would have a listener.
    std::optional<QSignalSpy> asked;
    if (listened) {
        asked.emplace(h.state->session(), &SignedInClient::signInWanted);
    }
    h.restart(afterRestart);
    h.backend.clearRequests();
    h.state->reload();
    if (listened) {
        QTRY_COMPARE(asked->size(), 1);
        QVERIFY(h.settled());
        QVERIFY(!h.state->error());
        // The sign-in was cancelled: the read that waited ends with its refusal. Without a
        // listener nothing waits, so that row needs no such call.
        h.state->session()->keepEnded();
    }
    QTRY_COMPARE(h.state->error(), ended);
    QVERIFY(!h.state->loading());
    // The old list stays, including c-2, which the restarted backend's list no longer has: a
    // failed read replaces nothing.
    QCOMPARE(namesOf(h.state->contracts()), (QStringList{"Listar pedidos", "Criar pedido"}));
    QCOMPARE(h.state->selectedId(), QStringLiteral("c-1"));
    QCOMPARE(h.state->examples().size(), 1);
    // One request: without a new session the read is not repeated.
    QCOMPARE(h.roots(), QStringList{"contracts"});
    if (listened) {
        h.state->select(h.state->contracts().first());
        // Giving up once does not silence the session. The next refused read, here that of the
        // examples, asks anew and brings the count to 2.
        QTRY_COMPARE(asked->size(), 2);
        h.state->session()->keepEnded();
        QTRY_VERIFY(!h.state->loadingExamples());
    }
}

// The editor goes (the window moved on) while a new session is asked for:
// the reads that waited end without sending anything, and a late answer
// finds nothing to settle.
void EditorStateTest::goneWhileAsking() {
    StateHarness h;
    h.start();
    h.choose();
    h.selectFirst();
    h.restart(afterRestart);
    // A QPointer becomes null when its object is destroyed, which is how the test sees that the
    // session went with the state that owned it.
    QPointer<SignedInClient> session = h.state->session();
    const QSignalSpy asked(session.get(), &SignedInClient::signInWanted);
    h.backend.clearRequests();
    // The tasks are kept so that the test can see whether they end; the other tests drop them and
    // watch the state instead.
    QCoro::Task<bool> reloading = h.state->reload();
    QCoro::Task<> selecting = h.state->select(h.state->contracts().first());
    QTRY_COMPARE(asked.size(), 1);
    QVERIFY(h.settled());
    // Both reads have been refused and wait for the one sign-in, so both have to be let go when
    // the state is destroyed.
    QVERIFY(!reloading.isReady() && !selecting.isReady());
    h.state.reset();
    QVERIFY(!session);
    // What waited resumes from the event loop and ends there.
    QTRY_VERIFY(reloading.isReady() && selecting.isReady());
    // The two refused requests and no more: resuming the waiting reads must not send them again.
    QCOMPARE(h.roots(), (QStringList{"contracts", "contractExamples"}));
}

namespace {

// Waits for a future while the event loop keeps running, so that work that needs this thread's
// events can finish too. There is no time limit of its own. The future must end with a value,
// since result() has nothing to return otherwise.
template <typename T>
T waitFor(QFuture<T> future) {
    while (!future.isFinished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

// Takes the entries in the order the history gives them, so comparing the result checks newest
// first as well as how each version came about.
QStringList howOf(const QList<HistoryEntry>& entries) {
    QStringList how;
    for (const HistoryEntry& entry : entries) {
        how.append(entry.howText());
    }
    return how;
}

}  // namespace

// A list read, a save made here, a sync run and a deletion made here each
// leave their version, newest first; a reload that finds nothing changed
// leaves none, and each version reads back with its texts exactly.
void EditorStateTest::historyKeepsEveryVersionTheStateSees() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Declared after the folder it writes to and before the harness whose state keeps a pointer to
    // it, so the state goes first, then the store, then the folder.
    HistoryStore history(folder.path(), QStringLiteral("w-1"));
    StateHarness h;
    // Set before start(), so that the first list read is already recorded.
    h.state->setHistory(&history);
    h.start();
    h.choose();
    // Waits until the versions from the first reads are written. The count is ignored here, but
    // taking it lets the next flush tell of the reload alone.
    waitFor(history.flushed());

    h.state->reload();
    QTRY_VERIFY(!h.state->loading());
    // Zero versions written: the reload brought the same contracts, so there was nothing to keep.
    QCOMPARE(waitFor(history.flushed()), 0);

    answers::ContractFields edited;
    edited.name = QStringLiteral("Listar pedidos\u00a0v2");
    edited.responseShape = QStringLiteral("{\r\n  \"total\": \"Int!\"\r\n}");
    h.backend.on(QStringLiteral("updateContract"),
                 FakeAnswer::data({{"updateContract", answers::contract(edited)}}));
    // The form returns an empty contract on purpose. The name and shape expected later are in the
    // backend's answer alone, so the version kept must be what was saved there and not what the
    // form held.
    h.state->saveContract(h.state->contracts().first(), [] { return filled(Contract{}); });
    QTRY_COMPARE(h.state->contracts().first().name, edited.name);

    answers::ContractFields synced = edited;
    synced.responseShape = QStringLiteral("{\"total\": \"String\"}");
    // c-1 comes back with another response shape and c-2 unchanged, so the run adds a version to
    // c-1 and none to c-2.
    h.backend.on(QStringLiteral("contracts"),
                 FakeAnswer::data(answers::contracts(
                     {answers::contract(synced),
                      contractJson(QStringLiteral("c-2"), QStringLiteral("Criar pedido"))})));
    h.backend.on(QStringLiteral("runSync"),
                 FakeAnswer::data(answers::runSync(QStringLiteral("SUCCESS"), 0, 1)));
    SyncTarget target;
    target.id = QStringLiteral("t-1");
    // The name matters here: it becomes part of the version's description, "sincronização
    // pagamentos".
    target.name = QStringLiteral("pagamentos");
    h.state->syncTargets()->run(target);
    QTRY_COMPARE(h.state->contracts().first().responseShape.toOptional(), synced.responseShape);

    h.backend.on(QStringLiteral("deleteContract"), FakeAnswer::data({{"deleteContract", true}}));
    h.state->selectById(QStringLiteral("c-2"));
    h.state->deleteSelected();
    QTRY_COMPARE(h.state->contracts().size(), 1);
    // The history is written apart from the state's changes, so it is flushed before it is read
    // back.
    waitFor(history.flushed());

    const QList<HistoryEntry> first = waitFor(history.versions(QStringLiteral("c-1")));
    // Three versions, newest first: the run, the save, the first read. The second reading of the
    // list, by choose(), and the reload left none.
    QCOMPARE(howOf(first), (QStringList{"sincronização pagamentos", "editado aqui", "carregado"}));
    // Index 1 is the version saved here, since overwritten by the run. Its old shape, with the
    // CRLF line ends, has to come back from the store, as the state no longer holds it.
    const std::optional<ContractVersion> before = waitFor(history.version(first[1].versionId));
    QVERIFY(before);
    QCOMPARE(before->contract.name, edited.name);
    QCOMPARE(before->contract.responseShape.toOptional(), edited.responseShape);
    // The deletion leaves a version of its own, so a contract that is gone from the list can still
    // be found in the history.
    QCOMPARE(howOf(waitFor(history.versions(QStringLiteral("c-2")))),
             (QStringList{"excluído aqui", "carregado"}));
}

// Runs on a QCoreApplication: the network and the waits need an event loop, but there is no GUI.
// The .moc is included below because Gate and the test class declare Q_OBJECT in a .cpp.
QTEST_GUILESS_MAIN(EditorStateTest)
#include "editor_state_test.moc"
