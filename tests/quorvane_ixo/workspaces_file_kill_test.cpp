// The workspaces file under a killed writer and a full disk: a helper process
// rewrites it through the real store and is killed at random moments, or
// runs into a file-size limit; the file is always one whole content.

#include "await.h"
#include "files.h"
#include "memory_secret_store.h"
#include "rewrite_contents.h"
#include "services/workspace_store.h"
#include "services/workspaces_yaml_reader.h"
#include "services/workspaces_yaml_writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <csignal>

#include <sys/types.h>

using namespace ixo;
using namespace ixo::test;

namespace {

constexpr int kKills = 50;
// The kills stop early when they take longer than this (slow machines,
// sanitizer builds); every kill made is checked all the same.
constexpr qint64 kKillBudgetMs = 20000;

QByteArray textOf(const RewriteContent& content) {
    return _toYamlText(content.workspaces, content.active).toUtf8();
}

// Every entry of the folder, hidden ones included.
QStringList entries(const QString& directory) {
    return QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}  // namespace

class WorkspacesFileKillTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void killedWriterLeavesAWholeFile();
    void fullDiskFailsTheWriteAndKeepsTheOldFile_data();
    void fullDiskFailsTheWriteAndKeepsTheOldFile();

private:
    // Which of the two contents the file holds: 'a', 'b', or 0 with the
    // reason in `why`.
    char wholeContent(QString& why) const;
    QString filePath() const {
        return QDir(_directory).filePath(QStringLiteral("workspaces.yaml"));
    }

    std::unique_ptr<QTemporaryDir> _temporary;
    QString _directory;
    const RewriteContent _alpha = rewriteContent(false);
    const RewriteContent _beta = rewriteContent(true);
};

void WorkspacesFileKillTest::init() {
    _temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(_temporary->isValid());
    _directory = _temporary->filePath(QStringLiteral("data"));
}

char WorkspacesFileKillTest::wholeContent(QString& why) const {
    const QByteArray bytes = readAll(filePath());
    const WorkspacesYamlReading reading = _readWorkspacesYaml(bytes);
    for (const auto& [name, content] : {std::pair{'a', &_alpha}, std::pair{'b', &_beta}}) {
        if (!reading.damaged && reading.result.workspaces() == content->workspaces &&
            reading.result.active_workspace_id() == content->active) {
            if (bytes != textOf(*content)) {
                why = QStringLiteral("the file reads as one content but differs in its bytes");
                return 0;
            }
            return name;
        }
    }
    why = QStringLiteral("the file holds %1 bytes (whole ones: %2 or %3), %4 workspaces%5")
              .arg(bytes.size())
              .arg(textOf(_alpha).size())
              .arg(textOf(_beta).size())
              .arg(reading.result.workspaces().size())
              .arg(reading.damaged ? QStringLiteral(", damaged") : QString());
    return 0;
}

void WorkspacesFileKillTest::killedWriterLeavesAWholeFile() {
    bool fixed = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("IXO_KILL_SEED", &fixed));
    const quint32 used = fixed ? seed : QRandomGenerator::system()->generate();
    qInfo("kill moments from seed %u (IXO_KILL_SEED=%u repeats them)", used, used);
    QRandomGenerator random(used);

    QProcess writers;
    writers.setProgram(QStringLiteral(IXO_WORKSPACE_REWRITER));
    writers.setArguments({QStringLiteral("writers"), _directory});
    writers.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writers.start();
    QVERIFY2(writers.waitForStarted(10000), qPrintable(writers.errorString()));
    // The next line the helper or its writer prints; empty when none comes.
    QByteArray pending;
    const auto nextLine = [&]() -> QByteArray {
        while (!pending.contains('\n')) {
            if (!writers.waitForReadyRead(20000)) {
                return {};
            }
            pending += writers.readAllStandardOutput();
        }
        const qsizetype end = pending.indexOf('\n');
        const QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        return line;
    };

    QElapsedTimer clock;
    clock.start();
    int kills = 0;
    QMap<char, int> found;
    int strays = 0;
    while (kills < kKills && clock.elapsed() < kKillBudgetMs) {
        // A new writer: its process id and its first write, in either order.
        writers.write("start\n");
        qint64 pid = 0;
        // A failing check leaves the loop: its writer must not outlive it.
        const auto stop = qScopeGuard([&pid] {
            if (pid > 0) {
                ::kill(pid_t(pid), SIGKILL);
            }
        });
        bool written = false;
        while (pid == 0 || !written) {
            const QByteArray line = nextLine();
            if (line.startsWith("pid ")) {
                pid = line.mid(4).toLongLong();
            } else if (line == "written") {
                written = true;
            } else {
                QFAIL(qPrintable(QStringLiteral("the helper said \"%1\"").arg(line)));
            }
        }

        // A successful write leaves the file alone in its folder, whatever
        // the kill before it left behind.
        const QStringList left = entries(_directory);
        QVERIFY2(left == QStringList{QStringLiteral("workspaces.yaml")},
                 qPrintable(QStringLiteral("after kill %1 the folder holds %2")
                                .arg(kills)
                                .arg(left.join(QStringLiteral(", ")))));
        QString why;
        QVERIFY2(wholeContent(why) == 'a', qPrintable(why));

        // Let it rewrite for up to 120 ms (a few writes), then kill it.
        writers.write("go\n");
        QVERIFY(writers.waitForBytesWritten(10000));
        QThread::usleep(random.bounded(120000));
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
        pid = 0;
        QCOMPARE(nextLine(), QByteArray("ended killed"));
        ++kills;

        const char content = wholeContent(why);
        QVERIFY2(content != 0, qPrintable(QStringLiteral("after kill %1: %2").arg(kills).arg(why)));
        ++found[content];
        // QSaveFile's temporary name, when the kill came just before its rename.
        strays += int(entries(_directory).size()) - 1;
    }
    writers.closeWriteChannel();
    QVERIFY(writers.waitForFinished(10000));
    QCOMPARE(writers.exitCode(), 0);
    qInfo(
        "%d kills in %lld ms: the file held the first content %d times, the second %d times; "
        "%d temporary files were left to the next write",
        kills, clock.elapsed(), found.value('a'), found.value('b'), strays);

    // The next write in this process also leaves no stray file.
    const WorkspaceStore store(std::make_shared<MemorySecretStore>(), _directory);
    await(store.saveAll(_beta.workspaces, _beta.active));
    QCOMPARE(entries(_directory), QStringList{QStringLiteral("workspaces.yaml")});
}

void WorkspacesFileKillTest::fullDiskFailsTheWriteAndKeepsTheOldFile_data() {
    QTest::addColumn<qint64>("limit");
    const qint64 size = textOf(_beta).size();
    QTest::newRow("nothing fits") << qint64(0);
    QTest::newRow("4 KB fit") << qint64(4096);
    QTest::newRow("all but the last byte fit") << size - 1;
}

void WorkspacesFileKillTest::fullDiskFailsTheWriteAndKeepsTheOldFile() {
    QFETCH(qint64, limit);
    const WorkspaceStore store(std::make_shared<MemorySecretStore>(), _directory);
    await(store.saveAll(_alpha.workspaces, _alpha.active));

    QProcess writer;
    writer.setProgram(QStringLiteral(IXO_WORKSPACE_REWRITER));
    writer.setArguments({QStringLiteral("limited"), _directory, QString::number(limit)});
    writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    writer.start();
    QVERIFY(writer.waitForFinished(30000));
    const QString said = QString::fromUtf8(writer.readAllStandardOutput()).trimmed();
    QCOMPARE(writer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(writer.exitCode() == 0, qPrintable(said));

    const QString prefix =
        QStringLiteral("failed: Could not write the workspaces file \"%1\": ").arg(filePath());
    QVERIFY2(said.startsWith(prefix), qPrintable(said));
    // The reason is the system's own words, e.g. "File too large".
    const QString reason = said.mid(prefix.size());
    QVERIFY2(reason.size() >= 5 && reason.contains(QRegularExpression(QStringLiteral("^[A-Z]"))),
             qPrintable(said));

    QString why;
    QVERIFY2(wholeContent(why) == 'a', qPrintable(why));
    QCOMPARE(entries(_directory), QStringList{QStringLiteral("workspaces.yaml")});
}

QTEST_GUILESS_MAIN(WorkspacesFileKillTest)
#include "workspaces_file_kill_test.moc"
