// The editor against the reference backend holding 10,000 generated contracts
// in its demo project: from the choice of the project to the contract list
// painted, beside the same request made by curl, a bare HTTP client on the
// same machine. Prints the medians and their ratio, warm (the project chosen
// again in the same process) and cold (its first choice in a process just
// started, measured in child processes of this one), each with where the
// time went: the transfer (request to the answer's last byte), the parse,
// the decode into records, the model reset, what comes before the list's
// first paint (its layout, the events in between), and that paint.
//
// With --history (or built as history_e2e_benchmark): the same warm choice
// with the local history on (a new history each time, so that all 10,000
// contracts are recorded as new while the list is shown) and off, taking
// turns, and the ratio of their medians.

#include "backend_process.h"

#include "client/documents.h"
#include "client/ixo_client.h"
#include "client/load_stages.h"
#include "editor/editor_state.h"
#include "history/history_store.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_view.h"

#include "dropdown.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

using namespace ixo;

namespace {

const QString kPassword = QStringLiteral("benchmark password");
constexpr int kRounds = 5;

template <typename T>
std::optional<T> wait(QCoro::Task<T> task) {
    std::optional<T> result;
    bool failed = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result = co_await std::move(task);
        } catch (...) {
            failed = true;
        }
    };
    auto running = run();
    (void)QTest::qWaitFor([&] { return result.has_value() || failed; }, 120000);
    return result;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// When each stage of the load was reached, in ms since the choice.
QElapsedTimer choiceClock;
std::array<double, 5> reached{};

void reach(LoadStage stage) {
    // The first of each after the choice: later reads (the chosen contract's
    // examples) mark them again.
    if (reached[std::size_t(stage)] < 0) {
        reached[std::size_t(stage)] = double(choiceClock.nsecsElapsed()) / 1e6;
    }
}

// One choice of the project: the whole time and its parts.
struct Load {
    double total = 0;
    double transfer = 0;
    double parse = 0;
    double decode = 0;
    double model = 0;
    double beforePaint = 0;  // the list's layout and the events before its first paint
    double paint = 0;
};

const char* const kPartNames[] = {"transfer", "parse",         "decode",
                                  "model",    "layout+events", "first paint"};

std::array<double, 6> partsOf(const Load& load) {
    return {load.transfer, load.parse, load.decode, load.model, load.beforePaint, load.paint};
}

// Sees the list's first paint after the choice begin.
class FirstPaint : public QObject {
public:
    double at = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const bool shown = reached[std::size_t(LoadStage::contractsShown)] >= 0;
        if (event->type() == QEvent::Paint && shown && at < 0) {
            at = double(choiceClock.nsecsElapsed()) / 1e6;
        }
        return false;
    }
};

void printLoads(const char* kind, const std::vector<Load>& loads, double curlMs) {
    std::vector<double> totals;
    for (const Load& load : loads) {
        totals.push_back(load.total);
    }
    const double total = median(totals);
    const double ratio = total / curlMs;
    std::printf(
        "%s: choice of the project to the list painted %.1f ms vs curl %.1f ms, ratio "
        "%.2f (target at most 1.25) %s\n",
        kind, total, curlMs, ratio, ratio <= 1.25 ? "ok" : "OVER");
    std::printf("  where it went (medians):");
    for (std::size_t part = 0; part < 6; ++part) {
        std::vector<double> values;
        for (const Load& load : loads) {
            values.push_back(partsOf(load)[part]);
        }
        std::printf(" %s %.1f ms%s", kPartNames[part], median(values), part < 5 ? "," : "\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    setLoadStageSink(reach);

    // A child measures one cold choice against the parent's backend, whose
    // address, key and demo e-mail it reads from its input.
    const bool child = app.arguments().contains(QStringLiteral("--cold-child"));
    std::optional<ixo::test::BackendProcess> backend;
    QString url;
    QString key;
    QString email;
    if (child) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly)) {
            return 1;
        }
        url = QString::fromUtf8(input.readLine()).trimmed();
        key = QString::fromUtf8(input.readLine()).trimmed();
        email = QString::fromUtf8(input.readLine()).trimmed();
    } else {
        backend.emplace(kPassword,
                        QStringList{QStringLiteral("--demo-contracts"), QStringLiteral("10000")});
        if (backend->url().isEmpty()) {
            std::fprintf(stderr, "the reference backend did not start: %s\n",
                         qPrintable(backend->error()));
            return 1;
        }
        url = backend->url();
        key = backend->key();
        email = backend->email();
    }
    const IxoClient anonymous(url, key);
    const std::optional<IxoSession> session = wait(anonymous.login(email, kPassword));
    if (!session) {
        std::fprintf(stderr, "the demo user could not sign in\n");
        return 1;
    }
    const IxoClient client = anonymous.withSession(*session);
    QString projectId;
    for (const IxoProject& project : wait(client.getProjects()).value_or(QList<IxoProject>{})) {
        if (project.name == QStringLiteral("Quorvane BFF")) {
            projectId = project.id;
        }
    }

    IxoEditorPage page(client);
    page.resize(1280, 760);
    page.show();
    (void)QTest::qWaitFor(
        [&] { return page.findChild<QWidget*>(QStringLiteral("editorContent"))->isVisible(); },
        120000);
    auto* picker = page.findChild<ui::Dropdown*>(QStringLiteral("projectSelector"));
    auto* list = page.findChild<ContractListView*>(QStringLiteral("contractListView"));
    const auto ours = [&](const QString& entry) {
        reached.fill(-1);
        FirstPaint firstPaint;
        list->listView()->viewport()->installEventFilter(&firstPaint);
        choiceClock.start();
        const int index = picker->findData(entry);
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        (void)QTest::qWaitFor(
            [&] { return page.findChild<QWidget*>(QStringLiteral("editorContent"))->isVisible(); },
            120000);
        QPixmap painted = list->grab();
        Load load;
        load.total = double(choiceClock.nsecsElapsed()) / 1e6;
        list->listView()->viewport()->removeEventFilter(&firstPaint);
        const auto at = [](LoadStage stage) { return reached[std::size_t(stage)]; };
        load.transfer = at(LoadStage::answerReceived);
        load.parse = at(LoadStage::answerParsed) - at(LoadStage::answerReceived);
        load.decode = at(LoadStage::answerDecoded) - at(LoadStage::answerParsed);
        load.model = at(LoadStage::contractsShown) - at(LoadStage::answerDecoded);
        load.beforePaint = firstPaint.at - at(LoadStage::contractsShown);
        load.paint = load.total - firstPaint.at;
        return load;
    };

#ifdef IXO_E2E_HISTORY
    const bool historyFigure = true;
#else
    const bool historyFigure = app.arguments().contains(QStringLiteral("--history"));
#endif
    if (historyFigure && !child) {
        std::vector<double> off;
        std::vector<double> on;
        ours(projectId);
        for (int round = 0; round < kRounds; ++round) {
            ours(QStringLiteral("__global__"));
            off.push_back(ours(projectId).total);
            QTemporaryDir folder;
            HistoryStore history(folder.path(), QStringLiteral("bench"));
            page.state()->setHistory(&history);
            ours(QStringLiteral("__global__"));
            on.push_back(ours(projectId).total);
            // The recording finishes before the next round begins.
            QFuture<int> written = history.flushed();
            (void)QTest::qWaitFor([&] { return written.isFinished(); }, 120000);
            page.state()->setHistory(nullptr);
        }
        const double ratio = median(on) / median(off);
        std::printf(
            "history on vs off, choice of the project to the list painted (all 10000 contracts "
            "new to the history): %.1f ms vs %.1f ms, ratio %.3f (target at most 1.05) %s\n",
            median(on), median(off), ratio, ratio <= 1.05 ? "ok" : "OVER");
        return 0;
    }

    if (child) {
        const Load load = ours(projectId);
        std::printf("%.3f", load.total);
        for (const double part : partsOf(load)) {
            std::printf(" %.3f", part);
        }
        std::printf("\n");
        return 0;
    }

    // curl's request: the same document, variables and headers (given in a
    // file only this user can read, not on its command line).
    QTemporaryFile headers;
    if (!headers.open()) {
        return 1;
    }
    headers.write("Content-Type: application/json\r\nX-Quorvane-Key: " + key.toUtf8() +
                  "\r\nX-Auth-Token: " + session->token.toUtf8() + "\r\nX-Corporation-Id: " +
                  session->corporationId.value_or(QString()).toUtf8() + "\r\n");
    headers.flush();
    const QByteArray body =
        QJsonDocument(
            QJsonObject{
                {QStringLiteral("query"), QString::fromUtf8(documents::contracts)},
                {QStringLiteral("variables"), QJsonObject{{QStringLiteral("projectId"), projectId},
                                                          {QStringLiteral("global"), false}}}})
            .toJson(QJsonDocument::Compact);
    QTemporaryFile bodyFile;
    if (!bodyFile.open()) {
        return 1;
    }
    bodyFile.write(body);
    bodyFile.flush();
    const auto curl = [&] {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(QStringLiteral("curl"),
                      {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                       QStringLiteral("-H"), QStringLiteral("@") + headers.fileName(),
                       QStringLiteral("--data-binary"), QStringLiteral("@") + bodyFile.fileName(),
                       url + QStringLiteral("/graphql")});
        process.waitForFinished(120000);
        return double(timer.nsecsElapsed()) / 1e6;
    };
    const auto cold = [&]() -> std::optional<Load> {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--cold-child")});
        process.write((url + '\n' + key + '\n' + email + '\n').toUtf8());
        process.closeWriteChannel();
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            return std::nullopt;
        }
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() != 7) {
            return std::nullopt;
        }
        const auto figure = [&figures](int at) { return figures[at].toDouble(); };
        return Load{figure(0), figure(1), figure(2), figure(3), figure(4), figure(5), figure(6)};
    };

    std::vector<Load> warm;
    std::vector<Load> colds;
    std::vector<double> curlTimes;
    curl();
    ours(projectId);
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours(QStringLiteral("__global__"));  // away, so the next choice loads again
        warm.push_back(ours(projectId));
        rows = list->model()->rowCount();
        curlTimes.push_back(curl());
        if (std::optional<Load> load = cold()) {
            colds.push_back(*load);
        }
        curlTimes.push_back(curl());
    }
    std::printf("10000 demo contracts (%d rows)\n", rows);
    printLoads("warm", warm, median(curlTimes));
    if (colds.empty()) {
        std::printf("cold: no child measured\n");
        return 1;
    }
    printLoads("cold", colds, median(curlTimes));
    return 0;
}
