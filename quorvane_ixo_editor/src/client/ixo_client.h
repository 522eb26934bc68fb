#pragma once

#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"
#include "models/ixo_session.h"
#include "models/sync_result.h"
#include "models/sync_target.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace ixo {

class JsonDocument;
class ProxySignIn;
struct TlsTrust;

struct IxoClientOptions {
    std::optional<QString> authToken = std::nullopt;
    std::optional<QString> corporationId = std::nullopt;
    // The connection object to use; a new one is made when absent (it keeps
    // no cookies, and is deleted with deleteLater once the last client that
    // shares it is gone).
    std::shared_ptr<QNetworkAccessManager> client = nullptr;
    // Asks for the credentials of a proxy that answers 407 (attached to a new
    // connection object); without it such a request fails.
    std::shared_ptr<ProxySignIn> proxySignIn = nullptr;
    // What the workspace trusts besides the system's authorities (for a new
    // connection object).
    std::shared_ptr<const TlsTrust> tlsTrust = nullptr;
    // A request fails when no byte of the answer arrives for this long.
    std::chrono::milliseconds transferTimeout = std::chrono::seconds(60);
    // The same for a sync run, which answers only once the backend has read
    // the target's whole schema and written its contracts.
    std::chrono::milliseconds syncRunTimeout = std::chrono::minutes(30);
    // A request fails when its answer is larger than this many bytes.
    qint64 maxAnswerBytes = qint64(256) * 1024 * 1024;
};

// The one way to quorvane_bff: every operation is one HTTP POST of a GraphQL
// document to <baseUrl>/graphql. Immutable; copies made by withSession share
// the connection object. Operations keep their own copy of the client while
// they run, so the object they were called on may go away meanwhile.
//
// Failures: a status other than 200, a GraphQL error or an answer without
// data throw BackendError; an answer of the wrong shape, or a number beyond
// what a double holds, DecodingError; bytes not valid in the answer's charset
// TextFormatError; a text that is not JSON JsonSyntaxError; no HTTP
// answer at all, an answer that stalls for longer than the transfer timeout
// (the sync run timeout for runSync), one larger than the answer cap, or one
// whose body Qt could not make out NetworkError.
//
// Reads may be sent again by Qt's HTTP layer when a kept-alive connection
// closes before answering; writes (login, every create, update, delete and
// runSync) never are: such a write fails with NetworkError, as its fate is
// not known.
class IxoClient {
public:
    using Headers = QList<std::pair<QByteArray, QByteArray>>;

    IxoClient(QString baseUrl, QString quorvaneKey, IxoClientOptions options = {});

    const QString& baseUrl() const { return _baseUrl; }
    const QString& quorvaneKey() const { return _quorvaneKey; }
    const std::optional<QString>& corporationId() const { return _corporationId; }
    const std::optional<QString>& authToken() const { return _authToken; }
    const std::shared_ptr<QNetworkAccessManager>& client() const { return _client; }
    std::chrono::milliseconds transferTimeout() const { return _transferTimeout; }
    std::chrono::milliseconds syncRunTimeout() const { return _syncRunTimeout; }
    qint64 maxAnswerBytes() const { return _maxAnswerBytes; }

    // "QuorvaneIxo/<version>", sent as the User-Agent of every request.
    static QByteArray userAgent();

    // baseUrl followed by "/graphql", parsed as it stands: the URL every
    // request is given to Qt. Tests read it here, as Qt's HTTP layer merges
    // a doubled slash in the path before the request reaches the wire.
    QUrl endpoint() const;

    // The headers of every request, in the order they are sent.
    Headers _headers() const;

    QCoro::Task<IxoSession> login(QString email, QString password) const;
    // The signed-in copy: same URL, key and connection object.
    IxoClient withSession(const IxoSession& session) const;

    QCoro::Task<QList<IxoProject>> getProjects() const;
    QCoro::Task<QList<Contract>> getContracts(std::optional<QString> projectId = std::nullopt,
                                              bool global = false) const;
    QCoro::Task<Contract> createContract(Contract contract) const;
    QCoro::Task<Contract> updateContract(QString id, Contract contract) const;
    QCoro::Task<> deleteContract(QString id) const;
    QCoro::Task<QList<ContractExample>> getExamples(QString contractId) const;
    QCoro::Task<ContractExample> createExample(QString contractId, ContractExample example) const;
    QCoro::Task<ContractExample> updateExample(QString contractId, QString exampleId,
                                               ContractExample example) const;
    QCoro::Task<> deleteExample(QString contractId, QString exampleId) const;

    QCoro::Task<QList<SyncTarget>> getSyncTargets(QString projectId) const;
    QCoro::Task<SyncTarget> createSyncTarget(
        SyncTarget target, std::optional<QString> authHeaderName = std::nullopt,
        std::optional<QString> authHeaderValue = std::nullopt) const;
    QCoro::Task<> deleteSyncTarget(QString id) const;
    QCoro::Task<SyncResult> runSync(QString syncTargetId) const;

private:
    // How often the transport may send one request. Qt sends a request again
    // by itself when a connection it reused closes before answering; that is
    // right for a read, while a write may already have been carried out.
    enum class Sending { once, repeatable };

    // The transport: completes with the answer, its root the "data" object.
    // variables is the compact JSON text of an object.
    QCoro::Task<JsonDocument> _post(QString document, QByteArray variables,
                                    Sending sending = Sending::once) const;
    static QCoro::Task<JsonDocument> post(IxoClient self, QString document, QByteArray variables,
                                          std::chrono::milliseconds silence, Sending sending);

    QString _baseUrl;
    QString _quorvaneKey;
    std::optional<QString> _corporationId;
    std::optional<QString> _authToken;
    std::shared_ptr<QNetworkAccessManager> _client;
    std::chrono::milliseconds _transferTimeout;
    std::chrono::milliseconds _syncRunTimeout;
    qint64 _maxAnswerBytes;
};

}  // namespace ixo
