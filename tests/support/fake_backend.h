#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

namespace ixo::test {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// One HTTP request as the fake backend received it.
struct RecordedRequest {
    QByteArray method;   // "POST"
    QByteArray target;   // request target as sent: "/graphql", "//graphql"
    QByteArray version;  // "HTTP/1.1"
    HeaderList headers;  // wire order, names as sent, values without surrounding blanks
    QByteArray body;     // raw body bytes (chunked bodies already joined)
    QByteArray raw;      // the whole request exactly as received (head and body)
    QString rootField;   // first field of the document's first operation ("login"); empty if none
    quint64 connectionId = 0;  // which TCP connection carried it (1, 2, ... per backend)

    QByteArray header(QByteArrayView name) const;  // first match, any case; empty if none
    bool hasHeader(QByteArrayView name) const;
    int headerCount(QByteArrayView name) const;
    nlohmann::ordered_json json() const;       // the body parsed; throws if it is not JSON
    nlohmann::ordered_json variables() const;  // json().at("variables"); throws if missing
    QString query() const;                     // json().at("query") as text; throws if missing
};

// What the fake sends back for one request.
//
// Headers go out exactly as listed; "Content-Length: <body size>" is added unless the list
// has Content-Length or Transfer-Encoding. Status 204, 304 and 1xx are sent without a body
// and without Content-Length. A "Connection: close" header makes the fake close the
// connection once the answer is written.
struct FakeAnswer {
    int status = 200;
    HeaderList headers;
    QByteArray body;
    bool dropConnection = false;  // close the connection instead of answering

    static FakeAnswer json(QByteArray body, int status = 200);   // Content-Type: application/json
    static FakeAnswer data(const nlohmann::ordered_json& data);  // {"data": data}
    static FakeAnswer graphqlError(const QString& message);      // {"errors":[{"message": ...}]}
    // The backend's refusal of a session it no longer accepts (restarted, token expired), as
    // the reference backend sends it: a GraphQL error with the code "UNAUTHENTICATED".
    static FakeAnswer sessionEnded();
    static FakeAnswer text(int status, QByteArray body);  // Content-Type: text/plain
    // Closes the connection without a byte of answer. QNetworkAccessManager sends such a
    // request once more on a new connection, so script it with on() (every attempt hangs up)
    // to make the request fail with RemoteHostClosedError.
    static FakeAnswer hangUp();
};

using FakeHandler = std::function<FakeAnswer(const RecordedRequest&)>;

// An HTTP/1.1 server on 127.0.0.1 that plays the backend in tests, on the thread that made it.
//
// Answering: a request takes the first answer queued with enqueue(); with the queue empty, the
// answer set with on() for its root field; otherwise 500 with a text/plain body that names the
// root field. The answer is chosen when the request arrives (after requestReceived was
// emitted, so a slot connected to it may still script the answer).
//
// Connections are kept alive as HTTP/1.1 wants: several requests may come one after the other
// on one connection (also pipelined), and their answers go back in request order. A connection
// is closed only when the request says "Connection: close", the request is HTTP/1.0, the answer
// carries "Connection: close" or is hangUp(), or the request is malformed (400).
//
// hold() keeps answers back: each arriving request still gets its answer chosen, but the answer
// waits until release() or releaseOne(). A held answer whose client has gone away is dropped
// when released. A client keeps a limited number of connections per host (six for
// QNetworkAccessManager), so at most that many requests of one client can be held at once.
//
// QNetworkAccessManager (Qt 6.4) normalises the request path before sending: a URL with
// "//graphql" goes out as "/graphql". `target` records what actually came over the wire.
class FakeBackend : public QObject {
    Q_OBJECT
public:
    explicit FakeBackend(QObject* parent = nullptr);  // listens on 127.0.0.1, port 0
    // Listens on another loopback address (port 0), the one a host name resolves to.
    explicit FakeBackend(const QHostAddress& address, QObject* parent = nullptr);
    ~FakeBackend() override;

    QString url() const;  // "http://127.0.0.1:<port>", no trailing slash
    quint16 port() const;

    // A backend that went away: stops listening and cuts every connection, so
    // that the next request finds its port refused. start() listens on the same
    // port again, with the answers scripted as they were.
    void stop();
    bool start();
    bool isListening() const;

    // Answer every request with that root field, until replaced or removed.
    void on(const QString& rootField, FakeAnswer answer);
    void on(const QString& rootField, FakeHandler handler);
    void off(const QString& rootField);
    // One-shot answers, used in order and before the answers set with on().
    void enqueue(FakeAnswer answer);
    int queuedCount() const;

    void hold();                     // from now on keep answers back ...
    void release();                  // ... send every held answer now and stop holding
    void releaseOne(int index = 0);  // send one held answer (oldest first) and keep holding
    bool isHolding() const;
    int heldCount() const;  // answers kept back and not yet released (also of vanished clients)

    QList<RecordedRequest> requests() const;
    RecordedRequest lastRequest() const;  // a default RecordedRequest when none arrived
    void clearRequests();
    int openConnectionCount() const;
    // Runs a local event loop until `count` requests have arrived since the last
    // clearRequests(), or the time is up; says whether they arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Answers written (or hung up) since the last clearRequests().
    int answeredCount() const;
    // Answers chosen for requests that arrived but not yet written: held ones, and ones
    // queued behind a held answer on their connection.
    int owedCount() const;
    // Bytes read from all connections so far.
    qint64 bytesReceived() const;

    // The root field of a GraphQL-over-HTTP body, as put in RecordedRequest::rootField: the
    // string member "query" of the top-level JSON object, its first operation's first field
    // (the field name, not an alias); empty when there is none.
    static QString rootFieldOf(const QByteArray& body);

Q_SIGNALS:
    void requestReceived(const ixo::test::RecordedRequest& request);
    // The answer to `request` has been handed to its connection (or the connection closed
    // for hangUp()); held answers are written on release.
    void answerWritten(const ixo::test::RecordedRequest& request);

private:
    class Private;
    std::unique_ptr<Private> _d;
};

}  // namespace ixo::test

Q_DECLARE_METATYPE(ixo::test::RecordedRequest)
