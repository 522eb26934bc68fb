// The application's root, the shared text field and the program's window.

#include "screen_harness.h"

#include "main_host_window.h"
#include "quorvane_ixo_app.h"
#include "screens/auth_gate_screen.h"
#include "screens/workspace_list_screen.h"
#include "widgets/ixo_text_field.h"

#include "await.h"
#include "icon_button.h"
#include "navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace ixo;
using namespace ixo::test;

// Drives the real root widget, text field and host window through Qt's event handling and checks
// what a user would see. Qt Test runs init() and cleanup() around each test, and around each data
// row, so stored workspaces and tokens live in a harness that is rebuilt between runs. The tests
// run in the order they are declared, and the last one relies on that because it changes an
// application-wide setting and ends the event loop.
class AppShellTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ScreenHarness> h;

private slots:
    // The application's theme, locale and identity, as the program has them.
    void initTestCase() { QuorvaneIxoApp::prepareApplication(); }
    void init() {
        h = std::make_unique<ScreenHarness>();
        // Only the windows a test opens itself are shown.
        h->window->hide();
    }
    void cleanup() { h.reset(); }

    void authGateComesFirst_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("nothing stored") << false;
        QTest::newRow("signed-in workspace stored") << true;
    }

    void authGateComesFirst() {
        QFETCH(bool, signedIn);
        // Both entries are in place before the app is built, so its start-up can find them. The
        // secret's key ends in the workspace's id, here ws-1, and the two must stay in step.
        if (signedIn) {
            await(h->store.upsert(Workspace(QStringLiteral("ws-1"), QStringLiteral("Ana"),
                                            QStringLiteral("https://a.example"))));
            h->secrets->setEntry(QStringLiteral("ixo_token_ws-1"), QStringLiteral("tok"));
        }
        QuorvaneIxoApp app(h->store);
        QCOMPARE(app.windowTitle(), QStringLiteral("Quorvane Ixo"));
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        app.show();
        // The gate is on top right after show() even for a stored sign-in, because the event loop
        // has not run yet. QTRY_VERIFY then runs it until the expected screen appears. A final
        // depth of 1 means the list replaced the gate, as pushing it on top would give 2.
        QCOMPARE(app.navigator()->depth(), 1);
        QVERIFY(qobject_cast<AuthGateScreen*>(app.navigator()->current()));
        if (signedIn) {
            QTRY_VERIFY(qobject_cast<WorkspaceListScreen*>(app.navigator()->current()));
        } else {
            QTRY_VERIFY(app.findChild<QWidget*>(QStringLiteral("signInButton"))->isVisible());
        }
        QCOMPARE(app.navigator()->depth(), 1);
    }

    void obscureFieldShowsOneBulletPerCharacter() {
        IxoTextField field(QStringLiteral("Senha"), true);
        field.show();
        QCOMPARE(field.displayText(), QString());
        QVERIFY(!field.isLabelFloating());
        QTest::keyClicks(field.lineEdit(), QStringLiteral("a1-\""));
        QCOMPARE(field.displayText(), QStringLiteral("••••"));
        QCOMPARE(field.text(), QStringLiteral("a1-\""));

        // The show/hide button flips the bullets and its icon, keeping the text.
        ui::IconButton* toggle =
            field.addVisibilityToggle(QStringLiteral("toggle"), QStringLiteral("senha"));
        QCOMPARE(field.trailing(), toggle);
        QCOMPARE(toggle->iconName(), QStringLiteral("visibility_off"));
        // Set on the field, not by a click, so this checks that the icon follows the field's
        // state.
        field.setTextHidden(false);
        QCOMPARE(field.displayText(), QStringLiteral("a1-\""));
        QCOMPARE(toggle->iconName(), QStringLiteral("visibility"));
    }

    void fieldWithoutTrailingShowsNothingAtItsRightEnd() {
        IxoTextField plain(QStringLiteral("Nome"), false);
        auto* trailing = new ui::IconButton(QStringLiteral("visibility"));
        IxoTextField withTrailing(QStringLiteral("Nome"), false, trailing);
        // Geometry is only compared once the fields are exposed and laid out. At a width of 300
        // the right-edge limit is 276.
        for (IxoTextField* field : {&plain, &withTrailing}) {
            field->resize(300, field->sizeHint().height());
            field->show();
            QVERIFY(QTest::qWaitForWindowExposed(field));
        }
        QCOMPARE(plain.inputKind(), IxoTextField::InputKind::Text);
        QCOMPARE(plain.trailing(), nullptr);
        // findChildren searches recursively, so a hidden or nested extra widget would fail this
        // too.
        QCOMPARE(plain.findChildren<QWidget*>(), QList<QWidget*>{plain.lineEdit()});
        // The input reaches the box's inner margin; with a trailing widget it
        // stops before it.
        QVERIFY(plain.lineEdit()->geometry().right() > plain.width() - 24);
        QVERIFY(withTrailing.lineEdit()->geometry().right() < trailing->geometry().left());
        QVERIFY(trailing->geometry().right() > withTrailing.width() - 24);
    }

    void hostWindowKeepsItsInitialSize() {
        MainHostWindow window(new QuorvaneIxoApp(h->store));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.size(), MainHostWindow::initialSize);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvane Ixo"));
        QVERIFY(qobject_cast<QuorvaneIxoApp*>(window.centralWidget()));
        // The root would have chosen another size.
        QVERIFY(window.centralWidget()->sizeHint() != MainHostWindow::initialSize);
        QVERIFY(window.sizeHint() != MainHostWindow::initialSize);
    }

    // Last: it runs the application's own loop and ends it.
    void closingHostWindowQuits() {
        // With Qt's own quitting off, closing the window must itself end the loop with 0.
        QApplication::setQuitOnLastWindowClosed(false);
        // Created with new because WA_DeleteOnClose deletes it; the QPointer turns null when that
        // happens.
        QPointer<MainHostWindow> window = new MainHostWindow(new QuorvaneIxoApp(h->store));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Fires only once exec() is running; a quit requested before that would be lost.
        QTimer::singleShot(0, window, &QWidget::close);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        // Still active means the loop ended before the 10-second guard, which would otherwise exit
        // with 1 instead of hanging.
        QVERIFY(guard.isActive());
        QTRY_VERIFY(!window);
    }
};

QTEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
