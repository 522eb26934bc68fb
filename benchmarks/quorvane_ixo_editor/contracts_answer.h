#pragma once

// The getContracts answer of the benchmarks: `count` contracts of realistic
// size (REST and GraphQL, some common, some introspected, JSON shapes of a few
// hundred bytes), about 740 bytes each.

#include "json/json.h"
#include "json/json_document.h"

#include <QByteArray>

#include <nlohmann/json.hpp>

#include <cstring>
#include <string>

namespace ixo::bench {

inline QByteArray contractsAnswer(int count) {
    Json contracts = Json::array();
    for (int i = 0; i < count; ++i) {
        const bool graphql = i % 3 == 0;
        const std::string n = std::to_string(i);
        Json request = {
            {"type", "object"},
            {"properties",
             {{"id", {{"type", "string"}, {"format", "uuid"}}},
              {"nome", {{"type", "string"}, {"description", "Nome do cliente nº " + n}}},
              {"limite", {{"type", "integer"}, {"minimum", 0}}},
              {"tags", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
            {"required", {"id", "nome"}}};
        Json response = {{"type", "object"},
                         {"properties",
                          {{"data", {{"type", "object"}, {"$ref", "#/Cliente"}}},
                           {"errors", {{"type", "array"}}},
                           {"pagina", {{"type", "integer"}}}}}};
        contracts.push_back({
            {"id", "c0a8f7e2-1b3d-4c5e-9f60-" + std::string(12 - n.size(), '0') + n},
            {"corporationId", "corp-7f3a"},
            {"projectId", i % 5 == 0 ? Json(nullptr) : Json("proj-" + std::to_string(i % 40))},
            {"repositoryId", i % 7 == 0 ? Json("repo-" + n) : Json(nullptr)},
            {"name", graphql ? "Consulta de clientes " + n : "Listar pedidos " + n},
            {"kind", graphql ? "GRAPHQL" : "REST"},
            {"source", i % 4 == 0 ? "INTROSPECTED" : "MANUAL"},
            {"pathOrOperation", graphql ? "clientes" + n : "GET /v1/pedidos/" + n + "/itens"},
            {"requestShape", request.dump()},
            {"responseShape", response.dump()},
            {"active", i % 11 != 0},
        });
    }
    const Json answer = {{"data", {{"contracts", contracts}}}};
    return QByteArray::fromStdString(answer.dump());
}

// The bytes of an answer as IxoClient hands them to the reader: in a buffer
// of their own, with room after them for the JSON parser's padding.
inline QByteArray asReceived(const QByteArray& bytes) {
    QByteArray received(bytes.size() + JsonDocument::padding, Qt::Uninitialized);
    std::memcpy(received.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    received.resize(bytes.size());
    return received;
}

}  // namespace ixo::bench
