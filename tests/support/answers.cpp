/*
 * Turns small value structs and strings into the ordered JSON a scripted GraphQL reply carries.
 * Record builders return one bare object; the plural builders take such records and wrap them in
 * an array under their root field's name, while login and runSync wrap their own object directly.
 * Everything is built fresh on each call, so no state is shared and the calls can come in any
 * order.
 */
#include "answers.h"

namespace ixo::test::answers {

namespace {

// An absent value becomes JSON null, so the key stays in the record; an empty QString is a present
// value and becomes "".
Json text(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

// Starting from an explicit array makes an empty list serialize as [] rather than null.
Json list(const QList<Json>& items) {
    Json array = Json::array();
    for (const Json& item : items) {
        array.push_back(item);
    }
    return array;
}

}  // namespace

Json login(std::optional<QString> name, const QString& email, const QString& token) {
    Json user = {{"id", "u-1"},
                 {"token", token.toStdString()},
                 {"email", email.toStdString()},
                 {"corporationId", "corp-9"}};
    user["name"] = text(name);
    return {{"login", user}};
}

Json project(const QString& id, const QString& name) {
    return {{"id", id.toStdString()}, {"name", name.toStdString()}};
}

Json projects(const QList<Json>& items) {
    return {{"projects", list(items)}};
}

Json contract(const ContractFields& f) {
    Json c;
    c["id"] = f.id.toStdString();
    c["corporationId"] = "corp-9";
    c["projectId"] = text(f.projectId);
    c["repositoryId"] = nullptr;
    c["name"] = f.name.toStdString();
    c["kind"] = f.kind.toStdString();
    c["source"] = f.source.toStdString();
    c["pathOrOperation"] = text(f.pathOrOperation);
    c["requestShape"] = text(f.requestShape);
    c["responseShape"] = text(f.responseShape);
    c["active"] = f.active;
    return c;
}

Json contracts(const QList<Json>& items) {
    return {{"contracts", list(items)}};
}

Json example(const QString& id, const QString& contractId, const QString& name,
             std::optional<int> statusCode) {
    Json e;
    e["id"] = id.toStdString();
    e["contractId"] = contractId.toStdString();
    e["name"] = name.toStdString();
    // Both examples are JSON text inside a string, not nested objects, so a reader has to parse
    // them a second time.
    e["requestExample"] = "{\"id\": 1}";
    e["responseExample"] = "{\"ok\": true}";
    // Both branches are wrapped in Json because the conditional needs one common type.
    e["statusCode"] = statusCode ? Json(*statusCode) : Json(nullptr);
    return e;
}

Json examples(const QList<Json>& items) {
    return {{"contractExamples", list(items)}};
}

Json syncTarget(const SyncTargetFields& f) {
    Json t;
    t["id"] = f.id.toStdString();
    t["projectId"] = f.projectId.toStdString();
    t["repositoryId"] = nullptr;
    t["name"] = f.name.toStdString();
    t["kind"] = "GRAPHQL";
    t["baseUrl"] = "https://pagamentos.example";
    t["graphqlPath"] = "/graphql";
    t["openapiPath"] = nullptr;
    t["lastSyncedAt"] = text(f.lastSyncedAt);
    t["lastSyncStatus"] = text(f.lastSyncStatus);
    t["lastSyncError"] = text(f.lastSyncError);
    t["active"] = true;
    return t;
}

Json syncTargets(const QList<Json>& items) {
    return {{"syncTargets", list(items)}};
}

Json runSync(const QString& status, int created, int updated, int deactivated,
             std::optional<QString> error) {
    Json r;
    r["created"] = created;
    r["updated"] = updated;
    r["deactivated"] = deactivated;
    r["status"] = status.toStdString();
    r["error"] = text(error);
    return {{"runSync", r}};
}

}  // namespace ixo::test::answers
