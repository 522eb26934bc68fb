#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>

namespace ixo {

// The colours of the tokens of a JSON text (keys, strings, numbers,
// literals, punctuation) in a read-only shape box, which paints them over the
// text without changing it. Texts that do not parse as JSON, and long texts,
// stay plain.
class JsonHighlighter {
public:
    // Longer texts are shown plain: they are tokenized whole when shown.
    static constexpr qsizetype kMaxLength = 64 * 1024;
    // Texts nested deeper stay plain.
    static constexpr std::size_t kMaxDepth = 1024;

    JsonHighlighter() = delete;

    // Whether `text` gets colours: it parses as JSON and is not too long.
    static bool colours(const QString& text);

    enum class Token { Key, String, Number, Literal, Punctuation };
    struct Span {
        int start;
        int length;
        Token token;
    };
    // The tokens of one line of a JSON text (JSON strings hold no raw line
    // break, so every line starts outside one), appended to `spans` with
    // their starts moved by `offset`. Blanks are not tokens.
    static void tokenize(QStringView line, int offset, QList<Span>& spans);
    // The theme's colour of a token.
    static QColor colourOf(Token token);
};

}  // namespace ixo
