#include "models/json_document.h"

#include "models/decoding_error.h"

#include <nlohmann/json.hpp>

#include <new>
#include <string>

namespace ixo {

namespace {

// Deep enough for any value held in memory by the program.
constexpr std::size_t kCopyDepth = 1024;

simdjson::error_code parseInto(simdjson::dom::parser& parser, const char* text, std::size_t size,
                               bool padded, std::size_t maxDepth, simdjson::dom::element& root) {
    // The parser's own buffers are sized for this text and freed with it:
    // none stays behind, grown to the largest answer ever read.
    if (const auto error = parser.allocate(size, maxDepth)) {
        return error;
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
