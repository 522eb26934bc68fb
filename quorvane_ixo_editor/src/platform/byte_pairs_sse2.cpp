/*
 * Tests sixteen starts per step by comparing both bytes of the pair in parallel, then takes the
 * remaining starts one by one.
 */
#include "platform/byte_pairs.h"

#include <emmintrin.h>

#include <bit>

namespace ixo::platform {

std::ptrdiff_t nextBytePair(const unsigned char* text, std::ptrdiff_t from,
                            std::ptrdiff_t lastStart, std::ptrdiff_t distance, unsigned char first,
                            unsigned char firstCase, unsigned char last, unsigned char lastCase) {
    const __m128i firstBytes = _mm_set1_epi8(static_cast<char>(first));
    const __m128i firstCases = _mm_set1_epi8(static_cast<char>(firstCase));
    const __m128i lastBytes = _mm_set1_epi8(static_cast<char>(last));
    const __m128i lastCases = _mm_set1_epi8(static_cast<char>(lastCase));
    std::ptrdiff_t at = from;
    // Sixteen starts at once.
    for (; at + 15 <= lastStart; at += 16) {
        const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        // The loop's bound keeps this load inside the text: its last byte is at + 15 + distance,
        // at most lastStart + distance.
        const __m128i ends =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + distance));
        const __m128i both =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(starts, firstCases), firstBytes),
                          _mm_cmpeq_epi8(_mm_or_si128(ends, lastCases), lastBytes));
        // Bit i stands for the start at + i, so the lowest set bit is the earliest match: mask
        // 0x14 gives at + 2.
        if (const int mask = _mm_movemask_epi8(both)) {
            return at + std::countr_zero(static_cast<unsigned>(mask));
        }
    }
    // At most fifteen starts are left: with from 0 and lastStart 20, these are 16 to 20.
    for (; at <= lastStart; ++at) {
        if ((text[at] | firstCase) == first && (text[at + distance] | lastCase) == last) {
            return at;
        }
    }
    return lastStart + 1;
}

}  // namespace ixo::platform
