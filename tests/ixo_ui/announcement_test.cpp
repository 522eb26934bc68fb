// Messages that appear by themselves reach screen readers as alerts, once per
// text they show.

#include "announcement.h"
#include "error_banner.h"
#include "snackbar.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace ixo::ui;

namespace {

// The alerts raised since the last take(): what each one's object says.
QStringList alerts;

// Qt takes a plain function as its update handler, so the alerts go into a file-level list. The
// name is read while the event is delivered, and an alert with no object leaves a marker that
// makes the comparison fail.
void hear(QAccessibleEvent* event) {
    if (event->type() == QAccessible::Alert) {
        QAccessibleInterface* heard = event->accessibleInterface();
        alerts.append(heard ? heard->text(QAccessible::Name) : QStringLiteral("<no object>"));
    }
}

// Returns the list and empties it, so each comparison covers only what was raised since the one
// before.
QStringList take() {
    return std::exchange(alerts, {});
}

}  // namespace

// Every test works in its own shown window and compares take() with an exact list, so a surplus
// alert fails it as well as a missing one.
class AnnouncementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Qt turns accessibility on once the accessibility bus is up (with
        // QT_LINUX_ACCESSIBILITY_ALWAYS_ON, also with no screen reader).
        QDBusConnection::sessionBus().interface()->startService(QStringLiteral("org.a11y.Bus"));
        // Activation comes some time after the service has started, so it is polled.
        QTRY_VERIFY(QAccessible::isActive());
    }

    void init() {
        // Drops what the previous test or its cleanup may have left.
        alerts.clear();
        QAccessible::installUpdateHandler(hear);
        _window = std::make_unique<QWidget>();
        _window->resize(640, 480);
        _layout = new QVBoxLayout(_window.get());
        _window->show();
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup() {
        // The window goes while hear() is still installed; nullptr then restores Qt's own
        // handling.
        _window.reset();
        QAccessible::installUpdateHandler(nullptr);
    }

    void labelSaysEachNewTextOnce() {
        auto* label = new QLabel;
        // An explicit hide() keeps the layout from showing the label once it is added.
        label->hide();
        _layout->addWidget(label);
        makeAlert(label);
        label->setText(QStringLiteral("Preencha todos os campos"));
        announce(label);
        QCOMPARE(take(), QStringList());  // hidden: nothing to hear yet

        label->show();
        QCOMPARE(take(), QStringList{QStringLiteral("Preencha todos os campos")});
        // This text was said when the label appeared, so announcing it again adds nothing.
        announce(label);
        QCOMPARE(take(), QStringList());

        label->setText(QStringLiteral("Senha incorreta"));
        announce(label);
        QCOMPARE(take(), QStringList{QStringLiteral("Senha incorreta")});

        // Appearing again counts as news, even with the same text and no call to announce().
        label->hide();
        label->show();
        QCOMPARE(take(), QStringList{QStringLiteral("Senha incorreta")});

        // The label is still visible here; an empty text alone raises no alert.
        label->setText(QString());
        announce(label);
        QCOMPARE(take(), QStringList());

        QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(label);
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
    }

    void richTextIsSaidWithoutMarkup() {
        auto* label = new QLabel;
        _layout->addWidget(label);
        makeAlert(label);
        label->setText(QStringLiteral("Sincronização: <a href=\"c-1\">Listar pedidos</a> criado"));
        // Adding a child to a shown window's layout only queues its showing; show() does it at
        // once, before take() looks.
        label->show();
        QCOMPARE(take(), QStringList{QStringLiteral("Sincronização: Listar pedidos criado")});
        QCOMPARE(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name),
                 QStringLiteral("Sincronização: Listar pedidos criado"));
    }

    // Unlike the label, a repeated text is said again here, because each show() is a message of
    // its own.
    void bottomMessageIsSaidEachTimeItIsGiven() {
        Snackbar::show(_window.get(), QStringLiteral("Contrato salvo"));
        QCOMPARE(take(), QStringList{QStringLiteral("Contrato salvo")});
        Snackbar::show(_window.get(), QStringLiteral("Contrato salvo"));
        QCOMPARE(take(), QStringList{QStringLiteral("Contrato salvo")});
        Snackbar::show(_window.get(), QStringLiteral("Contrato excluído"));
        QCOMPARE(take(), QStringList{QStringLiteral("Contrato excluído")});
    }

    void bannerIsSaidWhenItShowsAndWhenItsTextChanges() {
        auto* banner = new ErrorBanner;
        banner->hide();
        _layout->addWidget(banner);
        banner->setText(QStringLiteral("Não foi possível carregar os contratos"));
        QCOMPARE(take(), QStringList());
        banner->show();
        QCOMPARE(take(), QStringList{QStringLiteral("Não foi possível carregar os contratos")});
        // The same text on a visible banner is silent; only the different one below raises an
        // alert. The banner does this itself, with no announce() in the test.
        banner->setText(QStringLiteral("Não foi possível carregar os contratos"));
        QCOMPARE(take(), QStringList());
        banner->setText(QStringLiteral("Tempo esgotado"));
        QCOMPARE(take(), QStringList{QStringLiteral("Tempo esgotado")});
    }

private:
    std::unique_ptr<QWidget> _window;
    QVBoxLayout* _layout = nullptr;
};

QTEST_MAIN(AnnouncementTest)
#include "announcement_test.moc"
