#include "button.h"
#include "card.h"
#include "collapsible_section.h"
#include "segmented_selector.h"
#include "snackbar.h"
#include "spinner.h"
#include "text_field.h"
#include "theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace ixo::ui;

namespace {

// Counts the key presses that reach it from its children.
class KeyRecorder : public QWidget {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++presses;
        QWidget::keyPressEvent(event);
    }
};

}  // namespace

class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyTheme(*qApp); }

    void init() {
        _window = std::make_unique<KeyRecorder>();
        _window->resize(480, 360);
        _layout = new QVBoxLayout(_window.get());
    }

    void cleanup() { _window.reset(); }

    void textFieldLabelFloats() {
        auto* field = new TextField(QStringLiteral("E-mail"));
        auto* other = new TextField(QStringLiteral("Senha"));
        _layout->addWidget(field);
        _layout->addWidget(other);
        QVERIFY(!field->isLabelFloating());
        show();

        field->setFocus();
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QVERIFY(field->isLabelFloating());

        other->setFocus();
        QTRY_VERIFY(!field->isLabelFloating());

        QTest::keyClicks(field->lineEdit(), "a");
        QVERIFY(field->isLabelFloating());
        field->setText(QString());
        QVERIFY(!field->isLabelFloating());
        field->setText(QStringLiteral("filled"));
        QVERIFY(field->isLabelFloating());
    }

    void textFieldObscure() {
        auto* field = new TextField(QStringLiteral("Senha"));
        field->setObscure(true);
        _layout->addWidget(field);
        show();
        QCOMPARE(field->displayText(), QString());
        QTest::keyClicks(field->lineEdit(), "ab-\"");
        QCOMPARE(field->text(), QStringLiteral("ab-\""));
        QCOMPARE(field->displayText(), QStringLiteral("••••"));
        QVERIFY(field->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);

        // Revealing keeps the text and the caret.
        field->lineEdit()->setCursorPosition(2);
        field->setObscure(false);
        QCOMPARE(field->displayText(), QStringLiteral("ab-\""));
        QCOMPARE(field->lineEdit()->cursorPosition(), 2);
    }

    void textFieldIsOneLineAndReturnDoesNothing() {
        auto* field = new TextField(QStringLiteral("Nome"));
        auto* submit = new Button(QStringLiteral("Entrar"));
        _layout->addWidget(field);
        _layout->addWidget(submit);
        show();
        QSignalSpy clicked(submit, &QPushButton::clicked);
        QSignalSpy returned(field->lineEdit(), &QLineEdit::returnPressed);

        QTest::keyClicks(field->lineEdit(), "ab");
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        QTest::keyClick(field->lineEdit(), Qt::Key_Enter);
        QCOMPARE(field->text(), QStringLiteral("ab"));
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(returned.count(), 0);
        QCOMPARE(_window->presses, 0);

        field->lineEdit()->insert(QStringLiteral("c\nd\r\ne"));
        QCOMPARE(field->text(), QStringLiteral("abcde"));
        field->setText(QStringLiteral("x\ny"));
        QCOMPARE(field->text(), QStringLiteral("xy"));
    }

    void textFieldTrailingSitsOnTheBoxCentre_data() {
        QTest::addColumn<QString>("label");
        QTest::newRow("labelled") << QStringLiteral("Senha");
        QTest::newRow("unlabelled") << QString();
    }

    // The input moves down below the label; the trailing widget does not.
    void textFieldTrailingSitsOnTheBoxCentre() {
        QFETCH(QString, label);
        auto* field = new TextField(label);
        auto* trailing = new QWidget();
        trailing->setFixedSize(24, 24);
        field->setTrailing(trailing);
        _layout->addWidget(field);
        _layout->addStretch(1);
        show();
        QTRY_COMPARE(trailing->y() + trailing->height() / 2, field->height() / 2);
        if (!label.isEmpty()) {
            QVERIFY(field->lineEdit()->geometry().center().y() > field->height() / 2);
        }
    }

    void snackbarHidesAfterItsDuration() {
        show();
        Snackbar* bar =
            Snackbar::show(_window.get(), QStringLiteral("first"), std::chrono::milliseconds(5000));
        QVERIFY(bar->isVisible());
        // A new message replaces the one shown, with its own duration.
        QCOMPARE(
            Snackbar::show(_window.get(), QStringLiteral("second"), std::chrono::milliseconds(150)),
            bar);
        QCOMPARE(bar->text(), QStringLiteral("second"));
        QVERIFY(bar->isVisible());
        QVERIFY(bar->geometry().bottom() < _window->height());
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 2000);
        QCOMPARE(Snackbar::find(_window.get()), bar);
        QCOMPARE(Snackbar::kDefaultDuration, std::chrono::milliseconds(4000));
    }

    void segmentedSelectorByKeyboard() {
        auto* selector = new SegmentedSelector;
        selector->addSegment(QStringLiteral("Importar do Vadro"), QStringLiteral("hub"),
                             QStringLiteral("importSegment"));
        selector->addSegment(QStringLiteral("Manual"), QStringLiteral("edit"),
                             QStringLiteral("manualSegment"));
        _layout->addWidget(selector);
        show();
        QCOMPARE(selector->currentIndex(), 0);
        QSignalSpy changed(selector, &SegmentedSelector::currentChanged);

        QAbstractButton* first = selector->findChild<QAbstractButton*>("importSegment");
        QAbstractButton* second = selector->findChild<QAbstractButton*>("manualSegment");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Right);
        QCOMPARE(selector->currentIndex(), 1);
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Right);  // already the last
        QCOMPARE(selector->currentIndex(), 1);
        QTest::keyClick(second, Qt::Key_Left);
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(1).at(0).toInt(), 0);

        second->setFocus();
        QTest::keyClick(second, Qt::Key_Space);
        QCOMPARE(selector->currentIndex(), 1);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(selector->currentIndex(), 0);
        QCOMPARE(changed.count(), 4);
    }

    void collapsibleSectionToggles() {
        auto* section = new CollapsibleSection(QStringLiteral("Avançado"));
        section->bodyLayout()->addWidget(new TextField(QStringLiteral("URL")));
        _layout->addWidget(section);
        show();
        QVERIFY(!section->isExpanded());
        QVERIFY(!section->body()->isVisible());
        QTest::mouseClick(section->header(), Qt::LeftButton);
        QVERIFY(section->body()->isVisible());
        section->header()->setFocus();
        QTest::keyClick(section->header(), Qt::Key_Space);
        QVERIFY(!section->isExpanded());
        QVERIFY(!section->body()->isVisible());
    }

    void busyButtonShowsSpinnerInsteadOfLabel() {
        auto* button = new Button(QStringLiteral("Entrar"));
        _layout->addWidget(button);
        show();
        auto* spinner = button->findChild<Spinner*>();
        QVERIFY(!spinner->isVisible());
        QVERIFY(!spinner->isAnimating());
        button->setBusy(true);
        QVERIFY(!button->isEnabled());
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isAnimating());
        QCOMPARE(button->text(), QStringLiteral("Entrar"));
        button->setBusy(false);
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isAnimating());
    }

    void cardClicksThroughItsLabels() {
        auto* card = new Card;
        card->setClickable(true);
        auto* inner = new QVBoxLayout(card);
        auto* label = new QLabel(QStringLiteral("workspace"));
        inner->addWidget(label);
        _layout->addWidget(card);
        show();
        QSignalSpy clicked(card, &Card::clicked);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        card->setEnabled(false);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

private:
    void show() {
        _window->show();
        _window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }

    std::unique_ptr<KeyRecorder> _window;
    QVBoxLayout* _layout = nullptr;
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
