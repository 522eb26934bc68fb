/*
 * Checks the screen stack of Navigator and the results it gives to waiting coroutines. A push, pop
 * or replacement changes the stack at once, while the caller of a removed screen resumes on a
 * later turn and the screen itself is destroyed by a deferred delete. The helpers nextTurn() and
 * processDeletes() run these two later steps separately, so the tests can look at the state before
 * and after each. Screens are plain widgets with a TopBar, whose back control must follow the
 * depth of the stack.
 */
#include "navigator.h"
#include "icon_button.h"
#include "theme.h"
#include "top_bar.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace ixo::ui;

namespace {

// A screen as the App builds them: a top bar over a body.
QWidget* makeScreen(const QString& name) {
    // Made without a parent; pushing it hands it to the navigator. The object name lets a test
    // recognise a screen it kept no pointer to.
    auto* screen = new QWidget;
    screen->setObjectName(name);
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(new TopBar(name));
    layout->addStretch(1);
    return screen;
}

IconButton* backOf(QWidget* screen) {
    // Finds the button even while it is hidden, so callers test isVisible() and not the pointer.
    // Works only on screens with a TopBar, as makeScreen() builds them.
    return screen->findChild<TopBar*>()->findChild<IconButton*>(QStringLiteral("ixoBack"));
}

void processDeletes() {
    // Removed screens stay alive until this runs; the type is named because nextTurn() leaves
    // deferred deletes queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One turn of the event loop: what was queued during the last one runs.
void nextTurn() {
    QCoreApplication::sendPostedEvents();
}

// A caller waiting for a screen's result, counting how often it resumed.
struct Waiting {
    // The result is empty both before resuming and after a screen left without one; only this
    // count tells the two apart.
    int resumed = 0;
    std::optional<int> result;
};

// Runs at once as far as co_await, so the screen is already on the stack when this returns. The
// shared pointer is copied into the coroutine's frame and stays valid there however long the wait
// lasts.
QCoro::Task<> wait(Navigator* navigator, QWidget* screen, std::shared_ptr<Waiting> waiting) {
    waiting->result = co_await navigator->pushForResult<int>(screen);
    ++waiting->resumed;
}

}  // namespace

class NavigatorTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(*qApp); }

    void init() {
        _window = std::make_unique<QWidget>();
        _window->resize(480, 360);
        auto* layout = new QVBoxLayout(_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        _navigator = new Navigator;
        layout->addWidget(_navigator);
        _window->show();
        // The tests ask whether screens and back controls are visible, which needs a window that
        // is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(_window.get()));
    }

    void cleanup() {
        _window.reset();
        processDeletes();
    }

    void backControlOnlyWhenAScreenLiesBelow() {
        QWidget* root = makeScreen("root");
        _navigator->push(root);
        QVERIFY(!backOf(root)->isVisible());
        QVERIFY(!_navigator->canPop());
        // The last screen cannot be popped: pop() refuses and returns false, leaving the root in
        // place.
        QVERIFY(!_navigator->pop());

        QWidget* second = makeScreen("second");
        _navigator->push(second);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(_navigator->current(), second);
        QVERIFY(second->isVisible());
        // A covered screen is hidden, not removed, so the pop below can show it again.
        QVERIFY(!root->isVisible());
        QVERIFY(backOf(second)->isVisible());

        QPointer<QWidget> gone(second);
        // The button clicked belongs to the screen being removed. The screen must outlive its own
        // click handler, which is why it disappears from the stack now and is deleted only by
        // processDeletes().
        QTest::mouseClick(backOf(second), Qt::LeftButton);
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_navigator->current(), root);
        QVERIFY(root->isVisible());
        QVERIFY(!backOf(root)->isVisible());
        processDeletes();
        QVERIFY(gone.isNull());
    }

    // Two rows hand over a value and five remove the screen without one. Each of the five must
    // give an empty optional instead of leaving the caller waiting.
    void pushForResult_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("pop with a result") << "result" << std::optional<int>(42);
        QTest::newRow("finished from inside") << "finish" << std::optional<int>(7);
        QTest::newRow("back control") << "back" << std::optional<int>();
        QTest::newRow("back key") << "backKey" << std::optional<int>();
        QTest::newRow("pop without result") << "pop" << std::optional<int>();
        QTest::newRow("replaced") << "replace" << std::optional<int>();
        QTest::newRow("replaceAll") << "replaceAll" << std::optional<int>();
    }

    void pushForResult() {
        QFETCH(QString, how);
        QFETCH(std::optional<int>, expected);
        _navigator->push(makeScreen("root"));
        QWidget* child = makeScreen("child");
        auto task = _navigator->pushForResult<int>(child);
        QVERIFY(!task.isReady());
        QCOMPARE(_navigator->current(), child);

        if (how == "result") {
            QVERIFY(_navigator->pop(42));
        } else if (how == "finish") {
            // finish() accepts a widget inside the screen, here its top bar, and finds the
            // navigator from there.
            QWidget* inside = child->findChild<TopBar*>();
            // Only the top screen may close itself.
            QVERIFY(!Navigator::finish(_navigator->screenAt(0), 1));
            // The first call removes the screen with 7. The second finds it already gone and
            // returns false, so 8 never replaces the result.
            QVERIFY(Navigator::finish(inside, 7));
            QVERIFY(!Navigator::finish(inside, 8));
        } else if (how == "back") {
            QTest::mouseClick(backOf(child), Qt::LeftButton);
        } else if (how == "backKey") {
            // Sent to the window rather than to the child, so the key works without the focus
            // being in the screen.
            QTest::keySequence(_window.get(), QKeySequence::Back);
        } else if (how == "pop") {
            QVERIFY(_navigator->pop());
        } else if (how == "replace") {
            _navigator->replace(makeScreen("other"));
        } else {
            _navigator->replaceAll(makeScreen("other"));
        }
        // The caller resumes on the next turn, never inside the call that
        // removed the screen.
        QVERIFY(!task.isReady());
        nextTurn();
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(std::move(task)), expected);
    }

    void callerResumesWithTheStackInItsNewState() {
        QWidget* root = makeScreen("root");
        _navigator->push(root);
        // No real depth is negative, so -1 shows that the caller has not run yet.
        int depthSeen = -1;
        QWidget* currentSeen = nullptr;
        // This coroutine uses captures, which live in the lambda object. Keeping it in a named
        // variable until the task is done keeps them valid across the wait; a temporary would not.
        auto caller = [&]() -> QCoro::Task<> {
            co_await _navigator->pushForResult<QString>(makeScreen("child"));
            depthSeen = _navigator->depth();
            currentSeen = _navigator->current();
            // A caller may navigate again at once.
            _navigator->push(makeScreen("next"));
        };
        auto task = caller();
        // The stack goes from 2 to 1 here. The caller then sees depth 1 with the root on top, and
        // its own push brings the depth back to 2.
        _navigator->pop(QStringLiteral("done"));
        QCOMPARE(depthSeen, -1);
        nextTurn();
        QVERIFY(task.isReady());
        QCOMPARE(depthSeen, 1);
        QCOMPARE(currentSeen, root);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(_navigator->current()->objectName(), QStringLiteral("next"));
    }

    void replaceAllLeavesOnlyTheNewScreen() {
        // QPointers, so the test can tell a screen that is removed but still alive from one that
        // is deleted.
        QList<QPointer<QWidget>> old;
        for (const char* name : {"a", "b", "c"}) {
            QWidget* screen = makeScreen(name);
            old.append(screen);
            _navigator->push(screen);
        }
        // This caller waits on "d", the fourth screen and the top one. Replacing everything must
        // release it as well, with no value.
        auto waitingOnB = _navigator->pushForResult<int>(makeScreen("d"));
        QWidget* fresh = makeScreen("fresh");
        _navigator->replaceAll(fresh);
        QCOMPARE(_navigator->depth(), 1);
        QCOMPARE(_navigator->current(), fresh);
        QCOMPARE(_navigator->screenAt(0), fresh);
        QVERIFY(fresh->isVisible());
        // The new screen lies at the bottom, so it has no back control although four screens were
        // there before.
        QVERIFY(!backOf(fresh)->isVisible());
        nextTurn();
        QVERIFY(waitingOnB.isReady());
        QCOMPARE(QCoro::waitFor(std::move(waitingOnB)), std::optional<int>());
        // Until deleted, a removed screen finds no navigator to act on.
        QVERIFY(old[1] != nullptr);
        // Checked while the screen is still alive: late code in it gets a null navigator and
        // cannot pop the new screen by mistake.
        QCOMPARE(Navigator::of(old[1]), nullptr);
        QCOMPARE(Navigator::of(fresh), _navigator);
        processDeletes();
        for (const auto& screen : old) {
            QVERIFY(screen.isNull());
        }
    }

    void replaceKeepsTheScreensBelow() {
        QWidget* root = makeScreen("root");
        _navigator->push(root);
        QPointer<QWidget> top(makeScreen("top"));
        _navigator->push(top);
        QWidget* replacement = makeScreen("replacement");
        // Swaps the top only: the depth stays 2 and the root is untouched, so the back control is
        // still shown.
        _navigator->replace(replacement);
        QCOMPARE(_navigator->depth(), 2);
        QCOMPARE(_navigator->screenAt(0), root);
        QCOMPARE(_navigator->current(), replacement);
        QVERIFY(backOf(replacement)->isVisible());
        processDeletes();
        QVERIFY(top.isNull());
    }

    void destroyedNavigatorGivesNothing() {
        _navigator->push(makeScreen("root"));
        auto task = _navigator->pushForResult<int>(makeScreen("child"));
        _window.reset();
        // Not inside the destructor: on the next turn of the event loop.
        QVERIFY(!task.isReady());
        // The navigator is gone by now, so the empty result must reach the caller without it.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<int>());
    }

    // However often and however a screen leaves, its caller resumes once.
    void callerResumesOnceWhateverHappens_data() {
        // Where a value was given first, 5 must survive what follows: neither the destruction nor
        // the second finish() with 6 may change it. Without a value the result stays empty.
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("popped with a result, then the navigator destroyed")
            << "popThenDestroy" << std::optional<int>(5);
        QTest::newRow("finished twice in one turn") << "finishTwice" << std::optional<int>(5);
        QTest::newRow("removed by replaceAll, then destroyed")
            << "replaceAllThenDestroy" << std::optional<int>();
        QTest::newRow("destroyed while waiting") << "destroy" << std::optional<int>();
    }

    void callerResumesOnceWhateverHappens() {
        QFETCH(QString, how);
        QFETCH(std::optional<int>, expected);
        _navigator->push(makeScreen("root"));
        QWidget* child = makeScreen("child");
        auto waiting = std::make_shared<Waiting>();
        auto task = wait(_navigator, child, waiting);
        if (how == "popThenDestroy") {
            QVERIFY(_navigator->pop(5));
            // The caller's resumption is already queued when the navigator goes, so destruction
            // must neither cancel it nor queue another.
            _window.reset();
        } else if (how == "finishTwice") {
            QVERIFY(Navigator::finish(child, 5));
            QVERIFY(!Navigator::finish(child, 6));
        } else if (how == "replaceAllThenDestroy") {
            _navigator->replaceAll(makeScreen("other"));
            _window.reset();
        } else {
            _window.reset();
        }
        // Nothing resumes within the turn that removed the screen, whichever branch ran.
        QCOMPARE(waiting->resumed, 0);
        // One turn resumes the caller; the second gives a wrongly queued repeat the chance to
        // raise the count to 2.
        nextTurn();
        nextTurn();
        QCOMPARE(waiting->resumed, 1);
        QCOMPARE(waiting->result, expected);
        QVERIFY(task.isReady());
    }

private:
    std::unique_ptr<QWidget> _window;
    // Owned by the window through the layout, so it dangles after _window.reset() until init()
    // makes a new one.
    Navigator* _navigator = nullptr;
};

QTEST_MAIN(NavigatorTest)
#include "navigator_test.moc"
