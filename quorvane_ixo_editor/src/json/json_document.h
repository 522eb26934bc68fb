#pragma once

#include "json/json.h"
#include "json/json_view.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <optional>

namespace ixo {

// A parsed JSON text, owning what the views into it point at, with the one
// value its reader is at (the root, until pointed elsewhere).
class JsonDocument {
public:
    // Parses UTF-8 text. Gives no value for a text that is not JSON, bytes
    // that are not UTF-8, or arrays and objects nested deeper than maxDepth
    // levels; also for some texts nested exactly maxDepth levels (the parser
    // leaves an innermost empty list or object out of the count) and for
    // integers beyond 64 bits, which it does not take.
    // The parser reads up to `padding` bytes past the text's end: the text is
    // lengthened by that much for the parse, in place when its buffer has the
    // room (else it is copied once), and given its size back afterwards.
    static std::optional<JsonDocument> parse(QByteArray& text, std::size_t maxDepth);
    static constexpr qsizetype padding = simdjson::SIMDJSON_PADDING;
    // Texts from this size on are read into buffers on large pages where the
    // system has them (the answer's bytes, when the client reads them, too).
    static constexpr std::size_t largeFrom = std::size_t(1) << 20;

    // Whether text is one JSON value nested at most maxDepth levels, as the
    // client reads answers: the parser first, then for what it refuses the
    // careful reader (which takes integers beyond 64 bits and a byte order
    // mark).
    static bool isJson(QByteArray text, std::size_t maxDepth);

    // A value already decoded by nlohmann::json, read again from its compact
    // text (its integers beyond 64 bits are fractional numbers there).
    static JsonDocument copyOf(const Json& value);

    // Keeps the parser of a text from 64 KB on for the next such parse on
    // this thread; the pages of its buffers are handed back once the event
    // loop has run a while (at once on a thread without one).
    ~JsonDocument();
    JsonDocument(JsonDocument&&) noexcept = default;
    JsonDocument& operator=(JsonDocument&&) noexcept = default;

    JsonView root() const { return JsonView(_root); }
    // Points root at a value of this document.
    void setRoot(JsonView value) { _root = value.element(); }

private:
    JsonDocument(std::unique_ptr<simdjson::dom::parser> parser, simdjson::dom::element root)
        : _parser(std::move(parser)), _root(root) {}

    // Holds the document's tape and strings; on the heap, so that views stay
    // valid when the document moves.
    std::unique_ptr<simdjson::dom::parser> _parser;
    simdjson::dom::element _root;
};

}  // namespace ixo
