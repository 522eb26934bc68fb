#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace ixo::json {

// The text last read through it, handed out again while the same bytes come:
// the records of one list mostly repeat their corporation and project, and
// share one copy of it.
class RepeatedText {
public:
    QString textOf(std::string_view utf8);

private:
    std::string _utf8;
    QString _text;
};

// Copies the texts of one list one after the other into a few shared blocks
// instead of an allocation each: each copy is a QByteArray that shares its
// block, followed by a '\0' as every QByteArray's data is. Writing less
// memory, and in fewer places, is most of what decoding a long list costs.
// A block is freed with the last of its texts; blocks grow with the list, so
// that the few texts of a single record keep only a small one alive.
class TextBlocks {
public:
    QByteArray copyOf(std::string_view utf8);

private:
    QByteArray _block;
    qsizetype _used = 0;
    qsizetype _nextBlock = 4 * 1024;  // the first block's size
};

// What the records of one list share while it is read.
struct ListDecoding {
    RepeatedText corporations;
    RepeatedText projects;
    TextBlocks texts;
};

}  // namespace ixo::json
