#include "widgets/json_highlighter.h"

#include "json/json_document.h"
#include "theme.h"

namespace ixo {

namespace {

enum State { Outside = -1, InString = 1 };

bool isDelimiter(QChar c) {
    return c.isSpace() || c == u',' || c == u':' || c == u']' || c == u'}' || c == u'[' ||
           c == u'{' || c == u'"';
}

}  // namespace

JsonHighlighter::JsonHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

bool JsonHighlighter::colours(const QString& text) {
    if (text.size() > kMaxLength || text.trimmed().isEmpty()) {
        return false;
    }
    // A lone value (a string, a number, a literal) is JSON too.
    return JsonDocument::isJson(text.toUtf8(), kMaxDepth);
}

void JsonHighlighter::setActive(bool active) {
    if (active == _active) {
        return;
    }
    _active = active;
    rehighlight();
}

void JsonHighlighter::highlightBlock(const QString& text) {
    if (!_active) {
        return;
    }
    const ui::ColorScheme& colors = ui::Theme::colors();
    QTextCharFormat key;
    key.setForeground(colors.primary);
    QTextCharFormat string;
    string.setForeground(colors.tertiary);
    QTextCharFormat number;
    number.setForeground(colors.secondary);
    QTextCharFormat literal;
    literal.setForeground(colors.error);
    QTextCharFormat punctuation;
    punctuation.setForeground(colors.outline);

    // JSON strings hold no raw line break, so every line starts outside one.
    setCurrentBlockState(Outside);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        if (c == u'"') {
            qsizetype j = i + 1;
            while (j < n && text[j] != u'"') {
                j += text[j] == u'\\' ? 2 : 1;
            }
            j = std::min(j + 1, n);
            // A string followed by a colon is a key.
            qsizetype k = j;
            while (k < n && text[k].isSpace()) {
                ++k;
            }
            setFormat(int(i), int(j - i), k < n && text[k] == u':' ? key : string);
            i = j;
        } else if (c == u'-' || c.isDigit()) {
            qsizetype j = i + 1;
            while (j < n && !isDelimiter(text[j])) {
                ++j;
            }
            setFormat(int(i), int(j - i), number);
            i = j;
        } else if (c.isLetter()) {
            qsizetype j = i + 1;
            while (j < n && text[j].isLetter()) {
                ++j;
            }
            setFormat(int(i), int(j - i), literal);
            i = j;
        } else {
            if (!c.isSpace()) {
                setFormat(int(i), 1, punctuation);
            }
            ++i;
        }
    }
}

}  // namespace ixo
