#pragma once

#include "json/json.h"
#include "models/shape_text.h"

#include <QAnyStringView>
#include <QString>

#include <optional>

namespace ixo {

namespace json {
struct ListDecoding;
}

enum class ContractKind { rest, graphql };

// How a contract came into being; read from the backend, never sent.
enum class ContractSource { manual, introspected, openapi };

// "GRAPHQL" gives graphql; every other word, and no value, rest.
ContractKind contractKindFromString(std::optional<QAnyStringView> word);
// "INTROSPECTED" and "OPENAPI" give their values; everything else manual.
ContractSource contractSourceFromString(std::optional<QAnyStringView> word);

// One API contract: a REST endpoint or a GraphQL operation.
struct Contract {
    QString id;
    std::optional<QString> corporationId;
    std::optional<QString> projectId;  // no value: common to all projects
    std::optional<QString> repositoryId;
    QString name;
    ContractKind kind = ContractKind::rest;
    ContractSource source = ContractSource::manual;
    std::optional<QString> pathOrOperation;
    // Kept as the answer's UTF-8 (see ShapeText).
    ShapeText requestShape;
    ShapeText responseShape;
    bool active = true;

    // From an object of an answer; the records of one list share `list`.
    static Contract fromJsonView(JsonView object, json::ListDecoding& list);
    static Contract fromJsonView(JsonView object);
    // The same from a value nlohmann::json holds.
    static Contract fromJson(const Json& object);
    // The mutation input: never carries id, corporationId or source.
    Json toJson() const;

    bool operator==(const Contract&) const = default;
};

}  // namespace ixo
