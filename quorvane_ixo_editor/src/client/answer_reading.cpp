#include "client/answer_reading.h"

#include "client/backend_error.h"
#include "client/body_text.h"
#include "models/decoding_error.h"
#include "models/json_reading.h"

namespace ixo {

namespace {

const Json* member(const Json& data, const char* key) {
    const auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
}

// Fails when arrays and objects nest deeper than limit in a JSON text;
// brackets inside strings do not count.
void requireDepthAtMost(const QByteArray& text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                throw DecodingError("The answer of quorvane_bff is nested deeper than " +
                                    std::to_string(limit) + " levels");
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
}

[[noreturn]] void missing(const char* key) {
    throw DecodingError(std::string("Missing \"") + key + "\" in the answer of quorvane_bff");
}

}  // namespace

Json AnswerReading::data(int status, QByteArrayView contentType, const QByteArray& body) {
    const BodyText::Charset charset = BodyText::charsetFor(contentType);
    if (status != 200) {
        throw BackendError(QStringLiteral("quorvane_bff error (%1): %2")
                               .arg(status)
                               .arg(BodyText::toString(body, charset)));
    }
    const QByteArray text = BodyText::toUtf8(body, charset);
    // Copying a JSON value recurses once per level (the ordered map copies
    // its members when it grows), so a deeply nested answer would overflow
    // the stack: the depth is checked before parsing.
    requireDepthAtMost(text, maxDepth);
    Json answer;
    try {
        answer = Json::parse(text.cbegin(), text.cend());
    } catch (const nlohmann::json::out_of_range& e) {
        // Valid JSON, but a number beyond what a double holds ("1e400"):
        // the reader reports it apart from its syntax errors.
        throw DecodingError(
            std::string("A number in the answer of quorvane_bff is out of range: ") + e.what());
    }
    if (!answer.is_object()) {
        throw DecodingError("Expected a JSON object as the answer of quorvane_bff, found " +
                            json::typeName(answer));
    }
    if (const Json* errors = member(answer, "errors"); errors && !errors->is_null()) {
        if (!errors->is_array() || errors->empty() || !errors->front().is_object()) {
            throw DecodingError(
                "Expected a list of error objects under \"errors\" in the answer of "
                "quorvane_bff, found " +
                (errors->is_array() && !errors->empty()
                     ? "a list of " + json::typeName(errors->front())
                     : json::typeName(*errors)));
        }
        const Json* message = member(errors->front(), "message");
        throw BackendError(message && !message->is_null()
                               ? std::optional<QString>(json::textOf(*message))
                               : std::nullopt);
    }
    const Json* data = member(answer, "data");
    if (!data || data->is_null()) {
        throw BackendError(QStringLiteral("Invalid response from quorvane_bff"));
    }
    if (!data->is_object()) {
        throw DecodingError(
            "Expected a JSON object under \"data\" in the answer of quorvane_bff, found " +
            json::typeName(*data));
    }
    return std::move(answer["data"]);
}

namespace {

// The value under key, which must be present, not null, and of the wanted type.
const Json& rootField(const Json& data, const char* key, bool (Json::*isWanted)() const noexcept,
                      const char* wanted) {
    const Json* value = member(data, key);
    if (!value || value->is_null()) {
        missing(key);
    }
    if (!(value->*isWanted)()) {
        throw DecodingError(std::string("Expected ") + wanted + " under \"" + key + "\", found " +
                            json::typeName(*value));
    }
    return *value;
}

}  // namespace

const Json& AnswerReading::object(const Json& data, const char* key) {
    return rootField(data, key, &Json::is_object, "an object");
}

const Json& AnswerReading::listUnder(const Json& data, const char* key) {
    return rootField(data, key, &Json::is_array, "a list");
}

void AnswerReading::requireObjectElement(const Json& element, const char* key, std::size_t index) {
    if (!element.is_object()) {
        throw DecodingError(std::string("Expected an object at \"") + key + "\"[" +
                            std::to_string(index) + "], found " + json::typeName(element));
    }
}

}  // namespace ixo
