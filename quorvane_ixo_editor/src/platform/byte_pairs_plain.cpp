#include "platform/byte_pairs.h"

#include <cstdint>
#include <cstring>

namespace ixo::platform {

std::ptrdiff_t nextBytePair(const unsigned char* text, std::ptrdiff_t from,
                            std::ptrdiff_t lastStart, std::ptrdiff_t distance, unsigned char first,
                            unsigned char firstCase, unsigned char last, unsigned char lastCase) {
    constexpr std::uint64_t ones = 0x0101010101010101;
    constexpr std::uint64_t highs = 0x8080808080808080;
    // A byte equal to the pattern is a zero byte of their exclusive or; a
    // word with a zero byte has the high bit of that byte set here (and maybe
    // of bytes above it, which the bytes are then read again for).
    const auto hasZeroByte = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t firstWord = ones * first;
    const std::uint64_t firstCases = ones * firstCase;
    const std::uint64_t lastWord = ones * last;
    const std::uint64_t lastCases = ones * lastCase;
    std::ptrdiff_t at = from;
    while (at <= lastStart) {
        // Eight starts at once, until a word may hold one.
        for (; at + 7 <= lastStart; at += 8) {
            std::uint64_t starts;
            std::uint64_t ends;
            std::memcpy(&starts, text + at, sizeof starts);
            std::memcpy(&ends, text + at + distance, sizeof ends);
            if (hasZeroByte((starts | firstCases) ^ firstWord) &
                hasZeroByte((ends | lastCases) ^ lastWord)) {
                break;
            }
        }
        const std::ptrdiff_t end = at + 7 <= lastStart ? at + 8 : lastStart + 1;
        for (; at < end; ++at) {
            if ((text[at] | firstCase) == first && (text[at + distance] | lastCase) == last) {
                return at;
            }
        }
    }
    return lastStart + 1;
}

}  // namespace ixo::platform
