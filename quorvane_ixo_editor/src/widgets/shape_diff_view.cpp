#include "widgets/shape_diff_view.h"

#include "models/line_diff.h"

#include "theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextCursor>

namespace ixo {

namespace {

// Green is no role of the theme: one that reads on its dark and light
// surfaces alike.
const QColor kAdded(0x4C, 0xAF, 0x50);

void addLine(QTextCursor& cursor, const QString& text, const QColor& colour, bool bold = false,
             QColor background = {}) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    QTextBlockFormat block;
    if (background.isValid()) {
        block.setBackground(background);
    }
    if (!cursor.atStart()) {
        cursor.insertBlock(block, format);
    } else {
        cursor.setBlockFormat(block);
        cursor.setCharFormat(format);
    }
    cursor.insertText(text, format);
}

void addShape(QTextCursor& cursor, const QString& label, QByteArrayView before,
              QByteArrayView after) {
    const ui::ColorScheme& colors = ui::Theme::colors();
    const LineDiff diff = LineDiff::between(before, after);
    if (diff.isEmpty()) {
        addLine(cursor, label + QStringLiteral(": sem mudanças"), colors.onSurfaceVariant, true);
        return;
    }
    const QString removed = diff.removed() == 1
                                ? QStringLiteral("1 linha removida")
                                : QStringLiteral("%1 linhas removidas").arg(diff.removed());
    const QString added = diff.added() == 1 ? QStringLiteral("1 adicionada")
                                            : QStringLiteral("%1 adicionadas").arg(diff.added());
    addLine(cursor, label + QStringLiteral(": ") + removed + QStringLiteral(", ") + added,
            colors.onSurface, true);
    QColor removedBack = colors.error;
    removedBack.setAlphaF(0.12F);
    QColor addedBack = kAdded;
    addedBack.setAlphaF(0.14F);
    const QList<LineDiff::Line> lines = diff.excerpt();
    qsizetype shown = 0;
    for (const LineDiff::Line& line : lines) {
        if (shown++ == ShapeDiffView::kMaxLines) {
            addLine(cursor,
                    QStringLiteral("\u2026 mais %1 linhas")
                        .arg(lines.size() - ShapeDiffView::kMaxLines),
                    colors.onSurfaceVariant);
            break;
        }
        switch (line.kind) {
            case LineDiff::Kind::removed:
                addLine(cursor, QStringLiteral("- ") + line.text, colors.error, false, removedBack);
                break;
            case LineDiff::Kind::added:
                addLine(cursor, QStringLiteral("+ ") + line.text, kAdded, false, addedBack);
                break;
            case LineDiff::Kind::same:
                addLine(cursor, QStringLiteral("  ") + line.text, colors.onSurfaceVariant);
                break;
            case LineDiff::Kind::gap:
                addLine(cursor, QStringLiteral("  \u2026"), colors.outline);
                break;
        }
    }
}

}  // namespace

ShapeDiffView::ShapeDiffView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("shapeDiffView"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    setFont(mono);
    document()->setDocumentMargin(8);
    viewport()->setAutoFillBackground(false);
    setProperty("ixoBare", true);
    setMaximumHeight(kMaxHeight);
}

void ShapeDiffView::setChange(const QString& name, QByteArrayView requestBefore,
                              QByteArrayView requestAfter, QByteArrayView responseBefore,
                              QByteArrayView responseAfter) {
    setAccessibleName(QStringLiteral("Mudanças nos shapes de ") + name);
    clear();
    QTextCursor cursor(document());
    addShape(cursor, QStringLiteral("Request shape"), requestBefore, requestAfter);
    addShape(cursor, QStringLiteral("Response shape"), responseBefore, responseAfter);
    moveCursor(QTextCursor::Start);
    updateGeometry();
}

QSize ShapeDiffView::sizeHint() const {
    const int lines = int(std::min<qsizetype>(document()->blockCount(), 40));
    const int height = lines * fontMetrics().lineSpacing() + 2 * 8 + 4;
    return {QPlainTextEdit::sizeHint().width(), std::min(height, kMaxHeight)};
}

void ShapeDiffView::paintEvent(QPaintEvent* event) {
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
