/*
 * Paints a read-only text as rows it wraps itself, with token colours, search matches, a selection
 * and a caret. setShape splits the text into lines and tokens; rows are then derived on demand, by
 * arithmetic for lines of one character width and by measuring for others, and _rowsBefore is
 * corrected as measuring goes on. Painting, keys, mouse and the accessible interface share the
 * conversions between positions, rows and pixels. The scroll bar counts rows, not pixels. A new
 * text, font or width makes the rows stale, so ensureWrapped must run before they are read.
 */
#include "widgets/shape_box.h"

#include "search/search_text.h"

#include "theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ixo {

namespace {

// Texts up to this length are measured to fit the box; longer ones always
// take the largest box.
constexpr int kMeasuredLength = 8000;
// Matches shaded at most in one shape: more would only slow the box down.
constexpr int kMaxMatches = 5000;
constexpr int kTabColumns = 8;

// A lone "\r" is an end too; code that walks the text must itself treat "\r\n" as one.
bool isLineEnd(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029';
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// Whether `c` belongs to the character before it (`previous`), so that no row
// may begin with it: marks, joiners and what they join, variation selectors,
// skin tones, tags and the second half of a flag.
bool clings(char32_t c, char32_t previous) {
    switch (QChar::category(c)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            return true;
        default:
            break;
    }
    // U+200D is the zero width joiner: it clings to what precedes it and makes what follows cling,
    // so a joined emoji is not split.
    return c == 0x200D || previous == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) ||
           (isRegionalIndicator(c) && isRegionalIndicator(previous));
}

// The character at `at` of `text` and how many UTF-16 units it takes.
std::pair<char32_t, int> characterAt(QStringView text, qsizetype at) {
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
        return {QChar::surrogateToUcs4(c, text[at + 1]), 2};
    }
    return {c.unicode(), 1};
}

// What a screen reader reads: the whole text, the selection and the caret,
// and where each character is drawn.
class ShapeBoxAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    // Takes the role of an editable text, which has a caret and a selection; state adds that it is
    // read-only.
    explicit ShapeBoxAccessible(ShapeBox* box)
        : QAccessibleWidget(box, QAccessible::EditableText) {}

    ShapeBox* box() const { return static_cast<ShapeBox*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The text interface is a second base class at another address, so the pointer must be
        // adjusted by static_cast before it becomes a void pointer.
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return box()->shownText();
        }
        return QAccessibleWidget::text(t);
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const auto [start, end] = box()->selection();
        // There is at most one selection, index 0. A bare caret counts as none, in agreement with
        // selectionCount.
        if (selectionIndex == 0 && start < end) {
            *startOffset = start;
            *endOffset = end;
        } else {
            *startOffset = *endOffset = 0;
        }
    }
    int selectionCount() const override {
        const auto [start, end] = box()->selection();
        return start < end ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override {
        box()->setSelection(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            box()->setSelection(box()->cursorPosition(), box()->cursorPosition());
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            box()->setSelection(startOffset, endOffset);
        }
    }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setSelection(position, position); }
    QString text(int startOffset, int endOffset) const override {
        return box()->shownText().mid(startOffset, std::max(0, endOffset - startOffset));
    }
    int characterCount() const override { return int(box()->shownText().size()); }
    QRect characterRect(int offset) const override {
        const QRect rect = box()->characterRect(offset);
        // A character out of view has no rectangle; returning it unmapped keeps it empty.
        if (rect.isEmpty()) {
            return rect;
        }
        return {box()->viewport()->mapToGlobal(rect.topLeft()), rect.size()};
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->positionAt(box()->viewport()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int) override { box()->ensureVisible(startIndex); }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }
};

QAccessibleInterface* accessibleShapeBox(const QString&, QObject* object) {
    // Qt asks its factories about objects of other classes too; null leaves those to the next
    // factory.
    if (auto* box = qobject_cast<ShapeBox*>(object)) {
        return new ShapeBoxAccessible(box);
    }
    return nullptr;
}

}  // namespace

ShapeBox::ShapeBox(QWidget* parent) : QAbstractScrollArea(parent) {
    // A local static is initialised once per process, so the factory is installed with the first
    // box and not again for each one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleShapeBox);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setCursor(Qt::IBeamCursor);
    // paintEvent draws a rounded background; a filled viewport would show in its corners.
    viewport()->setAutoFillBackground(false);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    setFont(mono);
    measureFont();
    // No padding of the theme's inputs: the box pads its text itself.
    setProperty("ixoBare", true);
    // Gives the box its lines and rows from the start, since row and rowOf need at least one line.
    setShape(std::nullopt);
}

ShapeBox::~ShapeBox() = default;

void ShapeBox::measureFont() {
    const QFontMetricsF metrics(font());
    // Column counts are divided by this, so it is kept at 1 or more.
    _advance = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    _rowHeight = std::max(1, int(std::ceil(metrics.lineSpacing())));
    // Letters of one width wrap by columns only in a font whose characters
    // all have that width.
    _evenFont =
        QFontInfo(font()).fixedPitch() &&
        qFuzzyCompare(metrics.horizontalAdvance(QStringLiteral("iW\u00e9\u0142")), 4 * _advance);
    // Cached widths and rows belong to the old font. A _wrappedAt of -1 equals no wrapWidth, which
    // is at least 1, so the next ensureWrapped counts the rows again.
    _widths.clear();
    _wrappedAt = -1;
}

void ShapeBox::setShape(const std::optional<QString>& shape) {
    // A missing and an empty shape both show a dash, and _hasShape keeps findMatches from
    // searching it.
    const QString text = shape && !shape->isEmpty() ? *shape : QStringLiteral("\u2014");
    // Setting the same text again keeps the caret, the selection and the scroll position.
    if (_set && text == _shown) {
        return;
    }
    _set = true;
    _shown = text;
    _utf8 = {};
    _hasShape = shape && !shape->isEmpty();
    _coloured = JsonHighlighter::colours(text);
    _anchor = _cursor = 0;
    _cursorX = -1;
    // The order matters: tokens and rows are made from the lines, and _wrappedAt must be -1 before
    // ensureWrapped, or rewrap would look up the old top row in the new text.
    splitLines();
    colourTokens();
    _wrappedAt = -1;
    verticalScrollBar()->setValue(0);
    ensureWrapped();
    fitHeight();
    findMatches();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

// One pass over the text: where its lines start and end, and which of them
// hold only characters of the font's one width.
void ShapeBox::splitLines() {
    _lines.clear();
    const char16_t* text = reinterpret_cast<const char16_t*>(_shown.constData());
    const int n = int(_shown.size());
    int start = 0;
    bool even = true;
    _ascii = true;
    for (int i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // Printable ASCII neither ends a line nor makes it uneven, so it needs no further test.
        if (c >= 0x20 && c <= 0x7E) {
            continue;
        }
        _ascii = _ascii && c < 0x80;
        if (isLineEnd(c)) {
            // "\r\n" is one end of two units. In "a\r\nb" the first line is start 0, length 1, end
            // 2; i then skips the "\n" and the next line starts at 3.
            const int end = c == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
            _lines.push_back({start, i - start, end, even});
            i += end - 1;
            start = i + 1;
            even = true;
        } else if (c < 0xA0 || c >= 0x300 || c == 0xAD) {
            // Tabs, controls, marks, wide and other scripts' characters are
            // measured; Latin letters have the one width of the font.
            even = false;
        }
    }
    // The rest is a line even when empty, so a text ending in "\n" has an empty last line and
    // _lines always has an entry after this.
    _lines.push_back({start, n - start, 0, even});
}

void ShapeBox::colourTokens() {
    _tokens.clear();
    if (!_coloured) {
        return;
    }
    for (const Line& line : _lines) {
        // The offset turns positions in the line into positions in the whole text. Going line by
        // line leaves _tokens sorted by start, which the search in layoutRow needs.
        JsonHighlighter::tokenize(QStringView(_shown).mid(line.start, line.length), line.start,
                                  _tokens);
    }
}

int ShapeBox::wrapWidth() const {
    // At least 1, so that a viewport narrower than its padding still gives a width to wrap at.
    return std::max(1, viewport()->width() - 2 * kPadding);
}

void ShapeBox::ensureWrapped() {
    if (_wrappedAt != wrapWidth()) {
        rewrap();
    }
}

// A new width: the rows are counted again, even lines exactly, uneven ones by
// their length until they come into view; the row in view at the top stays.
void ShapeBox::rewrap() {
    const bool wasWrapped = _wrappedAt >= 0 && !_rowsBefore.empty();
    // Read before _wrappedAt and _columns change, as row works with the old ones. It is kept as a
    // text position because row numbers differ at the new width.
    const int top = wasWrapped ? row(firstRow()).start : 0;
    _wrappedAt = wrapWidth();
    // The 0.01 absorbs rounding: ten characters of 7.8 need 78, and a quotient of 9.9999 must
    // still give 10 columns, not 9.
    _columns = std::max(1, int(std::floor((_wrappedAt + 0.01) / _advance)));
    _unevenRows.clear();
    _rowsBefore.assign(_lines.size() + 1, 0);
    for (size_t i = 0; i < _lines.size(); ++i) {
        // Running sums: lines of 2, 1 and 3 rows give 0, 2, 3, 6. Entry i is the first row of line
        // i, and the last entry is the total.
        _rowsBefore[i + 1] = _rowsBefore[i] + estimatedRows(_lines[i]);
    }
    updateScrollRange();
    if (wasWrapped) {
        verticalScrollBar()->setValue(rowOf(top));
    }
    viewport()->update();
}

int ShapeBox::estimatedRows(const Line& line) const {
    // Rounds up, and an empty line still takes a row: with 25 columns, lengths 0, 50 and 51 give
    // 1, 2 and 3 rows.
    return std::max(1, (line.length + _columns - 1) / _columns);
}

qreal ShapeBox::widthOf(char32_t character) const {
    // Kept per character until measureFont clears the cache, so a width must not be asked for
    // across a font change without it.
    const auto known = _widths.constFind(character);
    if (known != _widths.cend()) {
        return *known;
    }
    const qreal width = QFontMetricsF(font()).horizontalAdvance(QString::fromUcs4(&character, 1));
    _widths.insert(character, width);
    return width;
}

// Fills rows greedily: a row ends before the character that would not fit,
// never inside a pair of surrogates or between a character and what clings
// to it; tabs reach the next stop of the row. Goes on from the start of the
// last row measured until `rows` rows have begun, a row begins after
// `offset`, or the line ends.
void ShapeBox::measureRows(Measured& measured, const Line& line, qreal width, int rows,
                           int offset) const {
    // Needs an entry in starts from the outset, the first row's 0, since last() is called right
    // away.
    QList<int>& starts = measured.starts;
    const QStringView text = QStringView(_shown).mid(line.start, line.length);
    const qreal tab = kTabColumns * _advance;
    const auto enough = [&] { return starts.size() >= rows || starts.last() > offset; };
    if (measured.complete || enough()) {
        return;
    }
    // Goes on from the start of the last row, whose characters are measured again, so x can begin
    // at 0 and need not be kept between calls.
    qsizetype i = starts.last();
    qreal x = 0;
    char32_t previous = 0;
    // The character before the row still decides whether the next one clings, so it is recovered,
    // whole if it is a pair of surrogates.
    if (i > 0) {
        previous = text[i - 1].isLowSurrogate() && i > 1 ? characterAt(text, i - 2).first
                                                         : text[i - 1].unicode();
    }
    while (i < text.size()) {
        const char16_t unit = text[i].unicode();
        // After a joiner even an ASCII character clings, so that case goes the long way below.
        if (_evenFont && unit >= 0x20 && unit < 0x7F && previous != 0x200D) {
            // Most of a shape is ASCII: no lookup for it.
            if (i > starts.last() && x + _advance > width + 0.01) {
                // With room for three characters, "abcd" breaks at i = 3: x is three advances and
                // a fourth does not fit, so a row starts at 3.
                starts.append(int(i));
                x = 0;
                if (enough()) {
                    return;
                }
            }
            x += _advance;
            previous = unit;
            ++i;
            continue;
        }
        const auto [c, units] = characterAt(text, i);
        // What clings adds no width and cannot start a row, so a mark stays with its letter even
        // at the very edge.
        const bool clinging = clings(c, previous);
        qreal w = 0;
        if (c == u'\t') {
            // The tab fills up to the next multiple of eight advances: at x of three advances it
            // takes five, at eight it takes another eight.
            w = (std::floor(x / tab) + 1) * tab - x;
        } else if (!clinging) {
            w = widthOf(c);
        }
        // A row accepts its first character however wide it is; otherwise a very narrow box would
        // begin empty rows without moving on.
        if (!clinging && i > starts.last() && x + w > width + 0.01) {
            starts.append(int(i));
            x = 0;
            if (enough()) {
                return;
            }
            // The tab now opens a new row, so it takes a whole stop instead of what was left to
            // the former one.
            if (c == u'\t') {
                w = tab;
            }
        }
        x += w;
        previous = c;
        i += units;
    }
    // Reached only at the end of the line: from here on the number of starts is the exact number
    // of rows.
    measured.complete = true;
}

int ShapeBox::measuredRows(const Line& line, qreal width) const {
    // Starts from scratch and leaves _unevenRows alone, because fitHeight measures at a width that
    // may differ from the one the rows are wrapped at.
    Measured measured;
    measureRows(measured, line, width, std::numeric_limits<int>::max(),
                std::numeric_limits<int>::max());
    return int(measured.starts.size());
}

// The rows of a line, its uneven rows measured on as asked (measureRows);
// a new count corrects that of the rows after it. A line not measured to
// its end counts the rows its rest would take if even.
int ShapeBox::rowsOf(int line, int rows, int offset) {
    const Line& l = _lines[size_t(line)];
    if (l.even && _evenFont) {
        return estimatedRows(l);
    }
    Measured& measured = _unevenRows[line];
    measureRows(measured, l, _wrappedAt, rows, offset);
    const int begun = int(measured.starts.size());
    // While incomplete, the last row begun is replaced by an estimate of all that follows its
    // start: with 3 begun, 25 columns and 60 units left, the count is 2 + 3 = 5.
    const int count =
        measured.complete
            ? begun
            : begun - 1 +
                  std::max(1, (l.length - measured.starts.last() + _columns - 1) / _columns);
    const int counted = _rowsBefore[size_t(line) + 1] - _rowsBefore[size_t(line)];
    if (count != counted) {
        // The sums of all later lines shift by the same difference, which keeps _rowsBefore in
        // step with the rows known so far. Row numbers obtained earlier may therefore be out of
        // date after this call.
        for (size_t i = size_t(line) + 1; i < _rowsBefore.size(); ++i) {
            _rowsBefore[i] += count - counted;
        }
        updateScrollRange();
    }
    return count;
}

ShapeBox::Row ShapeBox::row(int index) {
    // Rows measured ahead of the one asked for, so that scrolling on does
    // not measure a row at a time.
    constexpr int kAhead = 64;
    while (true) {
        const int total = _rowsBefore.back();
        index = std::clamp(index, 0, total - 1);
        const int line = int(std::upper_bound(_rowsBefore.cbegin(), _rowsBefore.cend(), index) -
                             _rowsBefore.cbegin()) -
                         1;
        const int inLine = index - _rowsBefore[size_t(line)];
        // One more row than the one asked for must have begun, because its start is where this row
        // ends.
        const int rows = rowsOf(line, inLine + 2 + kAhead, std::numeric_limits<int>::max());
        if (inLine >= rows) {
            // The line had been counted longer than it is: what follows moved
            // up, so the row sought lies further on.
            if (size_t(line) + 1 == _lines.size()) {
                // No line follows to hold the row sought, so the last row that remains is taken.
                index = _rowsBefore.back() - 1;
            }
            continue;
        }
        const Line& l = _lines[size_t(line)];
        Row r;
        r.line = line;
        r.index = inLine;
        if (l.even && _evenFont) {
            r.start = inLine * _columns;
            r.end = std::min(l.length, r.start + _columns);
        } else {
            const QList<int>& starts = _unevenRows[line].starts;
            // Is there for certain: rowsOf has just measured past inLine, or to the end of the
            // line.
            r.start = starts[inLine];
            r.end = inLine + 1 < starts.size() ? starts[inLine + 1] : l.length;
        }
        r.start += l.start;
        r.end += l.start;
        return r;
    }
}

int ShapeBox::lineOf(int position) const {
    const auto after = std::upper_bound(_lines.cbegin(), _lines.cend(), position,
                                        [](int p, const Line& l) { return p < l.start; });
    return std::max(0, int(after - _lines.cbegin()) - 1);
}

int ShapeBox::rowOf(int position) {
    const int line = lineOf(position);
    const Line& l = _lines[size_t(line)];
    const int offset = std::clamp(position - l.start, 0, l.length);
    // Measures just until a row begins after offset, which settles the row of offset without
    // reading the rest of a long line.
    const int rows = rowsOf(line, std::numeric_limits<int>::max(), offset);
    int inLine = 0;
    if (l.even && _evenFont) {
        // The end of a full last row belongs to that row: with 25 columns and length 50, offset 50
        // would give row 2, but the last is 1.
        inLine = std::min(offset / _columns, rows - 1);
    } else {
        const QList<int>& starts = _unevenRows[line].starts;
        inLine =
            int(std::upper_bound(starts.cbegin(), starts.cend(), offset) - starts.cbegin()) - 1;
    }
    return _rowsBefore[size_t(line)] + inLine;
}

int ShapeBox::rowCount() {
    ensureWrapped();
    // Measures each line to its end, so that the total holds no estimates; this costs a pass over
    // all uneven lines.
    for (int line = 0; line < int(_lines.size()); ++line) {
        rowsOf(line, std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    }
    return _rowsBefore.back();
}

int ShapeBox::firstRow() const {
    return verticalScrollBar()->value();
}

// The viewport takes the box's whole height (there is no horizontal scroll
// bar); the box's own height is known first when it changes.
int ShapeBox::visibleRows() const {
    return std::max(1, (contentsRect().height() - 2 * kPadding) / _rowHeight);
}

void ShapeBox::updateScrollRange() {
    if (_rowsBefore.empty()) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // The value is the row at the top: 30 rows with 10 visible give 0 to 20, so the last value
    // shows the last page.
    bar->setRange(0, std::max(0, _rowsBefore.back() - visibleRows()));
    bar->setPageStep(visibleRows());
    bar->setSingleStep(1);
}

void ShapeBox::scrollToRow(int index) {
    // The scroll bar clamps the value to its range, so callers may pass a row before the first or
    // past the last.
    verticalScrollBar()->setValue(index);
}

int ShapeBox::rowTop(int index) const {
    return kPadding + (index - firstRow()) * _rowHeight;
}

// A row laid out on its own, with its colours, its shaded matches and the
// selection.
void ShapeBox::layoutRow(QTextLayout& layout, const Row& r) const {
    layout.setText(_shown.mid(r.start, r.end - r.start));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTabStopDistance(kTabColumns * _advance);
    layout.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // Cuts a range to the row and counts it from the row's start: for a row from 20 to 45, start
    // 18 and length 6 give 0 and 4. A range outside the row gives a length of 0 or less.
    const auto clip = [&r](int start, int length) {
        const int from = std::max(start, r.start);
        const int to = std::min(start + length, r.end);
        return std::pair{from - r.start, to - from};
    };
    if (_coloured) {
        // Tokens are sorted and do not overlap, so of those starting at or before the row only the
        // last can reach into it. The search finds the one after it and steps back.
        auto token =
            std::upper_bound(_tokens.cbegin(), _tokens.cend(), r.start,
                             [](int p, const JsonHighlighter::Span& s) { return p < s.start; });
        if (token != _tokens.cbegin()) {
            --token;
        }
        for (; token != _tokens.cend() && token->start < r.end; ++token) {
            const auto [from, length] = clip(token->start, token->length);
            if (length > 0) {
                QTextLayout::FormatRange range{from, length, {}};
                range.format.setForeground(JsonHighlighter::colourOf(token->token));
                formats.append(range);
            }
        }
    }
    if (!_matches.isEmpty()) {
        const QColor primary = ui::Theme::colors().primary;
        auto match =
            std::upper_bound(_matches.cbegin(), _matches.cend(), r.start,
                             [](int p, const std::pair<int, int>& m) { return p < m.first; });
        if (match != _matches.cbegin()) {
            --match;
        }
        for (; match != _matches.cend() && match->first < r.end; ++match) {
            const auto [from, length] = clip(match->first, match->second);
            if (length > 0) {
                QTextLayout::FormatRange range{from, length, {}};
                const bool current = match - _matches.cbegin() == _current;
                range.format.setBackground(ui::Theme::withAlpha(primary, current ? 0.6 : 0.3));
                formats.append(range);
            }
        }
    }
    // Added after tokens and matches, so that the selection's colours apply over theirs where they
    // overlap.
    const auto [selStart, selEnd] = selection();
    if (selStart < selEnd) {
        const auto [from, length] = clip(selStart, selEnd - selStart);
        if (length > 0) {
            QTextLayout::FormatRange range{from, length, {}};
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            formats.append(range);
        }
    }
    layout.setFormats(formats);
    layout.beginLayout();
    // Wrapping is off, so this single line holds the whole row, and callers read it with
    // lineAt(0).
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLeadingIncluded(true);
        line.setPosition({0, 0});
    }
    layout.endLayout();
}

// Uses a painter of its own, which ends on return: a widget can have one active painter at a time,
// and paintEvent opens the next.
void paintShapeBackground(QWidget* viewport) {
    QPainter painter(viewport);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(viewport->rect()), 8, 8);
    painter.fillPath(path, ui::Theme::colors().surfaceContainerHigh);
}

void ShapeBox::paintEvent(QPaintEvent*) {
    ensureWrapped();
    paintShapeBackground(viewport());
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int first = firstRow();
    const bool caret = hasFocus();
    // The total is read anew on each turn, because row may measure a line and correct the sums
    // while painting.
    for (int index = first; index < _rowsBefore.back(); ++index) {
        const int top = rowTop(index);
        if (top >= viewport()->height()) {
            break;
        }
        const Row r = row(index);
        QTextLayout layout;
        layoutRow(layout, r);
        // A line of the font is a fraction taller than a row: its shading
        // stays in its row.
        painter.setClipRect(QRect(0, top, viewport()->width(), _rowHeight));
        layout.draw(&painter, QPointF(kPadding, top));
        const bool lastOfLine =
            r.end == _lines[size_t(r.line)].start + _lines[size_t(r.line)].length;
        // A position where a row wraps is both the end of one row and the start of the next. It is
        // drawn on the next; a row's end gets the caret only where the line ends as well.
        if (caret && _cursor >= r.start && (_cursor < r.end || (_cursor == r.end && lastOfLine))) {
            layout.drawCursor(&painter, QPointF(kPadding, top), _cursor - r.start);
        }
    }
}

int ShapeBox::positionInRow(const Row& r, qreal x) const {
    QTextLayout layout;
    layoutRow(layout, r);
    const QTextLine line = layout.lineAt(0);
    return r.start + std::clamp(line.xToCursor(x - kPadding), 0, r.end - r.start);
}

int ShapeBox::positionAt(QPoint point) {
    ensureWrapped();
    const int offset = point.y() - kPadding;
    // Integer division would round a small negative offset to 0, so points above the text are sent
    // to the row before the first shown, or to position 0 when there is none.
    const int index = firstRow() + (offset < 0 ? -1 : offset / _rowHeight);
    if (index < 0) {
        return 0;
    }
    if (index >= _rowsBefore.back()) {
        return int(_shown.size());
    }
    return positionInRow(row(index), point.x());
}

QRect ShapeBox::characterRect(int position) {
    ensureWrapped();
    position = std::clamp(position, 0, int(_shown.size()));
    const int index = rowOf(position);
    const int top = rowTop(index);
    // A row out of view gives an empty rectangle, which callers must expect.
    if (index < firstRow() || top >= viewport()->height()) {
        return {};
    }
    const Row r = row(index);
    QTextLayout layout;
    layoutRow(layout, r);
    const QTextLine line = layout.lineAt(0);
    const int inRow = std::clamp(position - r.start, 0, r.end - r.start);
    const qreal left = line.cursorToX(inRow);
    // After the last character of a row there is no next one to measure to, so the caret's place
    // gets the width of one advance.
    const qreal right = inRow < r.end - r.start
                            ? line.cursorToX(nextPosition(position, 1) - r.start)
                            : left + _advance;
    return QRectF(kPadding + left, top, std::max<qreal>(1, right - left), _rowHeight).toRect();
}

void ShapeBox::ensureVisible(int position) {
    ensureWrapped();
    const int index = rowOf(std::clamp(position, 0, int(_shown.size())));
    const int first = firstRow();
    // Scrolls as little as possible: a row above becomes the first shown, a row below the last.
    if (index < first) {
        scrollToRow(index);
    } else if (index >= first + visibleRows()) {
        scrollToRow(index - visibleRows() + 1);
    }
}

// The next place for the caret: over a line end ("\r\n" at once), a pair of
// surrogates, or a character with what clings to it.
int ShapeBox::nextPosition(int position, int direction) const {
    const QStringView text(_shown);
    const int n = int(text.size());
    if (direction > 0) {
        if (position >= n) {
            return n;
        }
        if (text[position] == u'\r' && position + 1 < n && text[position + 1] == u'\n') {
            return position + 2;
        }
        auto [c, units] = characterAt(text, position);
        position += units;
        while (position < n) {
            const auto [next, nextUnits] = characterAt(text, position);
            if (!clings(next, c)) {
                break;
            }
            c = next;
            position += nextUnits;
        }
        return position;
    }
    if (position <= 0) {
        return 0;
    }
    --position;
    if (text[position] == u'\n' && position > 0 && text[position - 1] == u'\r') {
        return position - 1;
    }
    // Steps back while the character here belongs to the one before. With "e" and U+0301, going
    // back from 2 lands on the mark at 1, which clings to the "e", so the result is 0. A line end
    // takes no mark along.
    while (position > 0) {
        if (text[position].isLowSurrogate() && text[position - 1].isHighSurrogate()) {
            --position;
        }
        if (position == 0) {
            break;
        }
        const char32_t c = characterAt(text, position).first;
        int before = position - 1;
        if (text[before].isLowSurrogate() && before > 0 && text[before - 1].isHighSurrogate()) {
            --before;
        }
        if (!clings(c, characterAt(text, before).first) || isLineEnd(text[before].unicode())) {
            break;
        }
        position = before;
    }
    return position;
}

int ShapeBox::wordStart(int position) const {
    while (position > 0 && _shown[position - 1].isLetterOrNumber()) {
        --position;
    }
    return position;
}

int ShapeBox::wordEnd(int position) const {
    while (position < _shown.size() && _shown[position].isLetterOrNumber()) {
        ++position;
    }
    return position;
}

std::pair<int, int> ShapeBox::selection() const {
    return {std::min(_anchor, _cursor), std::max(_anchor, _cursor)};
}

QString ShapeBox::selectedText() const {
    const auto [start, end] = selection();
    return _shown.mid(start, end - start);
}

void ShapeBox::setSelection(int anchor, int cursor) {
    // Screen readers pass positions of their own through here, so both ends are brought into the
    // text.
    _anchor = std::clamp(anchor, 0, int(_shown.size()));
    _cursor = std::clamp(cursor, 0, int(_shown.size()));
    _cursorX = -1;
    ensureVisible(_cursor);
    viewport()->update();
    selectionChangedForAccessibility();
}

void ShapeBox::selectAll() {
    _anchor = 0;
    _cursor = int(_shown.size());
    viewport()->update();
    selectionChangedForAccessibility();
}

void ShapeBox::copy() const {
    const QString text = selectedText();
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

void ShapeBox::moveCursor(int position, bool select, bool keepX) {
    _cursor = std::clamp(position, 0, int(_shown.size()));
    if (!select) {
        _anchor = _cursor;
    }
    // _cursorX is the x that up and down aim for. Any other move forgets it, so the next vertical
    // move starts from the caret's new place.
    if (!keepX) {
        _cursorX = -1;
    }
    ensureVisible(_cursor);
    viewport()->update();
    selectionChangedForAccessibility();
}

void ShapeBox::selectionChangedForAccessibility() {
    if (!QAccessible::isActive()) {
        return;
    }
    const auto [start, end] = selection();
    QAccessibleTextSelectionEvent selected(this, start, end);
    selected.setCursorPosition(_cursor);
    QAccessible::updateAccessibility(&selected);
}

// Copying and selecting all are the box's own while it has the focus.
bool ShapeBox::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Accepting the override makes Qt deliver the keys as a normal key press, which
        // keyPressEvent handles, rather than trigger a shortcut of the window.
        if (key == QKeySequence::Copy || key == QKeySequence::SelectAll) {
            event->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ShapeBox::keyPressEvent(QKeyEvent* event) {
    ensureWrapped();
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    const bool select = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Up and down keep the caret's column, pages likewise.
    const auto moveRows = [this, select](int rows) {
        const int from = rowOf(_cursor);
        const QRect at = characterRect(_cursor);
        // Remembered at the first vertical move and reused by the following ones, so passing a
        // short row does not lose the column. A caret out of view has no rectangle and starts from
        // the left edge of the text.
        if (_cursorX < 0) {
            _cursorX = at.isEmpty() ? kPadding : at.left();
        }
        const int to = std::clamp(from + rows, 0, _rowsBefore.back() - 1);
        // A page scrolls the view by as many rows as the caret moves, before moveCursor makes sure
        // that the caret is visible.
        if (rows > 1 || rows < -1) {
            scrollToRow(firstRow() + (to - from));
        }
        // With no row left to move to, up goes to the start of the text and down to its end.
        int position =
            to == from ? (rows < 0 ? 0 : int(_shown.size())) : positionInRow(row(to), _cursorX);
        moveCursor(position, select, true);
    };
    switch (event->key()) {
        case Qt::Key_Left:
            // Steps once first, so that a caret already at a word's start reaches the word before:
            // in "foo bar", from 4 to 3 and then to 0. Right mirrors this, from 3 to 4 and then to
            // 7.
            moveCursor(control ? wordStart(nextPosition(_cursor, -1)) : nextPosition(_cursor, -1),
                       select);
            return;
        case Qt::Key_Right:
            moveCursor(control ? wordEnd(nextPosition(_cursor, 1)) : nextPosition(_cursor, 1),
                       select);
            return;
        case Qt::Key_Up:
            moveRows(-1);
            return;
        case Qt::Key_Down:
            moveRows(1);
            return;
        case Qt::Key_PageUp:
            moveRows(-visibleRows());
            return;
        case Qt::Key_PageDown:
            moveRows(visibleRows());
            return;
        case Qt::Key_Home:
            moveCursor(control ? 0 : row(rowOf(_cursor)).start, select);
            return;
        case Qt::Key_End: {
            if (control) {
                moveCursor(int(_shown.size()), select);
                return;
            }
            const Row r = row(rowOf(_cursor));
            const Line& l = _lines[size_t(r.line)];
            // The end of a wrapped row is the start of the next: stop before its
            // last character unless it ends the line.
            const bool lastOfLine = r.end == l.start + l.length;
            moveCursor(lastOfLine || r.end == r.start ? r.end : nextPosition(r.end, -1), select);
            return;
        }
        default:
            break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ShapeBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const int position = positionAt(event->position().toPoint());
    _cursor = position;
    // With Shift the old anchor stays, so the click extends the selection.
    if (!(event->modifiers() & Qt::ShiftModifier)) {
        _anchor = position;
    }
    _cursorX = -1;
    _dragging = true;
    _lastDrag = event->position().toPoint();
    viewport()->update();
    selectionChangedForAccessibility();
}

void ShapeBox::mouseMoveEvent(QMouseEvent* event) {
    if (!_dragging) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    _lastDrag = event->position().toPoint();
    autoScroll(_lastDrag);
    const bool outside = _lastDrag.y() < 0 || _lastDrag.y() >= viewport()->height();
    // A mouse held still outside the box sends no move events, so a timer keeps the scrolling
    // going until it returns or the button is released.
    if (outside && _autoScrollTimer == 0) {
        _autoScrollTimer = startTimer(50);
    } else if (!outside && _autoScrollTimer != 0) {
        killTimer(_autoScrollTimer);
        _autoScrollTimer = 0;
    }
}

// Extends the selection being dragged to a point, scrolling a row towards it
// when it lies above or below the box.
void ShapeBox::autoScroll(QPoint point) {
    if (point.y() < 0) {
        scrollToRow(firstRow() - 1);
    } else if (point.y() >= viewport()->height()) {
        scrollToRow(firstRow() + 1);
    }
    // The point is brought back to the edge row, so the selection grows by the row just scrolled
    // into view.
    const QPoint inside(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1));
    _cursor = point.y() < 0 && firstRow() == 0 ? 0 : positionAt(inside);
    viewport()->update();
}

void ShapeBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() == _autoScrollTimer) {
        autoScroll(_lastDrag);
        return;
    }
    QAbstractScrollArea::timerEvent(event);
}

void ShapeBox::mouseReleaseEvent(QMouseEvent* event) {
    if (!_dragging) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    _dragging = false;
    if (_autoScrollTimer != 0) {
        killTimer(_autoScrollTimer);
        _autoScrollTimer = 0;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Where the platform has a selection clipboard, as X11 does, a finished drag fills it for
    // pasting with the middle button.
    if (clipboard->supportsSelection() && _anchor != _cursor) {
        clipboard->setText(selectedText(), QClipboard::Selection);
    }
    selectionChangedForAccessibility();
}

void ShapeBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const int position = positionAt(event->position().toPoint());
    _anchor = wordStart(position);
    _cursor = wordEnd(position);
    // Not on a word: takes the single character there, with what clings to it.
    if (_anchor == _cursor) {
        _cursor = nextPosition(position, 1);
    }
    viewport()->update();
    selectionChangedForAccessibility();
}

void ShapeBox::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu cannot live on the stack; it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* copying = menu->addAction(tr("Copiar"), this, &ShapeBox::copy);
    copying->setEnabled(_anchor != _cursor);
    menu->addAction(tr("Selecionar tudo"), this, &ShapeBox::selectAll);
    menu->popup(event->globalPos());
}

void ShapeBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void ShapeBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void ShapeBox::scrollContentsBy(int, int) {
    // Repaints everything instead of shifting pixels, because the rounded background must stay in
    // place while the rows move.
    viewport()->update();
}

void ShapeBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Must come before fitHeight, which uses the row height and advance measured here.
        measureFont();
        fitHeight();
        viewport()->update();
    }
}

void ShapeBox::setNeedle(const QString& needle) {
    if (needle == _needle) {
        return;
    }
    _needle = needle;
    findMatches();
}

// The matches of the needle in the text, found in its UTF-8 form (made once
// per text) as the contract filter finds them, and told in positions of the
// text shown.
void ShapeBox::findMatches() {
    _matches.clear();
    _current = -1;
    // The dash that stands for no shape is not searched.
    if (_hasShape && !_needle.isEmpty()) {
        if (_utf8.isNull()) {
            _utf8 = _shown.toUtf8();
        }
        const FoldedSearch search(_needle);
        const auto* bytes = reinterpret_cast<const unsigned char*>(_utf8.constData());
        qsizetype byte = 0;
        qsizetype unit = 0;
        // Counts the UTF-16 units of the bytes up to `to`: a character of four
        // bytes takes two.
        const auto unitAt = [&](qsizetype to) {
            if (_ascii) {
                // In ASCII each byte is one unit, so offsets need no conversion.
                return to;
            }
            // byte and unit go on from the last call, so offsets must not decrease. Each match
            // starts at or after the end of the former one, and the text is walked once in all.
            for (; byte < to; ++byte) {
                // Bytes of the form 10xxxxxx continue a character and add nothing: in "é€", five
                // bytes long, offset 2 gives unit 1 and offset 5 gives unit 2.
                if ((bytes[byte] & 0xC0) != 0x80) {
                    unit += bytes[byte] >= 0xF0 ? 2 : 1;
                }
            }
            return unit;
        };
        for (FoldedSearch::Match match = search.find(_utf8, _ascii);
             match && _matches.size() < kMaxMatches;
             match = search.find(_utf8, _ascii, match.end)) {
            const int start = int(unitAt(match.start));
            _matches.append({start, int(unitAt(match.end)) - start});
        }
    }
    viewport()->update();
}

void ShapeBox::setCurrentMatch(int index) {
    // An index outside the matches means no current match.
    index = index >= 0 && index < _matches.size() ? index : -1;
    if (index == _current) {
        return;
    }
    _current = index;
    if (_current >= 0) {
        const auto [start, length] = _matches[_current];
        _anchor = _cursor = start;
        // The end is shown first and the start second, so for a match taller than the box the
        // start stays in view.
        ensureVisible(start + length);
        ensureVisible(start);
    }
    viewport()->update();
}

QSize ShapeBox::sizeHint() const {
    return {QAbstractScrollArea::sizeHint().width(), height()};
}

void ShapeBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    ensureWrapped();
    updateScrollRange();
    // Only a width change can alter the number of rows. fitHeight itself changes the height, and
    // reacting to that too would call it again for nothing.
    if (event->oldSize().width() != event->size().width()) {
        fitHeight();
    }
}

// The box's height is that of the text's rows at the box's whole width (no
// scroll bar beside them), with the padding above and below.
void ShapeBox::fitHeight() {
    int content = kMaxHeight;
    if (_shown.size() <= kMeasuredLength) {
        // Uses the whole box, not the viewport: a scroll bar narrows the viewport, and the height
        // would then depend on the bar that it decides about.
        const int width = std::max(1, contentsRect().width() - 2 * kPadding);
        const int columns = std::max(1, int(std::floor((width + 0.01) / _advance)));
        int rows = 0;
        for (const Line& line : _lines) {
            rows += line.even && _evenFont ? std::max(1, (line.length + columns - 1) / columns)
                                           : measuredRows(line, width);
        }
        content = rows * _rowHeight + 2 * kPadding + 2 * frameWidth();
    }
    // A text that fits needs no scroll bar, which would narrow it to more rows.
    setVerticalScrollBarPolicy(content <= kMaxHeight ? Qt::ScrollBarAlwaysOff
                                                     : Qt::ScrollBarAsNeeded);
    const int h = std::min(content, kMaxHeight);
    // Setting the height causes another resize event, so it is done only for a real change.
    if (h != height()) {
        setFixedHeight(h);
        updateScrollRange();
    }
}

}  // namespace ixo
