#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>

namespace ixo {

// Text as the contract filter compares it: case folded and without accents
// ("Domínios" -> "dominios").
QString foldForSearch(const QString& text);

// The same folding, keeping for each folded character the index of the
// character of `text` it came from (to highlight a match in the original).
struct FoldedText {
    QString folded;
    QList<int> origin;
};
FoldedText foldWithOrigins(const QString& text);

}  // namespace ixo

namespace ixo {

// Finds a folded text (foldForSearch's result) in UTF-8 text folded the same
// way, without making the folded copy: ASCII is lowered as it is read, other
// characters are folded one by one (each folding kept for the next time).
// What it finds is what foldForSearch(QString::fromUtf8(text)).contains()
// would find.
class FoldedSearch {
public:
    // `folded` not empty.
    explicit FoldedSearch(QString folded);

    struct Match {
        qsizetype start = -1;  // the byte of the character the match starts in
        qsizetype end = -1;    // past the character it ends in
        explicit operator bool() const { return start >= 0; }
    };
    // The first match that starts at byte `from` or after (a character's
    // first byte). `ascii`: the text is known to be ASCII alone, read then
    // eight starts at a time.
    Match find(QByteArrayView utf8, bool ascii = false, qsizetype from = 0) const;

private:
    Match findInAscii(const unsigned char* text, qsizetype size, qsizetype from) const;
    bool matchesFrom(const unsigned char* text, qsizetype size, qsizetype at, qsizetype unit,
                     qsizetype& end) const;

    qsizetype nextStart(const unsigned char* text, qsizetype size, qsizetype at) const;

    QString _needle;
    bool _startsAt[256];  // whether a byte may begin a match
    bool _wordsRead = false;
    std::uint64_t _lowerWord = 0;
    std::uint64_t _upperWord = 0;
    // The needle's first and last characters when it is ASCII alone,
    // lowered, and what lowers a byte to compare with them.
    bool _asciiNeedle = false;
    unsigned char _asciiFirst = 0;
    unsigned char _asciiLast = 0;
    unsigned char _firstCase = 0;
    unsigned char _lastCase = 0;
};

}  // namespace ixo
