// The editor against the reference backend holding 10,000 generated contracts
// in its demo project: from the choice of the project to the contract list
// painted, beside the same request made by curl, a bare HTTP client on the
// same machine. Prints the medians and their ratio.

#include "backend_process.h"

#include "client/documents.h"
#include "client/ixo_client.h"
#include "item_models/contract_list_model.h"
#include "ixo_editor_page.h"
#include "widgets/contract_list_view.h"

#include "dropdown.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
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

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    ixo::test::BackendProcess backend(
        kPassword, {QStringLiteral("--demo-contracts"), QStringLiteral("10000")});
    if (backend.url().isEmpty()) {
        std::fprintf(stderr, "the reference backend did not start: %s\n",
                     qPrintable(backend.error()));
        return 1;
    }
    const IxoClient anonymous(backend.url(), backend.key());
    const std::optional<IxoSession> session = wait(anonymous.login(backend.email(), kPassword));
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

    // curl's request: the same document, variables and headers (given in a
    // file only this user can read, not on its command line).
    QTemporaryFile headers;
    if (!headers.open()) {
        return 1;
    }
    headers.write("Content-Type: application/json\r\nX-Quorvane-Key: " + backend.key().toUtf8() +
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
                       backend.url() + QStringLiteral("/graphql")});
        process.waitForFinished(120000);
        return double(timer.nsecsElapsed()) / 1e6;
    };

    IxoEditorPage page(client);
    page.resize(1280, 760);
    page.show();
    (void)QTest::qWaitFor(
        [&] { return page.findChild<QWidget*>(QStringLiteral("editorContent"))->isVisible(); },
        120000);
    auto* picker = page.findChild<ui::Dropdown*>(QStringLiteral("projectSelector"));
    auto* list = page.findChild<ContractListView*>(QStringLiteral("contractListView"));
    const auto ours = [&](const QString& entry) {
        QElapsedTimer timer;
        timer.start();
        const int index = picker->findData(entry);
        picker->setCurrentIndex(index);
        emit picker->activated(index);
        (void)QTest::qWaitFor(
            [&] { return page.findChild<QWidget*>(QStringLiteral("editorContent"))->isVisible(); },
            120000);
        QPixmap painted = list->grab();
        return double(timer.nsecsElapsed()) / 1e6;
    };

    std::vector<double> pageTimes;
    std::vector<double> curlTimes;
    curl();
    ours(projectId);
    int rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        ours(QStringLiteral("__global__"));  // away, so the next choice loads again
        pageTimes.push_back(ours(projectId));
        rows = list->model()->rowCount();
        curlTimes.push_back(curl());
    }
    const double ratio = median(pageTimes) / median(curlTimes);
    std::printf(
        "10000 demo contracts (%d rows), choice of the project to the list painted: %.1f ms vs "
        "curl %.1f ms, ratio %.2f (target at most 1.5) %s\n",
        rows, median(pageTimes), median(curlTimes), ratio, ratio <= 1.5 ? "ok" : "OVER");
    return 0;
}
