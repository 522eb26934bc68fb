#pragma once

#include "widgets/json_highlighter.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QTextLayout;

namespace ixo {

// A shaded box showing a shape's text exactly as stored, in monospace,
// wrapped at the box's width. Only the rows in view are laid out and
// painted, so a text of megabytes on one line opens at once: a line of
// characters of one width wraps every `columns` characters, so where its
// rows begin is known without laying it out; a line holding other characters
// (wide ones, marks, tabs) is measured once it comes into view, and until
// then counts the rows its length suggests. Short texts get the box's height
// fitted to them; long ones scroll inside a box of at most kMaxHeight pixels.
// The text can be selected with the mouse and the keys and copied exactly
// as stored, line ends included.
class ShapeBox : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 360;
    // Around the text, inside the shaded ground.
    static constexpr int kPadding = 10;

    explicit ShapeBox(QWidget* parent = nullptr);
    ~ShapeBox() override;

    // The text shown: the shape, or "—" when it is absent or empty.
    void setShape(const std::optional<QString>& shape);
    QString shownText() const { return _shown; }
    QString toPlainText() const { return _shown; }
    // Whether the text is shown with the colours of its JSON tokens.
    bool isColoured() const { return _coloured; }

    // Shades every match of a folded filter text (foldForSearch's) in the
    // shape, over its colours and without touching its text; "" shades none.
    void setNeedle(const QString& needle);
    int matchCount() const { return int(_matches.size()); }
    // Shades match `index` stronger and scrolls to it; -1 makes none current.
    void setCurrentMatch(int index);
    int currentMatch() const { return _current; }
    // Where each match lies in the text shown: start and length.
    QList<std::pair<int, int>> matches() const { return _matches; }

    // The selection, in positions of the text shown (start <= end), and the
    // position the keys move from.
    std::pair<int, int> selection() const;
    QString selectedText() const;
    int cursorPosition() const { return _cursor; }
    void setSelection(int anchor, int cursor);
    void selectAll();
    void copy() const;

    // The rows the text takes at the present width, every line laid out.
    int rowCount();
    // Where the character at `position` is drawn, in the viewport's
    // coordinates; an empty rectangle when it is not in view.
    QRect characterRect(int position);
    // The position nearest to a point of the viewport.
    int positionAt(QPoint point);
    // Scrolls as little as needed to show the character at `position`.
    void ensureVisible(int position);

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A line of the text: where it starts, its length without its line end,
    // the length of that line end (0, 1, or 2 for "\r\n"), and whether its
    // characters are all of one width (then it wraps by columns alone).
    struct Line {
        int start;
        int length;
        int end;
        bool even;
    };
    // A row on screen: its line, its index in that line, and its characters.
    struct Row {
        int line = -1;
        int index = 0;
        int start = 0;
        int end = 0;
        explicit operator bool() const { return line >= 0; }
    };

    void splitLines();
    void measureFont();
    void ensureWrapped();
    void rewrap();
    int wrapWidth() const;
    int estimatedRows(const Line& line) const;
    // Where the rows of an uneven line start, as far as measured.
    struct Measured {
        QList<int> starts{0};
        bool complete = false;
    };
    void measureRows(Measured& measured, const Line& line, qreal width, int rows, int offset) const;
    int measuredRows(const Line& line, qreal width) const;
    qreal widthOf(char32_t character) const;
    int rowsOf(int line, int rows = 0, int offset = -1);
    Row row(int index);
    int rowOf(int position);
    int lineOf(int position) const;
    int firstRow() const;
    int visibleRows() const;
    void updateScrollRange();
    void scrollToRow(int index);
    void layoutRow(QTextLayout& layout, const Row& row) const;
    int rowTop(int index) const;
    int positionInRow(const Row& row, qreal x) const;
    int nextPosition(int position, int direction) const;
    int wordStart(int position) const;
    int wordEnd(int position) const;
    void moveCursor(int position, bool select, bool keepX = false);
    void fitHeight();
    void findMatches();
    void colourTokens();
    void selectionChangedForAccessibility();
    void autoScroll(QPoint point);

    QString _shown;
    // The text in UTF-8, made for the first search in it.
    QByteArray _utf8;
    bool _ascii = true;
    bool _set = false;
    bool _hasShape = false;
    bool _coloured = false;
    QList<JsonHighlighter::Span> _tokens;
    QString _needle;
    QList<std::pair<int, int>> _matches;
    int _current = -1;

    std::vector<Line> _lines;
    // Rows before each line (one more entry than lines): exact for even lines,
    // and for uneven ones once measured.
    std::vector<int> _rowsBefore;
    QHash<int, Measured> _unevenRows;
    int _columns = 1;
    qreal _advance = 8;
    int _rowHeight = 16;
    int _wrappedAt = -1;
    // Widths of characters that are not plain, measured once each.
    mutable QHash<char32_t, qreal> _widths;

    int _anchor = 0;
    int _cursor = 0;
    qreal _cursorX = -1;
    bool _dragging = false;
    bool _evenFont = true;
    int _autoScrollTimer = 0;
    QPoint _lastDrag;
};

// The rounded, raised ground a shape's text is drawn on (the shape box and
// the diff of shapes share it).
void paintShapeBackground(QWidget* viewport);

}  // namespace ixo
