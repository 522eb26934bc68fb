#include "json/json_document.h"

#include "json/decoding_error.h"
#include "json/json_reading.h"
#include "platform/memory_pages.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace ixo {

namespace {

// Deep enough for any value held in memory by the program.
constexpr std::size_t kCopyDepth = 1024;

// The parser writes its tape (a word per value and bracket) into memory it
// has just mapped. Taking the first page faults one by one costs more than
// the parse itself on some machines (virtual ones above all), so for large
// texts the pages an answer of records usually fills, a quarter of the text's
// size, are mapped in one call beforehand. A text that needs more is faulted
// in as usual; one that needs less has mapped a few pages for nothing.
constexpr std::size_t kPrefaultedFrom = std::size_t(1) << 20;
constexpr std::size_t kTextBytesPerTapeByte = 4;
// The buffers of such texts go on large pages where the system offers
// them: on a virtual machine a first write to a page costs
// far more than on bare metal, and a 7 MB answer's buffers take some 15,000
// of them. (Measured: the parse of a 10,000-contract answer, 7.4 MB, after
// the heap was handed back, went from 213 to 147 ms; the resident memory
// once shown did not change.)

// The tape of a large parse is kept for the next one on the same thread: of
// the parser's buffers it is the one malloc maps afresh every time (eight
// bytes per byte of text, more than malloc serves from its heap), and a
// parse that finds its pages mapped already saves mapping them. Its address
// space stays reserved; what stays resident is the part a typical answer
// writes: a quarter of the size of the largest text that used it. Where the
// system cannot tell a block's size, no tape is kept.
constexpr std::size_t kKeptTapeFrom = sizeof(std::uint64_t) * kPrefaultedFrom;
constexpr std::size_t kKeptTapeAtMost = std::size_t(256) << 20;

struct KeptTape {
    std::unique_ptr<std::uint64_t[]> words;
    std::size_t bytes = 0;
};
thread_local KeptTape keptTape;

// Puts the kept tape in place of the document's new one when it is as large.
bool takeKeptTape(simdjson::dom::document& document) {
    if (!keptTape.words || keptTape.bytes < platform::allocatedSize(document.tape.get())) {
        return false;
    }
    document.tape = std::move(keptTape.words);
    keptTape.bytes = 0;
    return true;
}

void offerTape(std::unique_ptr<std::uint64_t[]>& tape) {
    const std::size_t bytes = platform::allocatedSize(tape.get());
    if (bytes < kKeptTapeFrom || bytes > kKeptTapeAtMost || bytes <= keptTape.bytes) {
        return;
    }
    // Only what a typical text of the tape's size writes stays resident.
    const std::size_t textSize = bytes / sizeof(std::uint64_t);
    platform::releasePages(tape.get(), textSize / kTextBytesPerTapeByte, bytes);
    keptTape = {std::move(tape), bytes};
}

// What malloc keeps of a large parse's freed buffers (about twice the text)
// would stay resident until the next one. It is handed back once the event
// loop has shown what was read, on a thread of the pool, so that neither the
// decode nor the first paint waits for it.
constexpr int kReturnHeapAfterMs = 250;
std::atomic_bool heapReturnPending = false;

void returnFreeHeapLater() {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread() ||
        heapReturnPending.exchange(true)) {
        return;
    }
    QTimer::singleShot(kReturnHeapAfterMs, app, [] {
        QThreadPool::globalInstance()->start([] {
            heapReturnPending = false;
            platform::returnFreeHeap();
        });
    });
}

simdjson::error_code parseInto(simdjson::dom::parser& parser, const char* text, std::size_t size,
                               bool padded, std::size_t maxDepth, simdjson::dom::element& root) {
    // The parser's buffers are sized for this text and freed with it, but
    // for the tape of a large text (see keptTape).
    if (const auto error = parser.allocate(size, maxDepth)) {
        return error;
    }
    if (size >= kPrefaultedFrom) {
        // The document's buffers are otherwise allocated by the parse.
        if (const auto error = parser.doc.allocate(size)) {
            return error;
        }
        // Buffers malloc maps afresh for each large text, or that the
        // heap handed back: the fewer page faults, the nearer its parse
        // comes to that of a warm one.
        platform::preferLargePages(parser.doc.string_buf.get(), 0,
                                   platform::allocatedSize(parser.doc.string_buf.get()));
        platform::preferLargePages(parser.doc.tape.get(), 0,
                                   platform::allocatedSize(parser.doc.tape.get()));
        std::uint32_t* indexes = parser.implementation->structural_indexes.get();
        platform::preferLargePages(indexes, 0, platform::allocatedSize(indexes));
        if (!takeKeptTape(parser.doc)) {
            platform::mapPagesNow(parser.doc.tape.get(), 0, size / kTextBytesPerTapeByte);
        }
    }
    return parser.parse(text, size, !padded).get(root);
}

}  // namespace

std::optional<JsonDocument> JsonDocument::parse(QByteArray& text, std::size_t maxDepth) {
    const qsizetype size = text.size();
    // Spaces: whatever the parser reads past the end is blank.
    text.resize(size + padding, ' ');
    auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    const simdjson::error_code error =
        parseInto(*parser, text.constData(), static_cast<std::size_t>(size), true, maxDepth, root);
    text.resize(size);
    if (error) {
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
        offerTape(_parser->doc.tape);
        if (_parser->capacity() >= kPrefaultedFrom) {
            returnFreeHeapLater();
        }
    }
}

JsonDocument JsonDocument::copyOf(const Json& value) {
    const std::string text = value.dump();
    auto parser = std::make_unique<simdjson::dom::parser>();
    simdjson::dom::element root;
    switch (parseInto(*parser, text.data(), text.size(), false, kCopyDepth, root)) {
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
