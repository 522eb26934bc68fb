/*
 * Checks the fake HTTP backend over real loopback connections, with both ends on one thread. The
 * usual path is to script answers on a fake, send a GraphQL body with post(), and let finish() run
 * the event loop in which the fake reads and answers while the client waits. The tests then
 * compare what the client got with what the fake recorded. Every test that needs a server builds
 * its own, so scripts, counters and held answers do not carry over. Byte boundaries and pipelining
 * are driven through a plain QTcpSocket, and the root field parser is called directly.
 */
#include "fake_backend.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using ixo::test::FakeAnswer;
using ixo::test::FakeBackend;
using ixo::test::HeaderList;
using ixo::test::RecordedRequest;
using nlohmann::ordered_json;

namespace {

// The variables member is present even when the caller gives none, as an empty object, so
// RecordedRequest::variables() does not throw on these bodies.
QByteArray graphqlBody(const char* document,
                       const ordered_json& variables = ordered_json::object()) {
    ordered_json body = ordered_json::object();
    body["query"] = document;
    body["variables"] = variables;
    return QByteArray::fromStdString(body.dump());
}

// Returns at once; the exchange proceeds when an event loop runs. The caller must hand the reply
// to finish(), which deletes it, or let it die with its network manager.
QNetworkReply* post(QNetworkAccessManager& network, const QString& url, const QByteArray& body,
                    const HeaderList& headers = {{"Content-Type", "application/json"}}) {
    QNetworkRequest request{QUrl(url)};
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    return network.post(request, body);
}

// A copy of the reply's outcome that stays valid after the reply is deleted. Status 0 means that
// no HTTP status was received. After a timeout the error is still NoError, so a test has to check
// something that the defaults would fail.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray body;
};

// Waits for the reply in a local event loop (QTest::qWaitFor naps 10 ms a round, which makes
// megabyte transfers slow).
Answer finish(QNetworkReply* reply) {
    // Takes ownership, so the caller's pointer dangles once this function returns, on the timeout
    // path too.
    std::unique_ptr<QNetworkReply> owner(reply);
    // The finished signal is not repeated. A reply that completed while another one was being
    // waited for would otherwise sit here until the timer fires.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Bounds the wait to ten seconds. With the loop as context object, a timer left over from
        // a quicker reply cannot call into the destroyed loop.
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!reply->isFinished())
        return {};
    // Everything is copied out before the owner deletes the reply. Without a response the status
    // attribute is an invalid QVariant, which toInt() turns into 0.
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->error(),
            reply->rawHeaderPairs(), reply->readAll()};
}

const char* const projectsDocument = "query { projects { id name } }";

}  // namespace

// Qt Test runs the private slots as test functions; a slot whose name ends in _data fills the
// table for the slot it is named after.
class FakeBackendTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routesByRootFieldOnOneConnection() {
        FakeBackend fake;
        fake.on("login", FakeAnswer::data({{"login", {{"id", "7"}}}}));
        // The handler echoes the variables of the request it is given, so {"a":1} in the answer
        // shows that it ran on that request's own content.
        fake.on("projects", [](const RecordedRequest& request) {
            return FakeAnswer::data({{"projects", request.variables()}});
        });
        QNetworkAccessManager network;
        const QString endpoint = fake.url() + "/graphql";

        Answer login = finish(post(network, endpoint, graphqlBody("mutation { login { id } }")));
        QCOMPARE(login.status, 200);
        QCOMPARE(login.body, QByteArray(R"({"data":{"login":{"id":"7"}}})"));

        Answer projects =
            finish(post(network, endpoint, graphqlBody(projectsDocument, {{"a", 1}})));
        QCOMPARE(projects.body, QByteArray(R"({"data":{"projects":{"a":1}}})"));

        // Nothing is queued or set for this root field, so the fallback 500 answers, with the
        // field's name in quotes in its text.
        Answer unscripted = finish(post(network, endpoint, graphqlBody("{ contracts { id } }")));
        QCOMPARE(unscripted.status, 500);
        QVERIFY(unscripted.body.contains("\"contracts\""));

        const QList<RecordedRequest> requests = fake.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].rootField, QString("login"));
        QCOMPARE(requests[2].rootField, QString("contracts"));
        // Kept alive: the client reused its one connection.
        QCOMPARE(requests[1].connectionId, requests[0].connectionId);
        QCOMPARE(requests[2].connectionId, requests[0].connectionId);
    }

    void rootField_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("rootField");
        QTest::newRow("named mutation with variables")
            << graphqlBody(
                   "mutation Login($email: String, $password: String!) { login(email: "
                   "$email, password: $password) { id } }")
            << "login";
        QTest::newRow("anonymous shorthand") << graphqlBody("{ projects { id } }") << "projects";
        // Two braces come before the selection set, one inside a string and one opening an object
        // value. Taking the first brace as the start of the fields would yield x or a.
        QTest::newRow("default value with a brace")
            << graphqlBody("query($p: String = \"{x\", $q: In = {a: 1}) { syncTargets { id } }")
            << "syncTargets";
        QTest::newRow("alias") << graphqlBody("query { c: contracts { id } }") << "contracts";
        // The brace in the comment must be skipped up to the line end, which exists only after the
        // JSON escapes are decoded.
        QTest::newRow("comment and line breaks")
            << graphqlBody("# { nope }\nmutation RunSync\n{\n  runSync { status }\n}") << "runSync";
        // A fragment is not an operation: its field id must be passed over in favour of the
        // query's first field.
        QTest::newRow("fragment first")
            << graphqlBody("fragment F on P { id } query { projects { ...F } }") << "projects";
        // A plain text search for "query" would hit the one nested in the variables and yield no;
        // the member of the top-level object counts.
        QTest::newRow("query after variables")
            << QByteArray(R"({"variables":{"query":"{ no }"},"query":"{ yes }"})") << "yes";
        QTest::newRow("not JSON") << QByteArray("{ projects }") << "";
        QTest::newRow("no query member") << QByteArray(R"({"variables":{}})") << "";
    }
    void rootField() {
        QFETCH(QByteArray, body);
        QFETCH(QString, rootField);
        QCOMPARE(FakeBackend::rootFieldOf(body), rootField);
    }

    void queuedAnswersComeFirstAndInOrder() {
        FakeBackend fake;
        fake.on("projects", FakeAnswer::json("routed"));
        fake.enqueue(FakeAnswer::json("first"));
        // An error status still carries its body, so finish() returns both the 503 and the text.
        fake.enqueue(FakeAnswer::text(503, "second"));
        QNetworkAccessManager network;
        const QString endpoint = fake.url() + "/graphql";

        QCOMPARE(finish(post(network, endpoint, graphqlBody(projectsDocument))).body, "first");
        Answer second = finish(post(network, endpoint, graphqlBody(projectsDocument)));
        QCOMPARE(second.status, 503);
        QCOMPARE(second.body, "second");
        QCOMPARE(finish(post(network, endpoint, graphqlBody(projectsDocument))).body, "routed");
    }

    void holdAndRelease() {
        FakeBackend fake;
        fake.enqueue(FakeAnswer::json("a"));
        fake.enqueue(FakeAnswer::json("b"));
        fake.enqueue(FakeAnswer::json("c"));
        fake.hold();
        QNetworkAccessManager network;
        const QString endpoint = fake.url() + "/graphql";
        QNetworkReply* a = post(network, endpoint, graphqlBody(projectsDocument));
        // Waiting after each post fixes the arrival order. The requests travel on separate
        // connections, and answers are chosen on arrival, so posting all three at once could hand
        // "a" to another reply.
        QVERIFY(fake.waitForRequests(1));
        QNetworkReply* b = post(network, endpoint, graphqlBody(projectsDocument));
        QVERIFY(fake.waitForRequests(2));
        QNetworkReply* c = post(network, endpoint, graphqlBody(projectsDocument));
        QVERIFY(fake.waitForRequests(3));
        QCOMPARE(fake.heldCount(), 3);
        QCOMPARE(fake.owedCount(), 3);
        QCOMPARE(fake.answeredCount(), 0);  // not a byte of an answer went out
        QVERIFY(!a->isFinished() && !b->isFinished() && !c->isFinished());

        QSignalSpy written(&fake, &FakeBackend::answerWritten);
        // The index counts from 0, oldest first: out of a, b, c this sends b and leaves a, c. The
        // signal and the counter are checked right after, before any event loop runs, so the
        // release must do its work within the call.
        fake.releaseOne(1);
        QCOMPARE(written.size(), 1);
        QCOMPARE(written.at(0).at(0).value<RecordedRequest>().raw, fake.requests().at(1).raw);
        QCOMPARE(fake.answeredCount(), 1);
        QCOMPARE(finish(b).body, "b");
        // The loop that delivered b has run by now, so an answer to a that had slipped out could
        // have arrived.
        QVERIFY(!a->isFinished());
        QCOMPARE(fake.heldCount(), 2);
        QCOMPARE(fake.owedCount(), 2);

        fake.release();
        // One answer written earlier plus the two just released; the count rises before the client
        // has read them.
        QCOMPARE(fake.answeredCount(), 3);
        QCOMPARE(finish(a).body, "a");
        QCOMPARE(finish(c).body, "c");
        QCOMPARE(fake.heldCount(), 0);
        QCOMPARE(fake.owedCount(), 0);
        QVERIFY(!fake.isHolding());
    }

    void heldAnswerOutlivesItsClient() {
        FakeBackend fake;
        fake.on("projects", FakeAnswer::json("late"));
        fake.hold();
        {
            QNetworkAccessManager network;
            // The reply is not kept because the manager owns it as a child and deletes it at the
            // end of the block.
            post(network, fake.url() + "/graphql", graphqlBody(projectsDocument));
            QVERIFY(fake.waitForRequests(1));
        }  // the reply is aborted and the connection closed
        // The fake learns of the closed connection from its event loop, hence the polling. The
        // held answer stays counted although its connection is gone.
        QTRY_COMPARE(fake.openConnectionCount(), 0);
        QCOMPARE(fake.heldCount(), 1);
        fake.release();
        QCOMPARE(fake.heldCount(), 0);
    }

    void destroyedWithHeldAnswersAndOpenSockets() {
        auto fake = std::make_unique<FakeBackend>();
        fake->on("projects", FakeAnswer::json("never"));
        fake->hold();
        QNetworkAccessManager network;
        QNetworkReply* reply =
            post(network, fake->url() + "/graphql", graphqlBody(projectsDocument));
        QVERIFY(fake->waitForRequests(1));
        // Destroys the fake while it holds an answer and the client is still connected.
        fake.reset();
        const Answer answer = finish(reply);
        // The kind of error is left open, since the client may retry on a port nobody listens on
        // any more. A mere timeout would leave NoError and fail here.
        QVERIFY(answer.error != QNetworkReply::NoError);
    }

    void hangUpClosesWithoutAnswer() {
        FakeBackend fake;
        fake.on("projects", FakeAnswer::hangUp());
        QNetworkAccessManager network;
        const Answer answer =
            finish(post(network, fake.url() + "/graphql", graphqlBody(projectsDocument)));
        // QNetworkAccessManager sends a request again when its connection closed before any
        // answer byte, which is why hanging up on a root field beats a single queued hang-up.
        QCOMPARE(answer.error, QNetworkReply::RemoteHostClosedError);
        QVERIFY(answer.body.isEmpty());
    }

    void largeRequestAndAnswer() {
        FakeBackend fake;
        // Five MiB in each direction, far more than one socket read delivers, so both ends have to
        // assemble the body from many pieces.
        QByteArray big(5 * 1024 * 1024, 'x');
        fake.on("projects", FakeAnswer::json(big));
        QNetworkAccessManager network;
        const QByteArray body = graphqlBody(projectsDocument, {{"blob", big.toStdString()}});

        const Answer answer = finish(post(network, fake.url() + "/graphql", body));
        QCOMPARE(answer.status, 200);
        QVERIFY(answer.body == big);
        QVERIFY(fake.lastRequest().body == body);
    }

    void recordsRawBytesAndHeaderOrder() {
        FakeBackend fake;
        fake.on("projects", FakeAnswer::data({{"projects", ordered_json::array()}}));
        QNetworkAccessManager network;
        const QByteArray body = graphqlBody(projectsDocument);
        // The empty value is deliberate input: header() returns an empty array for a missing
        // header too, so hasHeader() is what tells the two apart further down.
        const HeaderList sent = {{"Content-Type", "application/json"},
                                 {"X-Quorvane-Key", "key"},
                                 {"X-Corporation-Id", ""},
                                 {"X-Auth-Token", "token"}};
        QCOMPARE(finish(post(network, fake.url() + "/graphql", body, sent)).status, 200);

        const RecordedRequest request = fake.lastRequest();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.target, "/graphql");
        QCOMPARE(request.body, body);
        QVERIFY(request.raw.startsWith("POST /graphql HTTP/1.1\r\n"));
        QVERIFY(request.raw.endsWith("\r\n\r\n" + body));
        // The leading line break ties each name to the start of a line. The empty header must
        // appear as its name, a colon and one blank.
        for (const auto& [name, value] : request.headers)
            QVERIFY(request.raw.contains("\r\n" + name + ": " + value + "\r\n"));

        HeaderList ours;
        // The client adds headers of its own, such as Host and Content-Length. Keeping just the
        // pairs that were sent leaves their relative order, and a repeated one would make the list
        // too long.
        for (const auto& header : request.headers) {
            if (std::find(sent.begin(), sent.end(), header) != sent.end())
                ours.append(header);
        }
        QCOMPARE(ours, sent);
        QCOMPARE(request.header("x-auth-token"), "token");
        QVERIFY(request.hasHeader("X-CORPORATION-ID"));
        QVERIFY(!request.hasHeader("Cookie"));
        QCOMPARE(request.query(), QString(projectsDocument));
        QVERIFY(request.variables() == ordered_json::object());
    }

    void sendsScriptedHeadersAsGiven_data() {
        QTest::addColumn<HeaderList>("headers");
        QTest::addColumn<QByteArray>("contentType");
        // An empty expected value stands for a header that must be absent, not for one without a
        // value.
        QTest::newRow("no Content-Type") << HeaderList{} << QByteArray();
        QTest::newRow("charset parameter")
            << HeaderList{{"Content-Type", "application/json; charset=iso-8859-1"}}
            << QByteArray("application/json; charset=iso-8859-1");
    }
    void sendsScriptedHeadersAsGiven() {
        QFETCH(HeaderList, headers);
        QFETCH(QByteArray, contentType);
        FakeBackend fake;
        // The byte E9 followed by a quote is not valid UTF-8, so the body survives only if it is
        // carried as bytes and never converted to text.
        fake.on("projects", FakeAnswer{200, headers, "{\"data\":\"\xE9\"}"});
        QNetworkAccessManager network;
        const Answer answer =
            finish(post(network, fake.url() + "/graphql", graphqlBody(projectsDocument)));
        QCOMPARE(answer.status, 200);
        QCOMPARE(answer.body, "{\"data\":\"\xE9\"}");
        QByteArray received;
        // Tells a missing header from one with an empty value, which look alike in the received
        // bytes.
        bool seen = false;
        for (const auto& [name, value] : answer.headers) {
            if (name.compare("Content-Type", Qt::CaseInsensitive) == 0) {
                received = value;
                seen = true;
            }
        }
        QCOMPARE(seen, !contentType.isEmpty());
        QCOMPARE(received, contentType);
    }

    void parsesSplitAndPipelinedRequests() {
        FakeBackend fake;
        fake.enqueue(FakeAnswer::text(200, "one"));
        fake.enqueue(FakeAnswer::text(200, "two"));
        fake.enqueue(FakeAnswer::text(200, "three"));
        const QByteArray body = graphqlBody(projectsDocument);
        // Written by hand because QNetworkAccessManager would reduce the double slash.
        // Content-Length is what marks the end of the body, and so the start of the next pipelined
        // request.
        const QByteArray request = "POST //graphql HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                   QByteArray::number(body.size()) + "\r\n\r\n" + body;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, fake.port());
        // This succeeds before the fake has accepted anything, as the operating system completes
        // the handshake for a listening port.
        QVERIFY(socket.waitForConnected(5000));
        // Piece by piece: the next one goes once the fake has read the last.
        for (qsizetype at = 0; at < request.size(); at += 7) {
            // Seven bytes at a time, so cuts fall in the middle of things: the first piece is
            // "POST //" and the second "graphql".
            socket.write(request.mid(at, 7));
            socket.flush();
            // The last piece may be shorter, so the expected total is capped at the request size:
            // for 100 bytes, the piece at 98 brings it to 100, not 105.
            QTRY_COMPARE(fake.bytesReceived(), qint64(std::min(at + 7, request.size())));
        }
        QVERIFY(fake.waitForRequests(1));
        // Two requests in one write can reach the fake in a single read; it must cut after the
        // first body and keep the rest.
        socket.write(request + request);
        QVERIFY(fake.waitForRequests(3));

        QByteArray received;
        // The answers may arrive in several chunks, so they are gathered until the last one is
        // complete. Waiting also runs the events the fake needs to write them.
        QVERIFY(QTest::qWaitFor([&] {
            received += socket.readAll();
            return received.endsWith("three");
        }));
        QCOMPARE(received.count("HTTP/1.1 200 OK\r\n"), 3);
        // The text is known to end with "three", so comparing the other two settles the whole
        // order.
        QVERIFY(received.indexOf("one") < received.indexOf("two"));
        for (const RecordedRequest& recorded : fake.requests()) {
            // The recorded bytes must be the same whether a request came in pieces or joined to
            // another, with nothing lost or borrowed from its neighbour.
            QCOMPARE(recorded.raw, request);
            QCOMPARE(recorded.target, "//graphql");
            QCOMPARE(recorded.rootField, QString("projects"));
        }
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop that sockets and timers
// need without requiring a display.
QTEST_GUILESS_MAIN(FakeBackendTest)
#include "fake_backend_test.moc"
