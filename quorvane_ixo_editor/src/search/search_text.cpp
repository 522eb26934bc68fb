#include "search/search_text.h"

#include "platform/byte_pairs.h"

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <utility>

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

namespace ixo {

namespace {

char16_t lowerAscii(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? char16_t(b + ('a' - 'A')) : char16_t(b);
}

// The character at `at` and where the next begins; a byte that does not
// begin a well-formed sequence reads as U+FFFD, alone.
char32_t decodeAt(const unsigned char* text, qsizetype size, qsizetype at, qsizetype& next) {
    const unsigned char lead = text[at];
    next = at + 1;
    int length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    if (at + length > size) {
        return 0xFFFD;
    }
    for (int k = 1; k < length; ++k) {
        if ((text[at + k] & 0xC0) != 0x80) {
            return 0xFFFD;
        }
        c = (c << 6) | (text[at + k] & 0x3F);
    }
    next = at + length;
    return c;
}

// The folded form of one character beyond ASCII, made once per thread.
const QString& foldedCharacter(char32_t c) {
    thread_local QHash<char32_t, QString> folded;
    auto found = folded.constFind(c);
    if (found == folded.cend()) {
        found = folded.insert(c, foldForSearch(QString::fromUcs4(&c, 1)));
    }
    return *found;
}

}  // namespace

FoldedSearch::FoldedSearch(QString folded) : _needle(std::move(folded)) {
    Q_ASSERT(!_needle.isEmpty());
    const char16_t first = _needle.front().unicode();
    for (int b = 0; b < 256; ++b) {
        // ASCII folds to itself lowered; any other character may fold to
        // anything, and a stray continuation byte reads as U+FFFD.
        _startsAt[b] = b < 0x80 ? lowerAscii(static_cast<unsigned char>(b)) == first
                                : b >= 0xC0 || first == u'\uFFFD';
    }
    // Eight bytes at a time where the first character is ASCII: then only
    // itself, its capital and what begins a longer character may start a match.
    _wordsRead = first < 0x80;
    const bool asciiNeedle =
        std::all_of(_needle.cbegin(), _needle.cend(), [](QChar c) { return c.unicode() < 0x80; });
    _asciiNeedle = asciiNeedle;
    if (asciiNeedle) {
        // Or-ing 0x20 in lowers a letter; other bytes are compared as they are.
        const auto caseOf = [](char16_t c) -> unsigned char {
            return c >= u'a' && c <= u'z' ? 0x20 : 0;
        };
        _asciiFirst = static_cast<unsigned char>(first);
        _asciiLast = static_cast<unsigned char>(_needle.back().unicode());
        _firstCase = caseOf(_asciiFirst);
        _lastCase = caseOf(_asciiLast);
    }
    if (_wordsRead) {
        const auto capital = first >= u'a' && first <= u'z' ? first - (u'a' - u'A') : first;
        _lowerWord = 0x0101010101010101 * std::uint64_t(first);
        _upperWord = 0x0101010101010101 * std::uint64_t(capital);
    }
}

// Whether the needle is the folded text from the character at `at`, its
// folded form taken from its `unit`th unit on; `end` is then past the
// character the needle ends in.
bool FoldedSearch::matchesFrom(const unsigned char* text, qsizetype size, qsizetype at,
                               qsizetype unit, qsizetype& end) const {
    const QChar* needle = _needle.constData();
    const qsizetype length = _needle.size();
    qsizetype matched = 0;
    while (at < size) {
        const unsigned char b = text[at];
        if (b < 0x80) {
            if (needle[matched].unicode() != lowerAscii(b)) {
                return false;
            }
            ++at;
            if (++matched == length) {
                end = at;
                return true;
            }
            continue;
        }
        qsizetype next = at;
        const QString& folded = foldedCharacter(decodeAt(text, size, at, next));
        for (qsizetype k = unit; k < folded.size(); ++k) {
            if (folded[k] != needle[matched]) {
                return false;
            }
            if (++matched == length) {
                end = next;
                return true;
            }
        }
        unit = 0;
        at = next;
    }
    return false;
}

// The first byte from `at` on that may begin a match. Shapes are mostly
// ASCII with the needle's first letter seldom met: the text is read eight
// bytes at a time for the letter in either case or a byte that begins a
// character beyond ASCII (0xC0 and above), and byte by byte only where one is.
qsizetype FoldedSearch::nextStart(const unsigned char* text, qsizetype size, qsizetype at) const {
    if (_wordsRead) {
        constexpr std::uint64_t ones = 0x0101010101010101;
        constexpr std::uint64_t highs = 0x8080808080808080;
        const auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        while (at + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, text + at, sizeof word);
            if (hasZeroByte(word ^ _lowerWord) | hasZeroByte(word ^ _upperWord) |
                (word & (word << 1) & highs)) {
                break;
            }
            at += 8;
        }
    }
    while (at < size && !_startsAt[text[at]]) {
        ++at;
    }
    return at;
}

// In ASCII a character is a byte: a match is a run of the needle's length
// whose first and last bytes are the needle's, either case (looked for many
// starts at once), and whose bytes between are too.
FoldedSearch::Match FoldedSearch::findInAscii(const unsigned char* text, qsizetype size,
                                              qsizetype from) const {
    const qsizetype length = _needle.size();
    if (!_asciiNeedle || length > size) {
        return {};  // ASCII folds to ASCII alone
    }
    const QChar* needle = _needle.constData();
    const qsizetype lastStart = size - length;
    for (qsizetype at = from;; ++at) {
        at = platform::nextBytePair(text, at, lastStart, length - 1, _asciiFirst, _firstCase,
                                    _asciiLast, _lastCase);
        if (at > lastStart) {
            return {};
        }
        qsizetype k = 1;
        while (k < length - 1 && lowerAscii(text[at + k]) == needle[k].unicode()) {
            ++k;
        }
        if (k >= length - 1) {
            return {at, at + length};
        }
    }
}

FoldedSearch::Match FoldedSearch::find(QByteArrayView utf8, bool ascii, qsizetype from) const {
    const auto* text = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    if (ascii) {
        return findInAscii(text, size, from);
    }
    const QChar first = _needle.front();
    qsizetype at = from;
    qsizetype end = 0;
    while (true) {
        at = nextStart(text, size, at);
        if (at >= size) {
            return {};
        }
        if (text[at] < 0x80) {
            if (matchesFrom(text, size, at, 0, end)) {
                return {at, end};
            }
            ++at;
            continue;
        }
        // A match may begin in any unit of a character's folded form.
        qsizetype next = at;
        const QString& folded = foldedCharacter(decodeAt(text, size, at, next));
        for (qsizetype unit = 0; unit < folded.size(); ++unit) {
            if (folded[unit] == first && matchesFrom(text, size, at, unit, end)) {
                return {at, end};
            }
        }
        at = next;
    }
}

}  // namespace ixo
