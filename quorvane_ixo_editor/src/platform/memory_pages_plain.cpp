/*
 * Does nothing and reports every size as unknown, so callers cannot count on an effect.
 */
#include "platform/memory_pages.h"

namespace ixo::platform {

std::size_t allocatedSize(void*) {
    return 0;
}

void releasePages(void*, std::size_t, std::size_t) {}

void preferLargePages(void*, std::size_t, std::size_t) {}

void returnFreeHeap() {}

}  // namespace ixo::platform
