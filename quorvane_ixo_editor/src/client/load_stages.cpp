/*
 * Passes each mark to the sink held in one atomic pointer.
 */
#include "client/load_stages.h"

#include <atomic>

namespace ixo {

namespace {

std::atomic<LoadStageSink> sink = nullptr;

}  // namespace

void setLoadStageSink(LoadStageSink newSink) {
    sink.store(newSink, std::memory_order_relaxed);
}

void markLoadStage(LoadStage stage) {
    // Loaded once, so a concurrent reset cannot null it before the call.
    if (const LoadStageSink current = sink.load(std::memory_order_relaxed)) {
        current(stage);
    }
}

}  // namespace ixo
