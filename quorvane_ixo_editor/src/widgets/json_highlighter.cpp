/*
 * Decides whether a text may be coloured as JSON, cuts its lines into tokens in one forward scan
 * that tells each kind by its first character and checks no grammar, and gives each kind its theme
 * colour.
 */
#include "widgets/json_highlighter.h"

#include "json/json_document.h"
#include "theme.h"

namespace ixo {

namespace {

bool isDelimiter(QChar c) {
    return c.isSpace() || c == u',' || c == u':' || c == u']' || c == u'}' || c == u'[' ||
           c == u'{' || c == u'"';
}

}  // namespace

bool JsonHighlighter::colours(const QString& text) {
    // The length is tested first, so that a long text costs neither trimming nor a parse.
    if (text.size() > kMaxLength || text.trimmed().isEmpty()) {
        return false;
    }
    // A lone value (a string, a number, a literal) is JSON too.
    return JsonDocument::isJson(text.toUtf8(), kMaxDepth);
}

QColor JsonHighlighter::colourOf(Token token) {
    const ui::ColorScheme& colors = ui::Theme::colors();
    switch (token) {
        case Token::Key:
            return colors.primary;
        case Token::String:
            return colors.tertiary;
        case Token::Number:
            return colors.secondary;
        case Token::Literal:
            return colors.error;
        case Token::Punctuation:
            break;
    }
    return colors.outline;
}

void JsonHighlighter::tokenize(QStringView text, int offset, QList<Span>& spans) {
    const qsizetype n = text.size();
    const auto add = [&](qsizetype at, qsizetype length, Token token) {
        spans.append({offset + int(at), int(length), token});
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n && text[j] != u'"') {
                // A backslash takes the next character along, so in "a\"b" the inner quote does
                // not end the string.
                j += text[j] == u'\\' ? 2 : 1;
            }
            // Takes in the closing quote. Without one j may already have passed n, and the minimum
            // keeps the span within the text.
            j = std::min(j + 1, n);
            // A string followed by a colon is a key.
            qsizetype k = j;
            while (k < n && text[k].isSpace()) {
                ++k;
            }
            add(i, j - i, k < n && text[k] == u':' ? Token::Key : Token::String);
            i = j;
        } else if (c == u'-' || c.isDigit()) {
            // Runs to the next delimiter without checking the digits: "-1.5e3," gives one span of
            // six characters and leaves the comma.
            qsizetype j = i + 1;
            while (j < n && !isDelimiter(text[j])) {
                ++j;
            }
            add(i, j - i, Token::Number);
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i + 1;
            while (j < n && text[j].isLetter()) {
                ++j;
            }
            add(i, j - i, Token::Literal);
            i = j;
        } else {
            if (!c.isSpace()) {
                add(i, 1, Token::Punctuation);
            }
            ++i;
        }
    }
}

}  // namespace ixo
