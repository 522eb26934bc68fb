// Moving the workspaces file from the data folder of the first versions to the
// one named after the application id.

#include "await.h"
#include "files.h"
#include "memory_secret_store.h"
#include "services/workspace_store.h"
#include "services/workspaces_file_move.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace ixo;
using test::readAll;
using test::writeAll;
using Outcome = WorkspacesFileMove::Outcome;

Q_DECLARE_METATYPE(WorkspacesFileMove::Outcome)

namespace {

// The first test loads this text through the store and expects one workspace named Antigo and w1
// as the active id, so a change in the helper's text reaches those checks too.
const QByteArray earlierText = test::oneWorkspaceFile("\"w1\"");

// A valid file that differs from earlierText, so comparing bytes shows which of the two files is
// in place after the call.
const QByteArray newerText =
    "quorvane_ixo:\n"
    "  version: \"1\"\n"
    "  active_workspace_id: null\n"
    "  workspaces: []\n";

}  // namespace

// Each test lays out the two folders inside a temporary directory, calls moveWorkspacesFile and
// then checks both the reported outcome and what is left on disk. A function with a _data partner
// runs once per row of it.
class TestWorkspacesFileMove : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row, so no row sees files of
    // the one before. Only the paths are set here; neither folder exists until a test makes it.
    void init() {
        _temporary = std::make_unique<QTemporaryDir>();
        QVERIFY(_temporary->isValid());
        _earlier = _temporary->filePath(QStringLiteral("data/Quorvane/QuorvaneIxo"));
        _folder = _temporary->filePath(QStringLiteral("data/com.quorvane.ixo"));
    }

    void movedWhenTheNewFolderHoldsNone_data();
    void movedWhenTheNewFolderHoldsNone();
    void leftAloneWhenTheNewFolderHoldsOne_data();
    void leftAloneWhenTheNewFolderHoldsOne();
    void nothingToMove_data();
    void nothingToMove();
    void failureKeepsTheEarlierFileAndSaysWhy();
    void otherFilesOfTheEarlierFolderStay();

private:
    // The result is compared as text with the path reported by the move, so the separator and the
    // name have to match it exactly.
    QString earlierFile() const { return _earlier + QStringLiteral("/workspaces.yaml"); }
    QString newFile() const { return _folder + QStringLiteral("/workspaces.yaml"); }
    // Hidden and system entries are listed too, so that a leftover such as a dot file would fail
    // the comparisons. QDir sorts by name unless told otherwise.
    QStringList entries(const QString& folder) const {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot);
    }

    // Owns the directory on disk: replacing or destroying the object removes the directory with
    // its contents.
    std::unique_ptr<QTemporaryDir> _temporary;
    QString _earlier;
    QString _folder;
};

void TestWorkspacesFileMove::movedWhenTheNewFolderHoldsNone_data() {
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("asideFile");  // an unreadable file the store moved aside
    QTest::newRow("no new folder") << false << QString();
    QTest::newRow("empty new folder") << true << QString();
    QTest::newRow("only a file moved aside")
        << true << QStringLiteral("workspaces.yaml.unreadable-20260101T000000Z");
}

void TestWorkspacesFileMove::movedWhenTheNewFolderHoldsNone() {
    QFETCH(bool, folderExists);
    QFETCH(QString, asideFile);
    // The earlier folder is not there yet at this point, so writeAll has to create the missing
    // parents as well.
    QVERIFY(writeAll(earlierFile(), earlierText));
    if (folderExists) {
        QVERIFY(QDir().mkpath(_folder));
    }
    if (!asideFile.isEmpty()) {
        QVERIFY(writeAll(QDir(_folder).filePath(asideFile), "broken: ["));
    }

    const WorkspacesFileMove move = moveWorkspacesFile(_earlier, _folder);
    QCOMPARE(move.outcome, Outcome::moved);
    QCOMPARE(move.from, earlierFile());
    QCOMPARE(move.to, newFile());
    QVERIFY(move.failureText().isEmpty());
    QCOMPARE(readAll(newFile()), earlierText);
    QVERIFY(!QFileInfo::exists(earlierFile()));
    // The emptied earlier folder goes; nothing else appears in the new one.
    QVERIFY(!QFileInfo::exists(_earlier));
    // The list must match in full, so an extra file left by the move fails the row. It is sorted
    // because entries() returns names in order.
    QStringList expected{QStringLiteral("workspaces.yaml")};
    if (!asideFile.isEmpty()) {
        expected.append(asideFile);
    }
    expected.sort();
    QCOMPARE(entries(_folder), expected);

    // The store on the new folder reads what the earlier one held.
    const WorkspaceStore store(std::make_shared<MemorySecretStore>(), _folder);
    const WorkspaceLoadResult loaded = test::await(store.loadAll());
    QCOMPARE(loaded.workspaces().size(), 1);
    QCOMPARE(loaded.workspaces().first().name(), QStringLiteral("Antigo"));
    QCOMPARE(loaded.active_workspace_id(), QStringLiteral("w1"));

    // Once moved, a second start has nothing to do.
    QCOMPARE(moveWorkspacesFile(_earlier, _folder).outcome, Outcome::nothingToMove);
    QCOMPARE(readAll(newFile()), earlierText);
}

void TestWorkspacesFileMove::leftAloneWhenTheNewFolderHoldsOne_data() {
    QTest::addColumn<bool>("asFolder");
    QTest::newRow("a file") << false;
    QTest::newRow("a folder in its place") << true;
}

void TestWorkspacesFileMove::leftAloneWhenTheNewFolderHoldsOne() {
    QFETCH(bool, asFolder);
    QVERIFY(writeAll(earlierFile(), earlierText));
    // A folder at the file's path also counts as taken: the move must neither replace it nor put
    // the file inside it.
    if (asFolder) {
        QVERIFY(QDir().mkpath(newFile()));
    } else {
        QVERIFY(writeAll(newFile(), newerText));
    }

    const WorkspacesFileMove move = moveWorkspacesFile(_earlier, _folder);
    QCOMPARE(move.outcome, Outcome::keptNewFile);
    QCOMPARE(readAll(earlierFile()), earlierText);
    if (!asFolder) {
        QCOMPARE(readAll(newFile()), newerText);
    }
    // Holds for both rows, since entries() lists files and folders alike.
    QCOMPARE(entries(_folder), QStringList{QStringLiteral("workspaces.yaml")});
}

void TestWorkspacesFileMove::nothingToMove_data() {
    QTest::addColumn<QString>("earlierEntry");
    QTest::newRow("no earlier folder") << QString();
    QTest::newRow("earlier folder without the file") << QStringLiteral("other.txt");
    // Writing a file below workspaces.yaml turns that name into a folder, which must not be taken
    // for the file to move.
    QTest::newRow("a folder named like the file") << QStringLiteral("workspaces.yaml/inside");
}

void TestWorkspacesFileMove::nothingToMove() {
    QFETCH(QString, earlierEntry);
    if (!earlierEntry.isEmpty()) {
        QVERIFY(writeAll(QDir(_earlier).filePath(earlierEntry), "x"));
    }
    QCOMPARE(moveWorkspacesFile(_earlier, _folder).outcome, Outcome::nothingToMove);
    // A call that finds nothing to move must not leave an empty new folder behind.
    QVERIFY(!QFileInfo::exists(_folder));
    // No folders named: nothing happens either.
    QCOMPARE(moveWorkspacesFile(QString(), _folder).outcome, Outcome::nothingToMove);
    QCOMPARE(moveWorkspacesFile(_earlier, QString()).outcome, Outcome::nothingToMove);
}

void TestWorkspacesFileMove::failureKeepsTheEarlierFileAndSaysWhy() {
    QVERIFY(writeAll(earlierFile(), earlierText));
    // A file where the new folder belongs: the folder cannot be made.
    QVERIFY(writeAll(_folder, "in the way"));

    const WorkspacesFileMove move = moveWorkspacesFile(_earlier, _folder);
    QCOMPARE(move.outcome, Outcome::failed);
    QCOMPARE(readAll(earlierFile()), earlierText);
    // The file in the way is not the move's to delete, so its content has to survive the failure.
    QCOMPARE(readAll(_folder), QByteArray("in the way"));
    const QString text = move.failureText();
    // The message has to name both paths and the reason. On a mismatch QVERIFY2 prints the text
    // itself, which shows the part that is absent.
    QVERIFY2(text.contains(earlierFile()) && text.contains(newFile()) &&
                 text.contains(QStringLiteral("cannot be created")),
             qPrintable(text));

    // The store keeps working on the earlier folder meanwhile.
    const WorkspaceStore store(std::make_shared<MemorySecretStore>(), _earlier);
    QCOMPARE(test::await(store.loadAll()).workspaces().size(), 1);

    // Once the way is clear, the next start moves it.
    QVERIFY(QFile::remove(_folder));
    QCOMPARE(moveWorkspacesFile(_earlier, _folder).outcome, Outcome::moved);
    QCOMPARE(readAll(newFile()), earlierText);
}

// Counterpart of the first test, where the emptied earlier folder disappears: here one other file
// remains, so the folder has to stay and hold exactly that file.
void TestWorkspacesFileMove::otherFilesOfTheEarlierFolderStay() {
    QVERIFY(writeAll(earlierFile(), earlierText));
    const QString aside = _earlier + QStringLiteral("/workspaces.yaml.unreadable-20260101T000000Z");
    QVERIFY(writeAll(aside, "broken: ["));

    QCOMPARE(moveWorkspacesFile(_earlier, _folder).outcome, Outcome::moved);
    QCOMPARE(readAll(newFile()), earlierText);
    QCOMPARE(readAll(aside), QByteArray("broken: ["));
    QCOMPARE(entries(_earlier), QStringList{QFileInfo(aside).fileName()});
}

// Runs the tests with a core application and no GUI. The class has Q_OBJECT inside a .cpp file, so
// the moc output is included after it.
QTEST_GUILESS_MAIN(TestWorkspacesFileMove)
#include "tst_workspaces_file_move.moc"
