/*
 * Checks the workspace store from outside: the tests drive it through awaited calls, then look at
 * the YAML file on disk and at the call log and entries of an in-memory secret store. A fresh
 * folder, secret store and workspace store are made before each test and data row, so nothing
 * carries over. Making the secret store or the directory fail shows the order of steps: removing
 * rewrites the file before it deletes secrets, while adding writes the secrets before the file.
 * Further tests cover damaged files, leftover temporaries, a large list and the application's own
 * folder.
 */
#include "await.h"
#include "files.h"
#include "memory_secret_store.h"
#include "models/workspace.h"
#include "services/secret_store_error.h"
#include "services/storage_error.h"
#include "services/workspace_store.h"
#include "services/workspaces_yaml_writer.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace ixo;
using ixo::test::await;
using ixo::test::failureOf;
using ixo::test::readAll;
using ixo::test::writeAll;
using Operation = MemorySecretStore::Operation;
using Call = MemorySecretStore::Call;

namespace {

// Marks a missing active id in the data rows, whose columns hold plain strings; optional turns it
// back into nullopt.
const QString none = QStringLiteral("<none>");

std::optional<QString> optional(const QString& text) {
    return text == none ? std::nullopt : std::optional<QString>(text);
}

Workspace workspace(const QString& id, const QString& name = QStringLiteral("Name")) {
    return Workspace(id, name, QStringLiteral("https://") + id + QStringLiteral(".example.com"));
}

// Keeps the list's order, so a comparison of ids also checks the order in the file.
QStringList ids(const QList<Workspace>& workspaces) {
    QStringList result;
    for (const Workspace& w : workspaces) {
        result.append(w.id());
    }
    return result;
}

}  // namespace

class TestWorkspaceStore : public QObject {
    Q_OBJECT

private slots:
    void init();

    void loadingAMissingFileGivesNothingAndWritesNothing();
    void upsertCreatesTheDirectoryAndTheFile();
    void upsertMovesTheWorkspaceToTheEndAndMakesItActive();
    void saveAllWritesTheExactText();

    void removeRewritesTheFileThenDeletesKeyThenToken_data();
    void removeRewritesTheFileThenDeletesKeyThenToken();
    void addWritesKeyThenTokenThenTheActiveRecord();
    void failedFileWriteKeepsBothSecrets();
    void failedKeyDeletionKeepsTheToken();
    void failedTokenDeletionReachesTheCaller();

    void secretsLiveUnderTheirKeyNamesAndNeverInTheFile();
    void secretStoreFailuresReachTheCaller();

    void unavailableDirectoryFailsEveryFileOperation();
    void directoryThatCannotBeCreatedFails_data();
    void directoryThatCannotBeCreatedFails();

    void unreadableFileIsMovedAsideBeforeItIsReplaced_data();
    void unreadableFileIsMovedAsideBeforeItIsReplaced();
    void movedAsideFilesNeverReplaceEachOther();
    void temporariesLeftByKilledWritesGoWithTheNextWrite();
    void tenThousandWorkspaces();
    void theApplicationStoreUsesTheAppDataFolder();

private:
    QString filePath() const { return _directory + QStringLiteral("/workspaces.yaml"); }
    // Folders and hidden entries are listed too, because whatever stood in the file's place may
    // have been moved aside, not just regular files. The name order lets two listings be compared
    // directly.
    QStringList asideFiles() const {
        return QDir(_directory)
            .entryList({QStringLiteral("workspaces.yaml.unreadable-*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> _temporary;
    QString _directory;
    std::shared_ptr<MemorySecretStore> _secrets;
    std::unique_ptr<WorkspaceStore> _store;
};

// Qt Test calls this before each test function and again before each data row.
void TestWorkspaceStore::init() {
    _temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(_temporary->isValid());
    // Neither of the two levels exists yet, so the store has to create the parent as well. The
    // space in the name runs through every path built from it.
    _directory = _temporary->filePath(QStringLiteral("support/Quorvane Ixo"));
    _secrets = std::make_shared<MemorySecretStore>();
    _store = std::make_unique<WorkspaceStore>(_secrets, _directory);
}

void TestWorkspaceStore::loadingAMissingFileGivesNothingAndWritesNothing() {
    const WorkspaceLoadResult result = await(_store->loadAll());
    QVERIFY(result.workspaces().isEmpty());
    QCOMPARE(result.active_workspace_id(), std::nullopt);
    // Loading creates the directory but no file, so a first start leaves no empty workspaces file
    // behind.
    QVERIFY(QFileInfo(_directory).isDir());
    QVERIFY(!QFileInfo::exists(filePath()));
}

void TestWorkspaceStore::upsertCreatesTheDirectoryAndTheFile() {
    const Workspace local(QStringLiteral("w1"), QStringLiteral("Local"),
                          QStringLiteral("http://127.0.0.1:4480"));
    await(_store->upsert(local));

    // The text is spelled out here, so a change of key order, quoting or indentation fails this
    // test even if reading and writing still agree with each other. The version is a quoted
    // string, and the source is written although the workspace was built without one.
    QCOMPARE(readAll(filePath()), QByteArray("quorvane_ixo:\n"
                                             "  version: \"1\"\n"
                                             "  active_workspace_id: \"w1\"\n"
                                             "  workspaces:\n"
                                             "    - id: \"w1\"\n"
                                             "      name: \"Local\"\n"
                                             "      base_url: \"http://127.0.0.1:4480\"\n"
                                             "      source: \"manual\"\n"));
    const WorkspaceLoadResult result = await(_store->loadAll());
    QCOMPARE(result.workspaces(), QList<Workspace>{local});
    QCOMPARE(result.active_workspace_id(), QStringLiteral("w1"));
    // Saving a workspace touches the file alone; secrets have calls of their own.
    QVERIFY(_secrets->calls().isEmpty());
}

void TestWorkspaceStore::upsertMovesTheWorkspaceToTheEndAndMakesItActive() {
    await(_store->saveAll({workspace("a"), workspace("b"), workspace("c")}, QStringLiteral("b")));

    // Same id, new name: the old entry is dropped and the new one appended, so a, b, c becomes b,
    // c, a, and the active id moves from b to a.
    const Workspace renamed = workspace("a", QStringLiteral("Renamed"));
    await(_store->upsert(renamed));
    WorkspaceLoadResult result = await(_store->loadAll());
    QCOMPARE(ids(result.workspaces()), (QStringList{"b", "c", "a"}));
    QCOMPARE(result.workspaces().last(), renamed);
    QCOMPARE(result.active_workspace_id(), QStringLiteral("a"));

    // An id that is not in the list yet is simply appended, giving b, c, a, d.
    await(_store->upsert(workspace("d")));
    result = await(_store->loadAll());
    QCOMPARE(ids(result.workspaces()), (QStringList{"b", "c", "a", "d"}));
    QCOMPARE(result.active_workspace_id(), QStringLiteral("d"));
    QVERIFY(_secrets->calls().isEmpty());
}

void TestWorkspaceStore::saveAllWritesTheExactText() {
    // The second workspace has a non-ASCII letter, quotes and a line break in its name, and fills
    // the fields that the first leaves unset.
    const QList<Workspace> list{
        workspace("a"),
        Workspace(QStringLiteral("b"), QString::fromUtf8("Café \"x\"\n"), QStringLiteral("u"),
                  WorkspaceSource::vadro, QStringLiteral("p"), QStringLiteral("P"))};
    await(_store->saveAll(list, std::nullopt));
    // The expected text comes from the writer itself, so this checks that the store puts it on
    // disk unchanged as UTF-8; the layout is pinned by the upsert test above. The line after it
    // checks that the same list comes back.
    QCOMPARE(readAll(filePath()), _toYamlText(list, std::nullopt).toUtf8());
    QCOMPARE(await(_store->loadAll()).workspaces(), list);
}

void TestWorkspaceStore::removeRewritesTheFileThenDeletesKeyThenToken_data() {
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QString>("activeAfter");

    // The active id is cleared only when it is the one removed. Any other value stays as it was,
    // even "gone", which names no workspace in the list.
    QTest::newRow("the active one") << "b"
                                    << "b" << QStringList{"a", "c"} << none;
    QTest::newRow("another one") << "b"
                                 << "a" << QStringList{"b", "c"} << "b";
    QTest::newRow("none active") << none << "c" << QStringList{"a", "b"} << none;
    QTest::newRow("active not in the list") << "gone"
                                            << "a" << QStringList{"b", "c"} << "gone";
    // Removing an unknown id leaves the list and the active id alone, but the deletions of its
    // secrets are still attempted.
    QTest::newRow("an unknown one") << "b"
                                    << "z" << QStringList{"a", "b", "c"} << "b";
}

void TestWorkspaceStore::removeRewritesTheFileThenDeletesKeyThenToken() {
    QFETCH(QString, active);
    QFETCH(QString, removed);
    QFETCH(QStringList, remaining);
    QFETCH(QString, activeAfter);

    await(_store->saveAll({workspace("a"), workspace("b"), workspace("c")}, optional(active)));
    // Gives each workspace two entries, six in all. setEntry leaves no trace in the call log, so
    // the log compared below holds just what remove did.
    for (const char* id : {"a", "b", "c"}) {
        _secrets->setEntry(QStringLiteral("ixo_key_") + id, QStringLiteral("key"));
        _secrets->setEntry(QStringLiteral("ixo_token_") + id, QStringLiteral("token"));
    }

    await(_store->remove(removed));

    const WorkspaceLoadResult result = await(_store->loadAll());
    QCOMPARE(ids(result.workspaces()), remaining);
    QCOMPARE(result.active_workspace_id(), optional(activeAfter));
    // The order matters, since a failure stops the later deletions. No passphrase was stored, and
    // in the row with the unknown id no secret at all, so deleting a missing entry must succeed.
    // This comparison comes before the two reads.
    QCOMPARE(_secrets->calls(),
             (QList<Call>{{Operation::remove, "ixo_key_" + removed},
                          {Operation::remove, "ixo_token_" + removed},
                          {Operation::remove, "ixo_client_key_passphrase_" + removed}}));
    QCOMPARE(await(_store->readQuorvaneKey(removed)), std::nullopt);
    QCOMPARE(await(_store->readCachedToken(removed)), std::nullopt);
    // The other workspaces keep both their secrets: 2 * 2 = 4 entries after a real removal, 2 * 3
    // = 6 after that of the unknown id.
    QCOMPARE(_secrets->entries().size(), 2 * remaining.size());
}

void TestWorkspaceStore::addWritesKeyThenTokenThenTheActiveRecord() {
    await(_store->upsert(workspace("a")));
    // The id passed in is replaced by a random one, so the caller has to go on with the returned
    // workspace. The other fields are carried over.
    const Workspace added = await(_store->add(
        Workspace(QStringLiteral("ignored"), QStringLiteral("Loja"), QStringLiteral("https://x"),
                  WorkspaceSource::vadro, QStringLiteral("v-1"), QStringLiteral("Loja")),
        QStringLiteral("qk"), QStringLiteral("tok")));
    QCOMPARE(QUuid::fromString(added.id()).version(), QUuid::Random);
    // 32 hex digits and 4 hyphens make 36; braces would make it 38.
    QCOMPARE(added.id().size(), 36);  // canonical, without braces
    QCOMPARE(added.vadro_project_id(), QStringLiteral("v-1"));
    // The secrets are stored under the new id, which the caller did not know before the call.
    QCOMPARE(_secrets->calls(), (QList<Call>{{Operation::write, "ixo_key_" + added.id()},
                                             {Operation::write, "ixo_token_" + added.id()}}));
    const WorkspaceLoadResult result = await(_store->loadAll());
    QCOMPARE(ids(result.workspaces()), (QStringList{"a", added.id()}));
    QCOMPARE(result.workspaces().last(), added);
    QCOMPARE(result.active_workspace_id(), added.id());

    // Without a token only the key is written; a failed key writes nothing more.
    _secrets->clearCalls();
    const Workspace manual =
        await(_store->add(Workspace(QString(), QStringLiteral("M"), QStringLiteral("https://m")),
                          QStringLiteral("k")));
    QCOMPARE(_secrets->calls(), (QList<Call>{{Operation::write, "ixo_key_" + manual.id()}}));
    // No key is named, so the write fails for the newly generated id, which the test cannot know
    // in advance.
    _secrets->failOn(Operation::write, {}, QStringLiteral("Cannot store the item"));
    QCOMPARE(failureOf(
                 _store->add(Workspace(QString(), QStringLiteral("N"), QStringLiteral("https://n")),
                             QStringLiteral("k"), QStringLiteral("t"))),
             QStringLiteral("Cannot store the item"));
    // These are "a", the added one and "M". "N" is missing because its key was refused before the
    // file was written.
    QCOMPARE(await(_store->loadAll()).workspaces().size(), 3);
}

void TestWorkspaceStore::failedFileWriteKeepsBothSecrets() {
    // Nothing can be created in /proc, not even by root.
    QVERIFY(QFileInfo(QStringLiteral("/proc/self")).isDir());
    // The directory exists, so the step that creates it passes and the failure comes from writing
    // the file. The file is missing, which loading treats as an empty list.
    const WorkspaceStore store(_secrets, QStringLiteral("/proc/self"));
    _secrets->setEntry(QStringLiteral("ixo_key_a"), QStringLiteral("key"));
    _secrets->setEntry(QStringLiteral("ixo_token_a"), QStringLiteral("token"));

    const auto failure = failureOf(store.remove(QStringLiteral("a")));
    QVERIFY(failure);
    // Only the start is compared, as the reason after it comes from the system.
    QVERIFY2(
        failure->startsWith("Could not write the workspaces file \"/proc/self/workspaces.yaml\": "),
        qPrintable(*failure));
    // Had the secrets been deleted first, a workspace still in the file would have lost its key.
    QVERIFY(_secrets->calls().isEmpty());
    QCOMPARE(_secrets->entries().size(), 2);
}

void TestWorkspaceStore::failedKeyDeletionKeepsTheToken() {
    await(_store->saveAll({workspace("a"), workspace("b")}, QStringLiteral("a")));
    _secrets->setEntry(QStringLiteral("ixo_key_a"), QStringLiteral("key"));
    _secrets->setEntry(QStringLiteral("ixo_token_a"), QStringLiteral("token"));
    // Just this one deletion fails; that of the token would succeed if it were tried.
    _secrets->failOn(Operation::remove, QStringLiteral("ixo_key_a"),
                     QStringLiteral("The item could not be deleted"));

    QCOMPARE(failureOf(_store->remove(QStringLiteral("a"))),
             QStringLiteral("The item could not be deleted"));

    // The file was rewritten before the deletion failed and is not restored: the workspace is gone
    // from the list and no longer active.
    const WorkspaceLoadResult result = await(_store->loadAll());
    QCOMPARE(ids(result.workspaces()), QStringList{"b"});
    QCOMPARE(result.active_workspace_id(), std::nullopt);
    // A single call in the log shows that the token's deletion was not even attempted, so both
    // entries are still there.
    QCOMPARE(_secrets->calls(), (QList<Call>{{Operation::remove, "ixo_key_a"}}));
    QCOMPARE(_secrets->entries().value(QStringLiteral("ixo_token_a")), QStringLiteral("token"));
    QCOMPARE(_secrets->entries().value(QStringLiteral("ixo_key_a")), QStringLiteral("key"));
}

// No file is saved first, so this also shows that remove goes on to the secrets when the list is
// empty. The key deleted before the failure is not put back.
void TestWorkspaceStore::failedTokenDeletionReachesTheCaller() {
    _secrets->setEntry(QStringLiteral("ixo_key_a"), QStringLiteral("key"));
    _secrets->setEntry(QStringLiteral("ixo_token_a"), QStringLiteral("token"));
    _secrets->failOn(Operation::remove, QStringLiteral("ixo_token_a"), QStringLiteral("Locked"));

    QCOMPARE(failureOf(_store->remove(QStringLiteral("a"))), QStringLiteral("Locked"));
    QVERIFY(!_secrets->entries().contains(QStringLiteral("ixo_key_a")));
    QVERIFY(_secrets->entries().contains(QStringLiteral("ixo_token_a")));
}

void TestWorkspaceStore::secretsLiveUnderTheirKeyNamesAndNeverInTheFile() {
    const QString id = QStringLiteral("6f1c0a52-3f0e-4c1b-9a9e-2d7f1b3c4d5e");
    await(_store->writeQuorvaneKey(id, QStringLiteral("qk-secret-1")));
    await(_store->writeCachedToken(id, QStringLiteral("tok-secret-2")));
    // Writing secrets needs no workspace record and does not create the file.
    QVERIFY(!QFileInfo::exists(filePath()));

    // The whole map is compared, so an extra entry under any other name fails too.
    QCOMPARE(_secrets->entries(), (QMap<QString, QString>{{"ixo_key_" + id, "qk-secret-1"},
                                                          {"ixo_token_" + id, "tok-secret-2"}}));
    QCOMPARE(await(_store->readQuorvaneKey(id)), QStringLiteral("qk-secret-1"));
    QCOMPARE(await(_store->readCachedToken(id)), QStringLiteral("tok-secret-2"));
    // An id without secrets reads as nullopt, the same as after a removal.
    QCOMPARE(await(_store->readCachedToken(QStringLiteral("never"))), std::nullopt);
    QCOMPARE(await(_store->readQuorvaneKey(QStringLiteral("never"))), std::nullopt);

    await(_store->upsert(workspace(id)));
    const QByteArray before = readAll(filePath());
    // Now that the file exists, replacing a token must leave it unchanged byte for byte.
    await(_store->writeCachedToken(id, QStringLiteral("tok-secret-3")));
    QCOMPARE(readAll(filePath()), before);
    // The values written here all contain the word "secret", so a single search covers them, and
    // the comparison above extends it to the file after the last write.
    QVERIFY(!before.contains("secret"));
}

void TestWorkspaceStore::secretStoreFailuresReachTheCaller() {
    // Without a key name the failure applies to both kinds of secret, as the checks below show.
    _secrets->failOn(Operation::write, {}, QStringLiteral("Cannot store the item"));
    _secrets->failOn(Operation::read, {}, QStringLiteral("The keyring is locked"));
    QCOMPARE(failureOf(_store->writeQuorvaneKey(QStringLiteral("a"), QStringLiteral("k"))),
             QStringLiteral("Cannot store the item"));
    QCOMPARE(failureOf(_store->writeCachedToken(QStringLiteral("a"), QStringLiteral("t"))),
             QStringLiteral("Cannot store the item"));
    QCOMPARE(failureOf(_store->readQuorvaneKey(QStringLiteral("a"))),
             QStringLiteral("The keyring is locked"));
    QCOMPARE(failureOf(_store->readCachedToken(QStringLiteral("a"))),
             QStringLiteral("The keyring is locked"));
    // A failed write leaves no entry behind.
    QVERIFY(_secrets->entries().isEmpty());
}

void TestWorkspaceStore::unavailableDirectoryFailsEveryFileOperation() {
    // This store takes a function that supplies the directory. An empty path means there is none,
    // and the file operations then fail with a fixed text instead of using a relative path.
    const WorkspaceStore store(_secrets, [] { return QString(); });
    const QString expected = QStringLiteral("The application-support directory is unavailable");
    QCOMPARE(failureOf(store.loadAll()), expected);
    QCOMPARE(failureOf(store.saveAll({}, std::nullopt)), expected);
    QCOMPARE(failureOf(store.upsert(workspace("a"))), expected);
    QCOMPARE(failureOf(store.remove(QStringLiteral("a"))), expected);
    // remove has to fail on the directory before it gets to the secrets.
    QVERIFY(_secrets->calls().isEmpty());
}

void TestWorkspaceStore::directoryThatCannotBeCreatedFails_data() {
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<QString>("directory");
    // In the first row the file stands at the directory's own path, in the second at that of its
    // parent, so creating the path fails at a different level.
    QTest::newRow("a file in its place") << "support"
                                         << "support";
    QTest::newRow("a file in place of a parent") << "support"
                                                 << "support/Quorvane Ixo";
}

void TestWorkspaceStore::directoryThatCannotBeCreatedFails() {
    QFETCH(QString, inTheWay);
    QFETCH(QString, directory);
    QVERIFY(writeAll(_temporary->filePath(inTheWay), "not a folder"));
    const QString path = _temporary->filePath(directory);
    const WorkspaceStore store(_secrets, path);

    const QString prefix =
        QStringLiteral("Could not create the application-support directory \"%1\": ").arg(path);
    // The three calls run one after another before any result is checked.
    for (const auto& failure : {failureOf(store.loadAll()), failureOf(store.upsert(workspace("a"))),
                                failureOf(store.remove(QStringLiteral("a")))}) {
        QVERIFY(failure);
        // The length check asks for a reason after the colon; the bare prefix would not do.
        QVERIFY2(failure->startsWith(prefix) && failure->size() > prefix.size(),
                 qPrintable(*failure));
    }
    // The file in the way may be the user's, so it must be left as it was.
    QCOMPARE(readAll(_temporary->filePath(inTheWay)), QByteArray("not a folder"));
    QVERIFY(_secrets->calls().isEmpty());
}

void TestWorkspaceStore::unreadableFileIsMovedAsideBeforeItIsReplaced_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<bool>("movedAside");

    // The damaged variants below are made from this text, so they differ from a good file in one
    // respect each.
    const QByteArray sound = _toYamlText({workspace("old")}, QStringLiteral("old")).toUtf8();
    QByteArray binary(4096, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(7);
    for (char& c : binary) {
        c = char(generator.bounded(256));
    }
    QByteArray huge = "quorvane_ixo:\n  workspaces:\n";
    const QByteArray entry =
        "    - id: \"0f9b2c1e-6a35-4f7e-9a0c-3f1a2b4c5d6e\"\n"
        "      name: \"Workspace\"\n      base_url: \"https://example.com\"\n";
    // The loop stops after the entry that reaches 50 MiB (52428800 bytes), so it may pass that
    // size by less than one entry; the extra room avoids a reallocation.
    huge.reserve(50 * 1024 * 1024 + entry.size());
    while (huge.size() < 50 * 1024 * 1024) {
        huge += entry;
    }

    const QStringList nothing;
    const QStringList old{"old"};
    // The columns are the file's text, the ids that loading still finds in it, and whether the
    // next write must keep a copy.
    QTest::newRow("malformed") << QByteArray("quorvane_ixo: [\n  - id: \"a\"\n") << nothing << true;
    QTest::newRow("binary") << binary << nothing << true;
    // The byte 0xff cannot occur in UTF-8. It makes the whole file unreadable although it stands
    // in a YAML comment.
    QTest::newRow("not UTF-8") << sound + "# \xff\n" << nothing << true;
    QTest::newRow("wrong root") << QByteArray(sound).replace("quorvane_ixo:", "quorvane:")
                                << nothing << true;
    QTest::newRow("two documents") << sound + "---\n" + sound << nothing << true;
    QTest::newRow("repeated key") << sound + "quorvane_ixo: {}\n" << nothing << true;
    // The text ends with the list of workspaces, so this line adds an item to it. The good entry
    // is still loaded, but a rewrite would lose the odd one, so a copy is kept all the same.
    QTest::newRow("a scalar among the workspaces") << sound + "    - 1\n" << old << true;
    QTest::newRow("50 MB") << huge << nothing << true;
    QTest::newRow("sound") << sound << old << false;
    // Another style, a comment and an entry with nothing but an id do not count as damage.
    QTest::newRow("sound but written by hand")
        << QByteArray("# mine\nquorvane_ixo: {workspaces: [{id: old}]}\n") << old << false;
}

void TestWorkspaceStore::unreadableFileIsMovedAsideBeforeItIsReplaced() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, before);
    QFETCH(bool, movedAside);
    QVERIFY(writeAll(filePath(), content));
    // Loading reports what can be read and does not throw on damaged text.
    QCOMPARE(ids(await(_store->loadAll()).workspaces()), before);

    await(_store->upsert(workspace("new")));

    const QStringList aside = asideFiles();
    // The load before the write and the write itself together leave one copy, not two.
    QCOMPARE(aside.size(), movedAside ? 1 : 0);
    if (movedAside) {
        // The name ends in a time such as 20240501T120000Z: eight digits, T, six digits, Z.
        QVERIFY2(
            QRegularExpression(QStringLiteral(R"(^workspaces\.yaml\.unreadable-\d{8}T\d{6}Z$)"))
                .match(aside.first())
                .hasMatch(),
            qPrintable(aside.first()));
        // The copy must be exact, as it may be the only one left of the user's data.
        QVERIFY(readAll(QDir(_directory).filePath(aside.first())) == content);
    }
    const WorkspaceLoadResult result = await(_store->loadAll());
    // What could be read survives the write: the row with the scalar ends with old, new, and the
    // unreadable ones with new alone.
    QCOMPARE(ids(result.workspaces()), before + QStringList{"new"});

    // The file is sound now: the next write keeps no further copy.
    await(_store->remove(QStringLiteral("new")));
    QCOMPARE(asideFiles(), aside);
}

// The name of a copy is precise to the second, and these three writes may well fall within one, so
// the store must find a free name instead of replacing an earlier copy.
void TestWorkspaceStore::movedAsideFilesNeverReplaceEachOther() {
    QStringList contents;
    for (int i = 0; i < 3; ++i) {
        contents.append(QStringLiteral("broken %1: [").arg(i));
        QVERIFY(writeAll(filePath(), contents.last().toUtf8()));
        await(_store->saveAll({workspace("a")}, std::nullopt));
    }
    QStringList kept;
    for (const QString& name : asideFiles()) {
        kept.append(QString::fromUtf8(readAll(QDir(_directory).filePath(name))));
    }
    // The order of the names need not be that of the writes, so the texts are sorted. The expected
    // ones, "broken 0" to "broken 2", are in order already.
    kept.sort();
    QCOMPARE(kept, contents);

    // A folder standing where the file belongs is moved aside too.
    QVERIFY(QFile::remove(filePath()));
    // The folder is not empty, so it can neither be replaced by renaming a file over it nor
    // removed with a plain rmdir.
    QVERIFY(QDir().mkpath(filePath() + QStringLiteral("/inside")));
    await(_store->upsert(workspace("b")));
    // Three broken files and this folder.
    QCOMPARE(asideFiles().size(), 4);
    QCOMPARE(ids(await(_store->loadAll()).workspaces()), QStringList{"b"});
}

void TestWorkspaceStore::temporariesLeftByKilledWritesGoWithTheNextWrite() {
    // What a write killed between naming its temporary file and renaming it
    // leaves, beside names that only look alike.
    const QStringList stale{"workspaces.yaml.LlRcLG", "workspaces.yaml.abcdef"};
    // These must survive: a copy moved aside, a suffix with digits in it, one of seven letters,
    // one of three, and two whose base name is different. A looser pattern would delete files that
    // the store did not leave behind.
    const QStringList others{"workspaces.yaml.unreadable-20240501T120000Z",
                             "workspaces.yaml.Ab12cd",
                             "workspaces.yaml.abcdefg",
                             "workspaces.yaml.abc",
                             "other.yaml.LlRcLG",
                             "workspaces.yml.LlRcLG"};
    for (const QString& name : stale + others) {
        QVERIFY(writeAll(QDir(_directory).filePath(name), "partial"));
    }
    const QStringList filter{QStringLiteral("*")};
    // Lists the folder afresh at each call, hidden files included, so that nothing escapes the
    // comparison.
    const auto present = [this, &filter] {
        return QDir(_directory).entryList(filter, QDir::Files | QDir::Hidden, QDir::Name);
    };

    // 2 + 6 = 8 files before the write; afterwards the 2 are gone and the workspaces file has
    // joined the 6, which makes 7.
    QCOMPARE(present().size(), stale.size() + others.size());
    await(_store->upsert(workspace("a")));
    QStringList expected = others + QStringList{QStringLiteral("workspaces.yaml")};
    // Brings the expected names into the order in which the folder is listed.
    expected.sort();
    QCOMPARE(present(), expected);
    QCOMPARE(ids(await(_store->loadAll()).workspaces()), QStringList{"a"});
}

void TestWorkspaceStore::tenThousandWorkspaces() {
    QList<Workspace> list;
    for (int i = 0; i < 10000; ++i) {
        list.append(
            workspace(QStringLiteral("id-%1").arg(i), QStringLiteral("Workspace %1").arg(i)));
    }
    await(_store->saveAll(list, QStringLiteral("id-5000")));
    // Moves the first of the 10000 to the end, so the count stays the same and id-1 becomes the
    // first.
    await(_store->upsert(workspace("id-0")));
    const WorkspaceLoadResult result = await(_store->loadAll());
    QCOMPARE(result.workspaces().size(), 10000);
    QCOMPARE(result.workspaces().first().id(), QStringLiteral("id-1"));
    // The new entry has the default name "Name" instead of "Workspace 0", so this also tells it
    // from the one it replaced.
    QCOMPARE(result.workspaces().last(), workspace("id-0"));
    QCOMPARE(result.active_workspace_id(), QStringLiteral("id-0"));
    // A file of this size must still be read as a good one; otherwise the upsert would have moved
    // it aside.
    QVERIFY(asideFiles().isEmpty());
}

void TestWorkspaceStore::theApplicationStoreUsesTheAppDataFolder() {
    // Test mode comes first, as it redirects the standard locations away from the user's real
    // data, and this test deletes the folder it gets. The two names follow because the path is
    // built from them.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("ixo-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_workspace_store"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Guards the recursive deletion below: if the path is not the one expected, the test stops
    // here.
    QVERIFY(folder.endsWith(QStringLiteral("/ixo-tests/tst_workspace_store")));
    // A run that was interrupted may have left its folder, and the test needs to see the store
    // create it.
    QDir(folder).removeRecursively();

    QVERIFY(await(WorkspaceStore::forApplication().loadAll()).workspaces().isEmpty());
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(QDir(folder).removeRecursively());
    // Takes away the parent named after the organisation as well; rmdir leaves it alone if
    // anything else is in it.
    QDir().rmdir(QFileInfo(folder).path());
}

// Runs the tests under a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(TestWorkspaceStore)
#include "tst_workspace_store.moc"
