#pragma once

#include <QColor>
#include <QList>
#include <QStringView>
#include <QSyntaxHighlighter>

#include <cstddef>

namespace ixo {

// Colours the tokens of a JSON text (keys, strings, numbers, literals,
// punctuation) in a read-only shape box. It only sets formats: the text is
// never changed. Texts that do not parse as JSON, and texts too long to
// colour without a stall, stay plain.
class JsonHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    // Longer texts are shown plain: colouring lays out every line at once.
    static constexpr qsizetype kMaxLength = 64 * 1024;
    // Texts nested deeper stay plain.
    static constexpr std::size_t kMaxDepth = 1024;

    explicit JsonHighlighter(QTextDocument* document);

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

    // Call after the document's text was set; setting a new text while active
    // colours it, so clear() first.
    void setActive(bool active);
    // Stops colouring without touching the present text's colours.
    void clear() { _active = false; }
    bool isActive() const { return _active; }

protected:
    void highlightBlock(const QString& text) override;

private:
    bool _active = false;
};

}  // namespace ixo
