// Fuzz entry point for the explainer of JSON mistakes, which reads what users
// type into the JSON inputs. The input is the text, read as the bytes given
// and as the input field hands it over (decoded leniently into a QString,
// from UTF-8 and from UTF-16, checked only when meant as JSON, given back as
// UTF-8). Beyond not crashing, the program aborts where the explainer
// contradicts itself or the reader behind the example check: a text said to
// have a mistake that is JSON or none for one that is not, a mistake said in
// no words, a place outside the text, a text that reads within a few levels
// but not within many, or one too deep that never opens that many.

#include "json/json_document.h"
#include "json/json_mistake.h"
#include "json/json_reading.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using ixo::JsonMistake;

[[noreturn]] void broken(const char* what, const std::optional<JsonMistake>& mistake) {
    std::fprintf(stderr, "JSON mistake: %s\n", what);
    if (mistake) {
        std::fprintf(stderr, "said: %s\n", qPrintable(mistake->text()));
    }
    std::abort();
}

// How many characters (code points) each line of a text holds, every line
// end the explainer names starting a line.
QList<qsizetype> lineLengths(QStringView text) {
    QList<qsizetype> lengths{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            ++i;
            lengths.append(0);
        } else if (c == u'\n' || c == u'\r' || c == u'\u2028' || c == u'\u2029') {
            lengths.append(0);
        } else if (!(QChar::isLowSurrogate(c) && i > 0 && text[i - 1].isHighSurrogate())) {
            ++lengths.back();
        }
    }
    return lengths;
}

// Line ends in bytes that may not be UTF-8: an upper bound of the lines.
qsizetype lineEndsAtMost(QByteArrayView bytes) {
    return bytes.count('\n') + bytes.count('\r') + bytes.count("\xe2\x80\xa8") +
           bytes.count("\xe2\x80\xa9");
}

void checkSaid(const std::optional<JsonMistake>& mistake, QByteArrayView utf8,
               std::size_t maxDepth) {
    if (!mistake) {
        return;
    }
    if (mistake->text().isEmpty() || (!mistake->tooDeep && mistake->what.isEmpty())) {
        broken("a mistake said in no words", mistake);
    }
    if (mistake->line < 1 || mistake->column < 1) {
        broken("a place before the text", mistake);
    }
    if (mistake->tooDeep) {
        // It does open more levels than allowed, before any NUL byte.
        const qsizetype nul = ixo::json::nulOffset(utf8).value_or(utf8.size());
        if (!ixo::json::offsetBeyondDepth(utf8.first(nul), qsizetype(maxDepth))) {
            broken("too deep, but never that deep", mistake);
        }
    }
    // The exact place can be checked where the bytes are UTF-8; else only
    // roughly.
    const QString text = QString::fromUtf8(utf8);
    if (text.toUtf8() == utf8) {
        const QList<qsizetype> lengths = lineLengths(text);
        if (mistake->line > lengths.size()) {
            broken("a line past the text's last", mistake);
        }
        if (mistake->column > lengths[mistake->line - 1] + 1) {
            broken("a column past the end of its line", mistake);
        }
    } else if (mistake->line > lineEndsAtMost(utf8) + 1 || mistake->column > utf8.size() + 1) {
        broken("a place past the text", mistake);
    }
}

void checkText(QByteArrayView utf8) {
    const std::optional<JsonMistake> mistake = JsonMistake::find(utf8);
    if (bool(mistake) == ixo::JsonDocument::isJson(utf8.toByteArray(), JsonMistake::kMaxDepth)) {
        broken(mistake ? "a mistake in JSON" : "no mistake in a text that is no JSON", mistake);
    }
    checkSaid(mistake, utf8, JsonMistake::kMaxDepth);

    // A few levels allowed, so that short inputs go past them too.
    constexpr std::size_t kFew = 3;
    const std::optional<JsonMistake> shallow = JsonMistake::find(utf8, kFew);
    checkSaid(shallow, utf8, kFew);
    if (!shallow && mistake) {
        broken("JSON within a few levels, not within many", mistake);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkText(bytes);

    // As the JSON input checks what is typed into it: the bytes decoded as
    // UTF-8, and read as UTF-16 (which an input may hold with lone
    // surrogates).
    const QString typed = QString::fromUtf8(bytes);
    if (JsonMistake::meantAsJson(typed)) {
        checkText(typed.toUtf8());
    }
    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * 2);
    if (JsonMistake::meantAsJson(utf16)) {
        checkText(utf16.toUtf8());
    }
    return 0;
}
