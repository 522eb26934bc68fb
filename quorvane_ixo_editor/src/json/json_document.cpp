#include "json/json_document.h"

#include "json/decoding_error.h"
#include "json/json_reading.h"
#include "platform/memory_pages.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace ixo {

namespace {

// Deep enough for any value held in memory by the program.
constexpr std::size_t kCopyDepth = 1024;

// A parser's buffers take about 14 bytes per byte of text (8 for the tape,
// 5/3 for the strings, 4 for the structural indexes), mapped afresh by each
// new parser; on a virtual machine a first write to a page costs more than
// the parse of what it holds. So the parser of a large text is kept, on its
// thread, for the next large one, and its buffers are asked to be large
// pages, which fault far less often. Its pages stay resident only while
// reads follow each other: once the event loop has shown what was read they
// go back to the system with the rest of the heap's free memory (see
// returnPagesLater), and on a thread without an event loop right away.
// Two are kept, for the two versions of a shape that are compared.
constexpr std::size_t kKeptFrom = std::size_t(64) << 10;
constexpr std::size_t kKeptAtMost = std::size_t(256) << 20;
constexpr std::size_t kKeptParsers = 2;

thread_local std::vector<std::unique_ptr<simdjson::dom::parser>> keptParsers;

template <typename Each>
void forEachBuffer(simdjson::dom::parser& parser, Each each) {
    each(static_cast<void*>(parser.doc.string_buf.get()));
    each(static_cast<void*>(parser.doc.tape.get()));
    if (parser.implementation) {
        each(static_cast<void*>(parser.implementation->structural_indexes.get()));
    }
}

void releasePagesOf(simdjson::dom::parser& parser) {
    forEachBuffer(parser, [](void* buffer) {
        platform::releasePages(buffer, 0, platform::allocatedSize(buffer));
    });
}

// The smallest kept parser that reads a text of `size` bytes without
// growing, else the largest, else a new one.
std::unique_ptr<simdjson::dom::parser> parserFor(std::size_t size) {
    if (size < kKeptFrom || keptParsers.empty()) {
        return std::make_unique<simdjson::dom::parser>();
    }
    auto chosen = std::max_element(
        keptParsers.begin(), keptParsers.end(),
        [](const auto& a, const auto& b) { return a->capacity() < b->capacity(); });
    for (auto it = keptParsers.begin(); it != keptParsers.end(); ++it) {
        if ((*it)->capacity() >= size && (*it)->capacity() < (*chosen)->capacity()) {
            chosen = it;
        }
    }
    std::unique_ptr<simdjson::dom::parser> parser = std::move(*chosen);
    keptParsers.erase(chosen);
    return parser;
}

bool onEventLoopThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// The kept parsers' pages, and what the heap keeps free after a large read
// (the list it replaced, what the decode made and dropped), would stay
// resident until the next read. They are handed back once the event loop
// has shown what was read: the parsers' pages on this thread, the heap on a
// thread of the pool, so that neither the decode nor the first paint waits.
constexpr int kReturnHeapAfterMs = 250;
bool pagesReturnPending = false;  // of the event loop's thread only
std::atomic_bool heapReturnPending = false;

void returnPagesLater(bool heapToo) {
    if (!onEventLoopThread()) {
        return;
    }
    const bool heap = heapToo && !heapReturnPending.exchange(true);
    if (!heap && pagesReturnPending) {
        return;
    }
    pagesReturnPending = true;
    QTimer::singleShot(kReturnHeapAfterMs, QCoreApplication::instance(), [heap] {
        pagesReturnPending = false;
        for (const auto& parser : keptParsers) {
            releasePagesOf(*parser);
        }
        if (heap) {
            QThreadPool::globalInstance()->start([] {
                heapReturnPending = false;
                platform::returnFreeHeap();
            });
        }
    });
}

// Keeps the parser of a large text for the next one on this thread, in place
// of a smaller one when two are kept already.
void keep(std::unique_ptr<simdjson::dom::parser> parser) {
    const std::size_t capacity = parser->capacity();
    if (capacity < kKeptFrom) {
        return;
    }
    returnPagesLater(capacity >= JsonDocument::largeFrom);
    if (capacity > kKeptAtMost) {
        return;
    }
    if (keptParsers.size() == kKeptParsers) {
        const auto smallest = std::min_element(
            keptParsers.begin(), keptParsers.end(),
            [](const auto& a, const auto& b) { return a->capacity() < b->capacity(); });
        if ((*smallest)->capacity() >= capacity) {
            return;
        }
        keptParsers.erase(smallest);
    }
    if (!onEventLoopThread()) {
        releasePagesOf(*parser);
    }
    keptParsers.push_back(std::move(parser));
}

// Hands back the pages of a large parse's buffers past what the parse
// wrote. On large pages a buffer holds whole 2 MB pages, and the rest of the
// last one it wrote would stay resident with the document.
void releaseUnwritten(simdjson::dom::parser& parser) {
    using simdjson::internal::JSON_VALUE_MASK;
    const std::uint64_t* tape = parser.doc.tape.get();
    // The first word is the root's, which gives the index of its last word.
    const std::size_t words = std::size_t(tape[0] & JSON_VALUE_MASK) + 1;
    platform::releasePages(parser.doc.tape.get(), words * sizeof(std::uint64_t),
                           platform::allocatedSize(parser.doc.tape.get()));
    // Strings are written one after the other: the last one ends the used part.
    std::size_t strings = 0;
    for (std::size_t i = words; i-- > 0;) {
        if ((tape[i] >> 56) == '"') {
            const std::size_t at = std::size_t(tape[i] & JSON_VALUE_MASK);
            std::uint32_t length = 0;
            std::memcpy(&length, parser.doc.string_buf.get() + at, sizeof length);
            strings = at + sizeof length + length + 1;
            break;
        }
    }
    platform::releasePages(parser.doc.string_buf.get(), strings,
                           platform::allocatedSize(parser.doc.string_buf.get()));
    // The structural indexes are read during the parse only; a few are
    // written past the count.
    std::uint32_t* indexes = parser.implementation->structural_indexes.get();
    platform::releasePages(
        indexes, (std::size_t(parser.implementation->n_structural_indexes) + 64) * sizeof(*indexes),
        platform::allocatedSize(indexes));
}

// Parses text followed by at least `padding` readable bytes.
simdjson::error_code parseInto(simdjson::dom::parser& parser, const char* text, std::size_t size,
                               std::size_t maxDepth, simdjson::dom::element& root) {
    // A parser sized for a larger text reads this one as well.
    if (parser.capacity() < size || parser.max_depth() != maxDepth) {
        if (const auto error = parser.allocate(std::max(size, parser.capacity()), maxDepth)) {
            return error;
        }
    }
    if (size >= JsonDocument::largeFrom) {
        // The document's buffers are otherwise allocated by the parse.
        if (parser.doc.capacity() < size) {
            if (const auto error = parser.doc.allocate(size)) {
                return error;
            }
        }
        forEachBuffer(parser, [](void* buffer) {
            platform::preferLargePages(buffer, 0, platform::allocatedSize(buffer));
        });
    }
    const simdjson::error_code error = parser.parse(text, size, false).get(root);
    if (!error && size >= JsonDocument::largeFrom) {
        releaseUnwritten(parser);
    }
    return error;
}

}  // namespace

std::optional<JsonDocument> JsonDocument::parse(QByteArray& text, std::size_t maxDepth) {
    const qsizetype size = text.size();
    // Spaces: whatever the parser reads past the end is blank.
    text.resize(size + padding, ' ');
    std::unique_ptr<simdjson::dom::parser> parser = parserFor(static_cast<std::size_t>(size));
    simdjson::dom::element root;
    const simdjson::error_code error =
        parseInto(*parser, text.constData(), static_cast<std::size_t>(size), maxDepth, root);
    text.resize(size);
    if (error) {
        keep(std::move(parser));
        return std::nullopt;
    }
    return JsonDocument(std::move(parser), root);
}

bool JsonDocument::isJson(QByteArray text, std::size_t maxDepth) {
    if (parse(text, maxDepth)) {
        return true;
    }
    return !json::nulOffset(text) && !json::offsetBeyondDepth(text, qsizetype(maxDepth)) &&
           Json::accept(text.cbegin(), text.cend());
}

JsonDocument::~JsonDocument() {
    if (_parser) {
        keep(std::move(_parser));
    }
}

JsonDocument JsonDocument::copyOf(const Json& value) {
    std::string text = value.dump();
    const std::size_t size = text.size();
    text.append(padding, ' ');
    std::unique_ptr<simdjson::dom::parser> parser = parserFor(size);
    simdjson::dom::element root;
    switch (parseInto(*parser, text.data(), size, kCopyDepth, root)) {
        case simdjson::SUCCESS:
            return JsonDocument(std::move(parser), root);
        case simdjson::MEMALLOC:
            throw std::bad_alloc();
        default:
            throw DecodingError("A JSON value nested deeper than " + std::to_string(kCopyDepth) +
                                " levels cannot be read");
    }
}

}  // namespace ixo
