// The harness's settle(), which the screen tests use to show that nothing
// (more) happened: it must not return while a client's request is on its way
// or an answer the fake wrote is still unread.

#include "screen_harness.h"

#include "client/ixo_client.h"

#include <QtTest>

#include <memory>

using namespace ixo;
using namespace ixo::test;

namespace {

// Asks for the projects as a screen would, and counts the answers it handled.
QCoro::Task<> fetchProjects(IxoClient client, std::shared_ptr<int> handled) {
    try {
        co_await client.getProjects();
    } catch (...) {
    }
    ++*handled;
}

QCoro::Task<> writeSecret(std::shared_ptr<MemorySecretStore> secrets,
                          std::shared_ptr<int> written) {
    co_await secrets->write(QStringLiteral("k"), QStringLiteral("v"));
    ++*written;
}

}  // namespace

class ScreenHarnessTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        h = std::make_unique<ScreenHarness>();
        h->backend.on(QStringLiteral("projects"),
                      FakeAnswer::data({{"projects", nlohmann::ordered_json::array()}}));
    }
    void cleanup() { h.reset(); }

    // Each client makes its own connection object, as the screens' clients do.
    void settleWaitsForARequestJustHandedOver() {
        auto handled = std::make_shared<int>(0);
        fetchProjects(IxoClient(h->backend.url(), QStringLiteral("k")), handled);
        h->settle();
        QCOMPARE(h->backend.requests().size(), 1);
        QCOMPARE(*handled, 1);
    }

    void settleWaitsForAReleasedAnswerToBeHandled() {
        auto handled = std::make_shared<int>(0);
        h->backend.hold();
        fetchProjects(IxoClient(h->backend.url(), QStringLiteral("k")), handled);
        QVERIFY(h->backend.waitForRequests(1));
        // A held answer stays held: settling leaves it alone.
        h->settle();
        QCOMPARE(*handled, 0);
        h->backend.release();
        h->settle();
        QCOMPARE(*handled, 1);
    }

    void settleWaitsForTheSecretStore() {
        h->secrets->setLatency(std::chrono::milliseconds(50));
        auto written = std::make_shared<int>(0);
        writeSecret(h->secrets, written);
        h->settle();
        QCOMPARE(*written, 1);
    }

private:
    std::unique_ptr<ScreenHarness> h;
};

QTEST_MAIN(ScreenHarnessTest)
#include "screen_harness_test.moc"
