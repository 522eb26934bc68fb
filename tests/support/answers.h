#pragma once

// The backend's answers that several suites and the screenshots tool need,
// built in one place. Each returns the "data" object of a GraphQL answer's
// root field or a record as the backend sends it; wrap with FakeAnswer::data.

#include <QList>
#include <QString>

#include <optional>

#include <nlohmann/json.hpp>

namespace ixo::test::answers {

using Json = nlohmann::ordered_json;

// {"login": {...}}: a signed-in user of corporation "corp-9" with token "tok-new".
Json login(std::optional<QString> name = QStringLiteral("Ana Souza"),
           const QString& email = QStringLiteral("ana@example.com"),
           const QString& token = QStringLiteral("tok-new"));

// One project record.
Json project(const QString& id, const QString& name);
// {"projects": [...]}
Json projects(const QList<Json>& list);

// One contract record; the optional fields are filled with realistic values
// unless given. `projectId` absent: common to all projects.
struct ContractFields {
    QString id = QStringLiteral("c-1");
    QString name = QStringLiteral("Listar pedidos");
    std::optional<QString> projectId = QStringLiteral("p-1");
    QString kind = QStringLiteral("REST");
    QString source = QStringLiteral("MANUAL");
    std::optional<QString> pathOrOperation = QStringLiteral("GET /orders");
    std::optional<QString> requestShape;
    std::optional<QString> responseShape;
    bool active = true;
};
Json contract(const ContractFields& fields);
// {"contracts": [...]}
Json contracts(const QList<Json>& list);

// One example record.
Json example(const QString& id, const QString& contractId, const QString& name,
             std::optional<int> statusCode = 200);
// {"contractExamples": [...]}
Json examples(const QList<Json>& list);

// One sync target record of project "p-1", GraphQL, never synced unless given.
struct SyncTargetFields {
    QString id = QStringLiteral("t-1");
    QString name = QStringLiteral("pagamentos");
    QString projectId = QStringLiteral("p-1");
    std::optional<QString> lastSyncedAt;
    std::optional<QString> lastSyncStatus;
    std::optional<QString> lastSyncError;
};
Json syncTarget(const SyncTargetFields& fields);
// {"syncTargets": [...]}
Json syncTargets(const QList<Json>& list);
// {"runSync": {...}}
Json runSync(const QString& status, int created = 0, int updated = 0, int deactivated = 0,
             std::optional<QString> error = std::nullopt);

}  // namespace ixo::test::answers
