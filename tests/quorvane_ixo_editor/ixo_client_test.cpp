/*
 * Exercises IxoClient over HTTP against a fake backend that picks its answer by GraphQL root field
 * and records the requests it receives. A test first registers its answers, then awaits a client
 * call, then checks what the call gave and, where it matters, what was recorded; the answer has to
 * be in place before the request arrives. Many tests pass the call through outcomeOf, which turns
 * a thrown exception into a kind and a text that data tables can hold as plain strings. The rows
 * of operations_data serve three tests, so a row added there also runs with a missing root field
 * and on a connection that closes unanswered.
 */
#include "client/ixo_client.h"
#include "client/backend_error.h"
#include "client/documents.h"
#include "client/failure_text.h"
#include "client/json_syntax_error.h"
#include "client/network_error.h"
#include "client/text_format_error.h"
#include "json/decoding_error.h"

#include "app_version.h"
#include "await.h"
#include "fake_backend.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <functional>

#include <zlib.h>

using namespace ixo;
using ixo::test::FakeAnswer;
using ixo::test::FakeBackend;

namespace {

// What a call threw: its kind and the text a screen would show.
struct Outcome {
    // Either "ok" or the name of the caught exception class, spelled as in the branches of
    // outcomeOf, so that a data row can name the failure it expects.
    QString kind;
    // The failureText of the exception. Empty when the kind is "ok".
    QString text;
};

// Awaits the task to its end and drops its value; a caller that needs the value has to store it
// from inside the task, as answers() does through a pointer. Only the five listed exception types
// become an Outcome. An exception of another type passes through to the test, so an unforeseen
// failure is not mistaken for an expected one.
template <typename T>
Outcome outcomeOf(QCoro::Task<T> task) {
    try {
        ixo::test::await(std::move(task));
        return {"ok", {}};
    } catch (const BackendError& e) {
        return {"BackendError", failureText(e)};
    } catch (const DecodingError& e) {
        return {"DecodingError", failureText(e)};
    } catch (const TextFormatError& e) {
        return {"TextFormatError", failureText(e)};
    } catch (const JsonSyntaxError& e) {
        return {"JsonSyntaxError", failureText(e)};
    } catch (const NetworkError& e) {
        return {"NetworkError", failureText(e)};
    }
}

using Headers = QList<std::pair<QByteArray, QByteArray>>;

// Names are lowered because HTTP header names are compared without regard to case. Order and
// repeats are kept as recorded, which ownHeaders relies on.
QList<QByteArray> headerNames(const ixo::test::RecordedRequest& request) {
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        names.append(name.toLower());
    }
    return names;
}

// Our own headers, in the order they appear among those Qt adds.
QList<QByteArray> ownHeaders(const ixo::test::RecordedRequest& request) {
    QList<QByteArray> own;
    for (const QByteArray& name : headerNames(request)) {
        // Content-Type is counted as ours besides the x- names; what Qt adds by itself, such as
        // Host or User-Agent, is left out. The result can then be compared as an exact list, which
        // also catches an extra x- header or a changed order.
        if (name == "content-type" || name.startsWith("x-")) {
            own.append(name);
        }
    }
    return own;
}

// An operation run against the fake, summarised as text for comparison.
using Operation = std::function<QCoro::Task<QString>(IxoClient)>;

// Folds the compared fields into one string such as "c1|Pedidos|p1|GRAPHQL|off". An absent project
// shows as "-", which keeps it apart from an empty id.
QString contractText(const Contract& c) {
    return c.id + "|" + c.name + "|" + c.projectId.value_or("-") + "|" +
           (c.kind == ContractKind::graphql ? "GRAPHQL" : "REST") + "|" + (c.active ? "on" : "off");
}

// Shared by both runSync rows, and gives for instance "1/2/3 FAILED timeout". The last arg call
// takes two strings at once, so a percent sign inside the status cannot be taken for the place of
// the error text.
QCoro::Task<QString> runSyncOperation(IxoClient c) {
    const SyncResult r = co_await c.runSync("t1");
    co_return QString("%1/%2/%3 %4 %5")
        .arg(r.created)
        .arg(r.updated)
        .arg(r.deactivated)
        .arg(r.status, r.error.value_or("-"));
}

// The gzip form of `bytes` followed by `repeat` copies of `filler`, made a
// piece at a time, as a compressing proxy sends it.
QByteArray gzip(const QByteArray& bytes, qint64 repeat = 0, char filler = 0) {
    // Zeroed so that the allocator fields are null, which makes zlib use its own allocation
    // functions.
    z_stream stream{};
    // Window bits of 15 choose the largest window, and the added 16 asks for a gzip header and
    // trailer in place of the zlib ones. Z_RLE looks only for runs of one repeated byte, which is
    // quick and suits a long filler.
    deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_RLE);
    QByteArray out;
    QByteArray piece(1 << 16, Qt::Uninitialized);
    // One block of filler is compressed again and again, so even a body of 1 GiB needs only 1 MiB
    // of input in memory.
    const QByteArray fill(1 << 20, filler);
    const auto feed = [&](const QByteArray& in, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        stream.avail_in = static_cast<uInt>(in.size());
        // deflate stops when the output piece is full, so a full piece means more may be waiting
        // and the loop goes round again. A piece with room left means the input is used up or,
        // with Z_FINISH, that the stream is complete.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(piece.data());
            stream.avail_out = static_cast<uInt>(piece.size());
            deflate(&stream, flush);
            out.append(piece.constData(), piece.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(bytes, Z_NO_FLUSH);
    // With a repeat of 1 GiB and blocks of 1 MiB this feeds 1024 full blocks. A remainder smaller
    // than a block is fed as a shortened one, and a repeat of zero skips the loop.
    for (qint64 left = repeat; left > 0; left -= fill.size()) {
        feed(left >= fill.size() ? fill : fill.first(left), Z_NO_FLUSH);
    }
    // The finishing call has no input of its own: it flushes what zlib still holds and writes the
    // trailer with checksum and length. Without it the stream would be cut short.
    feed(QByteArray(), Z_FINISH);
    deflateEnd(&stream);
    return out;
}

}  // namespace

// Needed before these types can be columns of a data table, which holds its cells as QVariant
// values. The macro has to stand at global scope, outside the unnamed namespace that defines
// Operation.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(ixo::test::FakeAnswer)

class IxoClientTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as test functions. A slot whose name ends in _data is not a
    // test itself: it runs before the slot of the same name and fills the rows which that slot
    // then sees one at a time through QFETCH.
    void requestBytesOnTheWire();
    void baseUrlIsUsedUnchanged();
    void sessionHeaders();
    void answers_data();
    void answers();
    void connectionFailures_data();
    void connectionFailures();
    void operations_data();
    void operations();
    void missingRootFieldFails_data();
    void missingRootFieldFails();
    void aClosedKeptAliveConnectionResendsReadsOnly_data();
    void aClosedKeptAliveConnectionResendsReadsOnly();
    void bodiesQtCannotDecodeFail_data();
    void bodiesQtCannotDecodeFail();
    void oneBadElementFailsTheWholeList();
    void largeAnswer();
    void answersInAnyOrder();
    void clientMayGoAwayWhileRequestRuns();
    void failureTextOfOtherFailures();
    void cookiesAreNeitherKeptNorSent_data();
    void cookiesAreNeitherKeptNorSent();
    void userAgentNamesTheProgramAndVersion();
    void stalledAnswersFail_data();
    void stalledAnswersFail();
    void oversizedAnswersFail_data();
    void oversizedAnswersFail();
    void answersInPiecesReadExactly_data();
    void answersInPiecesReadExactly();
};

// Pins the exact request of a login without a session. The password carries outer spaces, a quote
// and a non-ASCII letter, so trimming, wrong escaping or a wrong encoding would each change the
// compared body.
void IxoClientTest::requestBytesOnTheWire() {
    FakeBackend backend;
    backend.on("login", FakeAnswer::data({{"login", {{"id", 7}, {"token", "tok"}}}}));
    const IxoClient client(backend.url(), "key-ç");

    const IxoSession session = ixo::test::await(client.login("ana@example.com", " p\"w ç "));
    // The answer gives the id as the number 7, and the client hands it on as the string "7".
    QCOMPARE(session.id, QString("7"));
    QCOMPARE(session.token, QString("tok"));

    QCOMPARE(backend.requests().size(), 1);
    const auto request = backend.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/graphql"));
    // Without a session neither the token header nor the corporation header is sent.
    QCOMPARE(ownHeaders(request), (QList<QByteArray>{"content-type", "x-quorvane-key"}));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    // The key has a letter outside ASCII, and its bytes on the wire must be the UTF-8 form.
    QCOMPARE(request.header("X-Quorvane-Key"), QString("key-ç").toUtf8());
    QCOMPARE(
        request.body,
        QByteArray(
            R"({"query":"mutation Login($email: String, $password: String!) { login(email: $email, password: $password) { id token email corporationId name avatarUrl } }","variables":{"email":"ana@example.com","password":" p\"w )") +
            QString("ç").toUtf8() + QByteArray(R"( "}})"));
    QVERIFY(request.raw.startsWith("POST /graphql HTTP/1.1\r\n"));
    QVERIFY(request.raw.endsWith(request.body));
}

void IxoClientTest::baseUrlIsUsedUnchanged() {
    FakeBackend backend;
    backend.on("projects", FakeAnswer::data({{"projects", Json::array()}}));
    // Our endpoint keeps both slashes; Qt's HTTP stack merges them on the wire.
    const IxoClient trailingSlash(backend.url() + "/", "k");
    // The path is added to the base URL as it stands: a base ending in a slash gives "//graphql",
    // and a base ending in "/api" gives "/api/graphql".
    QCOMPARE(trailingSlash.endpoint().path(), QString("//graphql"));
    QVERIFY(ixo::test::await(trailingSlash.getProjects()).isEmpty());
    QCOMPARE(backend.requests().size(), 1);
    QVERIFY(ixo::test::await(IxoClient(backend.url() + "/api", "k").getProjects()).isEmpty());
    QCOMPARE(backend.lastRequest().target, QByteArray("/api/graphql"));
}

void IxoClientTest::sessionHeaders() {
    FakeBackend backend;
    backend.on("projects", FakeAnswer::data({{"projects", Json::array()}}));
    // The key is an empty string here, yet its header must still be sent.
    const IxoClient anonymous(backend.url(), "");

    IxoSession bare;
    // An empty token is still a token: its header is sent with an empty value. The corporation id
    // is left unset, and for that no header may appear at all.
    bare.token = "";
    const IxoClient noCorporation = anonymous.withSession(bare);
    ixo::test::await(noCorporation.getProjects());
    auto request = backend.lastRequest();
    QCOMPARE(ownHeaders(request),
             (QList<QByteArray>{"content-type", "x-quorvane-key", "x-auth-token"}));
    // Presence and value are checked apart, since an empty value alone would not show that the
    // header was sent.
    QVERIFY(request.hasHeader("X-Auth-Token"));
    QCOMPARE(request.header("X-Auth-Token"), QByteArray());
    QVERIFY(request.hasHeader("X-Quorvane-Key"));

    IxoSession full;
    full.token = "tok";
    full.corporationId = "corp";
    const IxoClient signedIn = anonymous.withSession(full);
    // withSession gives a new client that shares the network connection object of the old one and
    // leaves the old one signed out.
    QCOMPARE(signedIn.client(), anonymous.client());
    QCOMPARE(anonymous.authToken(), std::optional<QString>());
    ixo::test::await(signedIn.getProjects());
    request = backend.lastRequest();
    QCOMPARE(ownHeaders(request), (QList<QByteArray>{"content-type", "x-quorvane-key",
                                                     "x-corporation-id", "x-auth-token"}));
    QCOMPARE(request.header("X-Corporation-Id"), QByteArray("corp"));
    QCOMPARE(request.header("X-Auth-Token"), QByteArray("tok"));
}

void IxoClientTest::answers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<Headers>("headers");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");  // failure text, or the first project's name

    const Headers json{{"Content-Type", "application/json"}};
    const QByteArray e9("\xE9");  // é in ISO-8859-1
    const QByteArray eUtf8 = QString("é").toUtf8();
    // Takes raw bytes, not a QString, so that rows can place Latin-1 or broken UTF-8 inside an
    // otherwise valid answer.
    auto projects = [](const QByteArray& name) {
        return R"({"data":{"projects":[{"id":"p","name":")" + name + R"("}]}})";
    };

    QTest::newRow("ok") << 200 << json << projects("Loja") << "ok"
                        << "Loja";
    QTest::newRow("500 with a text body") << 500 << Headers{{"Content-Type", "text/plain"}}
                                          << QByteArray("upstream down") << "BackendError"
                                          << "Exception: quorvane_bff error (500): upstream down";
    // Only status 200 counts as success: even a well-formed answer under 201 is reported as an
    // error, with its body quoted in the text.
    QTest::newRow("201 is a failure")
        << 201 << json << projects("x") << "BackendError"
        << "Exception: quorvane_bff error (201): " + QString::fromUtf8(projects("x"));
    // The same body under status 200 is a DecodingError, as the row "errors empty" shows. Here the
    // status decides first and the body is only quoted.
    QTest::newRow("500 body is not parsed")
        << 500 << json << QByteArray(R"({"errors":[]})") << "BackendError"
        << R"(Exception: quorvane_bff error (500): {"errors":[]})";
    // Errors are looked at before the data, and only the message of the first one is shown.
    QTest::newRow("errors win over data")
        << 200 << json
        << QByteArray(
               R"({"data":{"projects":[]},"errors":[{"message":"Não autorizado"},{"message":"b"}]})")
        << "BackendError"
        << "Exception: Não autorizado";
    // With no message to show, the text is the bare word, without a colon after it.
    QTest::newRow("error without message")
        << 200 << json << QByteArray(R"({"errors":[{}]})") << "BackendError"
        << "Exception";
    QTest::newRow("error message not a string")
        << 200 << json << QByteArray(R"({"errors":[{"message":42}]})") << "BackendError"
        << "Exception: 42";
    QTest::newRow("null errors are no errors")
        << 200 << json << QByteArray(R"({"errors":null,"data":{"projects":[]}})") << "ok"
        << "";
    QTest::newRow("data null") << 200 << json << QByteArray(R"({"data":null})") << "BackendError"
                               << "Exception: Invalid response from quorvane_bff";
    QTest::newRow("neither") << 200 << json << QByteArray("{}") << "BackendError"
                             << "Exception: Invalid response from quorvane_bff";
    QTest::newRow("not JSON") << 200 << json << QByteArray("<html>oops</html>") << "JsonSyntaxError"
                              << "";
    QTest::newRow("empty body") << 200 << json << QByteArray() << "JsonSyntaxError"
                                << "";
    // The number stands outside "data", in a field the client has no use for, and still fails the
    // answer: the whole body is parsed before any part of it is read. A double ends near 1.8e308.
    QTest::newRow("number beyond a double")
        << 200 << json << QByteArray(R"({"data":{"projects":[]},"n":9e8385})") << "DecodingError"
        << "A number in the answer of quorvane_bff is out of range: "
           "[json.exception.out_of_range.406] number overflow parsing '9e8385'";
    QTest::newRow("nested too deep")
        << 200 << json
        << R"({"data":{"projects":[)" + QByteArray(300, '[') + QByteArray(300, ']') + "]}}"
        << "DecodingError"
        << "The answer of quorvane_bff is nested deeper than 256 levels";
    // Four levels come from the answer itself: the outer object, "data", the projects list and the
    // project. With 252 more lists the depth is 4 + 252 = 256, the deepest allowed. The two
    // brackets inside the name belong to a string and must not count; if they did, the depth would
    // come to 258 and the row would fail.
    QTest::newRow("nested exactly 256 levels")
        << 200 << json
        << R"({"data":{"projects":[{"id":"p","name":"[[deep","x":)" + QByteArray(252, '[') +
               QByteArray(252, ']') + "}]}}"
        << "ok"
        << "[[deep";
    // One list more than in the row above: 4 + 253 = 257.
    QTest::newRow("nested 257 levels")
        << 200 << json
        << R"({"data":{"projects":[{"id":"p","name":"deep","x":)" + QByteArray(253, '[') +
               QByteArray(253, ']') + "}]}}"
        << "DecodingError"
        << "The answer of quorvane_bff is nested deeper than 256 levels";
    QTest::newRow("JSON not an object")
        << 200 << json << QByteArray("[1,2]") << "DecodingError"
        << "Expected a JSON object as the answer of quorvane_bff, found a list";
    QTest::newRow("data not an object")
        << 200 << json << QByteArray(R"({"data":"yes"})") << "DecodingError"
        << "Expected a JSON object under \"data\" in the answer of quorvane_bff, found a string";
    // A list of errors that is present but empty is neither "no errors", as null is, nor a backend
    // message, so it counts as a malformed answer.
    QTest::newRow("errors empty") << 200 << json << QByteArray(R"({"errors":[]})")
                                  << "DecodingError"
                                  << "";
    QTest::newRow("errors not objects")
        << 200 << json << QByteArray(R"({"errors":["x"]})") << "DecodingError"
        << "";

    // Charset of the answer body.
    QTest::newRow("json, no charset: UTF-8") << 200 << json << projects(eUtf8) << "ok"
                                             << "é";
    QTest::newRow("charset=utf-8")
        << 200 << Headers{{"Content-Type", "application/json; charset=UTF-8"}} << projects(eUtf8)
        << "ok"
        << "é";
    QTest::newRow("charset quoted alias")
        << 200 << Headers{{"Content-Type", "application/json;charset=\"latin1\""}} << projects(e9)
        << "ok"
        << "é";
    QTest::newRow("charset=ISO-8859-1")
        << 200 << Headers{{"Content-Type", "application/json; charset=ISO-8859-1"}} << projects(e9)
        << "ok"
        << "é";
    QTest::newRow("no Content-Type: Latin-1") << 200 << Headers{} << projects(e9) << "ok"
                                              << "é";
    // Two bytes of UTF-8 read as Latin-1 become two characters. This pins that a text type without
    // a charset is not guessed to be UTF-8.
    QTest::newRow("text/plain: Latin-1")
        << 200 << Headers{{"Content-Type", "text/plain"}} << projects(eUtf8) << "ok"
        << "Ã©";
    // A charset the client does not support falls back to Latin-1 and is no failure by itself,
    // even for a JSON type.
    QTest::newRow("unknown charset: Latin-1")
        << 200 << Headers{{"Content-Type", "application/json; charset=utf-16"}} << projects(eUtf8)
        << "ok"
        << "Ã©";
    // The bytes before the name, from the opening brace to the quote that starts its value, number
    // 39, so the stray byte sits at offset 39 counted from zero.
    QTest::newRow("ill-formed UTF-8") << 200 << json << projects(e9) << "TextFormatError"
                                      << "Invalid UTF-8 in the answer body: byte 0xE9 at offset 39";
    // C0 AF is a two-byte spelling of the slash, which needs only one byte; UTF-8 forbids such
    // longer forms.
    QTest::newRow("overlong UTF-8") << 200 << json << projects("\xC0\xAF") << "TextFormatError"
                                    << "";
    // The last three closing brackets are cut off and two bytes of a three-byte character follow,
    // so the body ends inside a character. The encoding is judged before the JSON, hence
    // TextFormatError and not JsonSyntaxError.
    QTest::newRow("truncated UTF-8") << 200 << json << projects("").chopped(3) + "\xE2\x82"
                                     << "TextFormatError"
                                     << "";
    // The body of an error status is decoded by the same charset rules before it is quoted, so it
    // can fail in the same way.
    QTest::newRow("ill-formed UTF-8 in an error body")
        << 500 << json << QByteArray("\xFF") << "TextFormatError"
        << "";
    QTest::newRow("US-ASCII above 127")
        << 200 << Headers{{"Content-Type", "application/json; charset=us-ascii"}} << projects(e9)
        << "TextFormatError"
        << "";
    QTest::newRow("Latin-1 error body")
        << 503 << Headers{} << QByteArray("Servi\xE7o fora") << "BackendError"
        << "Exception: quorvane_bff error (503): Serviço fora";
}

void IxoClientTest::answers() {
    QFETCH(int, status);
    QFETCH(Headers, headers);
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, text);

    FakeBackend backend;
    backend.on("projects", FakeAnswer{status, headers, body});
    const IxoClient client(backend.url(), "k");
    QString firstName;
    // The client and the target pointer are parameters, not captures, because a coroutine copies
    // its parameters into its own frame while captures stay in the closure object. The name is
    // written only after getProjects succeeds, so it stays empty on failure.
    const Outcome outcome = outcomeOf([](IxoClient client, QString* name) -> QCoro::Task<> {
        const auto projects = co_await client.getProjects();
        *name = projects.isEmpty() ? QString() : projects.first().name;
    }(client, &firstName));

    QCOMPARE(outcome.kind, kind);
    // The text column changes its meaning with the kind. For "ok" it is the first project's name,
    // empty for an empty list. For a failure it is the exact text or, when empty, asks only that
    // there be some text.
    if (kind == "ok") {
        QCOMPARE(firstName, text);
    } else if (!text.isEmpty()) {
        QCOMPARE(outcome.text, text);
    } else {
        QVERIFY(!outcome.text.isEmpty());
    }
}

// Whether a write could have landed decides between "not saved" and "not
// known whether saved": only a failure after the request left may have.
void IxoClientTest::connectionFailures_data() {
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<bool>("mayHaveLanded");
    // The words "closed" and "hang up" are markers that the test replaces with real addresses, as
    // the ports are not known until it runs. The two rows between them are used as base URLs as
    // they stand.
    QTest::newRow("refused") << "closed" << false;
    QTest::newRow("not a URL") << "http://exa mple.com" << false;
    QTest::newRow("no scheme") << "example.com" << false;
    QTest::newRow("connection dropped") << "hang up" << true;
}

void IxoClientTest::connectionFailures() {
    QFETCH(QString, baseUrl);
    QFETCH(bool, mayHaveLanded);
    // A port bound but never listened on refuses connections, and stays
    // ours for the test: no other server started meanwhile can take it.
    QTcpSocket heldPort;
    if (baseUrl == "closed") {
        // Port 0 lets the system choose a free port, which localPort then reports.
        QVERIFY(heldPort.bind(QHostAddress::LocalHost, 0));
        baseUrl = QString("http://127.0.0.1:%1").arg(heldPort.localPort());
    }
    FakeBackend backend;
    if (baseUrl == "hang up") {
        // The fake takes the request and then drops the connection, so from the client's side the
        // write may have been carried out.
        backend.on("createContract", FakeAnswer::hangUp());
        baseUrl = backend.url();
    }
    Contract contract;
    contract.name = "Pedidos";
    contract.kind = ContractKind::graphql;
    std::exception_ptr failure;
    try {
        // createContract is a write, the kind of call for which the question of having landed
        // matters.
        ixo::test::await(IxoClient(baseUrl, "secret-key").createContract(contract));
    } catch (const NetworkError&) {
        // The exception itself is kept, not just its text, because writeMayHaveLanded judges the
        // exception. Other exception types are not caught here and fail the test.
        failure = std::current_exception();
    }
    QVERIFY2(failure, "the write did not fail as a network failure");
    const QString text = failureText(failure);
    QVERIFY(!text.isEmpty());
    // The text is meant for a screen, so it must not repeat the key the client was given.
    QVERIFY(!text.contains("secret-key"));
    QCOMPARE(writeMayHaveLanded(failure), mayHaveLanded);
}

// Each row holds a root field, a call, the document and variables it must send, the "data" to
// answer with and the expected summary. Three tests read these rows. A new reading operation also
// has to be added to the list of reads in aClosedKeptAliveConnectionResendsReadsOnly, which
// otherwise treats it as a write; root fields beginning with "delete" are skipped by
// missingRootFieldFails.
void IxoClientTest::operations_data() {
    QTest::addColumn<QString>("rootField");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QByteArray>("variables");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("result");

    // The id, corporation and source are filled in on purpose: none of them may appear in
    // contractInput. Optional fields left unset must be sent as null, not left out.
    Contract contract;
    contract.id = "c1";
    contract.corporationId = "corp";
    contract.source = ContractSource::introspected;
    contract.name = "Pedidos";
    contract.kind = ContractKind::graphql;
    contract.projectId = "p1";
    const QByteArray contractInput =
        R"({"name":"Pedidos","kind":"GRAPHQL","pathOrOperation":null,"requestShape":null,"responseShape":null,"projectId":"p1","repositoryId":null,"active":true})";
    // Differs from the contract sent in that it is not active, so a result ending in "off" shows
    // that the summary comes from the answer and not from the argument.
    const QByteArray contractAnswer =
        R"({"id":"c1","name":"Pedidos","projectId":"p1","kind":"GRAPHQL","active":false})";

    // The example's own id and contract id stay out of the input as well; they travel as separate
    // variables where the operation needs them.
    ContractExample example;
    example.id = "e1";
    example.contractId = "c1";
    example.name = "ok";
    example.statusCode = 200;
    const QByteArray exampleInput =
        R"({"name":"ok","requestExample":null,"responseExample":null,"statusCode":200})";

    SyncTarget target;
    target.id = "t0";
    target.projectId = "p1";
    target.name = "svc";
    target.baseUrl = "http://svc";
    target.graphqlPath = "/graphql";

    QTest::newRow("login") << "login" << Operation([](IxoClient c) -> QCoro::Task<QString> {
        co_return (co_await c.login("ana@example.com", "pw")).token;
    }) << documents::login << QByteArray(R"({"email":"ana@example.com","password":"pw"})")
                           << QByteArray(R"({"login":{"id":"u1","token":"tok2"}})") << "tok2";
    // The list comes back in the order of the answer with the repeated "b" kept: three entries,
    // the second being "a". Sorting or removing repeats would change "3:a=A".
    QTest::newRow("getProjects")
        << "projects" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               const auto list = co_await c.getProjects();
               co_return QString::number(list.size()) + ":" + list.value(1).id + "=" +
                   list.value(1).name;
           })
        << documents::projects << QByteArray("{}")
        << QByteArray(
               R"({"projects":[{"id":"b","name":"B"},{"id":"a","name":"A"},{"id":"b","name":"B"}]})")
        << "3:a=A";
    QTest::newRow("getContracts of a project")
        << "contracts" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               const auto list = co_await c.getContracts(QString("p1"));
               co_return contractText(list.at(0));
           })
        << documents::contracts << QByteArray(R"({"projectId":"p1","global":false})")
        << QByteArray(R"({"contracts":[)" + contractAnswer + "]}") << "c1|Pedidos|p1|GRAPHQL|off";
    // Asking for global contracts overrides the project: "p1" is passed, but null is sent.
    QTest::newRow("getContracts global")
        << "contracts" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               co_return QString::number((co_await c.getContracts(QString("p1"), true)).size());
           })
        << documents::contracts << QByteArray(R"({"projectId":null,"global":true})")
        << QByteArray(R"({"contracts":[]})") << "0";
    // Empty objects are accepted as contracts, so fields missing from an element are no failure.
    QTest::newRow("getContracts without arguments")
        << "contracts" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               co_return QString::number((co_await c.getContracts()).size());
           })
        << documents::contracts << QByteArray(R"({"projectId":null,"global":false})")
        << QByteArray(R"({"contracts":[{},{}]})") << "2";
    // Contract is captured by copy and lives inside the Operation. The coroutine reads it from
    // there, so the Operation has to outlive the task it returns.
    QTest::newRow("createContract")
        << "createContract" << Operation([contract](IxoClient c) -> QCoro::Task<QString> {
               co_return contractText(co_await c.createContract(contract));
           })
        << documents::createContract << QByteArray(R"({"input":)" + contractInput + "}")
        << QByteArray(R"({"createContract":)" + contractAnswer + "}")
        << "c1|Pedidos|p1|GRAPHQL|off";
    QTest::newRow("updateContract")
        << "updateContract" << Operation([contract](IxoClient c) -> QCoro::Task<QString> {
               co_return contractText(co_await c.updateContract("c1", contract));
           })
        << documents::updateContract << QByteArray(R"({"id":"c1","input":)" + contractInput + "}")
        << QByteArray(R"({"updateContract":)" + contractAnswer + "}")
        << "c1|Pedidos|p1|GRAPHQL|off";
    // The success flag is not read: a deletion that the backend answers with false, or with null
    // as in later rows, completes normally.
    QTest::newRow("deleteContract, success false")
        << "deleteContract" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               co_await c.deleteContract("c1");
               co_return "done";
           })
        << documents::deleteContract << QByteArray(R"({"id":"c1"})")
        << QByteArray(R"({"deleteContract":{"success":false}})") << "done";
    // The answer writes the status code as 201.0, and a number with a zero fraction is taken as
    // the integer 201.
    QTest::newRow("getExamples")
        << "contractExamples" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               const auto list = co_await c.getExamples("c1");
               co_return list.at(0).name + "|" +
                   QString::number(list.at(0).statusCode.value_or(-1));
           })
        << documents::contractExamples << QByteArray(R"({"contractId":"c1"})")
        << QByteArray(
               R"({"contractExamples":[{"id":"e1","contractId":"c1","name":"ok","statusCode":201.0}]})")
        << "ok|201";
    QTest::newRow("createExample")
        << "createContractExample" << Operation([example](IxoClient c) -> QCoro::Task<QString> {
               const auto created = co_await c.createExample("c1", example);
               co_return created.id + "|" + created.contractId;
           })
        << documents::createContractExample
        << QByteArray(R"({"contractId":"c1","input":)" + exampleInput + "}")
        << QByteArray(R"({"createContractExample":{"id":"e9","contractId":"c1"}})") << "e9|c1";
    QTest::newRow("updateExample")
        << "updateContractExample" << Operation([example](IxoClient c) -> QCoro::Task<QString> {
               co_return (co_await c.updateExample("c1", "e1", example)).name;
           })
        << documents::updateContractExample
        << QByteArray(R"({"contractId":"c1","exampleId":"e1","input":)" + exampleInput + "}")
        << QByteArray(R"({"updateContractExample":{"id":"e1","name":"novo"}})") << "novo";
    QTest::newRow("deleteExample, success null")
        << "deleteContractExample" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               co_await c.deleteExample("c1", "e1");
               co_return "done";
           })
        << documents::deleteContractExample << QByteArray(R"({"contractId":"c1","exampleId":"e1"})")
        << QByteArray(R"({"deleteContractExample":null})") << "done";
    QTest::newRow("getSyncTargets")
        << "syncTargets" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               const auto list = co_await c.getSyncTargets("p1");
               co_return QString::number(list.size());
           })
        << documents::syncTargets << QByteArray(R"({"projectId":"p1"})")
        << QByteArray(R"({"syncTargets":[]})") << "0";
    // The header name and value are arguments of the call, not fields of the target. Both are sent
    // as null when they are not given, and the id "t0" is not sent.
    QTest::newRow("createSyncTarget without header")
        << "createSyncTarget" << Operation([target](IxoClient c) -> QCoro::Task<QString> {
               const auto created = co_await c.createSyncTarget(target);
               co_return created.id + "|" + created.lastSyncStatus.value_or("-");
           })
        << documents::createSyncTarget
        << QByteArray(
               R"({"input":{"projectId":"p1","repositoryId":null,"name":"svc","kind":"GRAPHQL","baseUrl":"http://svc","graphqlPath":"/graphql","openapiPath":null,"authHeaderName":null,"authHeaderValue":null,"active":true}})")
        << QByteArray(R"({"createSyncTarget":{"id":"t1"}})") << "t1|-";
    QTest::newRow("createSyncTarget with header")
        << "createSyncTarget" << Operation([target](IxoClient c) -> QCoro::Task<QString> {
               co_return (co_await c.createSyncTarget(target, QString("Authorization"),
                                                      QString("Bearer x")))
                   .id;
           })
        << documents::createSyncTarget
        << QByteArray(
               R"({"input":{"projectId":"p1","repositoryId":null,"name":"svc","kind":"GRAPHQL","baseUrl":"http://svc","graphqlPath":"/graphql","openapiPath":null,"authHeaderName":"Authorization","authHeaderValue":"Bearer x","active":true}})")
        << QByteArray(R"({"createSyncTarget":{"id":"t2"}})") << "t2";
    QTest::newRow("deleteSyncTarget")
        << "deleteSyncTarget" << Operation([](IxoClient c) -> QCoro::Task<QString> {
               co_await c.deleteSyncTarget("t1");
               co_return "done";
           })
        << documents::deleteSyncTarget << QByteArray(R"({"id":"t1"})")
        << QByteArray(R"({"deleteSyncTarget":{"success":null}})") << "done";
    // A sync that the backend reports as failed is still a completed call: its outcome comes back
    // in the result and nothing is thrown.
    QTest::newRow("runSync FAILED completes")
        << "runSync" << Operation(runSyncOperation) << documents::runSync
        << QByteArray(R"({"syncTargetId":"t1"})")
        << QByteArray(
               R"({"runSync":{"created":1,"updated":2,"deactivated":3,"status":"FAILED","error":"timeout"}})")
        << "1/2/3 FAILED timeout";
    // Missing counts read as zero, and a missing status reads as FAILED, so an empty answer is not
    // taken for a success.
    QTest::newRow("runSync empty object")
        << "runSync" << Operation(runSyncOperation) << documents::runSync
        << QByteArray(R"({"syncTargetId":"t1"})") << QByteArray(R"({"runSync":{}})")
        << "0/0/0 FAILED -";
}

void IxoClientTest::operations() {
    QFETCH(QString, rootField);
    QFETCH(Operation, operation);
    QFETCH(QString, document);
    QFETCH(QByteArray, variables);
    QFETCH(QByteArray, data);
    QFETCH(QString, result);

    FakeBackend backend;
    backend.on(rootField, FakeAnswer::json(R"({"data":)" + data + "}"));
    IxoSession session;
    session.token = "tok";
    session.corporationId = "corp";
    // Runs under a session, as the screens of a signed-in user would, though the headers
    // themselves are checked in sessionHeaders.
    const IxoClient client = IxoClient(backend.url(), "k").withSession(session);

    QCOMPARE(ixo::test::await(operation(client)), result);
    QCOMPARE(backend.requests().size(), 1);
    const auto request = backend.lastRequest();
    QCOMPARE(request.rootField, rootField);
    QCOMPARE(QString::fromStdString(request.json()["query"].get<std::string>()), document);
    // Compared as dumped text, so the order of the keys counts as well as their values. For
    // example, "projectId" has to come before "global".
    QCOMPARE(QByteArray::fromStdString(request.variables().dump()), variables);
}

void IxoClientTest::missingRootFieldFails_data() {
    // Only the root field and the operation of each row are used here; the other columns stay
    // unread.
    operations_data();
}

void IxoClientTest::missingRootFieldFails() {
    QFETCH(QString, rootField);
    QFETCH(Operation, operation);
    if (rootField.startsWith("delete")) {
        QSKIP("a deletion reads nothing from its answer");
    }
    FakeBackend backend;
    backend.on(rootField, FakeAnswer::data(Json::object({{"other", Json::array()}})));
    const Outcome missing = outcomeOf(operation(IxoClient(backend.url(), "k")));
    QCOMPARE(missing.kind, QString("DecodingError"));
    // The failure has to name the field in quotes, so that the text tells which part of the answer
    // was missing.
    QVERIFY2(missing.text.contains('"' + rootField + '"'), qPrintable(missing.text));

    // Registering the same root field again replaces the earlier answer. The field is now there
    // but holds a string, which is neither the object nor the list that these operations expect.
    backend.on(rootField, FakeAnswer::data(Json::object({{rootField.toStdString(), "text"}})));
    const Outcome wrongType = outcomeOf(operation(IxoClient(backend.url(), "k")));
    QCOMPARE(wrongType.kind, QString("DecodingError"));
    QVERIFY2(wrongType.text.contains("found a string"), qPrintable(wrongType.text));
}

// A backend behind a load balancer that restarts mid-request: the request
// arrives on a connection kept alive from an earlier answer, is carried out,
// and the connection closes without a byte of answer. Qt sends the request
// again on a new connection, where it is answered. A read may be; a write
// must not arrive twice, and fails as one whose fate is not known.
void IxoClientTest::aClosedKeptAliveConnectionResendsReadsOnly_data() {
    operations_data();
}

void IxoClientTest::aClosedKeptAliveConnectionResendsReadsOnly() {
    QFETCH(QString, rootField);
    QFETCH(Operation, operation);
    QFETCH(QByteArray, data);
    QFETCH(QString, result);
    // The root fields of operations that only read. The two kinds have opposite expectations
    // below: a read is sent twice and succeeds, a write is sent once and fails.
    const bool read =
        QStringList{"projects", "contracts", "contractExamples", "syncTargets"}.contains(rootField);

    FakeBackend backend;
    backend.on("projects", FakeAnswer::data({{"projects", nlohmann::ordered_json::array()}}));
    int arrivals = 0;
    // The first arrival is dropped without an answer and later ones get the row's data, so a
    // request sent again would succeed. That is what makes an unwanted second write visible.
    backend.on(rootField, [&](const ixo::test::RecordedRequest&) {
        return ++arrivals == 1 ? FakeAnswer::hangUp()
                               : FakeAnswer::json(R"({"data":)" + data + "}");
    });
    if (rootField == "projects") {
        // For this row the opening request has the same root field as the operation. The queued
        // answer is served first and does not count as an arrival, so the hang-up still meets the
        // operation and not the opening request.
        backend.enqueue(FakeAnswer::data({{"projects", nlohmann::ordered_json::array()}}));
    }
    IxoSession session;
    session.token = "tok";
    const IxoClient client = IxoClient(backend.url(), "k").withSession(session);
    // The connection the operation goes out on has answered before.
    ixo::test::await(client.getProjects());
    const quint64 keptAlive = backend.lastRequest().connectionId;

    QString got;
    const Outcome outcome =
        outcomeOf([](Operation operation, IxoClient client, QString* got) -> QCoro::Task<> {
            *got = co_await operation(client);
        }(operation, client, &got));

    QList<ixo::test::RecordedRequest> sent;
    for (const auto& request : backend.requests()) {
        if (request.rootField == rootField) {
            sent.append(request);
        }
    }
    if (rootField == "projects") {
        sent.removeFirst();  // the request that opened the connection
    }
    QVERIFY(!sent.isEmpty());
    // Proves that the operation went out on the connection that had already answered. On a fresh
    // connection the situation described above would not arise and the checks below would mean
    // little.
    QCOMPARE(sent.first().connectionId, keptAlive);
    if (read) {
        QCOMPARE(outcome.kind, QString("ok"));
        QCOMPARE(got, result);
        // The dropped request and its repeat: the caller sees only the answer to the second.
        QCOMPARE(sent.size(), 2);
    } else {
        QCOMPARE(sent.size(), 1);
        QCOMPARE(outcome.kind, QString("NetworkError"));
        QCOMPARE(outcome.text, QString("quorvane_bff closed the connection without answering; the "
                                       "request was not sent again, since it may have been "
                                       "carried out"));
        QVERIFY(
            writeMayHaveLanded(std::make_exception_ptr(NetworkError(outcome.text.toStdString()))));
        // Nothing goes out later either.
        QCoreApplication::processEvents();
        QCOMPARE(arrivals, 1);
    }
}

// Qt unpacks compressed answers itself and stops at what it cannot: that is
// said as such, before any reading of the body, whatever the status.
void IxoClientTest::bodiesQtCannotDecodeFail_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");  // empty: the failure must say it could not be read

    const QByteArray answer = R"({"data":{"projects":[{"id":"p","name":"Loja"}]}})";
    QTest::newRow("gzip read as usual") << 200 << gzip(answer) << "Loja";
    // 1 GiB once unpacked, about 1 MB on the wire.
    QTest::newRow("gzip bomb") << 200 << gzip("", qint64(1) << 30, '\xAA') << "";
    QByteArray corrupt = gzip(answer);
    // XOR with a value other than zero always changes the byte, whatever zlib wrote there. A gzip
    // header without extra fields takes 10 bytes, so byte 12 lies at the start of the compressed
    // data and the other one in the middle.
    corrupt[corrupt.size() / 2] = static_cast<char>(corrupt[corrupt.size() / 2] ^ 0x55);
    corrupt[12] = static_cast<char>(corrupt[12] ^ 0x55);
    QTest::newRow("corrupt gzip") << 200 << corrupt << "";
    QTest::newRow("corrupt gzip under an error status") << 500 << corrupt << "";
    // An error body that unpacks properly is quoted in its unpacked form, as an uncompressed one
    // would be.
    QTest::newRow("gzip under an error status")
        << 503 << gzip("upstream down") << "Exception: quorvane_bff error (503): upstream down";
}

void IxoClientTest::bodiesQtCannotDecodeFail() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, text);

    FakeBackend backend;
    backend.on(
        "projects",
        FakeAnswer{
            status, {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}, body});
    QString firstName;
    const Outcome outcome = outcomeOf([](IxoClient client, QString* name) -> QCoro::Task<> {
        *name = (co_await client.getProjects()).value(0).name;
    }(IxoClient(backend.url(), "k"), &firstName));
    // "Loja" marks the one row that succeeds. Other texts are the exact failure, and an empty one
    // stands for a NetworkError whose text starts with the status; what follows the colon is Qt's
    // own wording and is not compared.
    if (text == "Loja") {
        QCOMPARE(outcome.kind, QString("ok"));
        QCOMPARE(firstName, text);
    } else if (!text.isEmpty()) {
        QCOMPARE(outcome.text, text);
    } else {
        QCOMPARE(outcome.kind, QString("NetworkError"));
        // The status is part of the text even though the body could not be read, so an error
        // status is not lost behind the decoding failure.
        QVERIFY2(
            outcome.text.startsWith(
                QString("The answer of quorvane_bff (HTTP %1) could not be read: ").arg(status)),
            qPrintable(outcome.text));
    }
}

// A list is read whole or not at all: one malformed element fails the call, and the good elements
// before it are not returned.
void IxoClientTest::oneBadElementFailsTheWholeList() {
    FakeBackend backend;
    const IxoClient client(backend.url(), "k");
    backend.on("contracts",
               FakeAnswer::json(R"({"data":{"contracts":[{"id":"1"},{"id":"2","active":"no"}]}})"));
    Outcome outcome = outcomeOf(client.getContracts());
    QCOMPARE(outcome.kind, QString("DecodingError"));
    QVERIFY(outcome.text.contains("\"active\""));

    backend.on("contracts", FakeAnswer::json(R"({"data":{"contracts":[{"id":"1"},7]}})"));
    outcome = outcomeOf(client.getContracts());
    QCOMPARE(outcome.kind, QString("DecodingError"));
    // Elements are counted from zero, so the 7 after one good contract is reported at index 1.
    QCOMPARE(outcome.text, QString("Expected an object at \"contracts\"[1], found an integer"));
}

void IxoClientTest::largeAnswer() {
    Json contracts = Json::array();
    // With 400 bytes in each of 10,000 contracts the body exceeds 4 MB, which has to fit within
    // the client's default limit on answer size.
    const std::string shape(400, 'x');
    for (int i = 0; i < 10'000; ++i) {
        contracts.push_back(
            {{"id", std::to_string(i)}, {"name", "contrato"}, {"requestShape", shape}});
    }
    FakeBackend backend;
    backend.on("contracts", FakeAnswer::data({{"contracts", contracts}}));
    const auto list = ixo::test::await(IxoClient(backend.url(), "k").getContracts());
    QCOMPARE(list.size(), 10'000);
    // The last id shows that the list is complete and in the order sent.
    QCOMPARE(list.last().id, QString("9999"));
}

void IxoClientTest::answersInAnyOrder() {
    FakeBackend backend;
    backend.on("projects", FakeAnswer::data({{"projects", Json::array({{{"id", "p"}}})}}));
    backend.on("contracts", FakeAnswer::data({{"contracts", Json::array()}}));
    const IxoClient client(backend.url(), "k");

    // While held, the fake takes requests but sends no answers, which lets both calls be under way
    // together.
    backend.hold();
    auto projects = client.getProjects();
    auto contracts = client.getContracts();
    QVERIFY(backend.waitForRequests(2));
    backend.release();
    // The later request is awaited first. Each task must receive its own answer, whichever
    // finishes first: no contracts and one project.
    QCOMPARE(ixo::test::await(std::move(contracts)).size(), 0);
    QCOMPARE(ixo::test::await(std::move(projects)).size(), 1);
}

void IxoClientTest::clientMayGoAwayWhileRequestRuns() {
    FakeBackend backend;
    backend.on("projects", FakeAnswer::data({{"projects", Json::array({{{"id", "p"}}})}}));
    backend.hold();
    // This lambda is no coroutine: it starts the request, returns the task and destroys the client
    // on the way out. The task therefore has to hold all it needs by itself, and must not refer
    // back to the client object.
    QCoro::Task<QList<IxoProject>> pending = [&] {
        const auto client = std::make_unique<IxoClient>(backend.url(), "k");
        return client->getProjects();
    }();
    // The answer is held until the request has arrived, so the client is certainly gone before any
    // answer can be read.
    QVERIFY(backend.waitForRequests(1));
    backend.release();
    QCOMPARE(ixo::test::await(std::move(pending)).value(0).id, QString("p"));
}

// A BackendError without a message gives the bare word, while an exception from outside the
// client's own types shows its what() text without a prefix. The overload for exception pointers
// must agree with the direct one.
void IxoClientTest::failureTextOfOtherFailures() {
    QCOMPARE(failureText(BackendError(std::nullopt)), QString("Exception"));
    QCOMPARE(failureText(BackendError(QString("x"))), QString("Exception: x"));
    QCOMPARE(failureText(std::make_exception_ptr(std::runtime_error("disk full"))),
             QString("disk full"));
    QCOMPARE(failureText(std::make_exception_ptr(BackendError(QString("y")))),
             QString("Exception: y"));
}

void IxoClientTest::cookiesAreNeitherKeptNorSent_data() {
    QTest::addColumn<bool>("ownConnection");
    QTest::newRow("connection made by the client") << true;
    // A plain QNetworkAccessManager keeps cookies in its jar; the requests
    // still neither store nor send them.
    QTest::newRow("connection given by the caller") << false;
}

void IxoClientTest::cookiesAreNeitherKeptNorSent() {
    QFETCH(bool, ownConnection);
    FakeBackend backend;
    FakeAnswer withCookie = FakeAnswer::data({{"projects", Json::array()}});
    withCookie.headers.append({QByteArray("Set-Cookie"), QByteArray("session=abc; Path=/")});
    withCookie.headers.append({QByteArray("Set-Cookie"), QByteArray("other=1")});
    // The queued answer serves the first request only. The two after it would carry a Cookie
    // header if the client had kept what it was given.
    backend.enqueue(withCookie);
    backend.on("projects", FakeAnswer::data({{"projects", Json::array()}}));
    IxoClientOptions options;
    if (!ownConnection) {
        options.client = std::make_shared<QNetworkAccessManager>();
    }
    const IxoClient client(backend.url(), "k", options);

    ixo::test::await(client.getProjects());
    ixo::test::await(client.getProjects());
    // A client made by withSession shares the connection object, so cookies kept there would show
    // up in its requests too.
    ixo::test::await(client.withSession(IxoSession{}).getProjects());
    QCOMPARE(backend.requests().size(), 3);
    for (const auto& request : backend.requests()) {
        QVERIFY2(!request.hasHeader("Cookie"), request.header("Cookie").constData());
    }
    // The jar is examined only for the connection the client made itself. The other row is judged
    // by the requests alone.
    if (ownConnection) {
        QVERIFY(client.client()->cookieJar()->cookiesForUrl(QUrl(backend.url())).isEmpty());
    }
}

void IxoClientTest::userAgentNamesTheProgramAndVersion() {
    // The version has to be three numbers joined by dots, for instance 1.2.3, with nothing before
    // or after.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(applicationVersion()).hasMatch());
    FakeBackend backend;
    backend.on("projects", FakeAnswer::data({{"projects", Json::array()}}));
    ixo::test::await(IxoClient(backend.url(), "k").getProjects());
    const auto request = backend.lastRequest();
    // Exactly one such header: Qt's default must be replaced, not joined by a second one.
    QCOMPARE(request.headerCount("User-Agent"), 1);
    QCOMPARE(request.header("User-Agent"), "QuorvaneIxo/" + applicationVersion().toUtf8());
}

void IxoClientTest::stalledAnswersFail_data() {
    QTest::addColumn<FakeAnswer>("answer");
    QTest::addColumn<bool>("hold");
    QTest::newRow("accepts and says nothing")
        << FakeAnswer::data({{"projects", Json::array()}}) << true;
    // The head promises more body than ever comes.
    FakeAnswer partial;
    // The body below is 33 bytes long, so the client goes on waiting for the rest of the promised
    // 4000.
    partial.headers = {{"Content-Type", "application/json"}, {"Content-Length", "4000"}};
    partial.body = R"({"data":{"projects":[{"id":"p1"},)";
    QTest::newRow("stops mid-answer") << partial << false;
}

void IxoClientTest::stalledAnswersFail() {
    QFETCH(FakeAnswer, answer);
    QFETCH(bool, hold);
    FakeBackend backend;
    backend.on("projects", answer);
    if (hold) {
        backend.hold();
    }
    // 300 milliseconds keeps the test short and appears in the failure text as 0.3 s.
    const IxoClient client(backend.url(), "k", {.transferTimeout = std::chrono::milliseconds(300)});
    QElapsedTimer clock;
    clock.start();
    // The call goes through withSession, so the timeout must carry over to the derived client.
    const Outcome outcome = outcomeOf(client.withSession(IxoSession{}).getProjects());
    QCOMPARE(outcome.kind, QString("NetworkError"));
    QCOMPARE(outcome.text,
             QString("quorvane_bff sent nothing for 0.3 s; the request was given up"));
    // Far above the 0.3 s set, to allow for a slow machine, yet it still catches a request that
    // waits on some longer limit.
    QVERIFY2(clock.elapsed() < 10'000, QByteArray::number(clock.elapsed()).constData());
    // Giving up is final: a stalled read is not sent a second time.
    QCOMPARE(backend.requests().size(), 1);
}

namespace {

// Writes the HTTP chunked form: the size of each piece in hexadecimal, a line break, the piece and
// another line break, closed by a piece of size zero. A piece of 1000 bytes is headed "3e8", and
// the last piece may be shorter. The chunk size must be positive, or the loop would not advance.
QByteArray chunked(const QByteArray& body, int chunkSize) {
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += chunkSize) {
        const QByteArray chunk = body.mid(at, chunkSize);
        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// A valid answer of exactly `size` bytes: an empty project list, padded.
QByteArray answerOfSize(qsizetype size) {
    QByteArray body = R"({"data":{"projects":[]}})";
    // JSON allows blanks after the value, so padding changes the size and not the meaning. The
    // answer itself takes 24 bytes, so the size asked for must be at least that.
    return body + QByteArray(size - body.size(), ' ');
}

}  // namespace

void IxoClientTest::oversizedAnswersFail_data() {
    QTest::addColumn<FakeAnswer>("answer");
    QTest::addColumn<QString>("kind");
    constexpr qsizetype cap = 4000;
    // The limit is inclusive: 4000 bytes pass and 4001 fail.
    QTest::newRow("exactly the cap") << FakeAnswer::json(answerOfSize(cap)) << "ok";
    QTest::newRow("declared larger") << FakeAnswer::json(answerOfSize(cap + 1)) << "NetworkError";
    FakeAnswer streamed;
    streamed.headers = {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}};
    // No length is announced here, so the client can only notice the excess by counting what
    // arrives.
    streamed.body = chunked(answerOfSize(200'000), 1000);
    QTest::newRow("streamed without a length") << streamed << "NetworkError";
    FakeAnswer streamedSmall = streamed;
    // Four pieces of 1000 bytes take 4033 bytes on the wire with their framing. The row still
    // succeeds, so the limit applies to the body and not to the bytes that carry it.
    streamedSmall.body = chunked(answerOfSize(cap), 1000);
    QTest::newRow("streamed within the cap") << streamedSmall << "ok";
}

void IxoClientTest::oversizedAnswersFail() {
    QFETCH(FakeAnswer, answer);
    QFETCH(QString, kind);
    FakeBackend backend;
    backend.on("projects", answer);
    const IxoClient client(backend.url(), "k", {.maxAnswerBytes = 4000});
    // As with the timeout, the limit has to survive withSession.
    const Outcome outcome = outcomeOf(client.withSession(IxoSession{}).getProjects());
    QCOMPARE(outcome.kind, kind);
    if (kind != "ok") {
        QCOMPARE(outcome.text,
                 QString("The answer of quorvane_bff is larger than 4000 bytes; it was not read"));
    }
}

// The client copies the answer out as its pieces arrive: a body of any size,
// with or without a length, in large or tiny pieces, decodes exactly.
void IxoClientTest::answersInPiecesReadExactly_data() {
    QTest::addColumn<FakeAnswer>("answer");
    QTest::addColumn<QString>("name");
    QString large;
    while (large.size() < 3'000'000) {
        // Mixes characters of one to four bytes in UTF-8 with a backslash, a quote and line
        // breaks, which JSON must escape. Wherever a piece ends, it may split a character or an
        // escape. The size is counted in UTF-16 units, so the encoded body is larger than 3 MB.
        large += QStringLiteral("a\u00e7\u00e3o \u2713 \U0001F600 \\\" \r\n\u2028 ");
    }
    const auto body = [](const QString& name) {
        return QByteArray::fromStdString(
            nlohmann::json{{"data", {{"projects", {{{"id", "p"}, {"name", name.toStdString()}}}}}}}
                .dump());
    };
    const QString small = QStringLiteral("Pagamentos \u00e7 \U0001F600");
    QTest::newRow("3 MB with its length") << FakeAnswer::json(body(large)) << large;
    FakeAnswer streamed;
    streamed.headers = {{"Content-Type", "application/json"}, {"Transfer-Encoding", "chunked"}};
    streamed.body = chunked(body(large), 65'536);
    QTest::newRow("3 MB in pieces without a length") << streamed << large;
    // Pieces of 7 bytes make many tiny arrivals out of a short answer, with cuts that can fall
    // inside a multi-byte character.
    streamed.body = chunked(body(small), 7);
    QTest::newRow("small, in 7-byte pieces") << streamed << small;
    FakeAnswer compressed = FakeAnswer::json(gzip(body(large)));
    // Replaces the headers that the json helper set, since the body is already compressed and has
    // to be announced as gzip.
    compressed.headers = {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}};
    QTest::newRow("3 MB compressed") << compressed << large;
}

void IxoClientTest::answersInPiecesReadExactly() {
    QFETCH(FakeAnswer, answer);
    QFETCH(QString, name);
    FakeBackend backend;
    backend.on("projects", answer);
    const QList<IxoProject> projects =
        ixo::test::await(IxoClient(backend.url(), "k").withSession(IxoSession{}).getProjects());
    QCOMPARE(projects.size(), 1);
    // The full text is compared, so a byte lost, doubled or moved at the border between two pieces
    // is found.
    QVERIFY(projects.first().name == name);
}

// Supplies a main function with a QCoreApplication, which the network classes need for their event
// loop, and without any GUI. The moc file is included after it because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(IxoClientTest)
#include "ixo_client_test.moc"
