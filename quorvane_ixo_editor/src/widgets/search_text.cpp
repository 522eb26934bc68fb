#include "widgets/search_text.h"

namespace ixo {

namespace {

// Appends the folded form of one character (a surrogate pair counts as one).
void appendFolded(QString& out, QStringView ch) {
    const QString decomposed = ch.toString().normalized(QString::NormalizationForm_D);
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        out.append(c);
    }
}

}  // namespace

FoldedText foldWithOrigins(const QString& text) {
    FoldedText result;
    result.folded.reserve(text.size());
    result.origin.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const qsizetype before = result.folded.size();
        appendFolded(result.folded, QStringView(text).mid(i, length));
        for (qsizetype k = before; k < result.folded.size(); ++k) {
            result.origin.append(int(i));
        }
        i += length;
    }
    // Case folding keeps the length of every character of the scripts met in
    // names and paths; where it would not, the origins are simply left as
    // they are (a highlight may then be off by a character).
    result.folded = result.folded.toCaseFolded();
    while (result.origin.size() < result.folded.size()) {
        result.origin.append(result.origin.isEmpty() ? 0 : result.origin.last());
    }
    return result;
}

QString foldForSearch(const QString& text) {
    // Fast path for plain ASCII, which most names and paths are.
    bool ascii = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        return text.toLower();
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        appendFolded(out, QStringView(text).mid(i, length));
        i += length;
    }
    return out.toCaseFolded();
}

}  // namespace ixo
