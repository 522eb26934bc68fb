#pragma once

#include "fake_backend.h"
#include "memory_secret_store.h"
#include "services/workspace_store.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace ixo::ui {
class Navigator;
}

namespace ixo::test {

// A window with a navigation stack, as the application has it, over a store
// on a temporary folder and the in-memory secret store (which becomes the
// application's store for the harness's lifetime), and a fake backend.
class ScreenHarness {
public:
    ScreenHarness();
    ~ScreenHarness();

    QTemporaryDir folder;
    std::shared_ptr<MemorySecretStore> secrets;
    WorkspaceStore store;
    FakeBackend backend;
    std::unique_ptr<QWidget> window;
    ui::Navigator* navigator;

    // The child of the window with that object name; fails the test if none.
    template <typename W>
    W* find(const QString& objectName) const {
        W* widget = window->findChild<W*>(objectName);
        if (!widget) {
            QTest::qFail(qPrintable("no widget named " + objectName), __FILE__, __LINE__);
        }
        return widget;
    }

    // The widget with that object name if one exists and is visible.
    QWidget* visible(const QString& objectName) const;

    // Types into a text field (an ixo::ui::TextField) found by object name.
    void type(const QString& fieldName, const QString& text) const;
    void click(const QString& buttonName) const;

    // The workspaces file's text, or empty when it does not exist.
    QByteArray fileText() const;
};

}  // namespace ixo::test
