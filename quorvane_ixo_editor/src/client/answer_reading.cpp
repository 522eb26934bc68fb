#include "client/answer_reading.h"

#include "client/backend_error.h"
#include "client/body_text.h"
#include "client/json_syntax_error.h"
#include "json/decoding_error.h"
#include "json/json_fields.h"
#include "json/json_reading.h"

#include <nlohmann/json.hpp>

namespace ixo {

namespace {

// The answer read the careful way, one check after the other, each failing
// with its own error: the text's charset (TextFormatError), its depth, then
// its syntax (JsonSyntaxError; a NUL byte included, which the careful
// reader would take for the end of the text) and numbers beyond a double
// (DecodingError).
JsonDocument parseStepByStep(const QByteArray& body, BodyText::Charset charset) {
    const QByteArray text = BodyText::toUtf8(body, charset);
    // nlohmann's values recurse once per level when copied: the depth is
    // checked before parsing.
    if (json::offsetBeyondDepth(text, AnswerReading::maxDepth)) {
        throw DecodingError("The answer of quorvane_bff is nested deeper than " +
                            std::to_string(AnswerReading::maxDepth) + " levels");
    }
    if (const std::optional<qsizetype> nul = json::nulOffset(text)) {
        throw JsonSyntaxError("The answer of quorvane_bff is not JSON: a NUL byte at offset " +
                              std::to_string(*nul));
    }
    Json answer;
    try {
        answer = Json::parse(text.cbegin(), text.cend());
    } catch (const nlohmann::json::parse_error& e) {
        throw JsonSyntaxError(e.what());
    } catch (const nlohmann::json::out_of_range& e) {
        // Valid JSON, but a number beyond what a double holds ("1e400"):
        // the reader reports it apart from its syntax errors.
        throw DecodingError(
            std::string("A number in the answer of quorvane_bff is out of range: ") + e.what());
    }
    return JsonDocument::copyOf(answer);
}

// The answer as a document. The fast parser takes nearly every answer in one
// pass, checking UTF-8, syntax and depth as it goes; whatever it refuses is
// read again step by step, which gives the failure its exact error, or the
// value when the fast parser refused something the careful one takes (an
// integer beyond 64 bits, a byte order mark, a nesting of exactly maxDepth).
JsonDocument parseAnswer(QByteArray& body, BodyText::Charset charset) {
    // UTF-8 needs no conversion, and the parser validates it.
    QByteArray converted;
    if (charset != BodyText::Charset::utf8) {
        converted = BodyText::toUtf8(body, charset);
    }
    if (std::optional<JsonDocument> document = JsonDocument::parse(
            charset == BodyText::Charset::utf8 ? body : converted, AnswerReading::maxDepth)) {
        return std::move(*document);
    }
    return parseStepByStep(body, charset);
}

// The code of a GraphQL error, "extensions": {"code": "..."}, when it is a
// string; anything else there is not a code.
std::optional<QString> errorCode(const JsonFields& error) {
    const std::optional<JsonView> extensions = json::find(error, "extensions");
    if (!extensions || !extensions->isObject()) {
        return std::nullopt;
    }
    const std::optional<JsonView> code = json::find(JsonFields(*extensions, {"code"}), "code");
    if (!code || code->type() != JsonView::Type::string) {
        return std::nullopt;
    }
    return json::textOf(*code);
}

}  // namespace

JsonDocument AnswerReading::data(int status, QByteArrayView contentType, QByteArray body) {
    const BodyText::Charset charset = BodyText::charsetFor(contentType);
    if (status != 200) {
        throw BackendError(QStringLiteral("quorvane_bff error (%1): %2")
                               .arg(status)
                               .arg(BodyText::toString(body, charset)));
    }
    JsonDocument document = parseAnswer(body, charset);
    const JsonView answer = document.root();
    if (!answer.isObject()) {
        throw DecodingError("Expected a JSON object as the answer of quorvane_bff, found " +
                            json::typeName(answer));
    }
    const JsonFields members(answer, {"data", "errors"});
    if (const std::optional<JsonView> errors = json::find(members, "errors")) {
        if (!errors->isList() || errors->sizeHint() == 0 || !errors->front().isObject()) {
            throw DecodingError(
                "Expected a list of error objects under \"errors\" in the answer of "
                "quorvane_bff, found " +
                (errors->isList() && errors->sizeHint() != 0
                     ? "a list of " + json::typeName(errors->front())
                     : json::typeName(*errors)));
        }
        const JsonFields first(errors->front(), {"message", "extensions"});
        const std::optional<JsonView> message = json::find(first, "message");
        throw BackendError(message ? std::optional<QString>(json::textOf(*message)) : std::nullopt,
                           errorCode(first));
    }
    const std::optional<JsonView> data = json::find(members, "data");
    if (!data) {
        throw BackendError(QStringLiteral("Invalid response from quorvane_bff"));
    }
    if (!data->isObject()) {
        throw DecodingError(
            "Expected a JSON object under \"data\" in the answer of quorvane_bff, found " +
            json::typeName(*data));
    }
    document.setRoot(*data);
    return document;
}

namespace {

[[noreturn]] void missing(const char* key) {
    throw DecodingError(std::string("Missing \"") + key + "\" in the answer of quorvane_bff");
}

// The value under key, which must be present, not null, and of the wanted type.
JsonView rootField(JsonView data, const char* key, bool (JsonView::*isWanted)() const,
                   const char* wanted) {
    const std::optional<JsonView> value = json::find(JsonFields(data, {key}), key);
    if (!value) {
        missing(key);
    }
    if (!((*value).*isWanted)()) {
        throw DecodingError(std::string("Expected ") + wanted + " under \"" + key + "\", found " +
                            json::typeName(*value));
    }
    return *value;
}

}  // namespace

JsonView AnswerReading::object(JsonView data, const char* key) {
    return rootField(data, key, &JsonView::isObject, "an object");
}

JsonView AnswerReading::listUnder(JsonView data, const char* key) {
    return rootField(data, key, &JsonView::isList, "a list");
}

void AnswerReading::requireObjectElement(JsonView element, const char* key, std::size_t index) {
    if (!element.isObject()) {
        throw DecodingError(std::string("Expected an object at \"") + key + "\"[" +
                            std::to_string(index) + "], found " + json::typeName(element));
    }
}

}  // namespace ixo
