#include "widgets/shape_box.h"

#include "widgets/json_highlighter.h"

#include "theme.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextBlock>

#include <cmath>

namespace ixo {

namespace {

constexpr int kPad = 10;
// Texts up to this length are measured to fit the box; longer ones always
// take the largest box (measuring them would lay out the whole text).
constexpr int kMeasuredLength = 8000;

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
    // The highlighter follows every change of its document block by block,
    // also while it colours nothing: a plain text is set without it.
    const bool coloured = JsonHighlighter::colours(text);
    _highlighter->clear();
    if (!coloured) {
        _highlighter->setDocument(nullptr);
    }
    setPlainText(text);
    if (coloured && _highlighter->document() == nullptr) {
        _highlighter->setDocument(document());
    }
    _highlighter->setActive(coloured);
    fitHeight();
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

void ShapeBox::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(viewport()->rect()), 8, 8);
        painter.fillPath(path, ui::Theme::colors().surfaceContainerHigh);
    }
    QPlainTextEdit::paintEvent(event);
}

}  // namespace ixo
