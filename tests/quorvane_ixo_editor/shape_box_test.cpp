// The shape box through its widget: what is selected and copied is exactly
// the stored text, matches are shaded where they are after the text wraps
// anew, the current match is brought into view, and a screen reader can read
// the text.

#include "widgets/shape_box.h"

#include "theme.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace ixo;

namespace {

// A shape box alone in a window of the given width, shown.
struct ShownBox {
    explicit ShownBox(int width, const QString& shape) {
        auto* layout = new QVBoxLayout(&window);
        box = new ShapeBox;
        box->setAccessibleName(QStringLiteral("Response shape"));
        layout->addWidget(box);
        layout->addStretch();
        window.resize(width, 600);
        box->setShape(shape);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) {
            qFatal("the window was not shown");
        }
        QCoreApplication::sendPostedEvents();
    }

    // Where a click puts the caret before the character at `position`.
    QPoint pointAt(int position) const {
        const QRect rect = box->characterRect(position);
        return {rect.left() + 1, rect.center().y()};
    }

    QWidget window;
    ShapeBox* box = nullptr;
};

QString copied(ShapeBox* box) {
    QGuiApplication::clipboard()->setText(QStringLiteral("(nothing copied)"));
    QTest::keySequence(box, QKeySequence::Copy);
    return QGuiApplication::clipboard()->text();
}

// A JSON text of about `size` characters on one line, "pedido" in every item.
QString oneLine(qsizetype size) {
    QString text = QStringLiteral("{\"items\": [");
    while (text.size() < size) {
        text += QStringLiteral("{\"name\": \"pedido\", \"total\": 10}, ");
    }
    text += QStringLiteral("{}]}");
    return text;
}

}  // namespace

class ShapeBoxTest : public QObject {
    Q_OBJECT
private slots:
    void copiesExactlyWhatIsSelected_data();
    void copiesExactlyWhatIsSelected();
    void keysMoveOverWholeCharacters();
    void wideCharactersStayInsideTheBox();
    void keysAndTheWheelScroll();
    void matchesAreShadedWhereTheyAreAfterWrapping();
    void matchesArePlacesInTheStoredText();
    void currentMatchOnALongLineIsScrolledIntoView();
    void screenReadersReadTheText();
};

void ShapeBoxTest::copiesExactlyWhatIsSelected_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    const QString crlf = QStringLiteral("{\r\n  \"a\": 1,\r\n  \"b\": 2\r\n}\r\n");
    QTest::newRow("CR LF") << crlf << int(crlf.indexOf(u'"')) << int(crlf.indexOf(u'2') + 3);
    QTest::newRow("lone CR") << QStringLiteral("{\r  \"a\": 1\r}\r") << 1 << 12;
    QTest::newRow("no-break spaces")
        << QStringLiteral("{\"a\u00a0b\": \"x\u00a0\u00a0y\"}") << 2 << 13;
    QTest::newRow("line separator") << QStringLiteral("\"one\u2028two\u2028three\"") << 2 << 11;
    QTest::newRow("tabs") << QStringLiteral("{\n\t\"a\":\t1,\n\t\"b\":\t\t2\n}") << 3 << 17;
    // Rows break somewhere among the pairs, whatever the width.
    const QString pairs = QStringLiteral("abc") + QStringLiteral("x\U0001F600").repeated(200);
    QTest::newRow("surrogate pairs across rows") << pairs << 3 + 3 * 20 << 3 + 3 * 60;
    const QString big = oneLine(1024 * 1024);
    QTest::newRow("1 MB on one line") << big << 500'003 << 500'303;
}

// Select all and copy gives the whole text; a drag from one character to
// another and a copy give the text between them.
void ShapeBoxTest::copiesExactlyWhatIsSelected() {
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    ShownBox shown(300, text);
    ShapeBox* box = shown.box;
    QCOMPARE(box->shownText(), text);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, shown.pointAt(0));
    QVERIFY(box->hasFocus());
    QTest::keySequence(box, QKeySequence::SelectAll);
    QCOMPARE(copied(box), text);

    box->ensureVisible(to);
    box->ensureVisible(from);
    QVERIFY(!box->characterRect(from).isEmpty());
    QVERIFY(!box->characterRect(to).isEmpty());
    QTest::mousePress(box->viewport(), Qt::LeftButton, {}, shown.pointAt(from));
    QTest::mouseMove(box->viewport(), shown.pointAt((from + to) / 2));
    QTest::mouseMove(box->viewport(), shown.pointAt(to));
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, shown.pointAt(to));
    QCOMPARE(box->selection(), std::pair(from, to));
    QCOMPARE(copied(box), text.mid(from, to - from));

    // Shift and a click extend it back to the start.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, shown.pointAt(to));
    box->ensureVisible(0);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::ShiftModifier, shown.pointAt(0));
    QCOMPARE(copied(box), text.left(to));
}

// Shift and the arrows select a character at a time: "\r\n", a pair of
// surrogates and a letter with its accent count as one.
void ShapeBoxTest::keysMoveOverWholeCharacters() {
    const QString text = QStringLiteral("a\r\nb\U0001F600c\u0301d\re\n");
    ShownBox shown(300, text);
    ShapeBox* box = shown.box;
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, shown.pointAt(0));
    QCOMPARE(box->cursorPosition(), 0);
    QList<int> ends;
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        ends.append(box->cursorPosition());
    }
    QCOMPARE(ends, (QList<int>{1, 3, 4, 6, 8, 9, 10, 11, 12, 12}));
    QCOMPARE(copied(box), text);
    QList<int> back;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
        back.append(box->cursorPosition());
    }
    QCOMPARE(back, (QList<int>{11, 10, 9, 8, 6}));
    QCOMPARE(copied(box), text.left(6));
    // Down from the start of a line reaches the start of the next; Shift+End
    // the end of that line, before its line end.
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(box->cursorPosition(), 3);
    QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(copied(box), text.left(9));
}

// Wide characters, emoji and letters with marks are measured: no row runs
// past the box, the characters follow one another row by row, and no row
// begins inside a character.
void ShapeBoxTest::wideCharactersStayInsideTheBox() {
    const QString text =
        QStringLiteral("{\"\u540d\u524d\": \"\u6ce8\u6587\U0001F600e\u0301\", \"n\": 1} ")
            .repeated(300);
    ShownBox shown(350, text);
    ShapeBox* box = shown.box;
    const int right = box->viewport()->width() - ShapeBox::kPadding + 1;
    // Where a character is, in rows from the top of the text.
    const auto place = [box](int position) {
        box->ensureVisible(position);
        const QRect rect = box->characterRect(position);
        return std::pair(box->verticalScrollBar()->value() + rect.top() / rect.height(), rect);
    };
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int row = 0;
    int left = -1;
    int rows = 1;
    for (int start = 0; start < text.size();) {
        const int end = int(characters.toNextBoundary());
        const auto [at, rect] = place(start);
        QVERIFY(!rect.isEmpty());
        QVERIFY2(rect.right() <= right, qPrintable(QString::number(start)));
        if (at == row) {
            QVERIFY2(rect.left() > left, qPrintable(QString::number(start)));
        } else {
            QCOMPARE(at, row + 1);
            QCOMPARE(rect.left(), ShapeBox::kPadding);
            ++rows;
        }
        for (int inside = start + 1; inside < end; ++inside) {
            QCOMPARE(place(inside).first, at);
        }
        row = at;
        left = rect.left();
        start = end;
    }
    QVERIFY(rows > 20);
    QCOMPARE(box->rowCount(), rows);
}

// Pages, the ends of the text and the wheel move the view; the caret stays
// in it.
void ShapeBoxTest::keysAndTheWheelScroll() {
    const QString text = oneLine(200'000);
    ShownBox shown(400, text);
    ShapeBox* box = shown.box;
    QScrollBar* bar = box->verticalScrollBar();
    QVERIFY(bar->maximum() > 1000);
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, shown.pointAt(0));
    const int page = bar->pageStep();
    QVERIFY(page > 5);
    for (int i = 1; i <= 3; ++i) {
        QTest::keyClick(box, Qt::Key_PageDown);
        QCOMPARE(bar->value(), i * page);
        QVERIFY(!box->characterRect(box->cursorPosition()).isEmpty());
    }
    QTest::keyClick(box, Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(bar->value(), 2 * page);
    QVERIFY(box->selection().first < box->selection().second);
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(box->cursorPosition(), int(text.size()));
    QVERIFY(!box->characterRect(int(text.size()) - 1).isEmpty());
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    // A notch of the wheel down scrolls some rows, not the whole text.
    const QPoint middle = box->viewport()->rect().center();
    QWheelEvent wheel(middle, box->viewport()->mapToGlobal(middle), {}, {0, -120}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(box->viewport(), &wheel);
    QVERIFY(bar->value() > 0);
    QVERIFY(bar->value() < page);
}

namespace {

// Every character of every match in view is shaded at the top of its cell,
// and the characters just before and after a match are not. Gives how many
// characters were looked at, or -1 after a failure (reported by QTest).
int checkShading(ShapeBox* box) {
    const QImage painted = box->viewport()->grab().toImage();
    const QColor ground = ui::Theme::colors().surfaceContainerHigh;
    const auto pixel = [&painted](const QRect& rect) {
        return painted.pixel(rect.center().x(), rect.top());
    };
    int looked = 0;
    const QString text = box->shownText();
    for (const auto& [start, length] : box->matches()) {
        for (int p = start - 1; p <= start + length; ++p) {
            const QRect rect = box->characterRect(p);
            // (An emoji's picture may reach the top of its row.)
            if (p < 0 || p >= text.size() || rect.isEmpty() || text[p].isSurrogate()) {
                continue;
            }
            ++looked;
            const bool inside = p >= start && p < start + length;
            const bool shaded = pixel(rect) != ground.rgb();
            if (shaded != inside) {
                qWarning("character %d ('%s') of a text %d wide is %s", p,
                         qPrintable(QString(text[p])), box->viewport()->width(),
                         shaded ? "shaded" : "not shaded");
                return -1;
            }
        }
    }
    return looked;
}

}  // namespace

void ShapeBoxTest::matchesAreShadedWhereTheyAreAfterWrapping() {
    const QString text = oneLine(14'000);
    ShownBox shown(420, text);
    ShapeBox* box = shown.box;
    QVERIFY(box->isColoured());
    box->setNeedle(QStringLiteral("pedido"));
    QCOMPARE(box->matchCount(), int(text.count(QStringLiteral("pedido"))));
    const int firstMatch = box->matches().first().first;
    QCOMPARE(text.mid(firstMatch, 6), QStringLiteral("pedido"));
    QVERIFY(checkShading(box) > 20);
    const QRect before = box->characterRect(box->matches().at(3).first);

    // Wider: the rows take more characters, the matches move.
    shown.window.resize(613, 600);
    QCoreApplication::sendPostedEvents();
    QTRY_VERIFY(box->characterRect(box->matches().at(3).first) != before);
    QVERIFY(checkShading(box) > 20);
    // Narrower, and scrolled to the middle.
    shown.window.resize(257, 600);
    QCoreApplication::sendPostedEvents();
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
    QVERIFY(checkShading(box) > 10);
}

// Accents fold away and characters beyond the first plane take two places:
// a match is still where its characters are in the stored text.
void ShapeBoxTest::matchesArePlacesInTheStoredText() {
    const QString text = QStringLiteral(
        "{\"\U0001F600\": \"A\u00e7\u00e3o\",\r\n \"\u540d\": \"a\u00e7\u00e3o\U0001F310acao\"}");
    ShownBox shown(300, text);
    shown.box->setNeedle(QStringLiteral("acao"));
    const QList<std::pair<int, int>> matches = shown.box->matches();
    QCOMPARE(matches.size(), 3);
    QStringList found;
    for (const auto& [start, length] : matches) {
        found.append(text.mid(start, length));
    }
    QCOMPARE(found, (QStringList{QStringLiteral("A\u00e7\u00e3o"), QStringLiteral("a\u00e7\u00e3o"),
                                 QStringLiteral("acao")}));
    QVERIFY(checkShading(shown.box) >= 12);
}

void ShapeBoxTest::currentMatchOnALongLineIsScrolledIntoView() {
    QString text(1024 * 1024, u'a');
    const QList<int> at{10, 600'000, 1'000'000};
    for (const int p : at) {
        text.replace(p, 4, QStringLiteral("Alvo"));
    }
    ShownBox shown(400, text);
    ShapeBox* box = shown.box;
    QCOMPARE(box->height(), ShapeBox::kMaxHeight);
    box->setNeedle(QStringLiteral("alvo"));
    QCOMPARE(box->matches(), (QList<std::pair<int, int>>{{at[0], 4}, {at[1], 4}, {at[2], 4}}));
    for (const int index : {1, 2, 0}) {
        box->setCurrentMatch(index);
        QCOMPARE(box->currentMatch(), index);
        const QRect start = box->characterRect(at[index]);
        const QRect end = box->characterRect(at[index] + 3);
        QVERIFY2(!start.isEmpty() && !end.isEmpty(), qPrintable(QString::number(index)));
        QVERIFY(box->viewport()->rect().contains(start));
        QVERIFY(box->viewport()->rect().contains(end));
        QVERIFY(checkShading(box) >= 4);
    }
}

void ShapeBoxTest::screenReadersReadTheText() {
    const QString text = QStringLiteral("{\r\n  \"a\": \"\U0001F600\"\r\n}");
    ShownBox shown(300, text);
    ShapeBox* box = shown.box;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Response shape"));
    QCOMPARE(accessible->text(QAccessible::Value), text);
    QVERIFY(accessible->state().readOnly);
    QAccessibleTextInterface* reading = accessible->textInterface();
    QVERIFY(reading);
    QCOMPARE(reading->characterCount(), int(text.size()));
    QCOMPARE(reading->text(0, int(text.size())), text);
    // The selection a reader makes is the box's, and copies as such.
    reading->setSelection(0, 3, 13);
    QCOMPARE(reading->selectionCount(), 1);
    QCOMPARE(copied(box), text.mid(3, 10));
    QTest::keySequence(box, QKeySequence::SelectAll);
    int start = -1;
    int end = -1;
    reading->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(0, int(text.size())));
    // Where a character is drawn and which character is at a point agree.
    const QRect quote = reading->characterRect(7);
    QVERIFY(!quote.isEmpty());
    QCOMPARE(reading->offsetAtPoint(quote.topLeft() + QPoint(1, 1)), 7);
}

QTEST_MAIN(ShapeBoxTest)
#include "shape_box_test.moc"
