// Fuzz entry point for the line diff of two versions of a shape, which reads
// what users type. Input layout: the text before, a NUL byte, the text after
// (no NUL: the text after is empty). Beyond not crashing, the program aborts
// where the diff contradicts itself: its kept and removed lines do not give
// back the lines of the text before, or its kept and added lines those of the
// text after; its counts differ from the lines it lists; it takes more
// changes than needed where the texts differ in few lines; the other way
// round it is not the same changes reversed; or a shorter excerpt is not the
// full one with the kept lines far from any change left out.

#include "shapes/line_diff.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>

namespace {

using ixo::LineDiff;
using Kind = LineDiff::Kind;

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "line diff: %s\n", what);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) {
        broken(what);
    }
}

// A text's lines: ended by "\n", a last line end starting no line.
QList<QByteArrayView> linesOf(QByteArrayView text) {
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end;
        lines.append(text.sliced(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines as the diff shows them.
QList<QString> shown(const QList<QByteArrayView>& lines) {
    QList<QString> texts;
    texts.reserve(lines.size());
    for (const QByteArrayView line : lines) {
        texts.append(QString::fromUtf8(line));
    }
    return texts;
}

// The fewest lines to remove and add to turn a into b, when it is cheap to
// count (the longest common subsequence, row by row); else nothing.
std::optional<qsizetype> fewestChanges(const QList<QByteArrayView>& a,
                                       const QList<QByteArrayView>& b) {
    constexpr qsizetype kMostCells = qsizetype(1) << 20;
    if (a.isEmpty() || b.isEmpty()) {
        return a.size() + b.size();
    }
    if (a.size() > kMostCells / b.size()) {
        return std::nullopt;
    }
    // Equal lines as equal numbers.
    QHash<QByteArrayView, int> numbers;
    const auto numbered = [&numbers](const QList<QByteArrayView>& lines) {
        std::vector<int> out;
        out.reserve(std::size_t(lines.size()));
        for (const QByteArrayView line : lines) {
            auto known = numbers.constFind(line);
            if (known == numbers.cend()) {
                known = numbers.insert(line, int(numbers.size()));
            }
            out.push_back(*known);
        }
        return out;
    };
    const std::vector<int> na = numbered(a);
    const std::vector<int> nb = numbered(b);
    std::vector<qsizetype> row(nb.size() + 1, 0);
    for (const int line : na) {
        qsizetype diagonal = 0;
        for (std::size_t j = 0; j < nb.size(); ++j) {
            const qsizetype above = row[j + 1];
            row[j + 1] = line == nb[j] ? diagonal + 1 : std::max(above, row[j]);
            diagonal = above;
        }
    }
    return a.size() + b.size() - 2 * row.back();
}

// What an excerpt with `context` kept lines around changes must be, made
// from the full one.
QList<LineDiff::Line> cut(const QList<LineDiff::Line>& full, qsizetype context) {
    const qsizetype count = full.size();
    std::vector<bool> near(std::size_t(count), false);
    for (qsizetype i = 0; i < count; ++i) {
        if (full[i].kind == Kind::same) {
            continue;
        }
        const qsizetype from = std::max<qsizetype>(0, i - context);
        const qsizetype to = std::min(count - 1, i + context);
        for (qsizetype j = from; j <= to; ++j) {
            near[std::size_t(j)] = true;
        }
    }
    QList<LineDiff::Line> lines;
    for (qsizetype i = 0; i < count; ++i) {
        if (near[std::size_t(i)]) {
            lines.append(full[i]);
        } else if (lines.isEmpty() || lines.last().kind != Kind::gap) {
            lines.append(LineDiff::Line{Kind::gap, {}});
        }
    }
    return lines;
}

LineDiff checkedDiff(QByteArrayView before, QByteArrayView after) {
    LineDiff diff = LineDiff::between(before, after);
    const QList<QByteArrayView> beforeLines = linesOf(before);
    const QList<QByteArrayView> afterLines = linesOf(after);
    check(diff.added() >= 0 && diff.removed() >= 0, "a count below zero");
    check(diff.isEmpty() == (diff.added() == 0 && diff.removed() == 0), "empty with changes");

    const QList<LineDiff::Line> full = diff.excerpt(std::numeric_limits<qsizetype>::max());
    if (diff.isEmpty()) {
        check(full.isEmpty(), "lines listed for no change");
        check(beforeLines == afterLines, "no change between texts of other lines");
        return diff;
    }
    QList<QString> rebuiltBefore;
    QList<QString> rebuiltAfter;
    qsizetype added = 0;
    qsizetype removed = 0;
    for (const LineDiff::Line& line : full) {
        switch (line.kind) {
            case Kind::same:
                rebuiltBefore.append(line.text);
                rebuiltAfter.append(line.text);
                break;
            case Kind::removed:
                rebuiltBefore.append(line.text);
                ++removed;
                break;
            case Kind::added:
                rebuiltAfter.append(line.text);
                ++added;
                break;
            case Kind::gap:
                broken("a gap in an excerpt that leaves nothing out");
        }
    }
    check(rebuiltBefore == shown(beforeLines), "kept and removed lines are not the text before");
    check(rebuiltAfter == shown(afterLines), "kept and added lines are not the text after");
    check(added == diff.added() && removed == diff.removed(), "counts other than the lines");

    const std::optional<qsizetype> fewest = fewestChanges(beforeLines, afterLines);
    if (fewest) {
        check(added + removed >= *fewest, "fewer changes than possible");
        check(*fewest > LineDiff::kMaxEdits || added + removed == *fewest,
              "more changes than needed");
    }
    for (const qsizetype context : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
        check(diff.excerpt(context) == cut(full, context),
              "an excerpt that is not the full one cut");
    }
    return diff;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QByteArrayView before = nul < 0 ? input : input.first(nul);
    const QByteArrayView after = nul < 0 ? QByteArrayView() : input.sliced(nul + 1);

    const LineDiff forth = checkedDiff(before, after);
    const LineDiff back = LineDiff::between(after, before);
    check(forth.added() == back.removed() && forth.removed() == back.added(),
          "the other way round, other counts");
    check(LineDiff::between(before, before).isEmpty(), "changes between a text and itself");
    return 0;
}
