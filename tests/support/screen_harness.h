#pragma once

#include "fake_backend.h"
#include "memory_secret_store.h"
#include "services/workspace_store.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <stdexcept>

namespace ixo::ui {
class ModalHost;
class Navigator;
}  // namespace ixo::ui

namespace ixo {
class IxoClient;
}

namespace ixo::test {

// Thrown by the harness when what a test reaches for is not there; the test
// has already been failed with the reason when it arrives.
class HarnessFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fails the running test with `message` and leaves it at once.
[[noreturn]] void failNow(const QString& message, const char* file = __builtin_FILE(),
                          int line = __builtin_LINE());

// A window with a navigation stack and a modal host, as the application has
// them, a workspace store on a temporary data folder and the in-memory secret
// store, and the loopback fake backend. Every screen test of every library
// uses it; screens receive `store` and a client of `backend` from the test.
class ScreenHarness {
public:
    ScreenHarness();
    ~ScreenHarness();
    ScreenHarness(const ScreenHarness&) = delete;
    ScreenHarness& operator=(const ScreenHarness&) = delete;

    QTemporaryDir folder;
    std::shared_ptr<MemorySecretStore> secrets;
    WorkspaceStore store;
    FakeBackend backend;
    std::unique_ptr<QWidget> window;
    ui::Navigator* navigator;

    // A client of the fake backend that carries a session of "corp-9".
    IxoClient signedInClient() const;

    // The child of the window with that object name (the visible one when
    // several share it); fails the test at once when there is none.
    template <typename W = QWidget>
    W* find(const QString& objectName) const {
        W* found = nullptr;
        for (W* widget : window->findChildren<W*>(objectName)) {
            if (widget->isVisible()) {
                return widget;
            }
            found = found ? found : widget;
        }
        if (found == nullptr) {
            failNow(QStringLiteral("no widget named \"%1\"").arg(objectName));
        }
        return found;
    }

    // The visible widget with that object name, or null (for "is it shown?").
    QWidget* visible(const QString& objectName) const;

    // Types into a text input (a QLineEdit or a toolkit field around one, or
    // a multi-line input) found by object name.
    void type(const QString& inputName, const QString& text) const;
    // Clicks the button found by object name; fails at once when it is
    // hidden or disabled, since no user could click it.
    void click(const QString& buttonName) const;

    ui::ModalHost* modalHost() const;  // null before any dialog was opened
    int dialogCount() const;
    QWidget* topDialog() const;  // null when none is open

    // The workspaces file's text, or empty when it does not exist.
    QByteArray fileText() const;

    // Lets what is under way come to its end, so that a test can show that
    // nothing (more) happened: delivers what was handed on through the event
    // loop, then waits until the secret store has completed every call, the
    // fake has written every answer it owes and every request of the
    // program's clients has its answer read and handled (held answers stay
    // held, and so do their requests). Goes round again while a round
    // started anything new.
    void settle();

private:
    class NetworkWatch;
    std::unique_ptr<NetworkWatch> _network;
};

}  // namespace ixo::test
