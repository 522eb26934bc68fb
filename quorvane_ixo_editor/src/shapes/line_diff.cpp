/*
 * Computes a line diff of two texts and cuts it down to the changes with some context. between()
 * splits both texts, sets aside the lines shared at the start and end, numbers the lines of the
 * middle and has shortestEdits() find the edit script for those numbers. The result is kept as a
 * list of ops pointing into the line lists, from which excerpt() later makes the text.
 */
#include "shapes/line_diff.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace ixo {

namespace {

// The views point into `text`, which must outlive them unchanged. "a\nb\n" gives "a" and "b", the
// same as "a\nb"; "a\n\n" gives "a" and an empty line.
QList<QByteArrayView> linesOf(const QByteArray& text) {
    QList<QByteArrayView> lines;
    if (text.isEmpty()) {
        return lines;
    }
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            lines.append(QByteArrayView(text).sliced(start));
            break;
        }
        lines.append(QByteArrayView(text).sliced(start, end - start));
        start = end + 1;
        if (start == text.size()) {
            break;  // a last line end starts no line
        }
    }
    return lines;
}

// The edit script between a and b (line numbers standing for lines), by the
// greedy algorithm that finds the fewest edits, given up past maxEdits.
// Gives false when it gave up.
bool shortestEdits(const std::vector<int>& a, const std::vector<int>& b, qsizetype maxEdits,
                   std::vector<std::pair<LineDiff::Kind, qsizetype>>& script) {
    const qsizetype n = qsizetype(a.size());
    const qsizetype m = qsizetype(b.size());
    const qsizetype most = std::min(n + m, maxEdits);
    // Diagonal k (x - k = y) lives at offset + k. The neighbours read reach from -most - 1 to most
    // + 1, hence 2 * most + 3 entries. They start at 0, so round 0 begins at x = 0 through
    // v[offset + 1].
    const qsizetype offset = most + 1;
    std::vector<qsizetype> v(std::size_t(2 * most + 3), 0);
    // After each round d, the furthest x of diagonals -d..d.
    std::vector<std::vector<qsizetype>> trace;
    for (qsizetype d = 0; d <= most; ++d) {
        // The diagonals of a round all have the parity of d, so writing v in place does not
        // disturb the neighbours still to be read from round d - 1.
        for (qsizetype k = -d; k <= d; k += 2) {
            // Coming from k + 1 keeps x and adds a line of b; coming from k - 1 moves x on and
            // removes a line of a. The edges have one neighbour only; elsewhere the further one
            // wins, and a tie goes to the removal.
            qsizetype x = (k == -d || (k != d && v[std::size_t(offset + k - 1)] <
                                                     v[std::size_t(offset + k + 1)]))
                              ? v[std::size_t(offset + k + 1)]
                              : v[std::size_t(offset + k - 1)] + 1;
            qsizetype y = x - k;
            while (x < n && y < m && a[std::size_t(x)] == b[std::size_t(y)]) {
                ++x;
                ++y;
            }
            v[std::size_t(offset + k)] = x;
            if (x >= n && y >= m) {
                trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
                // Back from the end, one round at a time.
                qsizetype px = n;
                qsizetype py = m;
                // Must choose as the forward loop did, on the values of round r - 1, or it would
                // leave the path found. For a = 1 2 and b = 1 3 it ends at d = 2 and yields, from
                // the back, added 1, removed 1, same 0.
                for (qsizetype r = d; r > 0; --r) {
                    const std::vector<qsizetype>& prev = trace[std::size_t(r - 1)];
                    const auto at = [&](qsizetype diagonal) {
                        return prev[std::size_t(diagonal + (r - 1))];
                    };
                    const qsizetype kk = px - py;
                    const qsizetype from =
                        (kk == -r || (kk != r && at(kk - 1) < at(kk + 1))) ? kk + 1 : kk - 1;
                    const qsizetype fx = at(from);
                    const qsizetype fy = fx - from;
                    // Undo the run of equal lines first: it followed the edit of this round. What
                    // is left is one step, down (added) if x did not move, else right (removed).
                    while (px > fx && py > fy) {
                        --px;
                        --py;
                        script.emplace_back(LineDiff::Kind::same, px);
                    }
                    if (px == fx) {
                        --py;
                        script.emplace_back(LineDiff::Kind::added, py);
                    } else {
                        --px;
                        script.emplace_back(LineDiff::Kind::removed, px);
                    }
                }
                while (px > 0 && py > 0) {
                    --px;
                    --py;
                    script.emplace_back(LineDiff::Kind::same, px);
                }
                std::reverse(script.begin(), script.end());
                return true;
            }
        }
        // Round d keeps 2d + 1 entries, so giving up at 1000 edits has stored 1001 * 1001 of them:
        // kMaxEdits bounds memory as well as time.
        trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
    }
    return false;
}

}  // namespace

LineDiff LineDiff::between(QByteArrayView before, QByteArrayView after) {
    LineDiff diff;
    diff._before = before.toByteArray();
    diff._after = after.toByteArray();
    // Split the diff's own copies, not the arguments: the views stay in the returned object, and
    // _before and _after must not be modified afterwards.
    diff._beforeLines = linesOf(diff._before);
    diff._afterLines = linesOf(diff._after);
    const QList<QByteArrayView>& a = diff._beforeLines;
    const QList<QByteArrayView>& b = diff._afterLines;

    // What the two share at their start and at their end.
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) {
        ++head;
    }
    qsizetype tail = 0;
    // Stops at the head so that no line counts twice: for "x" against "x", "x" the head takes one
    // line and the tail none, which leaves one added.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    for (qsizetype i = 0; i < head; ++i) {
        diff._ops.append(Op{Kind::same, i});
    }

    // The middle, each line as a number that equal lines share.
    QHash<QByteArrayView, int> numbers;
    // Both calls share the `numbers` map, which is what makes equal lines of the two texts get
    // equal numbers. Numbers start at 0 in order of first sight.
    const auto numbered = [&](const QList<QByteArrayView>& lines, qsizetype count) {
        std::vector<int> out;
        out.reserve(std::size_t(count));
        for (qsizetype i = head; i < head + count; ++i) {
            auto known = numbers.constFind(lines[i]);
            if (known == numbers.cend()) {
                known = numbers.insert(lines[i], int(numbers.size()));
            }
            out.push_back(known.value());
        }
        return out;
    };
    const std::vector<int> middleA = numbered(a, a.size() - head - tail);
    const std::vector<int> middleB = numbered(b, b.size() - head - tail);
    std::vector<std::pair<Kind, qsizetype>> script;
    if (!shortestEdits(middleA, middleB, kMaxEdits, script)) {
        script.clear();
        for (qsizetype i = 0; i < qsizetype(middleA.size()); ++i) {
            script.emplace_back(Kind::removed, i);
        }
        for (qsizetype i = 0; i < qsizetype(middleB.size()); ++i) {
            script.emplace_back(Kind::added, i);
        }
    }
    // The script counts lines from the start of the middle, so the head is added back.
    for (const auto& [kind, line] : script) {
        diff._ops.append(Op{kind, head + line});
        diff._added += kind == Kind::added ? 1 : 0;
        diff._removed += kind == Kind::removed ? 1 : 0;
    }
    for (qsizetype i = a.size() - tail; i < a.size(); ++i) {
        diff._ops.append(Op{Kind::same, i});
    }
    return diff;
}

QList<LineDiff::Line> LineDiff::excerpt(qsizetype context) const {
    QList<Line> lines;
    if (isEmpty()) {
        return lines;
    }
    const qsizetype count = _ops.size();
    // Each op's distance to the nearest change.
    std::vector<qsizetype> distance(std::size_t(count), count + 1);
    // Starts so far off that ops with no change before them get more than `count`; the backward
    // pass then lowers these to the distance of the next change.
    qsizetype last = -(count + 1);
    for (qsizetype i = 0; i < count; ++i) {
        if (_ops[i].kind != Kind::same) {
            last = i;
        }
        distance[std::size_t(i)] = i - last;
    }
    last = 2 * count + 2;
    for (qsizetype i = count; i-- > 0;) {
        if (_ops[i].kind != Kind::same) {
            last = i;
        }
        distance[std::size_t(i)] = std::min(distance[std::size_t(i)], last - i);
    }
    bool gap = false;
    for (qsizetype i = 0; i < count; ++i) {
        const Op& op = _ops[i];
        // With context 3 and changes at ops 10 and 17, the six kept lines between them all show.
        // With the second at 18, the one at distance 4 from both becomes a gap.
        if (op.kind == Kind::same && distance[std::size_t(i)] > context) {
            if (!gap) {
                lines.append(Line{Kind::gap, {}});
                gap = true;
            }
            continue;
        }
        gap = false;
        const QByteArrayView text =
            op.kind == Kind::added ? _afterLines[op.line] : _beforeLines[op.line];
        lines.append(Line{op.kind, QString::fromUtf8(text)});
    }
    return lines;
}

}  // namespace ixo
