/*
 * Finds the first match of a needle in a shape's UTF-8 bytes and builds one line of text around
 * it, led by the shape's name. The cuts are byte offsets moved to character boundaries, and only
 * the pieces between them are decoded. The offsets returned count UTF-16 units of the finished
 * text, so they are read off while it is put together.
 */
#include "search/shape_excerpt.h"

#include "search/search_text.h"

#include <algorithm>

namespace ixo {

namespace {

// Characters of a shape shown before its match in the excerpt, and bytes
// read after it (the line is cut to the row anyway).
constexpr int kExcerptBefore = 14;
constexpr qsizetype kExcerptAfter = 160;

// Runs of blanks, line ends and tabs as one blank.
QString oneLine(const QString& text) {
    QString line;
    line.reserve(text.size());
    bool blank = false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            if (!blank) {
                line.append(QLatin1Char(' '));
            }
            blank = true;
        } else {
            line.append(c);
            blank = false;
        }
    }
    return line;
}

}  // namespace

ShapeExcerpt shapeExcerpt(const QString& shapeName, QByteArrayView shape, const QString& needle) {
    if (needle.isEmpty()) {
        return {};
    }
    const FoldedSearch::Match found = FoldedSearch(needle).find(shape);
    if (!found) {
        return {};
    }
    // Bytes of the form 10xxxxxx continue a UTF-8 character: in "é" (C3 A9), A9 does and C3 does
    // not. The end of the shape counts as a boundary.
    const auto isContinuation = [&](qsizetype at) {
        return at < shape.size() && (static_cast<unsigned char>(shape[at]) & 0xC0) == 0x80;
    };
    qsizetype from = found.start;
    // Counts characters of the raw text, before blanks are merged: an indent of ten blanks uses up
    // ten of the fourteen and shows as one.
    for (int shown = 0; from > 0 && shown < kExcerptBefore; ++shown) {
        do {
            --from;
        } while (from > 0 && isContinuation(from));
    }
    qsizetype to = std::min(shape.size(), found.end + kExcerptAfter);
    while (isContinuation(to)) {
        --to;
    }
    const QString before = oneLine(QString::fromUtf8(shape.sliced(from, found.start - from)));
    QString match = QString::fromUtf8(shape.sliced(found.start, found.end - found.start));
    for (QChar& c : match) {
        if (c.isSpace() || c.category() == QChar::Other_Control) {
            c = QLatin1Char(' ');
        }
    }
    const QString after = oneLine(QString::fromUtf8(shape.sliced(found.end, to - found.end)));
    ShapeExcerpt excerpt;
    excerpt.text = shapeName + QStringLiteral(": ");
    if (from > 0) {
        excerpt.text += QChar(0x2026);
    }
    // For the name "Order" and a text cut at its front, "Order: …" puts this at 8.
    excerpt.contextStart = int(excerpt.text.size());
    excerpt.text += before;
    excerpt.matchStart = int(excerpt.text.size());
    excerpt.matchLength = int(match.size());
    excerpt.text += match + after;
    if (to < shape.size()) {
        excerpt.text += QChar(0x2026);
    }
    return excerpt;
}

}  // namespace ixo
