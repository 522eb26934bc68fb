#include "client/ixo_client.h"

#include "client/answer_body.h"
#include "client/answer_reading.h"
#include "client/documents.h"
#include "client/load_stages.h"
#include "client/network_error.h"
#include "client/proxy_sign_in.h"
#include "client/request_log.h"
#include "client/sent_once_body.h"
#include "client/system_proxy_factory.h"
#include "client/tls_failure.h"
#include "client/trusting_connection.h"
#include "json/json_reading.h"

#include <nlohmann/json.hpp>

#include "app_version.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace ixo {

namespace {

struct DeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// Keeps no cookie: the backend is told who we are by the key and token alone,
// and nothing it sets comes back with a later request.
class NoCookieJar : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;

    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

std::shared_ptr<QNetworkAccessManager> newConnection(const IxoClientOptions& options) {
    // Released with deleteLater: the last copy of a client may go inside a
    // signal of one of the connection's own replies (a run whose screen is
    // gone ends there), where deleting the connection would delete that reply
    // under its own feet.
    std::shared_ptr<QNetworkAccessManager> manager(
        new TrustingConnection(options.tlsTrust ? *options.tlsTrust : TlsTrust{}), DeleteLater{});
    manager->setCookieJar(new NoCookieJar(manager.get()));
    manager->setProxyFactory(new SystemProxyFactory);
    TlsFailure::watch(*manager);
    if (options.proxySignIn) {
        options.proxySignIn->attach(*manager);
    }
    return manager;
}

// "256 MB" for whole mebibytes, else the byte count.
QString sizeText(qint64 bytes) {
    constexpr qint64 mebibyte = 1024 * 1024;
    return bytes % mebibyte == 0 && bytes > 0 ? QStringLiteral("%1 MB").arg(bytes / mebibyte)
                                              : QStringLiteral("%1 bytes").arg(bytes);
}

QString durationText(std::chrono::milliseconds duration) {
    if (duration.count() > 0 && duration.count() % 60000 == 0) {
        return QStringLiteral("%1 min").arg(duration.count() / 60000);
    }
    return duration.count() % 1000 == 0
               ? QStringLiteral("%1 s").arg(duration.count() / 1000)
               : QStringLiteral("%1 s").arg(static_cast<double>(duration.count()) / 1000.0);
}

// A reply whose connection closed before any answer came, without a TLS
// error of its own.
bool closedEarly(const QNetworkReply& reply) {
    const QNetworkReply::NetworkError error = reply.error();
    return (error == QNetworkReply::ContentReSendError ||
            error == QNetworkReply::RemoteHostClosedError) &&
           !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() &&
           reply.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// {"query": document, "variables": variables}, variables being the compact
// text of an object.
QByteArray requestBody(const QString& document, const QByteArray& variables) {
    return QByteArrayLiteral("{\"query\":") +
           QByteArray::fromStdString(json::string(document).dump()) +
           QByteArrayLiteral(",\"variables\":") + variables + '}';
}

QNetworkRequest newRequest(const QUrl& endpoint, const IxoClient::Headers& headers,
                           std::chrono::milliseconds silence) {
    QNetworkRequest request(endpoint);
    // A redirect would carry the key and token to wherever it points; the
    // answer is read as it comes (any status but 200 fails).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // No cookie is sent or kept, also on a connection object given by the caller.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Qt restarts this timer whenever bytes move, so it measures silence.
    request.setTransferTimeout(static_cast<int>(silence.count()));
    request.setRawHeader("User-Agent", IxoClient::userAgent());
    for (const auto& [name, value] : headers) {
        request.setRawHeader(name, value);
    }
    return request;
}

// The error Qt gives a reply for its HTTP status alone (the statuses it
// names, then any other client or server error).
QNetworkReply::NetworkError errorOfStatus(int status) {
    switch (status) {
        case 400:
        case 418:
            return QNetworkReply::ProtocolInvalidOperationError;
        case 401:
            return QNetworkReply::AuthenticationRequiredError;
        case 403:
            return QNetworkReply::ContentAccessDenied;
        case 404:
            return QNetworkReply::ContentNotFoundError;
        case 405:
            return QNetworkReply::ContentOperationNotPermittedError;
        case 407:
            return QNetworkReply::ProxyAuthenticationRequiredError;
        case 409:
            return QNetworkReply::ContentConflictError;
        case 410:
            return QNetworkReply::ContentGoneError;
        case 500:
            return QNetworkReply::InternalServerError;
        case 501:
            return QNetworkReply::OperationNotImplementedError;
        case 503:
            return QNetworkReply::ServiceUnavailableError;
        default:
            if (status > 500) {
                return QNetworkReply::UnknownServerError;
            }
            return status >= 400 ? QNetworkReply::UnknownContentError : QNetworkReply::NoError;
    }
}

// Failures that come before a connection to the backend is made; any other
// may have cut off a request already sent.
NetworkError::Reach reachOf(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProtocolUnknownError:
            return NetworkError::Reach::neverSent;
        default:
            return NetworkError::Reach::mayHaveArrived;
    }
}

// The HTTP status of a finished reply; NetworkError when there is no HTTP
// answer to read, or when Qt could not make the answer's body out (a
// compressed body beyond its safety limit, or broken).
int answeredStatus(const QNetworkReply& reply, bool tooLarge, qint64 cap,
                   std::chrono::milliseconds silence) {
    if (tooLarge) {
        throw NetworkError(
            QStringLiteral("The answer of quorvane_bff is larger than %1; it was not read")
                .arg(sizeText(cap))
                .toStdString());
    }
    const QNetworkReply::NetworkError error = reply.error();
    if (error == QNetworkReply::OperationCanceledError) {
        // Nothing else cancels our replies: the transfer timeout ran out.
        throw NetworkError(QStringLiteral("quorvane_bff sent nothing for %1; the request was "
                                          "given up")
                               .arg(durationText(silence))
                               .toStdString());
    }
    if (ProxySignIn::refusedByProxy(reply)) {
        throw ProxyRefusal(reply.errorString().toStdString(), NetworkError::Reach::neverSent);
    }
    TlsFailure::throwIfUntrusted(reply);
    if (const std::optional<QString> refusal =
            TrustingConnection::clientCertificateRefusal(reply)) {
        throw NetworkError(refusal->toStdString(), NetworkError::Reach::neverSent);
    }
    if (error == QNetworkReply::ContentReSendError) {
        throw NetworkError(
            "quorvane_bff closed the connection without answering; the request was not sent "
            "again, since it may have been carried out");
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are connection and proxy failures; above, Qt's names
    // for HTTP statuses, which the reading of the answer handles itself, or
    // its own failures to make the body out.
    if (!status.isValid() || (error != QNetworkReply::NoError && error < 200) ||
        error == QNetworkReply::ProtocolUnknownError) {
        throw NetworkError(reply.errorString().toStdString(), reachOf(error));
    }
    if (error != QNetworkReply::NoError && error != errorOfStatus(status.toInt())) {
        throw NetworkError(QStringLiteral("The answer of quorvane_bff (HTTP %1) could not be "
                                          "read: %2")
                               .arg(status.toInt())
                               .arg(reply.errorString())
                               .toStdString());
    }
    return status.toInt();
}

// A header value that Qt sends even when it is empty (a null QByteArray
// would remove the header instead).
QByteArray headerValue(const QString& text) {
    QByteArray value = text.toUtf8();
    if (value.isNull()) {
        value = QByteArray("");
    }
    return value;
}

// Awaits the transport, then converts its data object.
template <typename T, typename Convert>
QCoro::Task<T> convertAfter(QCoro::Task<JsonDocument> pending, Convert convert) {
    const JsonDocument answer = co_await std::move(pending);
    T converted = convert(answer.root());
    markLoadStage(LoadStage::answerDecoded);
    co_return converted;
}

QCoro::Task<> discardAfter(QCoro::Task<JsonDocument> pending) {
    co_await std::move(pending);
}

// The compact text of an object of these members, in this order.
QByteArray variables(std::initializer_list<std::pair<const char*, Json>> members) {
    Json object = Json::object();
    for (const auto& [key, value] : members) {
        object[key] = value;
    }
    return QByteArray::fromStdString(object.dump());
}

}  // namespace

IxoClient::IxoClient(QString baseUrl, QString quorvaneKey, IxoClientOptions options)
    : _baseUrl(std::move(baseUrl)),
      _quorvaneKey(std::move(quorvaneKey)),
      _corporationId(std::move(options.corporationId)),
      _authToken(std::move(options.authToken)),
      _client(options.client ? std::move(options.client) : newConnection(options)),
      _transferTimeout(options.transferTimeout),
      _syncRunTimeout(options.syncRunTimeout),
      _maxAnswerBytes(options.maxAnswerBytes) {}

QByteArray IxoClient::userAgent() {
    return QByteArray("QuorvaneIxo/") + applicationVersion().toUtf8();
}

QUrl IxoClient::endpoint() const {
    return QUrl(_baseUrl + QStringLiteral("/graphql"), QUrl::StrictMode);
}

IxoClient::Headers IxoClient::_headers() const {
    Headers headers;
    headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    headers.append({QByteArray("X-Quorvane-Key"), headerValue(_quorvaneKey)});
    if (_corporationId) {
        headers.append({QByteArray("X-Corporation-Id"), headerValue(*_corporationId)});
    }
    if (_authToken) {
        headers.append({QByteArray("X-Auth-Token"), headerValue(*_authToken)});
    }
    return headers;
}

QCoro::Task<JsonDocument> IxoClient::_post(QString document, QByteArray variables,
                                           Sending sending) const {
    // A request its proxy refused with 407 never went past it: sent again
    // once the proxy is signed in to, writes included.
    return ProxySignIn::sending<JsonDocument>(
        _client, endpoint(),
        [self = *this, document = std::move(document), variables = std::move(variables), sending] {
            return post(self, document, variables, self._transferTimeout, sending);
        });
}

QCoro::Task<JsonDocument> IxoClient::post(IxoClient self, QString document, QByteArray variables,
                                          std::chrono::milliseconds silence, Sending sending) {
    const QUrl url = self.endpoint();
    if (!url.isValid()) {
        throw NetworkError(url.errorString().toStdString(), NetworkError::Reach::neverSent);
    }
    if (const auto* connection = dynamic_cast<const TrustingConnection*>(self._client.get())) {
        if (const std::optional<QString>& problem = connection->clientCertificateProblem()) {
            throw NetworkError(problem->toStdString(), NetworkError::Reach::neverSent);
        }
    }
    const QNetworkRequest request = newRequest(url, self._headers(), silence);
    QByteArray bytes = requestBody(document, variables);
    RequestLog log(document, bytes.size());
    auto* body = new SentOnceBody(
        std::move(bytes), self._client.get(),
        sending == Sending::once ? SentOnceBody::Rewind::never : SentOnceBody::Rewind::always);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(self._client->post(request, body));
    body->setParent(reply.get());
    const std::shared_ptr<AnswerBody> answerBody =
        AnswerBody::watch(reply.get(), self._maxAnswerBytes);
    markLoadStage(LoadStage::requestSent);
    co_await reply.get();
    markLoadStage(LoadStage::answerReceived);
    if (closedEarly(*reply)) {
        if (const auto* connection = dynamic_cast<const TrustingConnection*>(self._client.get())) {
            // The client certificate may be why: a TLS 1.3 server says so only
            // after the handshake the HTTP layer saw succeed.
            QCoro::Task<std::optional<QString>> asking = connection->askWhyClosed(url);
            const std::optional<QString> why = co_await std::move(asking);
            if (why) {
                // A server that refuses the client's certificate hands
                // nothing it sent to the backend.
                throw NetworkError(why->toStdString(), NetworkError::Reach::neverSent);
            }
        }
    }
    answerBody->finish(*reply);
    const int status =
        answeredStatus(*reply, answerBody->tooLarge(), self._maxAnswerBytes, silence);
    log.answered(status);
    JsonDocument answer =
        AnswerReading::data(status, reply->rawHeader("Content-Type"), answerBody->take());
    markLoadStage(LoadStage::answerParsed);
    co_return answer;
}

QCoro::Task<IxoSession> IxoClient::login(QString email, QString password) const {
    return convertAfter<IxoSession>(
        _post(documents::login,
              variables({{"email", json::string(email)}, {"password", json::string(password)}})),
        [](JsonView data) {
            return IxoSession::fromJsonView(AnswerReading::object(data, "login"));
        });
}

IxoClient IxoClient::withSession(const IxoSession& session) const {
    return IxoClient(_baseUrl, _quorvaneKey,
                     {.authToken = session.token,
                      .corporationId = session.corporationId,
                      .client = _client,
                      .transferTimeout = _transferTimeout,
                      .syncRunTimeout = _syncRunTimeout,
                      .maxAnswerBytes = _maxAnswerBytes});
}

QCoro::Task<QList<IxoProject>> IxoClient::getProjects() const {
    return convertAfter<QList<IxoProject>>(
        _post(documents::projects, QByteArrayLiteral("{}"), Sending::repeatable),
        [](JsonView data) { return AnswerReading::list<IxoProject>(data, "projects"); });
}

QCoro::Task<QList<Contract>> IxoClient::getContracts(std::optional<QString> projectId,
                                                     bool global) const {
    return convertAfter<QList<Contract>>(
        _post(documents::contracts,
              variables({{"projectId", global ? Json(nullptr) : json::orNull(projectId)},
                         {"global", global}}),
              Sending::repeatable),
        [](JsonView data) { return AnswerReading::list<Contract>(data, "contracts"); });
}

QCoro::Task<Contract> IxoClient::createContract(Contract contract) const {
    return convertAfter<Contract>(
        _post(documents::createContract, variables({{"input", contract.toJson()}})),
        [](JsonView data) {
            return Contract::fromJsonView(AnswerReading::object(data, "createContract"));
        });
}

QCoro::Task<Contract> IxoClient::updateContract(QString id, Contract contract) const {
    return convertAfter<Contract>(
        _post(documents::updateContract,
              variables({{"id", json::string(id)}, {"input", contract.toJson()}})),
        [](JsonView data) {
            return Contract::fromJsonView(AnswerReading::object(data, "updateContract"));
        });
}

QCoro::Task<> IxoClient::deleteContract(QString id) const {
    return discardAfter(_post(documents::deleteContract, variables({{"id", json::string(id)}})));
}

QCoro::Task<QList<ContractExample>> IxoClient::getExamples(QString contractId) const {
    return convertAfter<QList<ContractExample>>(
        _post(documents::contractExamples, variables({{"contractId", json::string(contractId)}}),
              Sending::repeatable),
        [](JsonView data) {
            return AnswerReading::list<ContractExample>(data, "contractExamples");
        });
}

QCoro::Task<ContractExample> IxoClient::createExample(QString contractId,
                                                      ContractExample example) const {
    return convertAfter<ContractExample>(
        _post(documents::createContractExample,
              variables({{"contractId", json::string(contractId)}, {"input", example.toJson()}})),
        [](JsonView data) {
            return ContractExample::fromJsonView(
                AnswerReading::object(data, "createContractExample"));
        });
}

QCoro::Task<ContractExample> IxoClient::updateExample(QString contractId, QString exampleId,
                                                      ContractExample example) const {
    return convertAfter<ContractExample>(
        _post(documents::updateContractExample, variables({{"contractId", json::string(contractId)},
                                                           {"exampleId", json::string(exampleId)},
                                                           {"input", example.toJson()}})),
        [](JsonView data) {
            return ContractExample::fromJsonView(
                AnswerReading::object(data, "updateContractExample"));
        });
}

QCoro::Task<> IxoClient::deleteExample(QString contractId, QString exampleId) const {
    return discardAfter(_post(documents::deleteContractExample,
                              variables({{"contractId", json::string(contractId)},
                                         {"exampleId", json::string(exampleId)}})));
}

QCoro::Task<QList<SyncTarget>> IxoClient::getSyncTargets(QString projectId) const {
    return convertAfter<QList<SyncTarget>>(
        _post(documents::syncTargets, variables({{"projectId", json::string(projectId)}}),
              Sending::repeatable),
        [](JsonView data) { return AnswerReading::list<SyncTarget>(data, "syncTargets"); });
}

QCoro::Task<SyncTarget> IxoClient::createSyncTarget(SyncTarget target,
                                                    std::optional<QString> authHeaderName,
                                                    std::optional<QString> authHeaderValue) const {
    return convertAfter<SyncTarget>(
        _post(documents::createSyncTarget,
              variables({{"input", target.toJson(authHeaderName, authHeaderValue)}})),
        [](JsonView data) {
            return SyncTarget::fromJsonView(AnswerReading::object(data, "createSyncTarget"));
        });
}

QCoro::Task<> IxoClient::deleteSyncTarget(QString id) const {
    return discardAfter(_post(documents::deleteSyncTarget, variables({{"id", json::string(id)}})));
}

QCoro::Task<SyncResult> IxoClient::runSync(QString syncTargetId) const {
    return convertAfter<SyncResult>(
        ProxySignIn::sending<JsonDocument>(
            _client, endpoint(),
            [self = *this, body = variables({{"syncTargetId", json::string(syncTargetId)}})] {
                return post(self, documents::runSync, body, self._syncRunTimeout, Sending::once);
            }),
        [](JsonView data) {
            return SyncResult::fromJsonView(AnswerReading::object(data, "runSync"));
        });
}

}  // namespace ixo
