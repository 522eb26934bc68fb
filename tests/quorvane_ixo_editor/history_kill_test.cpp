// The history under a killed writer: a helper process records rounds of
// contracts through the real store and is killed at random moments; the
// database then opens with every version whose round was written, each whole,
// and no part of a round.

#include "history/history_database.h"
#include "history/history_store.h"
#include "history_rounds.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>

#include <sys/types.h>

using namespace ixo;
using namespace ixo::test;

namespace {

constexpr int kKills = 12;
// The kills stop early when they take longer than this (slow machines,
// sanitizer builds); every kill made is checked all the same.
constexpr qint64 kKillBudgetMs = 30000;

}  // namespace

class HistoryKillTest : public QObject {
    Q_OBJECT

private slots:
    void killedRecorderLeavesWholeVersions();
};

void HistoryKillTest::killedRecorderLeavesWholeVersions() {
    bool fixed = false;
    const quint32 seed = quint32(qEnvironmentVariableIntValue("IXO_KILL_SEED", &fixed));
    const quint32 used = fixed ? seed : QRandomGenerator::system()->generate();
    qInfo("kill moments from seed %u (IXO_KILL_SEED=%u repeats them)", used, used);
    QRandomGenerator random(used);

    QTemporaryDir temporary;
    QVERIFY(temporary.isValid());
    const QString folder = temporary.filePath(QStringLiteral("history"));
    const QString workspace = QStringLiteral("3d1f0c2a-5b6e-4f70-8a9b-0c1d2e3f4a5b");
    const QString path = HistoryStore::databasePath(folder, workspace);

    QElapsedTimer clock;
    clock.start();
    // Every round any recorder said it wrote.
    QSet<qint64> written;
    int kills = 0;
    for (; kills < kKills && clock.elapsed() < kKillBudgetMs; ++kills) {
        const qint64 first = qint64(kills) * 100000;
        QProcess recorder;
        recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        recorder.start(QStringLiteral(IXO_HISTORY_RECORDER),
                       {folder, workspace, QString::number(first)});
        QVERIFY2(recorder.waitForStarted(10000), qPrintable(recorder.errorString()));
        const auto stop = qScopeGuard([&recorder] {
            recorder.kill();
            recorder.waitForFinished(10000);
        });
        // At least one round written, then a kill somewhere in the next ones.
        QByteArray output;
        while (!output.contains('\n')) {
            QVERIFY2(recorder.waitForReadyRead(30000), "the recorder wrote no round");
            output += recorder.readAllStandardOutput();
        }
        QThread::usleep(random.bounded(80000));
        QCOMPARE(::kill(pid_t(recorder.processId()), SIGKILL), 0);
        QVERIFY(recorder.waitForFinished(10000));
        output += recorder.readAllStandardOutput();
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "round") {
                QCOMPARE(words[2].toInt(), kRoundSize);
                written.insert(words[1].toLongLong());
            }
        }

        // The file as the killed recorder left it.
        HistoryDatabase database(path);
        QStringList reports;
        database.report = [&](const QString& message) { reports.append(message); };
        const QList<Contract> seen = database.lastSeen(QStringLiteral("p")).contracts;
        QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
        QCOMPARE(seen.size() % kRoundSize, 0);
        QSet<qint64> rounds;
        for (const Contract& contract : seen) {
            const qint64 round =
                contract.id.mid(1, contract.id.indexOf(QLatin1Char('-')) - 1).toLongLong();
            const int k = contract.id.mid(contract.id.indexOf(QLatin1Char('-')) + 1).toInt();
            QVERIFY2(contract == roundContract(round, k), qPrintable(contract.id));
            rounds.insert(round);
        }
        QCOMPARE(qsizetype(rounds.size()) * kRoundSize, seen.size());
        for (const qint64 round : written) {
            QVERIFY2(rounds.contains(round),
                     qPrintable(QStringLiteral("round %1 was lost").arg(round)));
        }
    }
    qInfo("%d kills in %lld ms, %lld rounds written", kills, clock.elapsed(),
          qint64(written.size()));
    QVERIFY(kills > 0);
}

QTEST_GUILESS_MAIN(HistoryKillTest)
#include "history_kill_test.moc"
