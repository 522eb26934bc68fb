// The local history beside what the editor does anyway, each as a ratio in
// one run, on the demo project of the reference backend's generator:
//  - recording 10,000 new contracts (on the history's thread) against
//    decoding the answer that carried them, and what handing them over costs
//    the UI thread against a frame;
//  - a reload where nothing changed against the decode, and the versions it
//    added (none);
//  - the database's size after the first load against the answer's;
//  - 100 syncs that each change 10 contracts: what the file grew by against
//    the texts of those versions;
//  - the versions of a contract with 1,000 of them, read, against a frame;
//  - comparing two 300 KB shapes structurally against parsing them.
// Figures only; nothing here fails on a time.

#include "client/answer_reading.h"
#include "history/history_database.h"
#include "history/history_store.h"
#include "json/json_document.h"
#include "models/contract.h"
#include "shapes/shape_compare.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace ixo;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

// The getContracts answer of the demo project with `count` contracts.
QByteArray demoAnswer(int count) {
    const QString script =
        QStringLiteral(
            "import { generateDemoContracts } from '%1';"
            "const { contracts } = generateDemoContracts(%2, { corporationId: 'corp-demo', "
            "projectId: 'proj-demo', now: 1700000000000 });"
            "const keys = ['id', 'corporationId', 'projectId', 'repositoryId', 'name', 'kind', "
            "'source', 'pathOrOperation', 'requestShape', 'responseShape', 'active'];"
            "const out = [];"
            "for (const c of contracts) out.push(JSON.stringify(Object.fromEntries("
            "keys.map((k) => [k, c[k] ?? null]))));"
            "process.stdout.write('{\"data\":{\"contracts\":[' + out.join(',') + ']}}');")
            .arg(QStringLiteral(IXO_DEMO_CONTRACTS))
            .arg(count);
    QProcess node;
    node.start(QStringLiteral(IXO_NODE),
               {QStringLiteral("--input-type=module"), QStringLiteral("-e"), script});
    QByteArray answer;
    while (node.waitForReadyRead(60'000)) {
        answer += node.readAllStandardOutput();
    }
    node.waitForFinished(-1);
    answer += node.readAllStandardOutput();
    if (node.exitCode() != 0 || answer.isEmpty()) {
        std::fprintf(stderr, "the demo generator failed: %s\n",
                     node.readAllStandardError().constData());
        std::exit(1);
    }
    return answer;
}

QList<Contract> decode(const QByteArray& answer) {
    QByteArray received(answer.size() + JsonDocument::padding, Qt::Uninitialized);
    std::memcpy(received.data(), answer.constData(), static_cast<std::size_t>(answer.size()));
    received.resize(answer.size());
    const JsonDocument document = AnswerReading::data(200, "application/json", std::move(received));
    return AnswerReading::list<Contract>(document.root(), "contracts");
}

double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

qint64 filesSize(const QString& path) {
    qint64 size = 0;
    for (const QString& name :
         {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        size += QFileInfo(name).size();
    }
    return size;
}

// A response shape of about `bytes`: a list of order objects with typed
// fields; `changed` alters a few of them as a new version would.
QByteArray largeShape(qsizetype bytes, bool changed) {
    QByteArray shape = "{\"data\": {\"pedidos\": {\"__type\": \"[Pedido!]!\"";
    for (int i = 0; shape.size() < bytes; ++i) {
        const QByteArray n = QByteArray::number(i);
        const bool alter = changed && i % 97 == 0;
        shape += ", \"campo" + n + "\": {\"id\": \"ID!\", \"total\": \"" +
                 (alter ? "String" : "Int!") +
                 "\", \"itens\": [{\"sku\": \"String!\", \"qtd\": 1}], \"nota\": null}";
        if (alter) {
            shape += ", \"novo" + n + "\": \"Boolean!\"";
        }
    }
    shape += "}}}";
    return shape;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = temporary.filePath(QStringLiteral("history"));

    const int count = 10'000;
    const QByteArray answer = demoAnswer(count);
    std::vector<double> decodes;
    QList<Contract> contracts;
    for (int i = 0; i < 5; ++i) {
        decodes.push_back(millisecondsOf([&] { contracts = decode(answer); }));
    }
    const double decodeMs = median(decodes);
    std::printf("demo project: %d contracts, answer %.2f MB, decoded in %.1f ms\n",
                int(contracts.size()), double(answer.size()) / 1e6, decodeMs);

    // On the history's own thread the work is the database's: measured here
    // on this thread, with the same database class.
    const QString path = HistoryStore::databasePath(folder, QStringLiteral("bench"));
    {
        HistoryDatabase database(path);
        database.openNow();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int added = 0;
        const double firstMs = millisecondsOf(
            [&] { added = database.recordLoaded(QStringLiteral("proj-demo"), contracts, now); });
        std::printf("recording %d new contracts: %.1f ms, %.2fx the decode\n", added, firstMs,
                    firstMs / decodeMs);

        std::vector<double> reloads;
        int again = 0;
        for (int i = 0; i < 5; ++i) {
            const QList<Contract> reloaded = decode(answer);  // new buffers, as a reload has
            reloads.push_back(millisecondsOf([&] {
                again += database.recordLoaded(QStringLiteral("proj-demo"), reloaded, now);
            }));
        }
        const double reloadMs = median(reloads);
        std::printf(
            "reload with nothing changed: %.2f ms of history work, %.3fx the decode, %d versions "
            "added\n",
            reloadMs, reloadMs / decodeMs, again);
    }
    const qint64 firstSize = filesSize(path);
    std::printf("database after the first load: %.2f MB, %.3fx the answer (%.2f MB)\n",
                double(firstSize) / 1e6, double(firstSize) / double(answer.size()),
                double(answer.size()) / 1e6);

    // 100 syncs, 10 contracts changed by each.
    qint64 versionBytes = 0;
    int syncVersions = 0;
    {
        HistoryDatabase database(path);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QList<Contract> current = contracts;
        for (int sync = 0; sync < 100; ++sync) {
            QList<Contract> changed;
            for (int k = 0; k < 10; ++k) {
                Contract& c = current[(sync * 10 + k) * 7 % current.size()];
                QByteArray shape = c.responseShape.utf8Array();
                shape.insert(shape.lastIndexOf('}'),
                             QByteArray(", \"sync") + QByteArray::number(sync) + "\": \"Int\"");
                c.responseShape = ShapeText::fromUtf8(shape);
                versionBytes += c.name.toUtf8().size() + c.requestShape.utf8().size() +
                                c.responseShape.utf8().size() +
                                c.pathOrOperation.value_or(QString()).toUtf8().size() +
                                c.id.toUtf8().size();
                changed.append(c);
            }
            syncVersions += database.recordSynced(QStringLiteral("alvo"), changed, now);
        }
    }
    const qint64 grown = filesSize(path) - firstSize;
    std::printf(
        "100 syncs changing 10 contracts each: %d versions, file grew %.1f KB, %.2fx those "
        "versions' texts (%.1f KB)\n",
        syncVersions, double(grown) / 1e3, double(grown) / double(versionBytes),
        double(versionBytes) / 1e3);

    // Handing a list over to the store, on the UI thread.
    {
        HistoryStore store(folder, QStringLiteral("bench-store"));
        const QList<Contract> fresh = decode(answer);
        const double handMs =
            millisecondsOf([&] { store.recordLoaded(QStringLiteral("proj-demo"), fresh); });
        std::printf(
            "handing 10,000 contracts to the history's thread: %.3f ms on the UI thread, %.3f of "
            "a frame\n",
            handMs, handMs / kFrameMs);
        QFuture<int> done = store.flushed();
        done.waitForFinished();
    }

    // One contract with 1,000 versions.
    {
        HistoryDatabase database(QDir(folder).filePath(QStringLiteral("versions.sqlite")));
        Contract c = contracts.front();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 1000; ++i) {
            c.name = QStringLiteral("versão %1").arg(i);
            database.recordSaved(c, now);
        }
        int listed = 0;
        std::vector<double> opens;
        for (int i = 0; i < 5; ++i) {
            opens.push_back(millisecondsOf([&] { listed = int(database.versions(c.id).size()); }));
        }
        const double openMs = median(opens);
        std::printf("history of a contract with %d versions read in %.2f ms, %.3f of a frame\n",
                    listed, openMs, openMs / kFrameMs);
    }

    // Two 300 KB shapes.
    {
        const QByteArray before = largeShape(300 * 1024, false);
        const QByteArray after = largeShape(300 * 1024, true);
        std::vector<double> parses;
        std::vector<double> compares;
        ShapeComparison comparison;
        for (int i = 0; i < 7; ++i) {
            parses.push_back(millisecondsOf([&] {
                QByteArray a = before;
                QByteArray b = after;
                const auto one = JsonDocument::parse(a, 1024);
                const auto two = JsonDocument::parse(b, 1024);
                if (!one || !two) {
                    std::abort();
                }
            }));
            compares.push_back(millisecondsOf([&] {
                comparison = ShapeComparison::between(ShapeSide::response, before, after);
            }));
        }
        const double parseMs = median(parses);
        const double compareMs = median(compares);
        std::printf(
            "two shapes of %.0f KB and %.0f KB: parsed in %.2f ms, compared in %.2f ms (%.2fx the "
            "parse), %d changes, %d breaking clients\n",
            double(before.size()) / 1024, double(after.size()) / 1024, parseMs, compareMs,
            compareMs / parseMs, int(comparison.count), int(comparison.breaking));
    }
    return 0;
}
