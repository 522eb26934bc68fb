// The local history of contracts against a real SQLite file in a temporary
// application-data folder: what is recorded, what is read back byte for byte,
// and what becomes of an unreadable file or a full disk.

#include "history/history_store.h"
#include "history/history_database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

using namespace ixo;

namespace {

// Blocks the test until the worker has answered, yet keeps this thread's event loop turning, so
// signals queued to the test's thread are delivered during the wait. There is no timeout here: a
// future that never finishes keeps the loop going.
template <typename T>
T waitFor(QFuture<T> future) {
    // The worker's reports reach the test's thread meanwhile.
    while (!future.isFinished()) {
        // Handles what is pending for at most 10 ms and returns at once when nothing is, so the
        // loop polls the future rather than sleeping.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return future.result();
}

// A contract as a decode makes it: its texts in buffers of their own.
Contract contract(const QString& id, const QByteArray& response = "{\"total\": \"Int!\"}",
                  std::optional<QString> projectId = QStringLiteral("p1")) {
    // For id "a" these defaults match, field by field, the row that writeFirstVersionFile inserts
    // by hand, and earlierFileKeepsWhatItHolds compares the two. Change one and the other must
    // follow.
    Contract c;
    c.id = id;
    c.corporationId = QStringLiteral("corp");
    c.projectId = std::move(projectId);
    c.name = QStringLiteral("Listar pedidos ") + id;
    c.kind = ContractKind::rest;
    c.source = ContractSource::manual;
    c.pathOrOperation = QStringLiteral("GET /pedidos/") + id;
    c.requestShape = ShapeText::fromUtf8(QByteArray("{\"id\": \"ID!\"}"));
    // Building the array from pointer and size makes a deep copy. Two calls with the same text
    // thus share no buffer, and the reload tests cannot pass merely because two contracts point at
    // the same memory.
    c.responseShape = ShapeText::fromUtf8(QByteArray(response.constData(), response.size()));
    return c;
}

// Gives the permission bits alone, without the file type. A file that cannot be examined gives 0,
// so comparing with 0600 fails for a missing file too.
unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

// Lowercase letters, hence valid UTF-8, but with no repetition to exploit. One of 26 letters
// carries about 4.7 bits, so even ideal packing leaves some 59% of the size: 4000 bytes stay above
// 2300. The tests that need a file to grow rely on this.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i) {
        // The global generator is seeded by the system, so the bytes differ from run to run. Tests
        // have to keep the value they sent in order to compare it.
        bytes[i] = char('a' + QRandomGenerator::global()->bounded(26));
    }
    return bytes;
}

// The tables as the first version of the program made them.
constexpr const char* kFirstVersionTables[] = {
    "PRAGMA journal_mode = WAL",
    "CREATE TABLE texts (id INTEGER PRIMARY KEY, hash BLOB NOT NULL UNIQUE,"
    " size INTEGER NOT NULL, compressed INTEGER NOT NULL, body BLOB NOT NULL)",
    "CREATE TABLE versions (id INTEGER PRIMARY KEY, contract_id TEXT NOT NULL,"
    " seen_at INTEGER NOT NULL, how INTEGER NOT NULL, sync_target TEXT,"
    " corporation_id TEXT, project_id TEXT, repository_id TEXT, name TEXT NOT NULL,"
    " kind INTEGER NOT NULL, source INTEGER NOT NULL, path_or_operation TEXT,"
    " request_shape INTEGER REFERENCES texts(id),"
    " response_shape INTEGER REFERENCES texts(id), active INTEGER NOT NULL)",
    "CREATE INDEX versions_of_contract ON versions(contract_id, id)",
    "CREATE TABLE project_loads (project_id TEXT PRIMARY KEY, loaded_at INTEGER NOT NULL)",
};

// The tables as the first version of the program made them, with one
// contract, its texts and its project's load in them: a file from before
// project names were kept (or, for a later version, with what that adds).
void writeFirstVersionFile(const QString& path, int userVersion) {
    // SQLite creates a missing file but not its folder, and no store has run yet to make one.
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        // The connection and its query live in a block of their own, because removeDatabase must
        // be called when no object uses the connection any more.
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        database.setDatabaseName(path);
        // On failure QVERIFY returns from this helper, not from the test that called it. The
        // callers therefore ask QTest::currentTestFailed() before they go on.
        QVERIFY(database.open());
        QSqlQuery query(database);
        for (const char* statement : kFirstVersionTables) {
            QVERIFY2(query.exec(QString::fromLatin1(statement)),
                     qPrintable(query.lastError().text()));
        }
        // The rows are inserted before the later columns are added: these INSERTs name no columns,
        // so the five values for texts fit just the five columns of the first version. The sizes
        // 13 and 17 are the byte lengths of the two bodies, and the casts store them as blobs
        // rather than as text.
        for (const char* statement : {
                 "INSERT INTO texts VALUES (1, x'01', 13, 0, CAST('{\"id\": \"ID!\"}' AS BLOB))",
                 "INSERT INTO texts VALUES (2, x'02', 17, 0, CAST('{\"total\": \"Int!\"}' AS "
                 "BLOB))",
                 "INSERT INTO versions VALUES (1, 'a', 1765000000000, 0, NULL, 'corp', 'p1', NULL,"
                 " 'Listar pedidos a', 0, 0, 'GET /pedidos/a', 1, 2, 1)",
                 "INSERT INTO project_loads VALUES ('p1', 1765000000000)",
             }) {
            QVERIFY2(query.exec(QString::fromLatin1(statement)),
                     qPrintable(query.lastError().text()));
        }
        // The steps add up: 1 skips them all, 2 adds projects, and 4 adds projects, dictionaries
        // and the extra table.
        if (userVersion >= 2) {
            QVERIFY(query.exec(QStringLiteral(
                "CREATE TABLE projects (position INTEGER PRIMARY KEY, project_id TEXT NOT NULL,"
                " name TEXT NOT NULL, seen_at INTEGER NOT NULL)")));
        }
        if (userVersion >= 3) {
            QVERIFY(query.exec(QStringLiteral(
                "CREATE TABLE dictionaries (id INTEGER PRIMARY KEY, body BLOB NOT NULL)")));
            QVERIFY(query.exec(QStringLiteral(
                "ALTER TABLE texts ADD COLUMN dictionary INTEGER REFERENCES dictionaries(id)")));
        }
        if (userVersion > 3) {
            // As a later program has it: the tables of this one, and more.
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE later (x)")));
        }
        QVERIFY(query.exec(QStringLiteral("PRAGMA user_version = %1").arg(userVersion)));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
}

// A shape like a project's: a few hundred bytes, its own by `n`.
QByteArray shapeNumber(int n) {
    // Field numbers start at n * 7 and six are used: 0 names campo0 to campo5, 1 names campo7 to
    // campo12. No two values of n share a field, so each gives a distinct text, while the common
    // layout gives a dictionary something to learn.
    QByteArray shape = "{\n";
    for (int i = 0; i < 6; ++i) {
        shape += "  \"campo" + QByteArray::number(n * 7 + i) + "\": \"" +
                 (i % 2 ? "String!" : "[Int]") + "\",\n";
    }
    // The last field has no comma after it, which keeps the text valid JSON.
    return shape + "  \"id\": \"ID!\"\n}";
}

// A file as the second version of the program wrote it, with one contract
// ("old", of project p1) whose response is `text`, kept as that version kept
// texts: compressed by zlib from 128 bytes on when that made it smaller.
void writeSecondVersionFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("second"));
        database.setDatabaseName(path);
        QVERIFY(database.open());
        QSqlQuery query(database);
        for (const char* statement : kFirstVersionTables) {
            QVERIFY2(query.exec(QString::fromLatin1(statement)),
                     qPrintable(query.lastError().text()));
        }
        // The version names text 1 before that text is inserted. SQLite lets this pass because it
        // does not enforce REFERENCES unless a connection asks for it.
        for (const char* statement : {
                 "CREATE TABLE projects (position INTEGER PRIMARY KEY, project_id TEXT NOT NULL,"
                 " name TEXT NOT NULL, seen_at INTEGER NOT NULL)",
                 "INSERT INTO versions VALUES (1, 'old', 1765000000000, 0, NULL, 'corp', 'p1',"
                 " NULL, 'Antigo', 0, 0, 'GET /antigo', NULL, 1, 1)",
                 "PRAGMA user_version = 2",
             }) {
            QVERIFY2(query.exec(QString::fromLatin1(statement)),
                     qPrintable(query.lastError().text()));
        }
        QByteArray body = text;
        int compressed = 0;
        // Both conditions count. The rows "empty" and "tiny" are under 128 bytes and stay as they
        // are with compressed 0; the two long rows shrink and are kept with compressed 1.
        if (text.size() >= 128 && qCompress(text, 6).size() < text.size()) {
            body = qCompress(text, 6);
            compressed = 1;
        }
        QVERIFY(query.prepare(QStringLiteral(
            "INSERT INTO texts (id, hash, size, compressed, body) VALUES (1, ?, ?, ?, ?)")));
        // The hash is taken from the text itself, not from the packed body. packingOf looks texts
        // up by the same hash, so the algorithm must be the same in both places.
        query.addBindValue(QCryptographicHash::hash(text, QCryptographicHash::Blake2b_160));
        // The size, too, is that of the text before packing.
        query.addBindValue(text.size());
        query.addBindValue(compressed);
        // A null QByteArray would be bound as SQL NULL, which the NOT NULL on body refuses. An
        // empty array that is not null is stored as a blob of length zero.
        query.addBindValue(body.isNull() ? QByteArray("", 0) : body);
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("second"));
}

// How the file keeps a text: its `compressed` column, and whether it names
// a dictionary; nothing when the text is not there.
std::optional<std::pair<int, bool>> packingOf(const QString& path, const QByteArray& text) {
    // Stays empty when the file cannot be opened, the query fails or no row has the hash, so the
    // callers can tell "not there" from "kept uncompressed".
    std::optional<std::pair<int, bool>> packing;
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("packing"));
        database.setDatabaseName(path);
        if (database.open()) {
            // Files before the third version have no dictionaries.
            const bool dictionaries =
                database.record(QStringLiteral("texts")).contains(QStringLiteral("dictionary"));
            QSqlQuery query(database);
            // An older file gets a constant 0 in place of the missing column. A zlib text
            // therefore reads as (1, false) before the upgrade and, with a NULL dictionary, as (1,
            // false) after it, which makes the two results comparable.
            query.prepare(QStringLiteral("SELECT compressed, %1 FROM texts WHERE hash = ?")
                              .arg(dictionaries ? QStringLiteral("dictionary IS NOT NULL")
                                                : QStringLiteral("0")));
            query.addBindValue(QCryptographicHash::hash(text, QCryptographicHash::Blake2b_160));
            if (query.exec() && query.next()) {
                packing = std::pair(query.value(0).toInt(), query.value(1).toBool());
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("packing"));
    return packing;
}

// Reads the file's version through a connection of its own. The result is -1 when the file cannot
// be opened or queried, and 0 when the version was never set, which is SQLite's default.
int userVersionOf(const QString& path) {
    int version = -1;
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next()) {
                version = query.value(0).toInt();
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("look"));
    return version;
}

}  // namespace

// Qt Test runs the private slots as tests, once for each row where a _data function supplies rows,
// with init and cleanup around each run. Every run thus starts in an empty folder. Most tests
// record through one store, wait for flushed(), destroy that store and open another on the same
// file, so that what they compare comes from disk and not from memory.
class HistoryStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reloadWithNothingChangedAddsNoVersion();
    void textsComeBackByteForByte_data();
    void textsComeBackByteForByte();
    void identicalTextsAreKeptOnce();
    void fourWaysOfSeeingNewestFirst();
    void lastSeenOfAProject();
    void projectsAsLastListed();
    void earlierFileKeepsWhatItHolds_data();
    void earlierFileKeepsWhatItHolds();
    void earlierAndNewTextsReadBackByteForByte_data();
    void earlierAndNewTextsReadBackByteForByte();
    void aLargeListReadsBackExactly();
    void unreadableFileIsSetAside_data();
    void unreadableFileIsSetAside();
    void filesAreTheOwnersOnly();
    void fullDiskStopsRecordingOnce();
    void clearForgetsEverything();

private:
    // Neither "data" nor "history" exists after init: the code under test has to create both
    // levels, unless a test has written a file there first.
    QString folder() const { return _temporary->filePath(QStringLiteral("data/history")); }
    // Every call names the same folder and workspace, so stores made one after another in a test
    // work on one file. The tests destroy the earlier store before they make the next.
    std::unique_ptr<HistoryStore> store() {
        return std::make_unique<HistoryStore>(
            folder(), QStringLiteral("6f1c2b1e-0a7d-4b8e-9c1f-2d3e4f5a6b7c"));
    }

    // Held by pointer so that each run gets a new folder. Destroying the object removes the folder
    // with all that is in it.
    std::unique_ptr<QTemporaryDir> _temporary;
};

void HistoryStoreTest::init() {
    _temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(_temporary->isValid());
}

// Runs after the test function has returned, when its local stores are already destroyed, so no
// file is open in the folder being removed.
void HistoryStoreTest::cleanup() {
    _temporary.reset();
}

// The numbers expected from flushed() are versions written since the flush before: 3 for a first
// list, 0 for the same list again, 1 when one contract of three has changed.
void HistoryStoreTest::reloadWithNothingChangedAddsNoVersion() {
    auto history = store();
    const QList<Contract> first{contract("a"), contract("b"), contract("c")};
    history->recordLoaded(QStringLiteral("p1"), first);
    QCOMPARE(waitFor(history->flushed()), 3);

    // The same answer decoded again: equal records, other buffers.
    history->recordLoaded(QStringLiteral("p1"), {contract("a"), contract("b"), contract("c")});
    QCOMPARE(waitFor(history->flushed()), 0);

    history->recordLoaded(
        QStringLiteral("p1"),
        {contract("a"), contract("b", "{\"total\": \"String!\"}"), contract("c")});
    // The whole list is sent again, but b alone has another response. It gains a second version,
    // and a keeps its single one.
    QCOMPARE(waitFor(history->flushed()), 1);
    QCOMPARE(waitFor(history->versions(QStringLiteral("b"))).size(), 2);
    QCOMPARE(waitFor(history->versions(QStringLiteral("a"))).size(), 1);

    // Across a restart too: the last versions are read from the file.
    history.reset();
    // The old store is reset before this assignment. The assignment alone would construct the new
    // store while the old one still had the file open.
    history = store();
    history->recordLoaded(
        QStringLiteral("p1"),
        {contract("a"), contract("b", "{\"total\": \"String!\"}"), contract("c")});
    QCOMPARE(waitFor(history->flushed()), 0);
}

void HistoryStoreTest::textsComeBackByteForByte_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<bool>("hasShape");

    QTest::newRow("CR LF, lone CR, tab") << QStringLiteral("linha\r\nlinha\rfim\t")
                                         << QByteArray("{\r\n\t\"a\": \"Int!\"\r}\r\n") << true;
    QTest::newRow("U+2028, U+00A0, emoji")
        << QStringLiteral("a\u2028b\u00a0c 🌐") << QByteArray("{\"nome\u2028\": \"ção\u00a0🌐\"}")
        << true;
    // The length is given because the text holds a NUL: without it the array would end after the 7
    // bytes before the NUL instead of holding all 10.
    QTest::newRow("a NUL byte (\\u0000 in the answer)")
        << QStringLiteral("x") << QByteArray("{\"a\": \"\0\"}", 10) << true;
    QTest::newRow("empty text, not no text") << QStringLiteral("") << QByteArray("") << true;
    QTest::newRow("no text") << QStringLiteral("y") << QByteArray() << false;
    QTest::newRow("quotes as SQL would read them")
        << QStringLiteral("'; DROP TABLE versions; --") << QByteArray("'); DELETE FROM texts; --")
        << true;
    QByteArray large = "[";
    for (int i = 0; large.size() < 300 * 1024; ++i) {
        large += "{\"campo" + QByteArray::number(i) + "\": \"String!\", \"valor\": 1.5},\r\n";
    }
    // Each item ends in a comma, so an empty object closes the list and the text remains valid
    // JSON.
    large += "{}]";
    QTest::newRow("300 KB shape (compressed)") << QStringLiteral("grande") << large << true;
    QTest::newRow("incompressible") << QStringLiteral("z") << randomBytes(5000) << true;
}

void HistoryStoreTest::textsComeBackByteForByte() {
    QFETCH(QString, name);
    QFETCH(QByteArray, shape);
    QFETCH(bool, hasShape);

    // The name goes into the id as well, so the awkward characters also pass through the column
    // that versions() searches by.
    Contract sent = contract(QStringLiteral("id ") + name, shape);
    sent.name = name;
    // The row with the empty name sends a path that is present but empty, the others send none.
    // Between them the rows show that the two are not confused.
    sent.pathOrOperation =
        name.isEmpty() ? std::optional<QString>(QStringLiteral("")) : std::nullopt;
    sent.repositoryId = name;
    sent.projectId = std::nullopt;
    // An absent shape has to be set explicitly, as contract() always makes one from the bytes it
    // is given.
    sent.responseShape = hasShape ? ShapeText::fromUtf8(shape) : ShapeText();
    // Kind and source differ from what contract() sets, so a value that was lost and replaced by
    // those defaults would show.
    sent.kind = ContractKind::graphql;
    sent.source = ContractSource::openapi;
    sent.active = false;
    {
        auto history = store();
        history->recordSaved(sent);
        QCOMPARE(waitFor(history->flushed()), 1);
    }
    // Read back by another store on the same file.
    auto history = store();
    const QList<HistoryEntry> entries = waitFor(history->versions(sent.id));
    QCOMPARE(entries.size(), 1);
    const std::optional<ContractVersion> version = waitFor(history->version(entries[0].versionId));
    QVERIFY(version);
    const Contract& read = version->contract;
    // Compared apart from the bytes: an absent text and an empty one both give an empty array, and
    // QByteArray treats null and empty as equal.
    QCOMPARE(read.responseShape.has_value(), hasShape);
    QCOMPARE(read.responseShape.utf8().toByteArray(), sent.responseShape.utf8().toByteArray());
    QCOMPARE(read.name, sent.name);
    QCOMPARE(read.pathOrOperation.has_value(), sent.pathOrOperation.has_value());
    QCOMPARE(read.pathOrOperation, sent.pathOrOperation);
    // The comparisons above come first because they show the differing values when they fail; this
    // one only says that something differs.
    QVERIFY(read == sent);
    QCOMPARE(version->entry.howText(), QStringLiteral("editado aqui"));
}

void HistoryStoreTest::identicalTextsAreKeptOnce() {
    // 200 contracts with one 50 KB shape in common: the file holds it once.
    const QByteArray shared = randomBytes(50 * 1024);
    QList<Contract> contracts;
    for (int i = 0; i < 200; ++i) {
        contracts.append(contract(QString::number(i), shared));
    }
    auto history = store();
    history->recordLoaded(QStringLiteral("p1"), contracts);
    QCOMPARE(waitFor(history->flushed()), 200);
    const QString path = history->path();
    history.reset();  // checkpoints the WAL into the file
    // One copy of the shape is 51,200 bytes and the bound is 204,800, which leaves room for 200
    // rows and the indexes. A copy for each contract would come to about 10 MB, or some 6 MB even
    // when ideally packed.
    QVERIFY2(QFileInfo(path).size() < 200 * 1024,
             qPrintable(QString::number(QFileInfo(path).size())));
}

void HistoryStoreTest::fourWaysOfSeeingNewestFirst() {
    auto history = store();
    Contract c = contract("c1");
    history->recordLoaded(QStringLiteral("p1"), {c});
    c.name = QStringLiteral("Editado");
    history->recordSaved(c);
    history->recordSaved(c);  // saved again unchanged: nothing new
    Contract synced = c;
    synced.responseShape = ShapeText::fromUtf8("{\"total\": \"Float!\"}");
    synced.active = false;  // deactivated by the run
    history->recordSynced(QStringLiteral("pagamentos"), {synced});
    history->recordDeleted(synced);
    // Five calls, four versions: the repeated save adds none. The deletion does add one, although
    // it passes the same contract as the synchronization before it.
    QCOMPARE(waitFor(history->flushed()), 4);

    const QList<HistoryEntry> entries = waitFor(history->versions(QStringLiteral("c1")));
    QStringList hows;
    for (const HistoryEntry& entry : entries) {
        hows.append(entry.howText());
    }
    QCOMPARE(hows, (QStringList{"excluído aqui", "sincronização pagamentos", "editado aqui",
                                "carregado"}));
    QVERIFY(!entries[1].active);
    // Not strictly later: calls this close together can fall within the same millisecond.
    QVERIFY(entries[0].seenAt >= entries[3].seenAt);
    QCOMPARE(entries[0].seenAt.timeSpec(), Qt::UTC);

    const auto loaded = waitFor(history->version(entries[3].versionId));
    // The oldest version still equals the contract as first loaded, untouched by the edits and the
    // synchronization recorded after it.
    QCOMPARE(loaded->contract, contract("c1"));
    const auto beforeSync = waitFor(history->version(entries[2].versionId));
    QCOMPARE(beforeSync->contract.name, QStringLiteral("Editado"));

    // Seen again in a list after its deletion here (restored elsewhere).
    history->recordLoaded(QStringLiteral("p1"), {synced});
    // The content is the same as in the last version, but that version is a deletion. Seeing the
    // contract again therefore counts as a change and gives 1, not 0.
    QCOMPARE(waitFor(history->flushed()), 1);
}

// Five contracts pass through two lists, a save and a deletion, and lastSeen is then asked in
// three ways: by project, for the common entry and with no entry chosen.
void HistoryStoreTest::lastSeenOfAProject() {
    auto history = store();
    QCOMPARE(waitFor(history->lastSeen(QStringLiteral("p1"))).listLoadedAt, std::nullopt);
    history->recordLoaded(
        QStringLiteral("p1"),
        {contract("own"), contract("common", "{}", std::nullopt), contract("gone")});
    history->recordLoaded(QStringLiteral("p2"), {contract("other", "{}", QStringLiteral("p2"))});
    Contract changed = contract("own", "{\"v\": 2}");
    history->recordSaved(changed);
    history->recordDeleted(contract("gone"));

    // As the backend lists them: a project's own, the common entry's, all.
    const SeenContracts seen = waitFor(history->lastSeen(QStringLiteral("p1")));
    QVERIFY(seen.listLoadedAt.has_value());
    // Just "own" is left for p1: "common" came in the same list but has no project, and "gone" has
    // been deleted.
    QCOMPARE(seen.contracts.size(), 1);
    QCOMPARE(seen.contracts[0], changed);
    QCOMPARE(waitFor(history->lastSeen(QStringLiteral("p2"))).contracts.size(), 1);
    const SeenContracts common = waitFor(history->lastSeen(IxoProject::commonId));
    QCOMPARE(common.contracts.size(), 1);
    QCOMPARE(common.contracts[0].id, QStringLiteral("common"));
    // The common entry has a contract but no load time, because no list was ever loaded under its
    // id; the contract arrived with the list of p1.
    QCOMPARE(common.listLoadedAt, std::nullopt);
    // No entry chosen: every contract but those deleted here.
    QList<QString> every;
    // Looping over a data member keeps the whole temporary result alive until the loop ends.
    // Through a function returning a reference to that member it would not be.
    for (const Contract& c : waitFor(history->lastSeen(QString())).contracts) {
        every.append(c.id);
    }
    // "own" comes first although its latest version was saved after the others were loaded.
    QCOMPARE(every, (QList<QString>{"own", "common", "other"}));
    // Loading p1 and p2 does not count as loading the list of all contracts; that list has a time
    // of its own.
    QCOMPARE(waitFor(history->lastSeen(QString())).listLoadedAt, std::nullopt);
    // An empty list is still a loaded list: it brings no contracts, but its time is recorded.
    history->recordLoaded(QString(), {});
    QVERIFY(waitFor(history->lastSeen(QString())).listLoadedAt.has_value());
}

void HistoryStoreTest::projectsAsLastListed() {
    auto history = store();
    QVERIFY(!waitFor(history->holdsAnything()));
    const QList<IxoProject> first{{"p1", "Loja"}, {"p2", "App"}};
    history->recordProjects(first);
    QCOMPARE(waitFor(history->seenProjects()), first);
    QVERIFY(waitFor(history->holdsAnything()));

    // A later list replaces it: a project deleted elsewhere is offered no more.
    const QList<IxoProject> later{{"p2", "App novo"}, {"p3", ""}};
    // The second list drops p1, renames p2 and adds a project with an empty name. Reading it
    // through a new store shows that the replacement reached the file.
    history->recordProjects(later);
    history.reset();
    history = store();
    QCOMPARE(waitFor(history->seenProjects()), later);

    QVERIFY(waitFor(history->clear()));
    QVERIFY(waitFor(history->seenProjects()).isEmpty());
    QVERIFY(!waitFor(history->holdsAnything()));
}

void HistoryStoreTest::earlierFileKeepsWhatItHolds_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("after");
    QTest::newRow("the first version, brought up to date") << 1 << 3;
    QTest::newRow("the second version, brought up to date") << 2 << 3;
    // A later program's file is read as it is, and never set back.
    QTest::newRow("a later version, left at its own") << 4 << 4;
}

void HistoryStoreTest::earlierFileKeepsWhatItHolds() {
    QFETCH(int, written);
    QFETCH(int, after);
    const QString id = QStringLiteral("6f1c2b1e-0a7d-4b8e-9c1f-2d3e4f5a6b7c");
    // The path comes from the static function, so the old file can be put in place before any
    // store exists.
    const QString path = HistoryStore::databasePath(folder(), id);
    writeFirstVersionFile(path, written);
    if (QTest::currentTestFailed()) {
        return;
    }
    {
        auto history = store();
        QSignalSpy problems(history.get(), &HistoryStore::problem);
        const SeenContracts seen = waitFor(history->lastSeen(QStringLiteral("p1")));
        QCOMPARE(seen.contracts.size(), 1);
        QCOMPARE(seen.contracts[0], contract("a"));
        QCOMPARE(seen.listLoadedAt,
                 std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(1765000000000, Qt::UTC)));
        QVERIFY(waitFor(history->holdsAnything()));
        // And the names are kept from now on.
        history->recordProjects({{"p1", "Loja"}});
        // For a file of the first version this also proves the upgrade, since it was written
        // without a projects table.
        QCOMPARE(waitFor(history->seenProjects()), (QList<IxoProject>{{"p1", "Loja"}}));
        // Recording goes on in the same file: the version read is the last one.
        history->recordLoaded(QStringLiteral("p1"), {contract("a")});
        // The contract built here equals the one inserted by hand, so the store has to recognise
        // the row from the old file as the last version and write nothing.
        QCOMPARE(waitFor(history->flushed()), 0);
        QCOMPARE(problems.size(), 0);
    }
    QVERIFY(QDir(folder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files).isEmpty());
    // Read after the block has closed the store. An upgraded file says 3, while the later
    // program's file must still say 4.
    QCOMPARE(userVersionOf(path), after);
}

void HistoryStoreTest::earlierAndNewTextsReadBackByteForByte_data() {
    QTest::addColumn<QByteArray>("text");
    // Whether the new versions' texts (the text with a few bytes more) are
    // kept compressed: not when too short to gain.
    QTest::addColumn<bool>("compressed");

    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("tiny") << QByteArray("{\"a\": 1}") << false;
    QTest::newRow("non-ASCII, CR LF, lone CR, U+2028, tab")
        << QByteArray("{\r\n\t\"preço\u2028\": \"ção\u00a0🌐\",\r  \"n\": \"Int!\"\r\n}\r\n")
               .repeated(8)
        << true;
    QByteArray line = "[";
    for (int i = 0; line.size() < 300 * 1024; ++i) {
        // Multiplying by 7919 and taking the remainder gives values that look scattered yet are
        // the same on every run: 0, 919, 838 and so on.
        line += "{\"campo" + QByteArray::number(i) +
                "\": \"String!\", \"valor\": " + QByteArray::number(i * 7919 % 1000) + "},";
    }
    QTest::newRow("300 KB on one line") << line + "{}]" << true;
}

void HistoryStoreTest::earlierAndNewTextsReadBackByteForByte() {
    QFETCH(QByteArray, text);
    QFETCH(bool, compressed);
    const QString path = HistoryStore::databasePath(
        folder(), QStringLiteral("6f1c2b1e-0a7d-4b8e-9c1f-2d3e4f5a6b7c"));
    writeSecondVersionFile(path, text);
    if (QTest::currentTestFailed()) {
        return;
    }
    // Taken before a store opens the file, as a record of the old packing to compare with at the
    // end.
    const auto packedBefore = packingOf(path, text);
    QVERIFY(packedBefore);

    // A save first (before the file has a dictionary), then a list that
    // brings enough texts to make one.
    const QByteArray alone = text + "\r\n";
    const QByteArray listed = "\u2028" + text;
    QList<Contract> list{contract(QStringLiteral("listed"), listed)};
    for (int i = 0; i < 40; ++i) {
        list.append(contract(QStringLiteral("f%1").arg(i), shapeNumber(i)));
    }
    {
        auto history = store();
        const SeenContracts seen = waitFor(history->lastSeen(QStringLiteral("p1")));
        QCOMPARE(seen.contracts.size(), 1);
        QCOMPARE(seen.contracts[0].responseShape.utf8Array(), text);
        history->recordSaved(contract(QStringLiteral("alone"), alone));
        history->recordLoaded(QStringLiteral("p1"), list);
        // One saved contract, the "listed" one and 40 fillers. With "old", which was in the file
        // already, this makes the 43 read back below.
        QCOMPARE(waitFor(history->flushed()), 42);
    }

    // Read back through another store: the dictionary comes from the file.
    auto history = store();
    QHash<QString, QByteArray> read;
    for (const Contract& c : waitFor(history->lastSeen(QString())).contracts) {
        QVERIFY(c.responseShape.has_value());
        read.insert(c.id, c.responseShape.utf8Array());
    }
    QCOMPARE(read.size(), 43);
    QCOMPARE(read.value(QStringLiteral("old")), text);
    QCOMPARE(read.value(QStringLiteral("alone")), alone);
    QCOMPARE(read.value(QStringLiteral("listed")), listed);
    for (int i = 0; i < 40; ++i) {
        QCOMPARE(read.value(QStringLiteral("f%1").arg(i)), shapeNumber(i));
    }
    history.reset();

    QCOMPARE(userVersionOf(path), 3);
    // The earlier text as it was kept; the new ones by zstd, without a
    // dictionary before there was one, and against it after.
    QCOMPARE(packingOf(path, text), packedBefore);
    // The long rows expect 2, which is zstd. In the short rows "alone" is 2 or 10 bytes long and
    // is kept as it is, with 0.
    QCOMPARE(packingOf(path, alone), compressed ? std::pair(2, false) : std::pair(0, false));
    QCOMPARE(packingOf(path, listed), compressed ? std::pair(2, true) : std::pair(0, false));
    // A filler of about 150 bytes is packed against the dictionary in every row, whatever the
    // length of the row's own text.
    QCOMPARE(packingOf(path, shapeNumber(0)), std::pair(2, true));
}

void HistoryStoreTest::aLargeListReadsBackExactly() {
    // Enough texts to be hashed and compressed on more than one thread, some
    // shared between contracts, some held by the file already.
    QList<Contract> contracts;
    for (int i = 0; i < 3000; ++i) {
        Contract c = contract(QStringLiteral("c%1").arg(i), shapeNumber(i));
        // The requests take just 50 different texts, numbered from 100000 to be clear of the
        // responses, which use 0 to 2999. Each is thus shared by about 60 contracts.
        c.requestShape = ShapeText::fromUtf8(shapeNumber(100000 + i % 50));
        if (i % 97 == 0) {
            c.requestShape = ShapeText();
        }
        contracts.append(c);
    }
    auto history = store();
    history->recordLoaded(QStringLiteral("p1"), contracts.mid(0, 200));
    QCOMPARE(waitFor(history->flushed()), 200);
    for (int i = 0; i < 200; i += 3) {
        contracts[i].name += QStringLiteral(" (nova)");
    }
    history->recordLoaded(QStringLiteral("p1"), contracts);
    // The second list holds 2800 contracts not yet recorded and 67 renamed ones, at 0, 3, up to
    // 198. The other 133 of the first 200 are unchanged and add nothing.
    QCOMPARE(waitFor(history->flushed()), 2800 + 67);
    history.reset();

    history = store();
    const QList<Contract> seen = waitFor(history->lastSeen(QStringLiteral("p1"))).contracts;
    QCOMPARE(seen.size(), contracts.size());
    for (qsizetype i = 0; i < seen.size(); ++i) {
        // Compared position by position, so the order of the list must survive too, including for
        // the contracts recorded earlier and then renamed.
        QVERIFY2(seen[i] == contracts[i], qPrintable(seen[i].id));
    }
}

void HistoryStoreTest::unreadableFileIsSetAside_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("not a database") << QStringLiteral("garbage");
    QTest::newRow("a database cut short") << QStringLiteral("truncated");
}

void HistoryStoreTest::unreadableFileIsSetAside() {
    QFETCH(QString, damage);
    const QString path = HistoryStore::databasePath(
        folder(), QStringLiteral("6f1c2b1e-0a7d-4b8e-9c1f-2d3e4f5a6b7c"));
    QByteArray damaged;
    if (damage == QStringLiteral("garbage")) {
        damaged =
            QByteArray("this is no database at all, but it is long enough to have a header ") +
            randomBytes(8000);
        QDir().mkpath(folder());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed as it goes out of scope at the end of this branch, before
        // the store opens it.
        file.write(damaged);
    } else {
        {
            auto history = store();
            QList<Contract> many;
            for (int i = 0; i < 300; ++i) {
                many.append(contract(QString::number(i), randomBytes(2000)));
            }
            history->recordLoaded(QStringLiteral("p1"), many);
            QCOMPARE(waitFor(history->flushed()), 300);
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Makes sure the contents are in the main file and not still in the WAL, so that the cut
        // takes away real pages. The 300 texts of 2000 letters need about 350 KB even when ideally
        // packed.
        QVERIFY(file.size() > 100000);
        // The first half keeps SQLite's header, so unlike the garbage file this one still looks
        // like a database at its start.
        QVERIFY(file.resize(file.size() / 2));
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        damaged = file.readAll();
    }

    auto history = store();
    QSignalSpy problems(history.get(), &HistoryStore::problem);
    history->recordLoaded(QStringLiteral("p1"), {contract("a")});
    // The contract that met the damage is not lost: this same call is expected to record it in a
    // new file.
    QCOMPARE(waitFor(history->flushed()), 1);
    QCOMPARE(waitFor(history->versions(QStringLiteral("a"))).size(), 1);
    // Retries for a while, because the report arrives through the event loop and may come after
    // the future has finished.
    QTRY_COMPARE(problems.size(), 1);
    QVERIFY(problems[0][0].toString().contains(QStringLiteral("guardado à parte")));

    const QStringList aside =
        QDir(folder()).entryList({QStringLiteral("*.unreadable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(QDir(folder()).filePath(aside[0]));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Compares the whole contents: the store may rename the damaged file but not change a byte of
    // it.
    QCOMPARE(kept.readAll(), damaged);  // kept as it was, for whoever wants it

    // Used on: no second report.
    history->recordSaved(contract("b"));
    QCOMPARE(waitFor(history->flushed()), 1);
    QCOMPARE(problems.size(), 1);
}

void HistoryStoreTest::filesAreTheOwnersOnly() {
    auto history = store();
    history->recordLoaded(QStringLiteral("p1"), {contract("a")});
    QCOMPARE(waitFor(history->flushed()), 1);
    QCOMPARE(modeOf(history->path()), 0600u);
    // Checked while the store is open, since SQLite normally removes the -wal and -shm files when
    // the last connection closes.
    QVERIFY(QFile::exists(history->path() + QStringLiteral("-wal")));
    QCOMPARE(modeOf(history->path() + QStringLiteral("-wal")), 0600u);
    QCOMPARE(modeOf(history->path() + QStringLiteral("-shm")), 0600u);
    QCOMPARE(modeOf(folder()), 0700u);
}

void HistoryStoreTest::fullDiskStopsRecordingOnce() {
    // SQLite's own limit on the file's size: the same "database or disk is
    // full" as a full disk.
    const QString path = QDir(folder()).filePath(QStringLiteral("full.sqlite"));
    // Uses the database class directly, without the store's worker, so results and reports come
    // back in the call itself. The limit is 98,304 bytes.
    HistoryDatabase database(path, 96 * 1024);
    QStringList reports;
    database.report = [&](const QString& message) { reports.append(message); };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QCOMPARE(database.recordLoaded(QStringLiteral("p1"), {contract("first")}, now), 1);
    int recorded = 0;
    // The count of 100 is just a stop against looping forever. Each text takes at least some 2,300
    // bytes, so 100 of them would need over 230 KB and the limit is met well before.
    for (int i = 0; i < 100 && database.recording(); ++i) {
        // Adds what each call says it wrote, so the call that meets the limit must return 0 for
        // the final count to agree.
        recorded += database.recordSaved(contract(QString::number(i), randomBytes(4000)), now);
    }
    QVERIFY(!database.recording());
    QVERIFY(recorded > 0);
    QCOMPARE(reports.size(), 1);
    QVERIFY2(reports[0].contains(QStringLiteral("disco está cheio")), qPrintable(reports[0]));

    // Once recording has stopped, a further save returns 0 and must not repeat the report.
    QCOMPARE(database.recordSaved(contract("later"), now), 0);
    QCOMPARE(reports.size(), 1);
    // What was recorded still reads.
    QCOMPARE(database.versions(QStringLiteral("first")).size(), 1);
    // The extra one is "first". An exact match shows that the failed write left no partial
    // contract behind and took none of the earlier ones away.
    QCOMPARE(database.lastSeen(QStringLiteral("p1")).contracts.size(), recorded + 1);
}

void HistoryStoreTest::clearForgetsEverything() {
    auto history = store();
    history->recordLoaded(QStringLiteral("p1"), {contract("a"), contract("b")});
    QCOMPARE(waitFor(history->flushed()), 2);
    QVERIFY(waitFor(history->clear()));
    QVERIFY(waitFor(history->versions(QStringLiteral("a"))).isEmpty());
    QVERIFY(waitFor(history->lastSeen(QStringLiteral("p1"))).contracts.isEmpty());
    // Seen again after the clear: recorded anew.
    history->recordLoaded(QStringLiteral("p1"), {contract("a")});
    // Expects 1: the clear must also drop whatever the store remembers of last versions, or this
    // contract would pass for unchanged.
    QCOMPARE(waitFor(history->flushed()), 1);

    // The path is taken while the store still exists; the files are removed only after it has been
    // destroyed and has closed them.
    const QString path = history->path();
    history.reset();
    QVERIFY(HistoryStore::removeFiles(folder(),
                                      QStringLiteral("6f1c2b1e-0a7d-4b8e-9c1f-2d3e4f5a6b7c")));
    QVERIFY(!QFile::exists(path));
}

// Supplies a main with a QCoreApplication and no GUI, which is enough for the event loop that
// waitFor and QTRY_COMPARE depend on.
QTEST_GUILESS_MAIN(HistoryStoreTest)
#include "history_store_test.moc"
