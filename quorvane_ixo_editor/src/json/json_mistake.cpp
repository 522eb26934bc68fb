/*
 * Finds the first thing wrong in a text meant as JSON and words it in Portuguese with its line and
 * column. The fast parser is asked first; when it refuses, nlohmann's SAX parser goes over the
 * text with a Watcher, which records the error message, its position and the brackets open at that
 * moment. The English phrases of that message then pick the branch, which ties this code to the
 * library's wording. The branches settle a byte offset and a phrase, and the offset becomes a line
 * and a column in one last step.
 */
#include "json/json_mistake.h"

#include "json/json_document.h"
#include "json/json_reading.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace ixo {

namespace {

// Follows the reader's events only to know which lists and objects are open,
// and to stop one level deeper than allowed.
class Watcher {
public:
    explicit Watcher(std::size_t maxDepth) : _maxDepth(maxDepth) {}

    // Values and keys need no record. True tells the reader to go on; false from a handler ends
    // the parse.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(Json::number_integer_t) { return true; }
    bool number_unsigned(Json::number_unsigned_t) { return true; }
    bool number_float(Json::number_float_t, const Json::string_t&) { return true; }
    bool string(Json::string_t&) { return true; }
    bool binary(Json::binary_t&) { return true; }
    bool key(Json::string_t&) { return true; }
    bool start_object(std::size_t) { return open('{'); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open('['); }
    bool end_array() { return close(); }

    // Called by the reader when it meets an error; returning false makes sax_parse give false too.
    // The message is copied because the exception need not outlive this call.
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) {
        failed = true;
        this->position = position;
        message = error.what();
        return false;
    }

    // The brackets still open where the parse stopped, innermost last: for {"a":[1 it holds '{'
    // and '['.
    std::vector<char> open_;
    // Set when open() stops the parse. The reader reports no error for that, so failed stays false
    // then.
    bool tooDeep = false;
    bool failed = false;
    std::size_t position = 0;
    std::string message;

private:
    // The limit is tested before the push: with a limit of 2, the text [[[ stops at its third
    // bracket with two on the stack.
    bool open(char bracket) {
        if (open_.size() >= _maxDepth) {
            tooDeep = true;
            return false;
        }
        open_.push_back(bracket);
        return true;
    }
    bool close() {
        if (!open_.empty()) {
            open_.pop_back();
        }
        return true;
    }

    std::size_t _maxDepth;
};

bool has(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters count because of true, false and null. Such a character right after a finished value
// means that a comma was left out, as in [1 true].
bool startsValue(char c) {
    return c == '"' || c == '{' || c == '[' || c == '-' || (c >= '0' && c <= '9') || isLetter(c);
}

// The last character before `offset` that is not blank, or 0.
char before(std::string_view text, std::size_t offset) {
    while (offset > 0) {
        const char c = text[--offset];
        if (!isBlank(c)) {
            return c;
        }
    }
    return 0;
}

// The context the reader names in its message: "object key", "array", ...
std::string_view contextOf(std::string_view message) {
    // In "while parsing object key - unexpected ..." the context is "object key"; 14 is the length
    // of "while parsing ". A message without that phrase, such as the one for a number overflow,
    // gives an empty context.
    const std::size_t from = message.find("while parsing ");
    if (from == std::string_view::npos) {
        return {};
    }
    const std::size_t start = from + 14;
    const std::size_t end = message.find(" - ", start);
    return message.substr(start, end == std::string_view::npos ? end : end - start);
}

// A mistake the reader's lexer found inside a token, and where it points.
QString lexerMistake(std::string_view message, std::string_view context, std::string_view text,
                     std::size_t& offset) {
    // Tested first, so that the x in {} x is called extra text and not an unknown word.
    if (has(message, "; expected end of input")) {
        return QStringLiteral("texto a mais depois do fim do JSON");
    }
    if (has(message, "ill-formed UTF-8")) {
        return QStringLiteral("um caractere que não é UTF-8");
    }
    if (has(message, "missing closing quote")) {
        return QStringLiteral("falta fechar as aspas de um texto");
    }
    if (has(message, "must be followed by 4 hex digits")) {
        return QStringLiteral("\\u pede quatro dígitos hexadecimais");
    }
    if (has(message, "surrogate")) {
        return QStringLiteral("um par \\u incompleto");
    }
    if (has(message, "forbidden character after backslash")) {
        return QStringLiteral("escape desconhecido depois de \\");
    }
    // Line breaks and tabs come before the general "control character" test, since the reader's
    // messages for them contain that phrase too.
    if (has(message, "U+000A") || has(message, "U+000D")) {
        return QStringLiteral("quebra de linha dentro de um texto (escreva \\n)");
    }
    if (has(message, "U+0009")) {
        return QStringLiteral("tabulação dentro de um texto (escreva \\t)");
    }
    if (has(message, "control character")) {
        return QStringLiteral("caractere de controle dentro de um texto");
    }
    if (has(message, "invalid number")) {
        return QStringLiteral("número mal escrito");
    }
    if (has(message, "BOM")) {
        return QStringLiteral("marca de ordem de bytes incompleta");
    }
    // An unknown word or character: pointed at where the word starts.
    if (offset < text.size() && !isLetter(text[offset]) && offset > 0 &&
        isLetter(text[offset - 1])) {
        // For [tru] the lexer stops on the ] at offset 4. This step lands on the u, and the loop
        // below walks on to the t at offset 1.
        --offset;
    }
    if (offset < text.size() && isLetter(text[offset])) {
        while (offset > 0 && isLetter(text[offset - 1])) {
            --offset;
        }
    }
    const char first = offset < text.size() ? text[offset] : 0;
    // A single quote is left to the next test, so {'a':1} is told about the kind of quotes and
    // {a:1} about the missing ones.
    if (context == "object key" && first != '\'') {
        return QStringLiteral("a chave precisa estar entre aspas duplas");
    }
    if (first == '\'') {
        return QStringLiteral("aspas simples: JSON usa aspas duplas");
    }
    if (first == '/') {
        return QStringLiteral("JSON não aceita comentários");
    }
    if (isLetter(first)) {
        return QStringLiteral(
            "palavra desconhecida (use true, false, null ou um texto entre aspas)");
    }
    return QStringLiteral("caractere inesperado");
}

// A token in a place where it does not belong.
QString misplacedToken(std::string_view message, std::string_view context, std::string_view text,
                       std::size_t offset, const std::vector<char>& open) {
    const char c = offset < text.size() ? text[offset] : 0;
    // At the end of the text there is no token to look at: the last character that is not blank
    // and the innermost open bracket tell what is missing.
    if (offset >= text.size()) {
        if (context == "object separator") {
            return QStringLiteral("falta dois-pontos depois da chave");
        }
        const char last = before(text, offset);
        // After a comma or a colon a value is still due, so [1, gets the message below, while [1,
        // 2 lacks only its closing bracket. An empty text has nothing open and also gets the
        // message below.
        if (!open.empty() && last != ',' && last != ':') {
            return open.back() == '{' ? QStringLiteral("falta fechar um objeto com }")
                                      : QStringLiteral("falta fechar uma lista com ]");
        }
        return QStringLiteral("o texto acaba antes de um valor");
    }
    // Ahead of the context tests: the reader gives this error the context "value", which would
    // otherwise end in "falta um valor".
    if (has(message, "; expected end of input")) {
        return QStringLiteral("texto a mais depois do fim do JSON");
    }
    if (context == "object key") {
        // The reader accepts a } straight after {, so one met where a key is due follows a comma,
        // as in {"a":1,}.
        return c == '}' ? QStringLiteral("vírgula sobrando antes de }")
                        : QStringLiteral("a chave precisa estar entre aspas duplas");
    }
    if (context == "object separator") {
        return QStringLiteral("falta dois-pontos depois da chave");
    }
    if (context == "object") {
        if (startsValue(c)) {
            return QStringLiteral("falta uma vírgula");
        }
        return c == ']' ? QStringLiteral("] fecha uma lista, mas o que está aberto é um objeto")
                        : QStringLiteral("esperava uma vírgula ou }");
    }
    if (context == "array") {
        if (startsValue(c)) {
            return QStringLiteral("falta uma vírgula");
        }
        return c == '}' ? QStringLiteral("} fecha um objeto, mas o que está aberto é uma lista")
                        : QStringLiteral("esperava uma vírgula ou ]");
    }
    // What remains is a place where a value is due. [1,] is caught here, [,1] by the test for a
    // comma below, and {"a":} falls through to the last message.
    if ((c == ']' || c == '}') && before(text, offset) == ',') {
        return c == ']' ? QStringLiteral("vírgula sobrando antes de ]")
                        : QStringLiteral("vírgula sobrando antes de }");
    }
    if (c == ',') {
        return QStringLiteral("falta um valor antes da vírgula");
    }
    return QStringLiteral("falta um valor");
}

// Where the token that ends at `end` starts.
std::size_t tokenStart(std::string_view text, std::size_t end) {
    if (end == 0) {
        return 0;
    }
    // `end` is exclusive, so the token's last character sits one before it.
    std::size_t start = end - 1;
    const char last = text[start];
    if (last == '"') {
        // Back to the quote that opens it: one not escaped by a backslash.
        while (start > 0) {
            const std::size_t quote = text.rfind('"', start - 1);
            if (quote == std::string_view::npos) {
                return 0;
            }
            // An odd number of backslashes escapes the quote and the search goes on. In "a\"b" the
            // quote at offset 3 has one before it, so the next one found, at offset 0, is the
            // answer.
            std::size_t slashes = 0;
            while (quote > slashes && text[quote - 1 - slashes] == '\\') {
                ++slashes;
            }
            start = quote;
            if (slashes % 2 == 0) {
                return start;
            }
        }
        return start;
    }
    // Covers words and whole numbers such as -1.5e+3. Brackets, commas and colons are not in it,
    // so they stay tokens of one character.
    const auto inWord = [](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    };
    if (inWord(last)) {
        while (start > 0 && inWord(text[start - 1])) {
            --start;
        }
    }
    return start;
}

// Line and column of a byte offset, in characters from 1.
void place(std::string_view text, std::size_t offset, JsonMistake& mistake) {
    qsizetype line = 1;
    qsizetype column = 1;
    // The offset may equal the text's size, for something missing at the very end.
    offset = std::min(offset, text.size());
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < offset && text[i + 1] == '\n') {
                // Stepping over the \n keeps "\r\n" from counting as two lines.
                ++i;
            }
            ++line;
            column = 1;
        } else if (c == 0xE2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            i += 2;  // U+2028 or U+2029
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    mistake.line = line;
    mistake.column = column;
}

}  // namespace

QString JsonMistake::text() const {
    if (tooDeep) {
        return QStringLiteral(
                   "JSON aninhado em mais de %1 níveis (linha %2, coluna %3): não é conferido")
            .arg(kMaxDepth)
            .arg(line)
            .arg(column);
    }
    // `what` is filled in last, so nothing in it can be taken for the place marker of a later
    // arg().
    return QStringLiteral("JSON inválido na linha %1, coluna %2: %3")
        .arg(line)
        .arg(column)
        .arg(what);
}

// Only the first character that is not blank decides: "[oops" is meant as JSON, while "12" and a
// blank text are not.
bool JsonMistake::meantAsJson(QStringView text) {
    for (const QChar c : text) {
        if (!c.isSpace()) {
            return c == u'{' || c == u'[';
        }
    }
    return false;
}

std::optional<JsonMistake> JsonMistake::find(QByteArrayView utf8, std::size_t maxDepth) {
    // Most texts are JSON: the fast parser says so at once.
    QByteArray copy;
    // The parse lengthens its text, so it gets a copy; reserving the padding here spares a second
    // allocation.
    copy.reserve(utf8.size() + JsonDocument::padding);
    copy.append(utf8);
    if (JsonDocument::parse(copy, maxDepth)) {
        return std::nullopt;
    }
    const std::string_view whole(utf8.data(), static_cast<std::size_t>(utf8.size()));
    // The careful reader takes a NUL byte for the end of the text: it reads
    // only what comes before one, and the NUL is the mistake when nothing
    // before it is.
    const std::optional<qsizetype> nul = json::nulOffset(utf8);
    const std::string_view text = nul ? whole.substr(0, static_cast<std::size_t>(*nul)) : whole;
    Watcher watcher(maxDepth);
    const bool read = Json::sax_parse(text.begin(), text.end(), &watcher);
    if (read && !nul) {
        return std::nullopt;  // JSON the fast parser does not take (a huge number, a BOM)
    }
    JsonMistake mistake;
    std::size_t offset = 0;
    // The NUL is named when the part before it reads as JSON or the reader got to that part's end
    // before failing; an error further forward goes to the branches below. An unclosed string here
    // means that the NUL lies inside it.
    if (nul && (read || (watcher.failed && watcher.position >= text.size()))) {
        offset = text.size();
        mistake.what = has(watcher.message, "missing closing quote")
                           ? QStringLiteral("caractere de controle dentro de um texto")
                           : QStringLiteral("caractere nulo (U+0000) fora de um texto");
    } else if (watcher.tooDeep) {
        mistake.tooDeep = true;
        // The Watcher keeps no offsets, so the text is scanned again for the bracket that opens
        // one level too many.
        offset = static_cast<std::size_t>(
            json::offsetBeyondDepth(QByteArrayView(text.data(), qsizetype(text.size())),
                                    qsizetype(maxDepth))
                .value_or(qsizetype(text.size())));
    } else if (watcher.failed) {
        const std::string_view message = watcher.message;
        const std::string_view context = contextOf(message);
        // The reader's position is just past what it read last, the end of
        // the text counting as one more character.
        const std::size_t end = std::min(watcher.position, text.size());
        if (has(message, "unexpected end of input")) {
            offset = text.size();
            mistake.what = misplacedToken(message, context, text, offset, watcher.open_);
        } else if (has(message, "missing closing quote")) {
            // Pointed at the quote that opens the text.
            offset = text.rfind('"', end > 0 ? end - 1 : 0);
            offset = offset == std::string_view::npos ? 0 : offset;
            mistake.what = QStringLiteral("falta fechar as aspas de um texto");
        } else if (has(message, "number overflow")) {
            // For [1e999] the position is just past the last 9, at 6, and the walk back over the
            // number gives offset 1.
            offset = tokenStart(text, end);
            mistake.what = QStringLiteral("número grande demais para um double");
        } else if (has(message, "; last read: '")) {
            // The lexer stopped on the character it could not take.
            offset = end > 0 ? end - 1 : 0;
            // The offset goes in by reference: lexerMistake moves it back to the start of an
            // unknown word.
            mistake.what = lexerMistake(message, context, text, offset);
        } else {
            // Here a well-formed token stands in the wrong place, so its start is wanted: in [1
            // "ab"] that is the quote at offset 3.
            offset = tokenStart(text, end);
            mistake.what = misplacedToken(message, context, text, offset, watcher.open_);
        }
    } else {
        mistake.what = QStringLiteral("texto que não é JSON");
    }
    // An offset found in the part before a NUL holds for the whole text too, as that part is its
    // beginning.
    place(whole, offset, mistake);
    return mistake;
}

}  // namespace ixo
