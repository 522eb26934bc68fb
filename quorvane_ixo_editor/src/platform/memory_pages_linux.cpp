/*
 * Passes page advice to the kernel and heap requests to malloc's own extensions; both page calls
 * go through advise, which narrows their range to whole pages.
 */
#include "platform/memory_pages.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace ixo::platform {

namespace {

void advise(void* start, std::size_t from, std::size_t to, int advice) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    // Rounds inward, so that pages shared with bytes outside the range are left alone: with
    // 4096-byte pages and an aligned start, 100 to 10000 becomes 4096 to 8192.
    const std::uintptr_t begin = (first + from + page - 1) & ~(page - 1);
    const std::uintptr_t end = (first + to) & ~(page - 1);
    // A range holding no whole page can end before it begins, and the unsigned length would then
    // wrap.
    if (end > begin) {
        static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, advice));
    }
}

}  // namespace

std::size_t allocatedSize(void* block) {
    return block ? malloc_usable_size(block) : 0;
}

void releasePages(void* start, std::size_t from, std::size_t to) {
    advise(start, from, to, MADV_DONTNEED);
}

void preferLargePages([[maybe_unused]] void* start, [[maybe_unused]] std::size_t from,
                      [[maybe_unused]] std::size_t to) {
#ifdef MADV_HUGEPAGE
    advise(start, from, to, MADV_HUGEPAGE);
#endif
}

void returnFreeHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace ixo::platform
