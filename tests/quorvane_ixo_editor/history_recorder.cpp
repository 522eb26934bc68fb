// Helper of history_kill_test: records rounds of new contracts into a
// workspace's history through the real store, printing "round N" once each
// is written, until it is killed.
// Usage: history_recorder <folder> <workspace id> <first round>

#include "history/history_store.h"
#include "history_rounds.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: history_recorder <folder> <workspace id> <first round>\n");
        return 2;
    }
    ixo::HistoryStore store(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    for (qint64 round = QByteArray(argv[3]).toLongLong();; ++round) {
        store.recordLoaded(QStringLiteral("p"), ixo::test::roundContracts(round));
        QFuture<int> written = store.flushed();
        written.waitForFinished();
        std::printf("round %lld %d\n", round, written.result());
        std::fflush(stdout);
    }
}
