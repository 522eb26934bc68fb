/*
 * Drives the shared widgets inside a real window and checks what a user or a screen reader would
 * meet: floating labels, bullets, key handling, exact text round trips, accessible names, timing
 * and clicks. Before a test or data row runs, init() builds a fresh window and layout; the test
 * adds its widgets and calls show(), and cleanup() destroys the window with everything in it.
 * Slots ending in _data fill the table for the test they are named after. The text area tests rest
 * on one distinction: the stored text may end a line with one or two characters, while the
 * document counts a single position.
 */
#include "button.h"
#include "card.h"
#include "collapsible_section.h"
#include "dropdown.h"
#include "segmented_selector.h"
#include "snackbar.h"
#include "spinner.h"
#include "text_area.h"
#include "text_field.h"
#include "theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace ixo::ui;

namespace {

// Counts the key presses that reach it from its children.
class KeyRecorder : public QWidget {
public:
    // Stays at zero as long as the focused child accepts its keys, because Qt passes a key press
    // on to the parent only when the child ignores it.
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        ++presses;
        // The base class ignores the event, so counting a key here does not swallow it.
        QWidget::keyPressEvent(event);
    }
};

// Colours every character, as the shape colouring does: the document reports
// each repaint as a change of its whole block.
class EverythingBold : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    // Formats from position 0 over the full length, so a repaint touches characters the edit
    // itself left alone. The text area must not take that for a change of its text.
    void highlightBlock(const QString& text) override {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        setFormat(0, int(text.size()), bold);
    }
};

// Every line break as U+2029, as the document holds it.
QString asDocumentHolds(QString text) {
    // The pair has to go first. Replaced one character at a time, "a\r\nb" would end up with two
    // separators where the document holds one.
    text.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    for (const QChar ch : {QChar(u'\r'), QChar(u'\n')}) {
        text.replace(ch, QChar::ParagraphSeparator);
    }
    return text;
}

}  // namespace

// QtTest runs the private slots as tests; init() and cleanup() surround each of them, and each row
// of a data table too.
class WidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first window exists, so the widgets are all created under the theme.
    void initTestCase() { applyTheme(*qApp); }

    // A new window per run keeps focus, key counts and leftover widgets of one test out of the
    // next.
    void init() {
        _window = std::make_unique<KeyRecorder>();
        _window->resize(480, 360);
        _layout = new QVBoxLayout(_window.get());
    }

    // Deletes the window and, through Qt's parent ownership, the widgets laid out in it. That is
    // why the tests create them with plain new and do not delete them.
    void cleanup() { _window.reset(); }

    void textFieldLabelFloats() {
        auto* field = new TextField(QStringLiteral("E-mail"));
        auto* other = new TextField(QStringLiteral("Senha"));
        _layout->addWidget(field);
        _layout->addWidget(other);
        // With neither text nor focus the label rests in the field; either of the two is enough to
        // raise it, as the steps below show one by one.
        QVERIFY(!field->isLabelFloating());
        show();

        field->setFocus();
        QTRY_VERIFY(field->lineEdit()->hasFocus());
        QVERIFY(field->isLabelFloating());

        // Focus leaves while the field is still empty, so nothing holds the label up any more.
        other->setFocus();
        QTRY_VERIFY(!field->isLabelFloating());

        // QtTest delivers the keys straight to the given line edit, and the focus stays on the
        // other field. The label therefore rises because of the text alone.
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
        // An empty field shows no bullets, so bullets cannot be mistaken for content.
        QCOMPARE(field->displayText(), QString());
        QTest::keyClicks(field->lineEdit(), "ab-\"");
        QCOMPARE(field->text(), QStringLiteral("ab-\""));
        QCOMPARE(field->displayText(), QStringLiteral("••••"));
        // The hint asks on-screen keyboards and input methods not to remember what is typed.
        QVERIFY(field->lineEdit()->inputMethodHints() & Qt::ImhSensitiveData);

        // Revealing keeps the text and the caret.
        field->lineEdit()->setCursorPosition(2);
        // The caret was put in the middle, at 2 of 4, so a jump to either end while revealing
        // would be noticed.
        field->setObscure(false);
        QCOMPARE(field->displayText(), QStringLiteral("ab-\""));
        QCOMPARE(field->lineEdit()->cursorPosition(), 2);
    }

    // Return must neither press the neighbouring button, nor be reported by the line edit, nor
    // travel up to the window. The two spies and the window's counter watch one of these each.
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
        // The letters count here as well: zero means that neither they nor the two return keys
        // were passed on.
        QCOMPARE(_window->presses, 0);

        // Inserts at the caret, behind "ab", as a paste would. The \n and the \r\n are dropped
        // rather than turned into blanks, which leaves "abcde".
        field->lineEdit()->insert(QStringLiteral("c\nd\r\ne"));
        QCOMPARE(field->text(), QStringLiteral("abcde"));
        // A given text comes back as given; the line shows it without the
        // break, and an edit keeps what the line shows.
        field->setText(QStringLiteral("x\ny"));
        QCOMPARE(field->lineEdit()->text(), QStringLiteral("xy"));
        QCOMPARE(field->text(), QStringLiteral("x\ny"));
        // The edit starts from the shown "xy", so the result is "xyz" and the break of the given
        // text is gone for good.
        QTest::keyClicks(field->lineEdit(), QStringLiteral("z"));
        QCOMPARE(field->text(), QStringLiteral("xyz"));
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
        // The stretch takes the spare height of the window, so the field is measured at its own
        // height.
        _layout->addStretch(1);
        show();
        // Half the trailing widget's height is 12, so its top must lie 12 above the middle of the
        // field. The check is repeated because the layout places the children only once its events
        // are handled.
        QTRY_COMPARE(trailing->y() + trailing->height() / 2, field->height() / 2);
        // Without a label there is nothing to push the input down, so this holds for the labelled
        // row alone.
        if (!label.isEmpty()) {
            QVERIFY(field->lineEdit()->geometry().center().y() > field->height() / 2);
        }
    }

    void textFieldGivesBackWhatItWasGiven_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("edited");  // after "y" is typed at its end
        // Shown as "ab", so typing "y" gives "aby"; the untouched value still holds both \r and
        // \n.
        QTest::newRow("crlf") << QStringLiteral("a\r\nb") << QStringLiteral("aby");
        QTest::newRow("lone cr") << QStringLiteral("a\rb") << QStringLiteral("aby");
        // A no-break space is not a line break: it survives the edit and must not become an
        // ordinary space. The escape takes four digits, so "10" follows it as text.
        QTest::newRow("no-break space")
            << QStringLiteral("R$\u00a010") << QStringLiteral("R$\u00a010y");
        // U+2028 counts as a break here and is left out of the shown line, while the tab in the
        // next row stays.
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << QStringLiteral("aby");
        QTest::newRow("tab") << QStringLiteral("a\tb") << QStringLiteral("a\tby");
        // QLineEdit cuts text at 32767 characters unless told otherwise, so 40000 would come back
        // shortened under its default.
        QTest::newRow("past the line edit's own limit")
            << QString(40000, u'x') << QString(40000, u'x') + QStringLiteral("y");
    }

    // A given text comes back as given (the line shows it without its
    // breaks) until it is changed; an edit keeps what the line shows, and
    // taking the edit back gives the given text again.
    void textFieldGivesBackWhatItWasGiven() {
        QFETCH(QString, stored);
        QFETCH(QString, edited);
        auto* field = new TextField(QStringLiteral("Nome"));
        _layout->addWidget(field);
        show();
        field->setText(stored);
        QCOMPARE(field->text(), stored);
        // Typing must happen at the very end, since the expected values have the "y" last.
        QTest::keyClick(field->lineEdit(), Qt::Key_End);
        QTest::keyClicks(field->lineEdit(), QStringLiteral("y"));
        QCOMPARE(field->text(), edited);
        // The line now shows what it showed before the "y". The field must recognise this and hand
        // back the stored text with its breaks, not the shown one.
        QTest::keyClick(field->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(field->text(), stored);
    }

    // The painted label is what a screen reader says for the input, also
    // after the label changes.
    void fieldsAreNamedByTheirLabel() {
        auto* field = new TextField(QStringLiteral("Nome do contrato"));
        auto* area = new TextArea(QStringLiteral("Request shape (JSON livre)"));
        _layout->addWidget(field);
        _layout->addWidget(area);
        show();
        const auto spoken = [](QWidget* widget) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            // A widget without an accessible interface gives an empty name, which fails the
            // comparison instead of crashing the test.
            return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
        };
        QCOMPARE(spoken(field->lineEdit()), QStringLiteral("Nome do contrato"));
        QCOMPARE(spoken(area->textEdit()), QStringLiteral("Request shape (JSON livre)"));
        // Set while the field is on screen: the spoken name has to follow the label, not just copy
        // it at construction.
        field->setLabel(QStringLiteral("Operação GraphQL (ex: getDomains)"));
        QCOMPARE(spoken(field->lineEdit()), QStringLiteral("Operação GraphQL (ex: getDomains)"));
    }

    // A drop-down is labelled by its label wherever the platform takes the
    // name of a combo box from its chosen entry: through a label, never
    // shown, that names the box as its buddy; it follows the box to another
    // parent and goes with it.
    void dropdownIsLabelledByItsLabel() {
        auto* box = new Dropdown(QStringLiteral("Projeto"));
        box->addEntry(QStringLiteral("Loja Online"), QStringLiteral("p-1"));
        box->setCurrentIndex(0);
        _layout->addWidget(box);
        show();
        // Collects the names of whatever the accessibility tree says labels the widget. Comparing
        // whole lists also catches a second or a stale label.
        const auto labels = [](QWidget* widget) {
            QStringList names;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
            for (const auto& [other, relation] : accessible->relations(QAccessible::Label)) {
                names.append(other->text(QAccessible::Name));
            }
            return names;
        };
        QCOMPARE(labels(box), QStringList{QStringLiteral("Projeto")});
        box->setLabel(QStringLiteral("Escopo"));
        QCOMPARE(labels(box), QStringList{QStringLiteral("Escopo")});
        // Searched from the window, because the label is a sibling of the box and not its child.
        // The QPointer turns null when the label is deleted, which the end of this part relies on.
        QPointer<QLabel> label = _window->findChild<QLabel*>(QStringLiteral("ixoDropdownLabel"));
        QVERIFY(label != nullptr && !label->isVisible());

        auto* other = new QWidget;
        _layout->addWidget(other);
        // Moving the box has to take the label along; left under the old parent it could outlive
        // the box or name it from the wrong place.
        box->setParent(other);
        QCOMPARE(labels(box), QStringList{QStringLiteral("Escopo")});
        QCOMPARE(label->parentWidget(), other);
        delete box;
        QVERIFY(label.isNull());

        // A box with no label on screen, named before it shows.
        auto* named = new Dropdown;
        // The name is set before the box has a parent, so the label has to be made or placed
        // later, when the box enters the window.
        named->setAccessibleName(QStringLiteral("Projeto"));
        _layout->addWidget(named);
        // A widget added to a window already on screen is shown by a posted event, hence the
        // repeated check.
        QTRY_VERIFY(named->isVisible());
        QCOMPARE(labels(named), QStringList{QStringLiteral("Projeto")});
    }

    void textAreaKeepsEveryCharacter_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("at");  // where the edit types, in the document's positions
        QTest::addColumn<QString>("edited");

        // QTextDocument's own plain text turns U+00A0 into a blank and U+2028 into a newline.
        // These rows fail if the text area simply returns that.
        const QString nbsp(QChar(0x00a0));
        const QString ls(QChar::LineSeparator);
        const QString ps(QChar::ParagraphSeparator);
        // Position 1 lies between the brace and the \r\n. The typed break takes the form of the
        // text's other breaks, so "{" is followed by X, \r\n and Y.
        QTest::newRow("crlf") << QStringLiteral("{\r\n  \"valor\": \"R$") + nbsp +
                                     QStringLiteral("10,00\"\r\n}")
                              << 1
                              << QStringLiteral("{X\r\nY\r\n  \"valor\": \"R$") + nbsp +
                                     QStringLiteral("10,00\"\r\n}");
        // A line separator does not end a line, so there is no line end to copy and the typed
        // break is a plain \n.
        QTest::newRow("separators inside a line")
            << QStringLiteral("{\"nota\": \"linha") + ls + QStringLiteral("nova\tfim\"}") << 0
            << QStringLiteral("X\nY{\"nota\": \"linha") + ls + QStringLiteral("nova\tfim\"}");
        // The positions are a, break, b, break, c, so 3 is just behind the b.
        QTest::newRow("lone cr") << QStringLiteral("a\rb\rc") << 3 << QStringLiteral("a\rbX\rY\rc");
        // Three letters and three breaks precede position 6, which puts the edit before the d. In
        // the stored text that is offset 8, as two of those breaks take two characters.
        QTest::newRow("mixed, untouched ends stay")
            << QStringLiteral("a\r\nb\nc\r\nd\re") + ps + QStringLiteral("f") << 6
            << QStringLiteral("a\r\nb\nc\r\nX\r\nYd\re") + ps + QStringLiteral("f");
        QTest::newRow("ends in cr") << QStringLiteral("{}\r") << 2 << QStringLiteral("{}X\rY\r");
        // Position 3 is the empty last line behind the break, where text can be typed too.
        QTest::newRow("ends in crlf")
            << QStringLiteral("{}\r\n") << 3 << QStringLiteral("{}\r\nX\r\nY");
        QTest::newRow("blank lines")
            << QStringLiteral("\r\n\r\n\r\n") << 1 << QStringLiteral("\r\nX\r\nY\r\n\r\n");
        // These characters must neither count as line ends nor be converted. The typed break is
        // therefore \n, and position 2 lies behind the a and U+0085.
        QTest::newRow("other breaks and spaces")
            << QStringLiteral("a\u0085b\u000bc\u000cd\u2002e\u3000f\ufdd0g") << 2
            << QStringLiteral("a\u0085X\nYb\u000bc\u000cd\u2002e\u3000f\ufdd0g");
        QTest::newRow("empty") << QString() << 0 << QStringLiteral("X\nY");
        {
            // A megabyte of Windows lines, edited in its middle.
            const QString line = QStringLiteral("  \"linha\": \"R$\u00a010,00\u2028\",\r\n");
            QString big;
            // Counted in UTF-16 units of two bytes, so half of 1024 * 1024 units makes a megabyte.
            while (big.size() < 512 * 1024) {
                big += line;
            }
            const int lines = int(big.size() / line.size());
            const int k = lines / 2;
            // A line has 25 characters but takes 24 positions, its \r\n being one. With 20972
            // lines the edit falls before line k = 10486: position 251664 in the document, offset
            // 262150 in the stored text.
            QTest::newRow("a megabyte")
                << big << k * int(line.size() - 1)
                << big.left(k * line.size()) + QStringLiteral("X\r\nY") + big.mid(k * line.size());
        }
        // Each of the two symbols takes two UTF-16 units, so position 3 is behind the first symbol
        // and the break.
        QTest::newRow("outside the basic plane")
            << QStringLiteral("\U0001F310\r\n\U0001F600") << 3
            << QStringLiteral("\U0001F310\r\nX\r\nY\U0001F600");
    }

    // Given, edited with a line break typed in, and the edit taken back: only
    // what was typed changes.
    void textAreaKeepsEveryCharacter() {
        QFETCH(QString, stored);
        QFETCH(int, at);
        QFETCH(QString, edited);
        auto* area = new TextArea(QStringLiteral("Request shape"));
        _layout->addWidget(area);
        show();
        area->setText(stored);
        QCOMPARE(area->text(), stored);

        QPlainTextEdit* edit = area->textEdit();
        edit->setFocus();
        QTextCursor cursor = edit->textCursor();
        cursor.setPosition(at);
        // textCursor() returns a copy; moving it has no effect on the editor until it is set back.
        edit->setTextCursor(cursor);
        QTest::keyClicks(edit, QStringLiteral("X"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, QStringLiteral("Y"));
        QCOMPARE(area->text(), edited);

        // A copy of the whole text gives it as it is.
        edit->selectAll();
        edit->copy();
        // The clipboard gets the text's own line ends and spaces too, not the document's
        // separators.
        QCOMPARE(QGuiApplication::clipboard()->text(), edited);

        cursor = edit->textCursor();
        // X, the break and Y take three positions even where the break is stored as \r\n. Setting
        // the position also drops the selection; with it, the first backspace would erase
        // everything.
        cursor.setPosition(at + 3);
        edit->setTextCursor(cursor);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        }
        QCOMPARE(area->text(), stored);
    }

    void textAreaShiftReturnBreaksTheLine() {
        auto* area = new TextArea;
        _layout->addWidget(area);
        show();
        area->setText(QStringLiteral("a\r\nb"));
        area->textEdit()->setFocus();
        area->textEdit()->moveCursor(QTextCursor::End);
        // QPlainTextEdit by itself answers Shift+Return with U+2028 inside the line. Here it has
        // to give a real break, in the \r\n form the text already uses.
        QTest::keyClick(area->textEdit(), Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(area->textEdit(), QStringLiteral("c"));
        QCOMPARE(area->text(), QStringLiteral("a\r\nb\r\nc"));
    }

    // Random edits, with a highlighter repainting after each, against a model
    // of the text: the kept text always reads as the document does, and the
    // parts no edit touched keep their own line ends.
    void textAreaFollowsRandomEdits() {
        auto* area = new TextArea;
        _layout->addWidget(area);
        show();
        // The document owns the highlighter, so it lives exactly as long as the text it colours.
        new EverythingBold(area->textEdit()->document());
        QString model;
        for (int i = 0; i < 300; ++i) {
            model += QStringLiteral("\"campo%1\":\u00a0%2").arg(i).arg(i % 7);
            // The three kinds of line end alternate, so random edits land beside all of them.
            model += i % 3 == 0   ? QStringLiteral("\r\n")
                     : i % 3 == 1 ? QStringLiteral("\n")
                                  : QStringLiteral("\r");
        }
        area->setText(model);
        const QString tail = model.right(200);
        // A fixed seed repeats the same edits in every run, so a failure can be reproduced.
        QRandomGenerator random(20261216);
        QTextDocument* document = area->textEdit()->document();
        for (int step = 0; step < 200; ++step) {
            // characterCount() includes the paragraph end that the document always keeps, which is
            // not part of the text.
            const int length = document->characterCount() - 1;
            // The spared 200 positions cover at least the 200 stored characters of tail, since a
            // \r\n is two characters but one position.
            const int limit = qMax(1, length - 200);  // the last lines stay untouched
            QTextCursor cursor(document);
            cursor.setPosition(random.bounded(limit));
            // Selects up to five characters, cut off at the limit, so the insertion below is
            // sometimes a replacement that may swallow line breaks.
            cursor.setPosition(qMin(limit, cursor.position() + random.bounded(6)),
                               QTextCursor::KeepAnchor);
            const QString inserted =
                random.bounded(3) == 0 ? QStringLiteral("z\nw") : QStringLiteral("q");
            cursor.insertText(inserted);
            QCOMPARE(asDocumentHolds(area->text()), document->toRawText());
        }
        QVERIFY(area->text().endsWith(tail));
    }

    void snackbarHidesAfterItsDuration() {
        show();
        // Five seconds keep this message up while the second one arrives.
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
        // The wait of 2000 ms is shorter than the first message's 5000, so the bar passes only if
        // the new duration of 150 ms took over from the old one.
        QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 2000);
        // Hiding does not delete the bar; it stays with the window for the next message.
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
        // The first segment added is the chosen one, without any click.
        QCOMPARE(selector->currentIndex(), 0);
        QSignalSpy changed(selector, &SegmentedSelector::currentChanged);

        QAbstractButton* first = selector->findChild<QAbstractButton*>("importSegment");
        QAbstractButton* second = selector->findChild<QAbstractButton*>("manualSegment");
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Right);
        QCOMPARE(selector->currentIndex(), 1);
        // The arrow key moves the focus along with the choice, so that the next arrow starts from
        // the new segment.
        QVERIFY(second->hasFocus());
        QTest::keyClick(second, Qt::Key_Right);  // already the last
        QCOMPARE(selector->currentIndex(), 1);
        QTest::keyClick(second, Qt::Key_Left);
        QCOMPARE(selector->currentIndex(), 0);
        // Right and Left changed the choice once each; the step past the last segment changed
        // nothing and so sent no signal.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(0).at(0).toInt(), 1);
        QCOMPARE(changed.at(1).at(0).toInt(), 0);

        second->setFocus();
        QTest::keyClick(second, Qt::Key_Space);
        QCOMPARE(selector->currentIndex(), 1);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(selector->currentIndex(), 0);
        // Space and the mouse click add one change each to the two before.
        QCOMPARE(changed.count(), 4);
    }

    void collapsibleSectionToggles() {
        auto* section = new CollapsibleSection(QStringLiteral("Avançado"));
        section->bodyLayout()->addWidget(new TextField(QStringLiteral("URL")));
        _layout->addWidget(section);
        show();
        QVERIFY(!section->isExpanded());
        // Checked only with the window on screen, because before that nothing is visible and the
        // check would prove nothing.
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
        // The spinner exists from the start and is merely hidden, so the pointer stays good
        // through both switches.
        auto* spinner = button->findChild<Spinner*>();
        QVERIFY(!spinner->isVisible());
        QVERIFY(!spinner->isAnimating());
        button->setBusy(true);
        // A busy button is disabled, which keeps a second click from starting the same work again.
        QVERIFY(!button->isEnabled());
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->isAnimating());
        // The label is not painted while busy, yet the text itself stays for whoever reads it.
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
        // The click goes to the label, which ignores it, and Qt hands it on to the card.
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // Disabling the card disables the label inside it as well, so the count stays at 1.
        card->setEnabled(false);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

private:
    void show() {
        _window->show();
        _window->activateWindow();
        // Qt gives keyboard focus only within an active window, so tests that use hasFocus()
        // depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(_window.get()));
    }

    std::unique_ptr<KeyRecorder> _window;
    // Owned by the window, so it is valid only between init() and cleanup().
    QVBoxLayout* _layout = nullptr;
};

// The test class with its Q_OBJECT sits in a source file, so the moc output has to be included
// below for it to link.
QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
