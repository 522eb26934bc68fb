/*
 * Checks how ModalHost shows dialogs over a window and gives their result to a waiting coroutine.
 * A dialog closes at once, but its caller resumes on a later turn of the event loop, and the
 * closed widgets are deleted later still; the tests therefore look at the state in between and
 * then send the posted events themselves. Each test starts in an active window with the focus in a
 * line edit, because getting the focus back is part of what is checked.
 */
#include "modal_host.h"
#include "dialog.h"
#include "text_field.h"
#include "theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace ixo::ui;

namespace {

// A form dialog: two inputs, "Cancelar" and "Salvar" (which closes with the
// first input's text).
class FormDialog : public Dialog {
public:
    FormDialog() : Dialog(QStringLiteral("Form")) {
        name = new TextField(QStringLiteral("Nome"));
        name->setObjectName(QStringLiteral("nameField"));
        other = new TextField(QStringLiteral("Outro"));
        // The order of adding puts the first input where the focus is expected to enter.
        contentLayout()->addWidget(name);
        contentLayout()->addWidget(other);
        cancel = addButton(QStringLiteral("Cancelar"), Button::Kind::Text);
        save = addButton(QStringLiteral("Salvar"), Button::Kind::Filled);
        connect(cancel, &QPushButton::clicked, this, &Dialog::reject);
        // The text is passed as a QString, the type the tests wait for with show<QString>().
        // Cancelling passes no value.
        connect(save, &QPushButton::clicked, this, [this] { accept(name->text()); });
    }
    TextField* name;
    TextField* other;
    Button* cancel;
    Button* save;
};

}  // namespace

class ModalHostTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(*qApp); }

    void init() {
        _window = std::make_unique<QWidget>();
        _window->resize(640, 480);
        auto* layout = new QVBoxLayout(_window.get());
        _below = new QLineEdit;
        _below->setObjectName(QStringLiteral("below"));
        layout->addWidget(_below);
        layout->addStretch(1);
        _window->show();
        _window->activateWindow();
        // Focus is given only in an active window, and the key events below go to the focused
        // widget, so both are waited for.
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
        _below->setFocus();
        QTRY_VERIFY(_below->hasFocus());
    }

    void cleanup() {
        _window.reset();
        // Deferred deletes are named explicitly: a plain sendPostedEvents() at this loop level
        // leaves them queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Only "save" carries a value. The other three expect an empty optional, which differs from an
    // empty QString, so leaving cannot be mistaken for saving a blank name.
    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("backdrop click") << "backdrop" << std::optional<QString>();
        QTest::newRow("escape") << "escape" << std::optional<QString>();
        QTest::newRow("cancel") << "cancel" << std::optional<QString>();
        QTest::newRow("save") << "save" << std::optional<QString>(QStringLiteral("abc"));
    }

    void closing() {
        QFETCH(QString, how);
        QFETCH(std::optional<QString>, expected);
        auto* dialog = new FormDialog;
        // The context widget only tells which window to cover; here it is also the widget that had
        // the focus.
        auto task = ModalHost::show<QString>(_below, dialog);
        ModalHost* host = ModalHost::find(_window.get());
        QVERIFY(host != nullptr);
        QCOMPARE(host->count(), 1);
        QVERIFY(dialog->isVisible());
        QTest::keyClicks(dialog->name->lineEdit(), "abc");

        // A click inside the dialog, off its controls, closes nothing.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, dialog->height() / 2));
        QVERIFY(!task.isReady());

        // A QPointer, because the barrier is looked at after closing and must turn null once it is
        // deleted.
        QPointer<QWidget> barrier = host->topBarrier();
        if (how == "backdrop") {
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        } else if (how == "escape") {
            // Sent to the focused input, so Escape has to take effect from inside the dialog.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        } else if (how == "cancel") {
            QTest::mouseClick(dialog->cancel, Qt::LeftButton);
        } else {
            QTest::mouseClick(dialog->save, Qt::LeftButton);
        }
        // The caller resumes on the next turn, not inside the closing call.
        QVERIFY(!task.isReady());
        QCoreApplication::sendPostedEvents();
        QVERIFY(task.isReady());
        QCOMPARE(QCoro::waitFor(std::move(task)), expected);
        // The host stays usable with no dialog in it. The barrier goes in two steps: hidden at
        // once, and destroyed only when the deferred deletes run.
        QCOMPARE(host->count(), 0);
        QVERIFY(!barrier->isVisible());
        QTRY_VERIFY(_below->hasFocus());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(barrier.isNull());
    }

    void focusEntersAndTabStaysInside() {
        auto* dialog = new FormDialog;
        auto task = ModalHost::show<QString>(_below, dialog);
        QTRY_COMPARE(QApplication::focusWidget(), dialog->name->lineEdit());
        QList<QWidget*> visited;
        // Eight steps over four controls go round twice, so the wrap from the last control to the
        // first is covered too.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(dialog->isAncestorOf(focus), qPrintable(focus->objectName()));
            if (!visited.contains(focus)) {
                visited.append(focus);
            }
        }
        // Both inputs and both buttons, and nothing else.
        QCOMPARE(visited.size(), 4);
        // Only staying inside is checked for the backward direction, not which control is reached.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        ModalHost::dismiss(dialog);
        // waitFor() runs the event loop until the task ends, so no posted events need sending by
        // hand.
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QString>());
    }

    // Both the main Return key and the keypad's Enter are pressed in a filled input; neither may
    // close the dialog or change the text. The dialog is then dismissed so that its task ends
    // before the window goes.
    void returnDoesNotSubmit() {
        auto* dialog = new FormDialog;
        auto task = ModalHost::show<QString>(_below, dialog);
        QTest::keyClicks(dialog->name->lineEdit(), "abc");
        QTest::keyClick(dialog->name->lineEdit(), Qt::Key_Return);
        QTest::keyClick(dialog->name->lineEdit(), Qt::Key_Enter);
        QVERIFY(!task.isReady());
        QCOMPARE(dialog->name->text(), QStringLiteral("abc"));
        ModalHost::dismiss(dialog);
        QCoreApplication::sendPostedEvents();
        QVERIFY(task.isReady());
    }

    // A dialog accepted and destroyed in the same turn gives its caller the
    // result, once.
    void acceptedThenDestroyedResumesOnceWithTheResult() {
        auto* dialog = new FormDialog;
        auto resumed = std::make_shared<int>(0);
        auto result = std::make_shared<std::optional<QString>>();
        // Everything comes in as parameters, which are copied into the coroutine's frame; captures
        // would live in the lambda object instead. The shared pointers keep count and result valid
        // for both sides.
        auto caller = [](QWidget* context, QWidget* d, std::shared_ptr<int> count,
                         std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
            *out = co_await ModalHost::show<QString>(context, d);
            ++*count;
        };
        auto task = caller(_below, dialog, resumed, result);
        // The first close decides the result. finish() returns true for it, and dismiss() returns
        // false because the dialog is no longer open, so "kept" stands.
        QVERIFY(ModalHost::finish(dialog, QStringLiteral("kept")));
        QVERIFY(!ModalHost::dismiss(dialog));
        _window.reset();
        // Closing and destroying the window have both happened, yet the caller has not run.
        QCOMPARE(*resumed, 0);
        // The first turn resumes the caller; the second would expose another resumption still
        // queued, as a count of 2.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(*resumed, 1);
        QCOMPARE(*result, std::optional<QString>(QStringLiteral("kept")));
        QVERIFY(task.isReady());
    }

    void stackedDialogs() {
        auto* first = new FormDialog;
        auto firstTask = ModalHost::show<QString>(_below, first);
        // Gives the first dialog a focus other than its initial one, so the check further down
        // shows that exactly this input gets it back.
        first->other->setFocus();
        auto* second = new FormDialog;
        // Opened from a widget inside the first dialog, yet it joins the same host: the count is
        // 2, not 1 in each of two hosts.
        auto secondTask = ModalHost::show<QString>(first->other, second);
        ModalHost* host = ModalHost::find(_window.get());
        QCOMPARE(host->count(), 2);
        QCOMPARE(host->topDialog(), second);

        // Escape closes only the top dialog; the focus returns into the first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents();
        QVERIFY(secondTask.isReady());
        QVERIFY(!firstTask.isReady());
        QCOMPARE(host->count(), 1);
        QTRY_COMPARE(QApplication::focusWidget(), first->other->lineEdit());

        // With the second dialog closed, the top barrier is the first one's. Its closing returns
        // the focus to the line edit, so each dialog remembers its own place.
        QTest::mouseClick(host->topBarrier(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::sendPostedEvents();
        QVERIFY(firstTask.isReady());
        QCOMPARE(QCoro::waitFor(std::move(firstTask)), std::optional<QString>());
        QTRY_VERIFY(_below->hasFocus());
    }

    // Destroying the window with a dialog open must still end the task, with an empty result;
    // otherwise the caller would wait forever.
    void closedWindowGivesNothing() {
        auto task = ModalHost::show<QString>(_below, new FormDialog);
        _window.reset();
        QCOMPARE(QCoro::waitFor(std::move(task)), std::optional<QString>());
    }

private:
    std::unique_ptr<QWidget> _window;
    // Owned by the window through its layout, so not to be used after _window.reset().
    QLineEdit* _below = nullptr;
};

QTEST_MAIN(ModalHostTest)
#include "modal_host_test.moc"
