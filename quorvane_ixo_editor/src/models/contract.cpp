/*
 * Reads a contract out of an answer object and builds the mutation input from one. The three ways
 * in end in the reader that takes a ListDecoding, where single records bring one of their own.
 * Shapes are held as text whatever JSON type they came as.
 */
#include "models/contract.h"

#include "json/json_document.h"
#include "json/json_reading.h"

namespace ixo {

namespace {

// A shape as UTF-8: a string copied once as the answer holds it (into the
// list's shared blocks), any other value as its compact JSON text (what
// json::textOf gives), null as none.
ShapeText shapeOf(const JsonFields& object, std::string_view key, json::TextBlocks& blocks) {
    // A null shape is already gone after this, so it never becomes the text "null".
    const std::optional<JsonView> value = json::find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (value->type() == JsonView::Type::string) {
        return ShapeText::fromUtf8(blocks.copyOf(value->string()));
    }
    std::string text;
    json::appendCompact(*value, text);
    return ShapeText::fromUtf8(QByteArray::fromStdString(text));
}

// A shape goes out as a JSON string even if it came as an object: {"a":1} returns as the text of
// that object, in quotes.
Json orNull(const ShapeText& shape) {
    if (!shape) {
        return nullptr;
    }
    const QByteArrayView utf8 = shape.utf8();
    return Json(std::string(utf8.data(), std::size_t(utf8.size())));
}

}  // namespace

// Comparing an empty optional with a word is false, so no value falls through to rest. Case
// counts: "graphql" is rest as well.
ContractKind contractKindFromString(std::optional<QAnyStringView> word) {
    return word == QUtf8StringView("GRAPHQL") ? ContractKind::graphql : ContractKind::rest;
}

ContractSource contractSourceFromString(std::optional<QAnyStringView> word) {
    if (word == QUtf8StringView("INTROSPECTED")) {
        return ContractSource::introspected;
    }
    if (word == QUtf8StringView("OPENAPI")) {
        return ContractSource::openapi;
    }
    return ContractSource::manual;
}

Contract Contract::fromJson(const Json& object) {
    // The temporary document lives to the end of this full expression, so the views into it hold
    // during the whole read.
    return fromJsonView(JsonDocument::copyOf(object).root());
}

Contract Contract::fromJsonView(JsonView value) {
    json::ListDecoding alone;
    return fromJsonView(value, alone);
}

Contract Contract::fromJsonView(JsonView value, json::ListDecoding& list) {
    // Each key read below also stands in this list; keep the two in step.
    const JsonFields object(
        value, {"id", "corporationId", "projectId", "repositoryId", "name", "kind", "source",
                "pathOrOperation", "requestShape", "responseShape", "active"});
    Contract contract;
    contract.id = json::identifier(object, "id");
    // Corporation and project each have their own RepeatedText, since one remembers a single text
    // and alternating ids would push each other out.
    contract.corporationId = json::optionalText(object, "corporationId", list.corporations);
    contract.projectId = json::optionalText(object, "projectId", list.projects);
    contract.repositoryId = json::optionalText(object, "repositoryId");
    contract.name = json::text(object, "name");
    QString word;
    contract.kind = contractKindFromString(json::optionalWord(object, "kind", word));
    // Both reads may use the same storage: the kind is already an enum value when word is written
    // again.
    contract.source = contractSourceFromString(json::optionalWord(object, "source", word));
    contract.pathOrOperation = json::optionalText(object, "pathOrOperation");
    contract.requestShape = shapeOf(object, "requestShape", list.texts);
    contract.responseShape = shapeOf(object, "responseShape", list.texts);
    contract.active = json::flag(object, "active");
    return contract;
}

Json Contract::toJson() const {
    Json object = Json::object();
    object["name"] = json::string(name);
    // An unknown kind was read as rest, so it is sent back as "REST", not as the word received.
    object["kind"] = kind == ContractKind::graphql ? "GRAPHQL" : "REST";
    object["pathOrOperation"] = json::orNull(pathOrOperation);
    object["requestShape"] = orNull(requestShape);
    object["responseShape"] = orNull(responseShape);
    object["projectId"] = json::orNull(projectId);
    object["repositoryId"] = json::orNull(repositoryId);
    object["active"] = active;
    return object;
}

}  // namespace ixo
