/*
 * Builds a window around a navigator and lets a test find, type into and click its widgets,
 * throwing once something is not there. NetworkWatch filters the application's events to learn of
 * connection objects, whoever makes them. settle() combines its count of unfinished replies with
 * the counts of the secret store and the fake backend, and returns only after a round that changed
 * nothing.
 */
#include "screen_harness.h"

#include "client/ixo_client.h"
#include "models/ixo_session.h"

#include "modal_host.h"
#include "navigator.h"
#include "text_area.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace ixo::test {

// qFail records the failure and returns, so the throw is what ends the test. By default the place
// reported is the line that calls failNow, which for the harness's own checks lies in the harness.
void failNow(const QString& message, const char* file, int line) {
    QTest::qFail(qPrintable(message), file, line);
    throw HarnessFailure(message.toStdString());
}

// Finds the connection objects of the program's clients as they are made
// (each gets its cookie jar as a child at once) and tells how many of their
// requests are still waiting for an answer: every request is a reply, a
// child of its connection object, from the moment it is handed to Qt until
// it is gone.
class ScreenHarness::NetworkWatch : public QObject {
public:
    NetworkWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~NetworkWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    int unfinished() const {
        int count = 0;
        for (const QPointer<QNetworkAccessManager>& manager : _managers) {
            // The pointer turns null when a client's connection object is destroyed, so an ended
            // client counts for nothing.
            if (manager) {
                const auto replies =
                    manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly);
                count += int(std::count_if(replies.begin(), replies.end(),
                                           [](QNetworkReply* r) { return !r->isFinished(); }));
            }
        }
        return count;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* manager = qobject_cast<QNetworkAccessManager*>(watched);
                manager && !_managers.contains(manager)) {
                _managers.append(manager);
            }
        }
        // False lets the event go on to its receiver; the filter only looks.
        return false;
    }

private:
    QList<QPointer<QNetworkAccessManager>> _managers;
};

// Members are initialised in the header's order, so folder and secrets must stay declared before
// store, which is built from both. The watch needs a running application object and sees only
// connection objects that gain a child after this point.
ScreenHarness::ScreenHarness()
    : secrets(std::make_shared<MemorySecretStore>()),
      store(secrets, folder.path()),
      window(std::make_unique<QWidget>()),
      _network(std::make_unique<NetworkWatch>()) {
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new ui::Navigator(window.get());
    layout->addWidget(navigator);
    window->resize(1000, 720);
    window->show();
}

ScreenHarness::~ScreenHarness() {
    // Done here rather than left to the member destructors, so that the store, the secrets and the
    // backend still exist while the events below are delivered.
    window.reset();
    // Screens and dialogs closed with the window tell their waiting callers
    // on the next turn: let them hear it and end, so nothing is left waiting.
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, because the plain call above can leave them queued
    // when no event loop is running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

IxoClient ScreenHarness::signedInClient() const {
    IxoSession session;
    session.id = QStringLiteral("u-1");
    session.token = QStringLiteral("tok-1");
    session.email = QStringLiteral("ana@example.com");
    session.corporationId = QStringLiteral("corp-9");
    session.name = QStringLiteral("Ana Souza");
    return IxoClient(backend.url(), QStringLiteral("key-1")).withSession(session);
}

QWidget* ScreenHarness::visible(const QString& objectName) const {
    const auto widgets = window->findChildren<QWidget*>(objectName);
    for (QWidget* widget : widgets) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void ScreenHarness::type(const QString& inputName, const QString& text) const {
    QWidget* input = find<QWidget>(inputName);
    if (auto* field = qobject_cast<ui::TextField*>(input)) {
        input = field->lineEdit();
    } else if (auto* area = qobject_cast<ui::TextArea*>(input)) {
        input = area->textEdit();
    }
    // Checked after unwrapping, since the keys must go to the inner editor and not to the field
    // around it.
    if (!qobject_cast<QLineEdit*>(input) && !qobject_cast<QPlainTextEdit*>(input)) {
        failNow(QStringLiteral("\"%1\" is no text input").arg(inputName));
    }
    QTest::keyClicks(input, text);
}

void ScreenHarness::click(const QString& buttonName) const {
    auto* button = find<QAbstractButton>(buttonName);
    // find() falls back to a hidden widget when no visible one has the name, so visibility has to
    // be tested here as well.
    if (!button->isVisible() || !button->isEnabled()) {
        failNow(QStringLiteral("\"%1\" cannot be clicked now").arg(buttonName));
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

ui::ModalHost* ScreenHarness::modalHost() const {
    return ui::ModalHost::find(window.get());
}

int ScreenHarness::dialogCount() const {
    ui::ModalHost* host = modalHost();
    return host ? host->count() : 0;
}

QWidget* ScreenHarness::topDialog() const {
    ui::ModalHost* host = modalHost();
    return host ? host->topDialog() : nullptr;
}

QByteArray ScreenHarness::fileText() const {
    QFile file(folder.filePath(QStringLiteral("workspaces.yaml")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void ScreenHarness::settle() {
    const auto state = [this] {
        return std::tuple(secrets->calls().size(), backend.requests().size(),
                          backend.answeredCount());
    };
    for (int round = 0;; ++round) {
        // Rounds 0 to 9 may each start new work; after that the test fails instead of looping
        // forever.
        if (round == 10) {
            failNow(QStringLiteral("the screens keep starting new work"));
        }
        const auto before = state();
        QCoreApplication::sendPostedEvents();
        if (!QTest::qWaitFor([this] { return secrets->pendingCount() == 0; })) {
            failNow(QStringLiteral("the secret store never completed its calls"));
        }
        // A request just sent may be unknown to the fake: owed and held are both 0, yet one reply
        // is unfinished, and 1 <= 0 keeps the wait going. With one answer held, one unfinished
        // reply is accepted. Fewer are fine too, as a client may be gone before its answer is
        // released.
        if (!QTest::qWaitFor([this] {
                return backend.owedCount() == backend.heldCount() &&
                       _network->unfinished() <= backend.heldCount();
            })) {
            failNow(QStringLiteral("requests of the clients never got their answers"));
        }
        QCoreApplication::sendPostedEvents();
        // Handling an answer can start another call or request, so the counts are compared with
        // those from the start of the round.
        if (state() == before && secrets->pendingCount() == 0 &&
            _network->unfinished() <= backend.heldCount()) {
            return;
        }
    }
}

}  // namespace ixo::test
