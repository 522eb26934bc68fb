#include "answers.h"

namespace ixo::test::answers {

namespace {

Json text(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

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
    e["requestExample"] = "{\"id\": 1}";
    e["responseExample"] = "{\"ok\": true}";
    e["statusCode"] = statusCode ? Json(*statusCode) : Json(nullptr);
    return e;
}

Json examples(const QList<Json>& items) {
    return {{"contractExamples", list(items)}};
}

}  // namespace ixo::test::answers
