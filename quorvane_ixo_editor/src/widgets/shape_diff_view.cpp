/*
 * Turns the before and after texts of two shapes into one plain text with a sign at the start of
 * each line, then colours it by those signs. setChange has addShape append a section per shape and
 * puts the whole text into the document at once; DiffColours then reads each line's first two
 * characters to pick its colours. The prefixes addShape writes and the ones highlightBlock tests
 * must therefore change together. The size hint follows from the number of lines in the document.
 */
#include "widgets/shape_diff_view.h"

#include "shapes/line_diff.h"
#include "widgets/shape_box.h"

#include "theme.h"

#include <QSyntaxHighlighter>

namespace ixo {

namespace {

// Green is no role of the theme: one that reads on its dark and light
// surfaces alike.
const QColor kAdded(0x4C, 0xAF, 0x50);

// Colours each line by its sign: "-" removed, "+" added, blanks kept; the
// other lines (a shape's heading) bold.
class DiffColours : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        const ui::ColorScheme& colors = ui::Theme::colors();
        QTextCharFormat format;
        if (text.startsWith(QStringLiteral("- "))) {
            QColor back = colors.error;
            back.setAlphaF(0.14F);
            format.setForeground(colors.error);
            format.setBackground(back);
        } else if (text.startsWith(QStringLiteral("+ "))) {
            QColor back = kAdded;
            back.setAlphaF(0.16F);
            format.setForeground(kAdded);
            format.setBackground(back);
        } else if (text.startsWith(QStringLiteral("  "))) {
            format.setForeground(colors.onSurfaceVariant);
        } else {
            format.setForeground(colors.onSurface);
            format.setFontWeight(QFont::Bold);
        }
        setFormat(0, int(text.size()), format);
    }
};

// Appends one heading line and, when something changed, the excerpt of the diff below it. Whatever
// it appends ends in a line end, which setChange relies on when it chops a single character.
void addShape(QString& out, const QString& label, QByteArrayView before, QByteArrayView after) {
    const LineDiff diff = LineDiff::between(before, after);
    if (diff.isEmpty()) {
        out += label + QStringLiteral(": sem mudanças\n");
        return;
    }
    // Only exactly one takes the singular: 1 removed and 3 added read "1 linha removida, 3
    // adicionadas", and none removed reads "0 linhas removidas".
    const QString removed = diff.removed() == 1
                                ? QStringLiteral("1 linha removida")
                                : QStringLiteral("%1 linhas removidas").arg(diff.removed());
    const QString added = diff.added() == 1 ? QStringLiteral("1 adicionada")
                                            : QStringLiteral("%1 adicionadas").arg(diff.added());
    out += label + QStringLiteral(": ") + removed + QStringLiteral(", ") + added + u'\n';
    const QList<LineDiff::Line> lines = diff.excerpt();
    qsizetype shown = 0;
    for (const LineDiff::Line& line : lines) {
        // The count is compared before it grows, so the note comes only when a line beyond the
        // limit exists: 1200 excerpt lines show 1000 and then "mais 200 linhas", while exactly
        // 1000 show no note. Gap entries count as lines too.
        if (shown++ == ShapeDiffView::kMaxLines) {
            out += QStringLiteral("  \u2026 mais %1 linhas\n")
                       .arg(lines.size() - ShapeDiffView::kMaxLines);
            break;
        }
        switch (line.kind) {
            case LineDiff::Kind::removed:
                out += QStringLiteral("- ") + line.text + u'\n';
                break;
            case LineDiff::Kind::added:
                out += QStringLiteral("+ ") + line.text + u'\n';
                break;
            case LineDiff::Kind::same:
                out += QStringLiteral("  ") + line.text + u'\n';
                break;
            case LineDiff::Kind::gap:
                // The two leading blanks give the gap the muted colour of kept lines; without them
                // it would be painted bold like a heading.
                out += QStringLiteral("  \u2026\n");
                break;
        }
    }
}

}  // namespace

ShapeDiffView::ShapeDiffView(QWidget* parent) : QPlainTextEdit(parent) {
    // The document is the highlighter's parent and deletes it, so no field keeps it.
    new DiffColours(document());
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
    QString text;
    addShape(text, QStringLiteral("Request shape"), requestBefore, requestAfter);
    addShape(text, QStringLiteral("Response shape"), responseBefore, responseAfter);
    // Left in, it would make an empty last block, which sizeHint would count as a line.
    text.chop(1);  // the last line end
    setPlainText(text);
    // The size hint depends on the block count, so the layout has to be told to ask for it again.
    updateGeometry();
}

QSize ShapeDiffView::sizeHint() const {
    const int lines = int(std::min<qsizetype>(document()->blockCount(), 40));
    // The 2 * 8 is the document margin set in the constructor, above and below. With a line
    // spacing of 16, 3 lines give 48 + 16 + 4 = 68 pixels, and 40 lines give 660, cut to
    // kMaxHeight.
    const int height = lines * fontMetrics().lineSpacing() + 2 * 8 + 4;
    return {QPlainTextEdit::sizeHint().width(), std::min(height, kMaxHeight)};
}

void ShapeDiffView::paintEvent(QPaintEvent* event) {
    // The ground goes first, since the base class draws the text over it; the viewport fills no
    // background of its own.
    paintShapeBackground(viewport());
    QPlainTextEdit::paintEvent(event);
}

}  // namespace ixo
