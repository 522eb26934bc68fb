#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace ixo {

// The lines of two texts, in order, each kept, removed or added: what it
// takes to turn the text before into the text after. Lines end at "\n"; a
// "\r" before it belongs to the line. The fewest changes are found for texts
// that differ in up to kMaxEdits lines (beyond the lines they share at their
// start and end); past that, the middle of the one is given as removed and
// that of the other as added.
class LineDiff {
public:
    enum class Kind { same, removed, added, gap };
    struct Line {
        Kind kind = Kind::same;
        QString text;  // empty for a gap

        bool operator==(const Line&) const = default;
    };

    static constexpr qsizetype kMaxEdits = 1000;

    // Both in UTF-8.
    static LineDiff between(QByteArrayView before, QByteArrayView after);

    qsizetype added() const { return _added; }
    qsizetype removed() const { return _removed; }
    bool isEmpty() const { return _added == 0 && _removed == 0; }

    // The changed lines with up to `context` kept lines around each run of
    // them; kept lines left out stand as one line of kind gap.
    QList<Line> excerpt(qsizetype context = 3) const;

private:
    struct Op {
        Kind kind;
        qsizetype line;  // in the text before (same, removed) or after (added)
    };

    QByteArray _before;
    QByteArray _after;
    QList<QByteArrayView> _beforeLines;
    QList<QByteArrayView> _afterLines;
    QList<Op> _ops;
    qsizetype _added = 0;
    qsizetype _removed = 0;
};

}  // namespace ixo
