/*
 * Runs a scripted HTTP/1.1 server on a loopback address, driven by the Qt event loop. Bytes from a
 * socket collect in its connection's buffer, are parsed into requests, recorded and announced, and
 * then matched to an answer by the first root field of their GraphQL query. Answers wait in a
 * queue for each connection and leave in request order, so one held answer also blocks those
 * behind it. Signals are emitted in the middle of this path, and their slots may stop the server
 * or release answers, so connections are looked up by id and kept alive by a use count. Script an
 * answer before its request arrives, since the choice is made on arrival.
 */
#include "fake_backend.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtDebug>

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo::test {

namespace {

// HTTP header names are case-insensitive, so every header lookup here goes through this
// comparison.
bool sameName(QByteArrayView a, QByteArrayView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Gives the first match only. The pointer leads into the caller's list and stays valid only while
// that list is alive and unchanged.
const std::pair<QByteArray, QByteArray>* findHeader(const HeaderList& headers,
                                                    QByteArrayView name) {
    for (const auto& header : headers) {
        if (sameName(header.first, name))
            return &header;
    }
    return nullptr;
}

// True when a Connection header of the list names the token "close".
bool asksToClose(const HeaderList& headers) {
    for (const auto& [name, value] : headers) {
        if (!sameName(name, "Connection"))
            continue;
        // The value is a comma-separated list, so "keep-alive, Close" counts as well as a plain
        // "close".
        for (const QByteArray& token : value.split(',')) {
            if (sameName(token.trimmed(), "close"))
                return true;
        }
    }
    return false;
}

QByteArray reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        default:
            // Any other status still gets a well-formed status line, for example "HTTP/1.1 418
            // Status".
            return "Status";
    }
}

QByteArray serialize(const FakeAnswer& answer) {
    // HTTP gives these statuses no body. Sending one would leave stray bytes that the client would
    // take for the start of the next answer on the same connection.
    const bool noBody = answer.status == 204 || answer.status == 304 ||
                        (answer.status >= 100 && answer.status < 200);
    QByteArray out;
    out.reserve(answer.body.size() + 256);
    out += "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) +
           "\r\n";
    for (const auto& [name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    // A length is added only when the answer brings no framing of its own, so a script can set
    // Content-Length or Transfer-Encoding itself and have it sent as written.
    if (!noBody && !findHeader(answer.headers, "Content-Length") &&
        !findHeader(answer.headers, "Transfer-Encoding"))
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    out += "\r\n";
    if (!noBody)
        out += answer.body;
    return out;
}

// --- HTTP/1.1 request parsing -------------------------------------------------------------

enum class Parse { Incomplete, Done, Malformed };

// Limits only a head whose closing blank line has not arrived yet: more than 1048576 bytes without
// one is malformed instead of incomplete. Bodies are not limited by it.
constexpr qsizetype maxHeadSize = 1024 * 1024;

// Joins a chunked body that starts at `pos`; sets `end` just past the last chunk's trailer.
Parse parseChunked(const QByteArray& buffer, qsizetype pos, QByteArray& body, qsizetype& end) {
    for (;;) {
        // For "5\r\nhello\r\n0\r\n\r\n" starting at 0, the size line ends at 1, the data starts at
        // 3 and the next size line at 10. Size 0 moves the position to 13, where an empty line is
        // found at once, so `end` becomes 15.
        const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
        if (lineEnd < 0)
            return Parse::Incomplete;
        QByteArray sizeText = buffer.mid(pos, lineEnd - pos);
        // Anything after a semicolon is a chunk extension and is dropped before the size is read
        // as hexadecimal.
        if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0)
            sizeText.truncate(semicolon);
        bool ok = false;
        const qlonglong size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return Parse::Malformed;
        pos = lineEnd + 2;
        if (size == 0) {
            // Trailer fields up to an empty line.
            for (;;) {
                const qsizetype trailerEnd = buffer.indexOf("\r\n", pos);
                if (trailerEnd < 0)
                    return Parse::Incomplete;
                const bool empty = trailerEnd == pos;
                pos = trailerEnd + 2;
                if (empty) {
                    end = pos;
                    return Parse::Done;
                }
            }
        }
        // The chunk is taken only once its data and the closing CRLF are both in the buffer; the
        // two added bytes are that CRLF.
        if (buffer.size() < pos + size + 2)
            return Parse::Incomplete;
        if (buffer.at(pos + size) != '\r' || buffer.at(pos + size + 1) != '\n')
            return Parse::Malformed;
        body += QByteArrayView(buffer).sliced(pos, size);
        pos += size + 2;
    }
}

// Reads one request from the front of `buffer`; on Done, `consumed` is how many bytes it took.
Parse parseRequest(const QByteArray& buffer, RecordedRequest& request, qsizetype& consumed) {
    qsizetype start = 0;
    while (buffer.mid(start, 2) == "\r\n")  // blank lines before a request are allowed
        start += 2;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n", start);
    if (headEnd < 0)
        return buffer.size() - start > maxHeadSize ? Parse::Malformed : Parse::Incomplete;

    // The head excludes the blank line that ends it, so its last line has no CRLF. The loop below
    // takes that line with length -1, meaning the rest, and therefore appends at least one entry
    // for takeFirst().
    const QByteArray head = buffer.mid(start, headEnd - start);
    QList<QByteArray> lines;
    for (qsizetype pos = 0;;) {
        const qsizetype lineEnd = head.indexOf("\r\n", pos);
        lines.append(head.mid(pos, lineEnd < 0 ? -1 : lineEnd - pos));
        if (lineEnd < 0)
            break;
        pos = lineEnd + 2;
    }

    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    // Exactly three parts are required: "POST /graphql HTTP/1.1" passes, while a doubled space
    // yields a fourth, empty part and is rejected.
    if (requestLine.size() != 3 || requestLine[0].isEmpty() || requestLine[1].isEmpty() ||
        !requestLine[2].startsWith("HTTP/1."))
        return Parse::Malformed;
    request.method = requestLine[0];
    request.target = requestLine[1];
    request.version = requestLine[2];

    for (const QByteArray& line : lines) {
        const qsizetype colon = line.indexOf(':');
        // Rejects both a line without a colon (-1) and one with an empty name (0). The whitespace
        // check after it also turns away folded continuation lines, which begin with a space or
        // tab.
        if (colon <= 0)
            return Parse::Malformed;
        const QByteArray name = line.left(colon);
        if (name.contains(' ') || name.contains('\t'))
            return Parse::Malformed;
        request.headers.append({name, line.mid(colon + 1).trimmed()});
    }

    const qsizetype bodyStart = headEnd + 4;
    qsizetype end = bodyStart;
    const auto* transferEncoding = findHeader(request.headers, "Transfer-Encoding");
    // Chunked framing takes precedence: Content-Length is not even looked at when it applies.
    if (transferEncoding && transferEncoding->second.toLower().contains("chunked")) {
        const Parse result = parseChunked(buffer, bodyStart, request.body, end);
        if (result != Parse::Done)
            return result;
    } else {
        // Repeated Content-Length headers are accepted only if they agree: 5 and 5 pass, 5 and 6
        // are malformed. Without the header the body is empty and the request ends right after its
        // head.
        std::optional<qlonglong> length;
        for (const auto& [name, value] : request.headers) {
            if (!sameName(name, "Content-Length"))
                continue;
            bool ok = false;
            const qlonglong parsed = value.toLongLong(&ok);
            if (!ok || parsed < 0 || (length && *length != parsed))
                return Parse::Malformed;
            length = parsed;
        }
        if (length) {
            if (buffer.size() - bodyStart < *length)
                return Parse::Incomplete;
            request.body = buffer.mid(bodyStart, *length);
            end = bodyStart + *length;
        }
    }
    // `raw` leaves out blank lines that came before the request, but `consumed` counts them, so
    // the caller removes them too. One such line before a 40-byte request gives 40 raw bytes and
    // 42 consumed.
    request.raw = buffer.mid(start, end - start);
    consumed = end;
    return Parse::Done;
}

// --- GraphQL document scanning -------------------------------------------------------------

// Just enough of a GraphQL lexer to find the first field of the first operation.
class GraphqlScanner {
public:
    // Keeps a view, not a copy: the text must outlive the scanner and every token it returned.
    explicit GraphqlScanner(std::string_view text) : _text(text) {}

    // The next token: a name, a punctuator, "..." or a skipped literal ("" at the end).
    std::string_view next() {
        // An empty token means the end of the text, so each branch below has to advance by at
        // least one character; callers loop until they see the empty token.
        skipIgnored();
        if (_pos >= _text.size())
            return {};
        const std::size_t start = _pos;
        const char c = _text[_pos];
        if (isNameStart(c)) {
            while (_pos < _text.size() && isNameChar(_text[_pos]))
                ++_pos;
        } else if (_text.substr(_pos, 3) == "...") {
            _pos += 3;
        } else if (_text.substr(_pos, 3) == "\"\"\"") {
            // The triple quote is tested before the single one, otherwise a block string would be
            // read as an empty string followed by another literal. Inside it, an escaped triple
            // quote is stepped over as four characters so that it does not end the string.
            _pos += 3;
            while (_pos < _text.size() && _text.substr(_pos, 3) != "\"\"\"")
                _pos += _text.substr(_pos, 4) == "\\\"\"\"" ? 4 : 1;
            _pos += 3;
        } else if (c == '"') {
            ++_pos;
            while (_pos < _text.size() && _text[_pos] != '"' && _text[_pos] != '\n')
                _pos += _text[_pos] == '\\' ? 2 : 1;
            ++_pos;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            ++_pos;
            while (_pos < _text.size() && (isNameChar(_text[_pos]) || _text[_pos] == '.' ||
                                           _text[_pos] == '+' || _text[_pos] == '-'))
                ++_pos;
        } else {
            ++_pos;
        }
        // An unterminated literal or a trailing backslash can carry the position past the end, so
        // it is pulled back here.
        _pos = std::min(_pos, _text.size());
        return _text.substr(start, _pos - start);
    }

    // Skips tokens up to the "{" that opens a selection set (outside any parentheses).
    bool skipToSelectionSet() {
        // Braces inside parentheses are object values, not selections. In "query Q($f: F = {a: 1})
        // { items }" the first brace is passed over at depth 1 and the second one is the match.
        int parens = 0;
        for (std::string_view token = next(); !token.empty(); token = next()) {
            if (token == "(")
                ++parens;
            else if (token == ")")
                --parens;
            else if (token == "{" && parens == 0)
                return true;
        }
        return false;
    }

    // Skips the rest of a selection set whose "{" was just read.
    bool skipSelectionSet() {
        int depth = 1;
        for (std::string_view token = next(); !token.empty(); token = next()) {
            if (token == "{")
                ++depth;
            else if (token == "}" && --depth == 0)
                return true;
        }
        return false;
    }

    static bool isName(std::string_view token) { return !token.empty() && isNameStart(token[0]); }

private:
    static bool isNameStart(char c) {
        return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    static bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

    void skipIgnored() {
        while (_pos < _text.size()) {
            const char c = _text[_pos];
            // Commas are insignificant in GraphQL and are skipped like white space.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
                ++_pos;
            } else if (c == '#') {
                while (_pos < _text.size() && _text[_pos] != '\n' && _text[_pos] != '\r')
                    ++_pos;
            } else if (_text.substr(_pos, 3) == "\xEF\xBB\xBF") {
                _pos += 3;
            } else {
                return;
            }
        }
    }

    std::string_view _text;
    std::size_t _pos = 0;
};

// For "query Q($id: ID!) { p: project(id: $id) { id } }" the scan stops at the outer brace, reads
// "p", sees the colon and returns "project", the field and not its alias. Fragments defined ahead
// of the operation are skipped. The result is empty when the text runs out early, starts with
// something else, or has a spread as its first selection.
QString firstRootField(std::string_view document) {
    GraphqlScanner scanner(document);
    for (std::string_view token = scanner.next(); !token.empty(); token = scanner.next()) {
        if (token == "fragment") {
            if (!scanner.skipToSelectionSet() || !scanner.skipSelectionSet())
                return {};
            continue;
        }
        if (token == "query" || token == "mutation" || token == "subscription") {
            // Only the keyword form needs this step; with the shorthand form the token just read
            // is already the opening brace.
            if (!scanner.skipToSelectionSet())
                return {};
        } else if (token != "{") {
            return {};
        }
        const std::string_view first = scanner.next();
        if (!GraphqlScanner::isName(first))
            return {};  // a fragment spread or nothing
        const std::string_view afterFirst = scanner.next();
        if (afterFirst == ":") {  // "alias: field"
            const std::string_view field = scanner.next();
            return GraphqlScanner::isName(field) ? QString::fromUtf8(field) : QString();
        }
        return QString::fromUtf8(first);
    }
    return {};
}

// Reads a JSON body only up to the string member "query" of its top-level object, so that
// bodies of several megabytes cost next to nothing.
struct QueryFinder : nlohmann::json_sax<nlohmann::ordered_json> {
    // Returning false from a callback stops the parser, so the values that are of no interest
    // return true to keep it going.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t& value) override {
        // The depth check keeps out strings nested in the member, such as those in {"query":
        // ["a"]}, which are seen at depth 2.
        if (depth == 1 && inQueryMember) {
            query = std::move(value);
            return false;  // found; stop reading
        }
        return true;
    }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return enter(); }
    bool key(string_t& name) override {
        // Recomputed for each key, so a "query" key inside "variables" does not match, and the
        // flag is cleared once the next top-level key arrives.
        inQueryMember = depth == 1 && name == "query";
        return true;
    }
    bool end_object() override { return leave(); }
    // An array at the top level is refused at depth 0, which ends the parse with no query found.
    bool start_array(std::size_t) override { return depth > 0 && enter(); }
    bool end_array() override { return leave(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    bool enter() {
        ++depth;
        return true;
    }
    bool leave() {
        --depth;
        return true;
    }

    int depth = 0;
    bool inQueryMember = false;
    std::optional<std::string> query;
};

// Runs a local event loop until `done` holds after `signal` or the time is up; says whether it
// holds. A local loop rather than QTest::qWaitFor, whose 10 ms naps between rounds make
// transfers of several megabytes crawl.
template <typename Signal, typename Done>
bool waitFor(FakeBackend* fake, Signal signal, Done done, int timeoutMs) {
    // Checked before waiting, because a condition that already holds may bring no further signal
    // and the loop would then run to the timeout.
    if (done())
        return true;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Using the loop as context ends this connection when the loop goes out of scope, so the
    // lambda cannot run later with dangling references to the locals.
    QObject::connect(fake, signal, &loop, [&] {
        if (done())
            loop.quit();
    });
    timer.start(timeoutMs);
    loop.exec();
    return done();
}

}  // namespace

// --- RecordedRequest / FakeAnswer ----------------------------------------------------------

QByteArray RecordedRequest::header(QByteArrayView name) const {
    const auto* found = findHeader(headers, name);
    return found ? found->second : QByteArray();
}

// Tells an absent header from an empty one, which header() reports alike as an empty array.
bool RecordedRequest::hasHeader(QByteArrayView name) const {
    return findHeader(headers, name) != nullptr;
}

int RecordedRequest::headerCount(QByteArrayView name) const {
    int count = 0;
    for (const auto& header : headers)
        count += sameName(header.first, name) ? 1 : 0;
    return count;
}

// Parses the body anew on each call and throws if it is not valid JSON. variables() and query()
// build on it and also throw when their member is missing.
nlohmann::ordered_json RecordedRequest::json() const {
    return nlohmann::ordered_json::parse(body.begin(), body.end());
}

nlohmann::ordered_json RecordedRequest::variables() const {
    return json().at("variables");
}

QString RecordedRequest::query() const {
    return QString::fromStdString(json().at("query").get<std::string>());
}

FakeAnswer FakeAnswer::json(QByteArray body, int status) {
    return {status, {{"Content-Type", "application/json"}}, std::move(body)};
}

FakeAnswer FakeAnswer::data(const nlohmann::ordered_json& data) {
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["data"] = data;
    return json(QByteArray::fromStdString(document.dump()));
}

FakeAnswer FakeAnswer::graphqlError(const QString& message) {
    nlohmann::ordered_json error = nlohmann::ordered_json::object();
    error["message"] = message.toStdString();
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["errors"] = nlohmann::ordered_json::array({error});
    return json(QByteArray::fromStdString(document.dump()));
}

FakeAnswer FakeAnswer::sessionEnded() {
    nlohmann::ordered_json error = nlohmann::ordered_json::object();
    error["message"] = "Session expired or invalid: sign in again";
    // The single pair becomes an object, {"code": "UNAUTHENTICATED"}, beside the message. Unlike
    // graphqlError(), this answer also carries an explicit null "data".
    error["extensions"] = {{"code", "UNAUTHENTICATED"}};
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["errors"] = nlohmann::ordered_json::array({error});
    document["data"] = nullptr;
    return json(QByteArray::fromStdString(document.dump()));
}

FakeAnswer FakeAnswer::text(int status, QByteArray body) {
    return {status, {{"Content-Type", "text/plain"}}, std::move(body)};
}

// Nothing of this answer is written: handle() marks its slot to close, and flush() skips the write
// and disconnects.
FakeAnswer FakeAnswer::hangUp() {
    FakeAnswer answer;
    answer.dropConnection = true;
    return answer;
}

// --- FakeBackend ----------------------------------------------------------------------------

class FakeBackend::Private {
public:
    // One answer waiting for its turn. The sequence number is unique across all connections and is
    // how an entry in `held` finds its slot again after others have been taken from the queue.
    struct Slot {
        quint64 sequence = 0;
        FakeAnswer answer;
        bool held = false;
        bool closeAfter = false;
        RecordedRequest request;  // what it answers, for answerWritten
    };

    struct Connection {
        quint64 id = 0;
        QTcpSocket* socket = nullptr;  // child of the server; deleted with it at the latest
        QByteArray buffer;
        std::deque<Slot> owed;  // answers owed, in request order
        bool closing = false;   // no more reading or writing
        bool gone = false;      // the socket disconnected; remove once nobody uses it
        int users = 0;
    };

    // Keeps a connection alive while code up the stack still uses it.
    class Use {
    public:
        Use(Private* d, Connection* connection) : _d(d), _connection(connection) {
            ++connection->users;
        }
        // Carries out the removal that lost() had to put off. Uses nest: when read() calls flush()
        // the count is 2, and a connection lost meanwhile is removed only when read() lets go of
        // it.
        ~Use() {
            if (--_connection->users == 0 && _connection->gone)
                _d->remove(_connection->id);
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        Private* _d;
        Connection* _connection;
    };

    explicit Private(FakeBackend* q) : q(q) {}

    // Socket callbacks and held answers keep ids rather than pointers, so a connection removed in
    // the meantime shows up here as null.
    Connection* find(quint64 id) {
        const auto it = connections.find(id);
        return it == connections.end() ? nullptr : it->second.get();
    }

    void accept() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto connection = std::make_unique<Connection>();
            connection->id = nextConnectionId++;
            connection->socket = socket;
            const quint64 id = connection->id;
            connections.emplace(id, std::move(connection));
            QObject::connect(socket, &QTcpSocket::readyRead, q, [this, id] { read(id); });
            QObject::connect(socket, &QTcpSocket::disconnected, q, [this, id] { lost(id); });
            // Bytes that arrived before readyRead was connected may bring no further signal, so
            // they are read right away.
            if (socket->bytesAvailable() > 0)
                read(id);
        }
    }

    void lost(quint64 id) {
        Connection* connection = find(id);
        if (!connection)
            return;
        // Setting `closing` makes the loops in read() and flush() stop if they are further up the
        // stack. A second call for the same connection is harmless, as it either sets the same
        // flags or no longer finds the id.
        connection->closing = true;
        connection->gone = true;
        if (connection->users == 0)
            remove(id);
    }

    void remove(quint64 id) {
        const auto it = connections.find(id);
        if (it == connections.end())
            return;
        QTcpSocket* socket = it->second->socket;
        socket->disconnect(q);
        socket->deleteLater();  // it may be in the middle of emitting a signal
        connections.erase(it);
    }

    void read(quint64 id) {
        Connection* connection = find(id);
        if (!connection || connection->closing)
            return;
        Use use(this, connection);
        const QByteArray arrived = connection->socket->readAll();
        bytesReceived += arrived.size();
        connection->buffer += arrived;
        // One read may hold several pipelined requests, or only part of one. The buffer is parsed
        // from its start each time into a fresh request, so fields filled by an incomplete attempt
        // are thrown away.
        while (!connection->closing) {
            RecordedRequest request;
            qsizetype consumed = 0;
            const Parse result = parseRequest(connection->buffer, request, consumed);
            if (result == Parse::Incomplete)
                break;
            if (result == Parse::Malformed) {
                connection->buffer.clear();
                FakeAnswer answer = FakeAnswer::text(400, "malformed HTTP request");
                // The error answer joins the queue like any other, so answers owed to earlier
                // requests still go out first, and its slot closes the connection afterwards.
                connection->owed.push_back(
                    {nextSequence++, std::move(answer), false, true, RecordedRequest()});
                flush(connection);
                break;
            }
            // Removed before handling, because handle() emits a signal and a slot that runs an
            // event loop could lead to a nested read(), which must not find the same request
            // again.
            connection->buffer.remove(0, consumed);
            handle(connection, std::move(request));
        }
    }

    void handle(Connection* connection, RecordedRequest request) {
        request.connectionId = connection->id;
        request.rootField = rootFieldOf(request.body);
        // Recorded before the signal is emitted, so that waitForRequests(), which tests the list's
        // size on that signal, already counts this request.
        requests.append(request);
        Q_EMIT q->requestReceived(request);
        // A slot may have stopped the backend or the client may have gone. The request stays
        // recorded, but no answer is chosen, so none is used up from the queue.
        if (connection->closing)
            return;

        FakeAnswer answer = choose(request);
        // Either side can ask for the close through its Connection header; HTTP/1.0 requests close
        // in any case.
        const bool closeAfter = asksToClose(request.headers) || request.version == "HTTP/1.0" ||
                                asksToClose(answer.headers) || answer.dropConnection;
        const quint64 sequence = nextSequence++;
        // `holding` is read after choose(), so a handler that calls hold() also holds back the
        // answer it is just returning.
        connection->owed.push_back(
            {sequence, std::move(answer), holding, closeAfter, std::move(request)});
        if (holding)
            held.append({connection->id, sequence});
        else
            flush(connection);
    }

    FakeAnswer choose(const RecordedRequest& request) {
        // Queued answers come first, whatever the root field, and each serves one request. Only
        // with an empty queue are the routes consulted, and a request with no route gets a 500
        // that names its field.
        if (!queue.empty()) {
            FakeAnswer answer = std::move(queue.front());
            queue.pop_front();
            return answer;
        }
        const auto route = routes.find(request.rootField);
        if (route != routes.end()) {
            const FakeHandler handler = route->second;  // the handler may replace its route
            return handler(request);
        }
        const QByteArray message = "fake backend: no answer scripted for root field \"" +
                                   request.rootField.toUtf8() + "\"";
        qWarning("%s", message.constData());
        return FakeAnswer::text(500, message);
    }

    // Writes the owed answers that are due, in order, up to the first held one.
    void flush(Connection* connection) {
        Use use(this, connection);
        while (!connection->closing && !connection->owed.empty() &&
               !connection->owed.front().held) {
            // Taken out of the queue before anything is written or emitted, so a nested flush()
            // started from a slot cannot send the same answer twice.
            const Slot slot = std::move(connection->owed.front());
            connection->owed.pop_front();
            if (!slot.answer.dropConnection)
                connection->socket->write(serialize(slot.answer));
            if (slot.closeAfter) {
                // Marked first, because disconnecting may report the lost connection at once.
                // Answers queued behind this one are discarded, since nothing may follow it.
                connection->closing = true;
                connection->owed.clear();
                connection->socket->disconnectFromHost();  // after the pending bytes are out
            }
            // Counted before the signal so that its slots see the new total. A dropped connection
            // counts as answered too, although nothing was written.
            ++answered;
            Q_EMIT q->answerWritten(slot.request);
        }
    }

    // Lets the held answer at `index` go and writes whatever became due on its connection.
    void unhold(qsizetype index) {
        const auto [connectionId, sequence] = held.takeAt(index);
        Connection* connection = find(connectionId);
        if (!connection)
            return;  // the client went away; its answer has nobody to go to
        // Clearing the flag does not by itself send the answer. With A and B held in that order,
        // letting B go writes nothing while A is still at the front; letting A go then writes
        // both.
        for (Slot& slot : connection->owed) {
            if (slot.sequence == sequence)
                slot.held = false;
        }
        flush(connection);
    }

    FakeBackend* q;
    QTcpServer server;
    QHostAddress address;
    quint16 port = 0;
    // Connections live behind unique_ptr, so their addresses stay the same while others come and
    // go; `Use` and the code up the stack rely on that.
    std::map<quint64, std::unique_ptr<Connection>> connections;
    QList<RecordedRequest> requests;
    int answered = 0;  // since the last clearRequests()
    qint64 bytesReceived = 0;
    std::deque<FakeAnswer> queue;
    std::map<QString, FakeHandler> routes;
    QList<std::pair<quint64, quint64>> held;  // connection id, slot sequence; oldest first
    bool holding = false;
    quint64 nextConnectionId = 1;
    quint64 nextSequence = 1;
};

FakeBackend::FakeBackend(QObject* parent)
    : FakeBackend(QHostAddress(QHostAddress::LocalHost), parent) {}

FakeBackend::FakeBackend(const QHostAddress& address, QObject* parent)
    : QObject(parent), _d(std::make_unique<Private>(this)) {
    // Port 0 lets the system pick a free port, so several backends can run side by side. Failing
    // to listen ends the process, as does an address that is not loopback.
    if (!address.isLoopback() || !_d->server.listen(address, 0))
        qFatal("fake backend: cannot listen on %s: %s", qPrintable(address.toString()),
               qPrintable(_d->server.errorString()));
    _d->address = address;
    // Remembered because start() listens on this same port again after stop(), which keeps the URL
    // valid for clients.
    _d->port = _d->server.serverPort();
    connect(&_d->server, &QTcpServer::newConnection, this, [this] { _d->accept(); });
}

FakeBackend::~FakeBackend() {
    // Cut every socket loose first, so nothing calls back while the parts go away.
    _d->server.disconnect(this);
    for (auto& [id, connection] : _d->connections) {
        connection->socket->disconnect(this);
        connection->socket->abort();
    }
    _d->connections.clear();
    _d->server.close();
}  // the server deletes the sockets, its children, with it

QString FakeBackend::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

quint16 FakeBackend::port() const {
    return _d->port;
}

void FakeBackend::stop() {
    _d->server.close();
    // The ids are copied first, since lost() erases from the map and would invalidate the
    // iteration.
    std::vector<quint64> ids;
    for (const auto& [id, connection] : _d->connections)
        ids.push_back(id);
    for (const quint64 id : ids) {
        if (Private::Connection* connection = _d->find(id)) {
            connection->closing = true;
            connection->socket->abort();
            // abort() may already have led to lost() through the disconnected signal; this call
            // then finds no such id and does nothing. Otherwise it does the clean-up itself.
            _d->lost(id);
        }
    }
}

bool FakeBackend::start() {
    // Also true when already listening. It returns false if the port cannot be taken again.
    return _d->server.isListening() || _d->server.listen(_d->address, _d->port);
}

bool FakeBackend::isListening() const {
    return _d->server.isListening();
}

void FakeBackend::on(const QString& rootField, FakeAnswer answer) {
    // The fixed answer is wrapped in a handler that returns a copy of it, so it serves any number
    // of requests. Naming FakeHandler selects the other overload, which replaces an earlier route
    // for the field.
    on(rootField,
       FakeHandler([answer = std::move(answer)](const RecordedRequest&) { return answer; }));
}

void FakeBackend::on(const QString& rootField, FakeHandler handler) {
    _d->routes[rootField] = std::move(handler);
}

void FakeBackend::off(const QString& rootField) {
    _d->routes.erase(rootField);
}

void FakeBackend::enqueue(FakeAnswer answer) {
    _d->queue.push_back(std::move(answer));
}

int FakeBackend::queuedCount() const {
    return int(_d->queue.size());
}

void FakeBackend::hold() {
    _d->holding = true;
}

void FakeBackend::release() {
    // Switched off first, so requests that arrive while the answers go out are not added to the
    // list being emptied. The list is tested anew each round because slots of the emitted signals
    // may change it.
    _d->holding = false;
    while (!_d->held.isEmpty())
        _d->unhold(0);
}

void FakeBackend::releaseOne(int index) {
    // An index outside the list is ignored. Holding stays on, so later requests are still held
    // back.
    if (index >= 0 && index < _d->held.size())
        _d->unhold(index);
}

bool FakeBackend::isHolding() const {
    return _d->holding;
}

int FakeBackend::heldCount() const {
    return int(_d->held.size());
}

QList<RecordedRequest> FakeBackend::requests() const {
    return _d->requests;
}

RecordedRequest FakeBackend::lastRequest() const {
    return _d->requests.isEmpty() ? RecordedRequest() : _d->requests.last();
}

void FakeBackend::clearRequests() {
    // Restarts the counts behind waitForRequests() and answeredCount(). Routes, queued and held
    // answers and the received byte total are kept.
    _d->requests.clear();
    _d->answered = 0;
}

int FakeBackend::openConnectionCount() const {
    int count = 0;
    // A closing connection can stay in the map until its socket disconnects, so it is left out of
    // the count.
    for (const auto& [id, connection] : _d->connections)
        count += connection->closing ? 0 : 1;
    return count;
}

bool FakeBackend::waitForRequests(int count, int timeoutMs) {
    return waitFor(
        this, &FakeBackend::requestReceived, [this, count] { return _d->requests.size() >= count; },
        timeoutMs);
}

int FakeBackend::answeredCount() const {
    return _d->answered;
}

int FakeBackend::owedCount() const {
    int count = 0;
    // Held answers are included, as they remain in their connection's queue until they are
    // written.
    for (const auto& [id, connection] : _d->connections)
        count += connection->closing ? 0 : int(connection->owed.size());
    return count;
}

qint64 FakeBackend::bytesReceived() const {
    return _d->bytesReceived;
}

QString FakeBackend::rootFieldOf(const QByteArray& body) {
    QueryFinder finder;
    // The parser's result is ignored, since stopping at the query reports failure just as bad JSON
    // does; whether a query was found is what decides. A body without one gives an empty name.
    nlohmann::ordered_json::sax_parse(body.begin(), body.end(), &finder);
    return finder.query ? firstRootField(*finder.query) : QString();
}

}  // namespace ixo::test
