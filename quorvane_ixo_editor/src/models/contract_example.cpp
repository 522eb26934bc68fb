/*
 * Reads a saved example call from an answer object and writes its editable fields back as mutation
 * input. A value held by nlohmann::json is first copied into a document, so both ways in share one
 * set of field rules.
 */
#include "models/contract_example.h"

#include "json/json_document.h"
#include "json/json_reading.h"

namespace ixo {

ContractExample ContractExample::fromJson(const Json& object) {
    return fromJsonView(JsonDocument::copyOf(object).root());
}

ContractExample ContractExample::fromJsonView(JsonView value) {
    const JsonFields object(
        value, {"id", "contractId", "name", "requestExample", "responseExample", "statusCode"});
    ContractExample example;
    example.id = json::identifier(object, "id");
    example.contractId = json::identifier(object, "contractId");
    example.name = json::text(object, "name");
    example.requestExample = json::optionalText(object, "requestExample");
    example.responseExample = json::optionalText(object, "responseExample");
    // 200.7 is read as 200, while the string "200" throws.
    example.statusCode = json::optionalInteger(object, "statusCode");
    return example;
}

Json ContractExample::toJson() const {
    Json object = Json::object();
    object["name"] = json::string(name);
    object["requestExample"] = json::orNull(requestExample);
    object["responseExample"] = json::orNull(responseExample);
    // Both branches are spelled as Json because the conditional operator needs one common type.
    object["statusCode"] = statusCode ? Json(*statusCode) : Json(nullptr);
    return object;
}

}  // namespace ixo
