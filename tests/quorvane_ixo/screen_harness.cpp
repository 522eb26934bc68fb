/*
 * Sets up a shown window with a navigator over a temporary store, which it installs as the
 * application's store, and lets tests find, type into and click widgets by object name.
 */
#include "screen_harness.h"

#include "navigator.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>

namespace ixo::test {

ScreenHarness::ScreenHarness()
    : secrets(std::make_shared<MemorySecretStore>()),
      store(secrets, folder.path()),
      window(std::make_unique<QWidget>()) {
    WorkspaceStore::replaceInstance(store);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    navigator = new ui::Navigator(window.get());
    layout->addWidget(navigator);
    window->resize(1000, 720);
    window->show();
}

ScreenHarness::~ScreenHarness() {
    // The widgets go first, while the replaced store is still installed; the store member itself
    // outlives this body.
    window.reset();
    WorkspaceStore::replaceInstance(std::nullopt);
}

QWidget* ScreenHarness::visible(const QString& objectName) const {
    const auto widgets = window->findChildren<QWidget*>(objectName);
    // Several widgets may share a name, so hidden ones are passed over instead of taking the first
    // match as find does.
    for (QWidget* widget : widgets) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

void ScreenHarness::type(const QString& fieldName, const QString& text) const {
    auto* field = find<ui::TextField>(fieldName);
    // find has already failed the test; this avoids a null dereference.
    if (!field) {
        return;
    }
    QTest::keyClicks(field->lineEdit(), text);
}

void ScreenHarness::click(const QString& buttonName) const {
    if (auto* button = find<QAbstractButton>(buttonName)) {
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

QByteArray ScreenHarness::fileText() const {
    QFile file(folder.filePath(QStringLiteral("workspaces.yaml")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace ixo::test
