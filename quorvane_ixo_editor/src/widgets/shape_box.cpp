#include "widgets/shape_box.h"

#include "search/search_text.h"
#include "widgets/json_highlighter.h"

#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace ixo {

namespace {

constexpr int kPad = 10;
// Texts up to this length are measured to fit the box; longer ones always
// take the largest box (measuring them would lay out the whole text).
constexpr int kMeasuredLength = 8000;
// Matches shaded at most in one shape: more would only slow the box down.
constexpr int kMaxMatches = 5000;

}  // namespace

ShapeBox::ShapeBox(QWidget* parent)
    : QPlainTextEdit(parent), _highlighter(new JsonHighlighter(document())) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    setFont(mono);
    document()->setDocumentMargin(kPad);
    viewport()->setAutoFillBackground(false);
    // No padding of the theme's inputs: the document margin pads the box.
    setProperty("ixoBare", true);
}

void ShapeBox::setShape(const std::optional<QString>& shape) {
    const QString text = shape && !shape->isEmpty() ? *shape : QStringLiteral("\u2014");
    if (_set && text == _shown) {
        return;
    }
    _set = true;
    _shown = text;
    _hasShape = shape && !shape->isEmpty();
    // The highlighter follows every change of its document block by block,
    // also while it colours nothing: a plain text is set without it.
    const bool coloured = JsonHighlighter::colours(text);
    _highlighter->clear();
    if (!coloured) {
        _highlighter->setDocument(nullptr);
    }
    setPlainText(text);
    _crlfAt.clear();
    for (qsizetype at = text.indexOf(QStringLiteral("\r\n")); at >= 0;
         at = text.indexOf(QStringLiteral("\r\n"), at + 2)) {
        _crlfAt.append(int(at));
    }
    if (coloured && _highlighter->document() == nullptr) {
        _highlighter->setDocument(document());
    }
    _highlighter->setActive(coloured);
    fitHeight();
    findMatches();
}

void ShapeBox::setNeedle(const QString& needle) {
    if (needle == _needle) {
        return;
    }
    _needle = needle;
    findMatches();
}

// The matches of the needle in the text, read in its folded form.
void ShapeBox::findMatches() {
    _matches.clear();
    _current = -1;
    if (_hasShape && !_needle.isEmpty()) {
        const FoldedText folded = foldWithOrigins(_shown);
        for (qsizetype at = folded.folded.indexOf(_needle);
             at >= 0 && _matches.size() < kMaxMatches;
             at = folded.folded.indexOf(_needle, at + _needle.size())) {
            const int start = folded.origin[at];
            int end = folded.origin[at + _needle.size() - 1] + 1;
            if (end < _shown.size() && _shown[end - 1].isHighSurrogate()) {
                ++end;
            }
            _matches.append({start, end - start});
        }
    }
    shadeMatches();
}

// The document makes one line end of each "\r\n" of the text: a position
// in the text moves back by one for each such pair before it.
int ShapeBox::documentPosition(int index) const {
    const auto before = std::lower_bound(_crlfAt.cbegin(), _crlfAt.cend(), index);
    return index - int(before - _crlfAt.cbegin());
}

void ShapeBox::setCurrentMatch(int index) {
    index = index >= 0 && index < _matches.size() ? index : -1;
    if (index == _current) {
        return;
    }
    _current = index;
    shadeMatches();
    if (_current >= 0) {
        QTextCursor cursor(document());
        cursor.setPosition(documentPosition(_matches[_current].first));
        setTextCursor(cursor);
        ensureCursorVisible();
    }
}

// Extra selections lie over the highlighter's colours and leave the text
// and its formats alone.
void ShapeBox::shadeMatches() {
    QList<QTextEdit::ExtraSelection> shades;
    shades.reserve(_matches.size());
    const QColor primary = ui::Theme::colors().primary;
    for (int i = 0; i < _matches.size(); ++i) {
        QTextEdit::ExtraSelection shade;
        shade.cursor = QTextCursor(document());
        const auto [start, length] = _matches[i];
        shade.cursor.setPosition(documentPosition(start));
        shade.cursor.setPosition(documentPosition(start + length), QTextCursor::KeepAnchor);
        shade.format.setBackground(ui::Theme::withAlpha(primary, i == _current ? 0.6 : 0.3));
        shades.append(shade);
    }
    setExtraSelections(shades);
}

bool ShapeBox::isColoured() const {
    return _highlighter->isActive();
}

QSize ShapeBox::sizeHint() const {
    return {QPlainTextEdit::sizeHint().width(), height()};
}

void ShapeBox::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) {
        fitHeight();
    }
}

// The box's height is that of the text as the box lays it out. The document
// breaks blocks at every line end: "\n", "\r\n", a lone "\r" and U+2029.
// (Measured with QFontMetrics, a lone "\r" is a blank, and a text ending in
// one was given a line too few, so it scrolled.)
void ShapeBox::fitHeight() {
    int content = kMaxHeight;
    if (_shown.size() <= kMeasuredLength) {
        const QAbstractTextDocumentLayout* layout = document()->documentLayout();
        qreal height = 0;
        for (QTextBlock block = document()->firstBlock(); block.isValid(); block = block.next()) {
            // The last block's height includes the bottom margin.
            height += layout->blockBoundingRect(block).height();
        }
        // Above the first line, the top margin; the view wants a pixel more
        // than the lines before it shows no scroll bar; around the view, what
        // the style puts there.
        content = int(std::ceil(height + document()->documentMargin())) + 1 +
                  (this->height() - viewport()->height());
    }
    const int h = std::min(content, kMaxHeight);
    if (h != height()) {
        setFixedHeight(h);
    }
}

void paintShapeBackground(QWidget* viewport) {
    QPainter painter(viewport);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(viewport->rect()), 8, 8);
    painter.fillPath(path, ui::Theme::colors().surfaceContainerHigh);
}

void ShapeBox::paintEvent(QPaintEvent* event) {
    paintShapeBackground(viewport());
    QPlainTextEdit::paintEvent(event);
}

}  // namespace ixo
