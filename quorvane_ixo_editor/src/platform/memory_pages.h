#pragma once

#include <cstddef>

// Memory calls that only some systems have. Each has a Linux form and a plain
// one that does nothing (CMake picks the form the system can build); callers
// get the same results from both, only at a different speed.
namespace ixo::platform {

// The bytes malloc really gave for `block` (at least what was asked), or 0
// where the system cannot tell.
std::size_t allocatedSize(void* block);

// Gives the whole pages between start + from and start + to back to the
// system; they keep their addresses and read as zeros when touched again.
// Where the system cannot, they stay as they are.
void releasePages(void* start, std::size_t from, std::size_t to);

// Asks for large pages (2 MB on x86-64) for the whole large-page spans
// between start + from and start + to, so that writing them first faults
// far less often. Where the system cannot, nothing happens.
void preferLargePages(void* start, std::size_t from, std::size_t to);

// Hands the memory the heap keeps free (what it kept of freed blocks for
// later ones) back to the system. Where the system cannot, nothing happens.
void returnFreeHeap();

}  // namespace ixo::platform
