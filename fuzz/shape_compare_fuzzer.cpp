// Fuzz entry point for the structural comparison of two versions of a shape
// and its verdicts. Input layout: one byte choosing the side (its low bit),
// two bytes giving the length of the older version (little-endian, cut to
// what is there), the older version, then the newer one. Beyond not
// crashing, the program aborts where the result contradicts itself: counts
// that do not add up, more listed than allowed, a text that is no JSON
// judged otherwise than "a conferir", or a version compared with itself
// that is not the same.

#include "shapes/shape_compare.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkConsistent(const ixo::ShapeComparison& comparison) {
    using ixo::ChangeVerdict;
    check(comparison.changes.size() <= ixo::ShapeComparison::kMaxListed);
    check(comparison.changes.size() <= comparison.count);
    check(comparison.breaking + comparison.toCheck <= comparison.count);
    check((comparison.count == 0) == comparison.isSame());
    if (comparison.count <= ixo::ShapeComparison::kMaxListed) {
        const auto breaking = std::count_if(comparison.changes.begin(), comparison.changes.end(),
                                            [](const ixo::ShapeChange& change) {
                                                return change.verdict == ChangeVerdict::breaking;
                                            });
        check(breaking == comparison.breaking);
    }
    if (comparison.outcome == ixo::ShapeComparison::Outcome::notJson) {
        check(comparison.count == 1 && comparison.toCheck == 1);
    }
    for (const ixo::ShapeChange& change : comparison.changes) {
        check(change.path.startsWith(QLatin1Char('$')) && !change.what.isEmpty());
        (void)change.text();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const auto side = (data[0] & 1) != 0 ? ixo::ShapeSide::request : ixo::ShapeSide::response;
    const std::size_t rest = size - 3;
    const std::size_t length = std::min<std::size_t>(rest, data[1] | (std::size_t(data[2]) << 8));
    const QByteArrayView before(reinterpret_cast<const char*>(data + 3), qsizetype(length));
    const QByteArrayView after(reinterpret_cast<const char*>(data + 3 + length),
                               qsizetype(rest - length));

    checkConsistent(ixo::ShapeComparison::between(side, before, after));
    checkConsistent(ixo::ShapeComparison::between(side, after, before));
    check(ixo::ShapeComparison::between(side, before, before).isSame());
    return 0;
}
