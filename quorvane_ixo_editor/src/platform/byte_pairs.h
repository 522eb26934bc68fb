#pragma once

#include <cstddef>

// Scanning text for pairs of bytes, many bytes at a time: with the vector
// instructions of the processor where CMake finds them (SSE2), else eight
// bytes at a time in a 64-bit word. Both give the same results.
namespace ixo::platform {

// The first start from `from` up to `lastStart` (both included) where the byte
// at the start, or-ed with `firstCase`, is `first` and the byte `distance`
// bytes further, or-ed with `lastCase`, is `last`; lastStart + 1 when there
// is none. The text holds at least lastStart + distance + 1 bytes. (Or-ing in
// 0x20 lowers an ASCII letter: `first` lowered finds it in either case.)
std::ptrdiff_t nextBytePair(const unsigned char* text, std::ptrdiff_t from,
                            std::ptrdiff_t lastStart, std::ptrdiff_t distance, unsigned char first,
                            unsigned char firstCase, unsigned char last, unsigned char lastCase);

}  // namespace ixo::platform
