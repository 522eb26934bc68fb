// Reading answers, beside nlohmann::json: the reader the client had before,
// whose behaviour is the rule. Each case is read both ways and must come out
// the same: the text of a value, the integers, the failure and its text.

#include "client/answer_reading.h"
#include "client/backend_error.h"
#include "client/failure_text.h"
#include "client/json_syntax_error.h"
#include "client/text_format_error.h"
#include "json/decoding_error.h"
#include "json/json_document.h"
#include "json/json_fields.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <limits>
#include <optional>
#include <string>

// Sends answer bodies through AnswerReading::data and AnswerReading::list and compares the result
// with nlohmann::json or with fixed text. Several tests share one path: projectNamed wraps a value
// in a projects answer, firstProjectName reads it back, and outcomeOf turns a thrown failure into
// a kind and a text that can be compared. A slot ending in _data fills a table, whose rows Qt Test
// then feeds one by one to the slot of the same name without the suffix. The remaining tests cover
// key lookup, document lifetime, large answers and ended sessions. The declaration below lets a
// table column hold an optional integer.
Q_DECLARE_METATYPE(std::optional<qint64>)

using namespace ixo;

namespace {

// What reading an answer gave: the kind of failure and its text, or "ok".
struct Outcome {
    // Either "ok" or the name of the exception type caught. The tests compare it before the text,
    // so a wrong kind of failure shows first.
    QString kind;
    // With "ok" the value that was read, otherwise the exception's what() decoded as UTF-8.
    QString text;
};

// Calls read inside the try, so a failure in parsing and one in decoding a field both become an
// Outcome. The callable has to return something that converts to QString. An exception of a type
// not caught here passes through to Qt Test instead of being compared.
template <typename Read>
Outcome outcomeOf(Read read) {
    try {
        return {"ok", read()};
    } catch (const DecodingError& e) {
        return {"DecodingError", QString::fromUtf8(e.what())};
    } catch (const TextFormatError& e) {
        return {"TextFormatError", QString::fromUtf8(e.what())};
    } catch (const JsonSyntaxError& e) {
        return {"JsonSyntaxError", QString::fromUtf8(e.what())};
    }
}

// The first project's name in a projects answer.
Outcome firstProjectName(const QByteArray& body, QByteArrayView contentType = "application/json") {
    // Parsing and decoding the list sit in one callable because either step may throw. An empty
    // list gives "(none)", since first() needs at least one element.
    return outcomeOf([&] {
        const JsonDocument answer = AnswerReading::data(200, contentType, body);
        const QList<IxoProject> projects =
            AnswerReading::list<IxoProject>(answer.root(), "projects");
        return projects.isEmpty() ? QString("(none)") : projects.first().name;
    });
}

// What the client made of a name written as `value` before: a string as it
// is, anything else nlohmann::ordered_json's compact text.
QString nameAsBefore(const QByteArray& value) {
    // Parses the value alone, without an answer around it: "a\"b" gives a"b, and [ 1 , 2 ] gives
    // [1,2]. A value nlohmann::json refuses throws here, outside outcomeOf, so callers pass valid
    // JSON.
    const Json parsed = Json::parse(value.cbegin(), value.cend());
    return QString::fromStdString(parsed.is_string() ? parsed.get<std::string>() : parsed.dump());
}

// Pastes value in as raw JSON and escapes nothing. A string has to bring its own quotes, and a
// broken value breaks the whole body, which failures_data relies on. The value starts at offset 38
// of the body, which matters for failures that name an offset.
QByteArray projectNamed(const QByteArray& value) {
    return R"({"data":{"projects":[{"id":"p","name":)" + value + "}]}}";
}

}  // namespace

// Qt Test finds the tests through the meta-object, so a new one has to be declared under private
// slots, and its table slot needs the same name plus _data.
class AnswerReadingTest : public QObject {
    Q_OBJECT

private slots:
    void textOfValues_data();
    void textOfValues();
    void integers_data();
    void integers();
    void repeatedKeys_data();
    void repeatedKeys();
    void failures_data();
    void failures();
    void depth_data();
    void depth();
    void textsOnlyTheCarefulReaderTakes_data();
    void textsOnlyTheCarefulReaderTakes();
    void documentOutlivesItsBytes();
    void fieldsTakeEveryListedKey_data();
    void fieldsTakeEveryListedKey();
    void contractsOfOneListKeepTheirOwnIds();
    void largeAnswersOneAfterAnotherAndAtOnce();
    void sessionEndedAnswers_data();
    void sessionEndedAnswers();
};

// A value where a text belongs is read as its text: the compact form of
// lists and objects, in key order, numbers as nlohmann::json writes them.
void AnswerReadingTest::textOfValues_data() {
    QTest::addColumn<QByteArray>("value");
    // The numbers sit where the written form changes. 18446744073709551615 is the largest unsigned
    // 64-bit integer, and one more is held as a double; 1e-400 underflows to zero;
    // 1.7976931348623158e308 still rounds down to the largest double.
    const char* values[] = {
        // numbers
        "0", "-0", "7", "-12", "2.50", "1E2", "1e5", "1e15", "1e16", "123456789012345678", "0.1",
        "1e-7", "0.000001", "-0.0", "0e5", "1e-400", "5e-324", "2.2250738585072011e-308",
        "1.7976931348623157e308", "1.7976931348623158e308", "9223372036854775807",
        "9223372036854775808", "18446744073709551615", "18446744073709551616",
        "-9223372036854775808", "-9223372036854775809", "123456789012345678901234567890",
        "100000000000000000000000000000000000000000000e-30", "12345678901234567890e0",
        // literals
        "true", "false",
        // strings, as they are
        R"("")", R"("a\"b\\c\/d\b\f\n\r\t\u0001\u001f\u007f é 🌐 \ud83c\udf10 \u00e9")",
        R"("nul \u0000 inside")",
        // lists and objects, compact
        "[]", "{}", "[[]]", R"([1,"b",null,true,2.5,{}])", " [ 1 , 2 ] ",
        R"({"b":1,"a":{"z":[1,{"y":null}],"x":"q"}})",
        R"({"s":"a\"b\\c\/d\b\f\n\r\t\u0001\u001f\u007f é 🌐 \u0000"})",
        R"({"ç":"é","\n":"\u0000"})", R"({"n":[1.0,-0,1e300,-1e-300,18446744073709551616]})",
        R"({"":{"":[]}})"};
    for (const char* value : values) {
        QTest::newRow(value) << QByteArray(value);
    }
}

void AnswerReadingTest::textOfValues() {
    QFETCH(QByteArray, value);
    const Outcome outcome = firstProjectName(projectNamed(value));
    QCOMPARE(outcome.kind, QString("ok"));
    QCOMPARE(outcome.text, nameAsBefore(value));
}

// Integers stay apart from fractional numbers; out of the 64-bit range fails.
void AnswerReadingTest::integers_data() {
    QTest::addColumn<QByteArray>("value");
    // Empty means the read must fail. Rows wrap their numbers in Code because Qt Test takes a
    // cell's type from the value streamed in, and it has to match the column's type.
    QTest::addColumn<std::optional<qint64>>("statusCode");
    QTest::addColumn<QString>("found");  // with no status code: the type the failure names

    using Code = std::optional<qint64>;
    // In C++ -9223372036854775808 is a minus applied to a literal too large for qint64, so the
    // limit comes from numeric_limits.
    const qint64 smallest = std::numeric_limits<qint64>::min();
    QTest::newRow("largest") << QByteArray("9223372036854775807")
                             << Code(std::numeric_limits<qint64>::max()) << "";
    QTest::newRow("smallest") << QByteArray("-9223372036854775808") << Code(smallest) << "";
    // 2^63 fits an unsigned 64-bit integer but not a signed one, so the failure calls it an
    // integer. 18446744073709551616, two rows below, fits neither, is held as a double and is
    // called a number.
    QTest::newRow("one above") << QByteArray("9223372036854775808") << Code() << "an integer";
    QTest::newRow("largest unsigned")
        << QByteArray("18446744073709551615") << Code() << "an integer";
    QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551616") << Code() << "a number";
    // A fractional number: -2^63 once rounded, which is in range.
    QTest::newRow("one below") << QByteArray("-9223372036854775809") << Code(smallest) << "";
    QTest::newRow("-0") << QByteArray("-0") << Code(0) << "";
    // The fraction is dropped, not rounded: 404.99 gives 404, not 405.
    QTest::newRow("fraction truncates") << QByteArray("404.99") << Code(404) << "";
    QTest::newRow("exponent") << QByteArray("2.01e2") << Code(201) << "";
    // Exactly 2^63, one more than the largest qint64. A range check against that largest value
    // converted to double would let it through, because the conversion itself rounds up to 2^63.
    QTest::newRow("2^63 as a fraction")
        << QByteArray("9.223372036854775808e18") << Code() << "a number";
}

void AnswerReadingTest::integers() {
    QFETCH(QByteArray, value);
    QFETCH(std::optional<qint64>, statusCode);
    QFETCH(QString, found);
    const QByteArray body =
        R"({"data":{"contractExamples":[{"id":"e","statusCode":)" + value + "}]}}";
    std::optional<qint64> read;
    // The number leaves the callable through read; the empty string is returned only to suit
    // outcomeOf. If decoding throws, read stays empty.
    const Outcome outcome = outcomeOf([&] {
        const JsonDocument answer = AnswerReading::data(200, "application/json", body);
        read = AnswerReading::list<ContractExample>(answer.root(), "contractExamples")
                   .first()
                   .statusCode;
        return QString();
    });
    // For a row that must fail, the found column completes the expected message:
    // 9223372036854775808 ends it with "found an integer".
    if (!statusCode) {
        QCOMPARE(outcome.kind, QString("DecodingError"));
        QCOMPARE(outcome.text,
                 "Invalid value under \"statusCode\": expected a number in the "
                 "64-bit range, found " +
                     found);
        return;
    }
    QCOMPARE(outcome.kind, QString("ok"));
    QCOMPARE(read, statusCode);
}

// A key written twice counts with its last value, in the place of its first.
void AnswerReadingTest::repeatedKeys_data() {
    QTest::addColumn<QByteArray>("body");
    // For example, "a||off|-" is id a, an empty name, an inactive contract and no request shape.
    // An empty list is written "(none)".
    QTest::addColumn<QString>("result");  // the contract's id|name|active|requestShape

    // The list text brings its own square brackets; the lambda adds the two enclosing objects.
    const auto contracts = [](const char* list) {
        return QByteArray(R"({"data":{"contracts":)") + list + "}}";
    };
    QTest::newRow("field") << contracts(R"([{"id":"a","name":"n","id":"b"}])") << "b|n|on|-";
    // The first value of active is a text where a flag belongs. As only the last value counts, it
    // must not cause a failure.
    QTest::newRow("bad value overwritten")
        << contracts(R"([{"id":"a","active":"no","active":false}])") << "a||off|-";
    QTest::newRow("null overwrites")
        << contracts(R"([{"id":"a","name":"n","name":null}])") << "a||on|-";
    // The key b keeps its place ahead of a but takes its later value, in which c is repeated in
    // turn and ends as 4.
    QTest::newRow("shape object")
        << contracts(R"([{"id":"a","requestShape":{"b":1,"a":2,"b":{"c":3,"c":4}}}])")
        << R"(a||on|{"b":{"c":4},"a":2})";
    // Writes 41 members on 25 distinct keys. The index wraps after k24, so k0 to k14 come twice
    // with the same number, and k3 comes a third time with "last", which must then stand in fourth
    // place. Each pass leaves a trailing comma, so the closing piece has to begin with a member.
    QString many = "{";
    for (int i = 0; i < 40; ++i) {
        many += QString(R"("k%1":%1,)").arg(i % 25);
    }
    many += R"("k3":"last"})";
    QTest::newRow("shape object with many keys")
        << contracts(R"([{"id":"a","requestShape":)" + many.toUtf8() + "}]")
        << "a||on|" + nameAsBefore(many.toUtf8());
    QTest::newRow("list") << QByteArray(R"({"data":{"contracts":[{"id":"a"}],"contracts":[]}})")
                          << "(none)";
    // The second data replaces the first as a whole and is not merged with it. Its contract has no
    // members: the id reads as "null", the name as empty, and the contract counts as active.
    QTest::newRow("data") << QByteArray(R"({"data":{"contracts":[]},"data":{"contracts":[{}]}})")
                          << "null||on|-";
    // A final null under errors counts as no errors at all, so data is read and its empty list
    // gives "(none)".
    QTest::newRow("errors overwritten by null")
        << QByteArray(R"({"errors":[{"message":"x"}],"errors":null,"data":{"contracts":[]}})")
        << "(none)";
}

void AnswerReadingTest::repeatedKeys() {
    QFETCH(QByteArray, body);
    QFETCH(QString, result);
    const Outcome outcome = outcomeOf([&] {
        const JsonDocument answer = AnswerReading::data(200, "application/json", body);
        const QList<Contract> list = AnswerReading::list<Contract>(answer.root(), "contracts");
        if (list.isEmpty()) {
            return QString("(none)");
        }
        // Only the first contract is compared, so the rows need no more than one.
        const Contract& c = list.first();
        return c.id + "|" + c.name + "|" + (c.active ? "on" : "off") + "|" +
               c.requestShape.value_or("-");
    });
    QCOMPARE(outcome.kind, QString("ok"));
    QCOMPARE(outcome.text, result);
}

// Failures keep their kind and their text, whichever comes first in the body.
void AnswerReadingTest::failures_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("kind");
    // Rows with an empty text let failures() ask nlohmann::json for the message. Rows where the
    // client words the failure itself have to spell it out.
    QTest::addColumn<QString>("text");  // empty: nlohmann::json's own text of the failure

    // 0xE9 opens a three-byte UTF-8 sequence. The quote that follows it in the rows below is no
    // continuation byte, so the text is ill-formed at 0xE9 itself.
    const QByteArray e9("\xE9");
    QTest::newRow("not JSON") << QByteArray("<html>oops</html>") << "JsonSyntaxError"
                              << "";
    QTest::newRow("empty") << QByteArray() << "JsonSyntaxError"
                           << "";
    QTest::newRow("blank") << QByteArray(" \n") << "JsonSyntaxError"
                           << "";
    QTest::newRow("cut short") << QByteArray(R"({"data":{"projects":[)") << "JsonSyntaxError"
                               << "";
    QTest::newRow("trailing comma") << projectNamed("[1,]") << "JsonSyntaxError"
                                    << "";
    QTest::newRow("leading zero") << projectNamed("01") << "JsonSyntaxError"
                                  << "";
    QTest::newRow("bare dot") << projectNamed("1.") << "JsonSyntaxError"
                              << "";
    QTest::newRow("lone high surrogate") << projectNamed(R"("\uD800")") << "JsonSyntaxError"
                                         << "";
    QTest::newRow("lone low surrogate") << projectNamed(R"("\uDC00x")") << "JsonSyntaxError"
                                        << "";
    // An ordinary literal, not a raw one, so that \t puts a real tab byte inside the string; JSON
    // takes control characters there only as escapes.
    QTest::newRow("control character") << projectNamed("\"a\tb\"") << "JsonSyntaxError"
                                       << "";
    QTest::newRow("bad escape") << projectNamed(R"("\x")") << "JsonSyntaxError"
                                << "";
    QTest::newRow("second value") << projectNamed("1") + " {}"
                                  << "JsonSyntaxError"
                                  << "";
    // JSON allows just space, tab, line feed and carriage return between tokens.
    QTest::newRow("form feed as space") << projectNamed("1") + "\f"
                                        << "JsonSyntaxError"
                                        << "";
    // The answer up to its last brace is 24 bytes long, so the NUL stands at offset 24. The text
    // before it is complete JSON, yet reading must not stop there and accept it.
    QTest::newRow("NUL and more after the answer")
        << QByteArray(R"({"data":{"projects":[]}})") + QByteArray(1, '\0') + "xyz"
        << "JsonSyntaxError"
        << "The answer of quorvane_bff is not JSON: a NUL byte at offset 24";
    // The explicit size of 5 keeps the bytes after the NUL, which a plain C string would lose. The
    // value starts at offset 38 and the NUL is its third byte, hence offset 40.
    QTest::newRow("NUL inside a text")
        << projectNamed(QByteArray("\"a\0b\"", 5)) << "JsonSyntaxError"
        << "The answer of quorvane_bff is not JSON: a NUL byte at offset 40";
    QTest::newRow("number beyond a double")
        << projectNamed("1e400") << "DecodingError"
        << "A number in the answer of quorvane_bff is out of range: "
           "[json.exception.out_of_range.406] number overflow parsing '1e400'";
    // The largest double is about 1.7976931348623157e308. A last digit of 8 still rounds down to
    // it, as textOfValues_data expects, while 9 rounds beyond it and overflows.
    QTest::newRow("just beyond the largest double")
        << projectNamed("-1.7976931348623159e308") << "DecodingError"
        << "A number in the answer of quorvane_bff is out of range: "
           "[json.exception.out_of_range.406] number overflow parsing "
           "'-1.7976931348623159e308'";
    // The stray } at offset 21 comes first in the body, yet the byte at offset 25 is reported:
    // ill-formed UTF-8 takes precedence over a syntax error.
    QTest::newRow("ill-formed UTF-8 after a syntax error")
        << QByteArray(R"({"data":{"projects":[}, ")") + e9 + "\""
        << "TextFormatError"
        << "Invalid UTF-8 in the answer body: byte 0xE9 at offset 25";
    QTest::newRow("ill-formed UTF-8 before a deep nesting")
        << QByteArray(R"({"data":")") + e9 + "\"," + QByteArray(300, '[') << "TextFormatError"
        << "Invalid UTF-8 in the answer body: byte 0xE9 at offset 9";
    // Together with the next row this fixes that excessive nesting is reported ahead of a syntax
    // error, whether the x stands after the brackets or before them.
    QTest::newRow("too deep before a syntax error")
        << QByteArray(R"({"data":)") + QByteArray(300, '[') + "x"
        << "DecodingError"
        << "The answer of quorvane_bff is nested deeper than 256 levels";
    QTest::newRow("syntax error, deep nesting after it")
        << QByteArray(R"({"data":x)") + QByteArray(300, '[') << "DecodingError"
        << "The answer of quorvane_bff is nested deeper than 256 levels";
    // A closing bracket with nothing open closes nothing: it does not make
    // room for deeper nesting after it.
    QTest::newRow("stray closing brackets, deep nesting after them")
        << QByteArray(R"({"data":)") + QByteArray(100, ']') + QByteArray(300, '[')
        << "DecodingError"
        << "The answer of quorvane_bff is nested deeper than 256 levels";
}

void AnswerReadingTest::failures() {
    QFETCH(QByteArray, body);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    // An empty text is replaced by what nlohmann::json says about the same body, so the expected
    // message follows the library in use.
    if (text.isEmpty()) {
        try {
            // Iterators pass the exact bytes, so an empty body works too. Only parse_error is
            // caught: a number overflow throws out_of_range instead, which is why those rows carry
            // their own text.
            const Json parsed = Json::parse(body.cbegin(), body.cend());
            QFAIL("nlohmann::json takes the body");
        } catch (const nlohmann::json::parse_error& e) {
            text = QString::fromUtf8(e.what());
        }
    }
    const Outcome outcome = firstProjectName(body);
    QCOMPARE(outcome.kind, kind);
    QCOMPARE(outcome.text, text);
}

// Nesting up to 256 levels is read, whatever the innermost value; beyond,
// it fails.
void AnswerReadingTest::depth_data() {
    QTest::addColumn<int>("levels");
    QTest::addColumn<QByteArray>("innermost");

    // One level below the limit, the limit itself and one above it, each with five innermost
    // values: 15 rows. The plain 1 checks that a value without brackets adds no level.
    for (const int levels : {255, 256, 257}) {
        for (const char* innermost : {"[]", "{}", "[1]", R"({"a":1})", "1"}) {
            QTest::addRow("%d levels, innermost %s", levels, innermost)
                << levels << QByteArray(innermost);
        }
    }
}

void AnswerReadingTest::depth() {
    QFETCH(int, levels);
    QFETCH(QByteArray, innermost);
    // The answer object, data, the list of projects, a project: 4 levels.
    const int innermostLevels = innermost.startsWith('[') || innermost.startsWith('{') ? 1 : 0;
    // For 256 levels around [] this is 256 - 4 - 1 = 251 wrapping lists; around 1 it is 252. The
    // total then equals levels in both cases.
    const int wrapped = levels - 4 - innermostLevels;
    const QByteArray value = QByteArray(wrapped, '[') + innermost + QByteArray(wrapped, ']');
    const Outcome outcome = firstProjectName(projectNamed(value));
    // The branch follows maxDepth, but the message spells out 256 and depth_data lists its levels
    // as numbers. A change of the limit has to touch all three.
    if (levels > AnswerReading::maxDepth) {
        QCOMPARE(outcome.kind, QString("DecodingError"));
        QCOMPARE(outcome.text,
                 QString("The answer of quorvane_bff is nested deeper than 256 levels"));
    } else {
        QCOMPARE(outcome.kind, QString("ok"));
        QCOMPARE(outcome.text, nameAsBefore(value));
    }
}

// Texts that nlohmann::json takes though they are not quite JSON, or not
// what a fast parser takes, are still read, as before.
void AnswerReadingTest::textsOnlyTheCarefulReaderTakes_data() {
    QTest::addColumn<QByteArray>("body");
    // The views point at string literals, which live as long as the program. A view of a temporary
    // QByteArray would dangle by the time the test fetches it.
    QTest::addColumn<QByteArrayView>("contentType");
    QTest::addColumn<QString>("name");

    const QByteArray answer = projectNamed(R"("Loja")");
    // The three bytes are the UTF-8 byte order mark, which has to be skipped, not reported as a
    // syntax error.
    QTest::newRow("byte order mark")
        << "\xEF\xBB\xBF" + answer << QByteArrayView("application/json") << "Loja";
    // 99999999999999999999 is above 18446744073709551615, so it is held as a double and written
    // back as 1e+20.
    QTest::newRow("integer beyond 64 bits") << projectNamed("[1,99999999999999999999]")
                                            << QByteArrayView("application/json") << "[1,1e+20]";
    // The same byte 0xE9 that fails as UTF-8 in failures_data is é here, because the charset in
    // the content type decides how the body is decoded.
    QTest::newRow("Latin-1, integer beyond 64 bits")
        << projectNamed("[\"\xE9\",-99999999999999999999]")
        << QByteArrayView("application/json; charset=latin1") << "[\"é\",-1e+20]";
    QTest::newRow("US-ASCII, byte order mark nowhere")
        << answer << QByteArrayView("application/json; charset=us-ascii") << "Loja";
}

void AnswerReadingTest::textsOnlyTheCarefulReaderTakes() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArrayView, contentType);
    QFETCH(QString, name);
    const Outcome outcome = firstProjectName(body, contentType);
    QCOMPARE(outcome.kind, QString("ok"));
    QCOMPARE(outcome.text, name);
}

// The document holds its values: the body may go first.
void AnswerReadingTest::fieldsTakeEveryListedKey_data() {
    QTest::addColumn<int>("listed");  // keys asked for
    QTest::addColumn<int>("others");  // further members of the object
    QTest::newRow("few keys, no others") << 3 << 0;
    QTest::newRow("few keys among many others") << 3 << 40;
    QTest::newRow("more keys than are kept without allocation") << 17 << 0;
    QTest::newRow("as many, among many others") << 17 << 40;
}

// However many keys a reader lists, and however many other members an
// object has, each listed key reads its own value and nothing is dropped.
void AnswerReadingTest::fieldsTakeEveryListedKey() {
    QFETCH(int, listed);
    QFETCH(int, others);
    // With 3 listed keys and 40 others the members run other0, key2, other1, key1, other2, key0
    // and then other3 to other39, so a lookup cannot rely on the order of listing.
    Json object = Json::object();
    std::vector<std::string> names;
    for (int i = 0; i < std::max(listed, others); ++i) {
        // Other members and listed keys alternate, the listed ones written
        // in reverse order of their listing.
        if (i < others) {
            // The other members hold zero or negative numbers, so for key1 and up a value taken
            // from one of them shows as a mismatch.
            object["other" + std::to_string(i)] = -i;
        }
        if (i < listed) {
            object["key" + std::to_string(listed - 1 - i)] = listed - 1 - i;
        }
    }
    for (int i = 0; i < listed; ++i) {
        names.push_back("key" + std::to_string(i));
    }
    const JsonDocument document = JsonDocument::copyOf(object);
    // Guards the purpose of the 17-key rows: if inlineKeys grew to 17 or more, they would no
    // longer go past the inline storage, and the listing below would need more keys.
    QVERIFY(17 > JsonFields::inlineKeys);
    // The key lists are fixed in the code, so listed merely picks one of them: 3 takes the short
    // list and any other number the list of 17.
    const JsonFields fields =
        listed == 3 ? JsonFields(document.root(), {"key0", "key1", "key2"})
                    : JsonFields(document.root(), {"key0", "key1", "key2", "key3", "key4", "key5",
                                                   "key6", "key7", "key8", "key9", "key10", "key11",
                                                   "key12", "key13", "key14", "key15", "key16"});
    // Each key's value is its own index, so key5 must give 5; a key answered with another listed
    // key's value fails here.
    for (int i = 0; i < listed; ++i) {
        const std::optional<JsonView> value = fields.find(names[std::size_t(i)]);
        QVERIFY2(value, names[std::size_t(i)].c_str());
        QCOMPARE(value->integer(), std::int64_t(i));
    }
}

void AnswerReadingTest::documentOutlivesItsBytes() {
    std::optional<JsonDocument> answer;
    {
        QByteArray body = projectNamed(R"("Loja")");
        answer = AnswerReading::data(200, "application/json", body);
        // Overwrites the bytes before body is destroyed. A document that merely pointed into them
        // would read x's here, instead of perhaps still finding the old text in freed memory.
        body.fill('x');
    }
    // Moves the document and destroys the source before the first read, so the values must not
    // depend on where the document object itself lives.
    JsonDocument moved = std::move(*answer);
    answer.reset();
    const QList<IxoProject> projects = AnswerReading::list<IxoProject>(moved.root(), "projects");
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects.first().name, QString("Loja"));
}

// Contracts of one list share a corporation or project text they repeat;
// each still reads as written, whatever comes between.
void AnswerReadingTest::contractsOfOneListKeepTheirOwnIds() {
    // Contract 4 returns to project a after b and null. Contracts 5 and 6 write the same
    // corporation as the number 7 and as the text "7", and contract 7 leaves it out.
    const QByteArray body = R"({"data":{"contracts":[
        {"id":"1","corporationId":"c","projectId":"a"},
        {"id":"2","corporationId":"c","projectId":"b"},
        {"id":"3","corporationId":"c","projectId":null},
        {"id":"4","corporationId":"c","projectId":"a"},
        {"id":"5","corporationId":7,"projectId":"a"},
        {"id":"6","corporationId":"7","projectId":""},
        {"id":"7","projectId":"a"}]}})";
    const JsonDocument answer = AnswerReading::data(200, "application/json", body);
    const QList<Contract> contracts = AnswerReading::list<Contract>(answer.root(), "contracts");
    using Ids = std::pair<std::optional<QString>, std::optional<QString>>;
    // A null and a missing key both give no value, while "" stays an empty text that is present.
    // Contract 7 must not inherit the "7" of the contract before it.
    const QList<Ids> expected = {{"c", "a"}, {"c", "b"}, {"c", std::nullopt}, {"c", "a"},
                                 {"7", "a"}, {"7", ""},  {std::nullopt, "a"}};
    QCOMPARE(contracts.size(), expected.size());
    for (qsizetype i = 0; i < contracts.size(); ++i) {
        QCOMPARE(Ids(contracts[i].corporationId, contracts[i].projectId), expected[i]);
    }
}

namespace {

// A projects answer of count projects named "<prefix><index>", each with
// numbers that fill the parser's tape more than names alone (numbers per
// project of them), or none.
QByteArray manyProjects(int count, const QByteArray& prefix, int numbers) {
    // The prefix is pasted in unescaped, so it must be UTF-8 without quotes, backslashes or
    // control characters.
    QByteArray body = R"({"data":{"projects":[)";
    for (int i = 0; i < count; ++i) {
        body += (i ? ",{" : "{");
        body += R"("id":"p)" + QByteArray::number(i) + R"(","name":")" + prefix +
                QByteArray::number(i) + R"(","n":[)";
        // Sixty numbers add 119 bytes, 60 digits and 59 commas, so such a body holds far more
        // values per byte than one of names.
        for (int k = 0; k < numbers; ++k) {
            body += (k ? ",1" : "1");
        }
        body += "]}";
    }
    return body + "]}}";
}

// Each project's id and name, in order, as written.
bool readAsWritten(const JsonDocument& answer, int count, const QByteArray& prefix) {
    const QList<IxoProject> projects = AnswerReading::list<IxoProject>(answer.root(), "projects");
    // Comparing the sizes first keeps the indexing below in range. The result is a bool because
    // QCOMPARE leaves the function it stands in with a plain return, which only a void function
    // allows.
    if (projects.size() != count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (projects[i].id != "p" + QString::number(i) ||
            projects[i].name != QString::fromUtf8(prefix) + QString::number(i)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Large answers (a megabyte and more) are read one after another, some while
// another is still held, smaller and larger ones, names only and numbers
// that fill more of what the parser writes: each reads as written.
void AnswerReadingTest::largeAnswersOneAfterAnotherAndAtOnce() {
    const QByteArray names = manyProjects(30'000, "nome ", 0);
    const QByteArray larger = manyProjects(60'000, "maior ", 0);
    const QByteArray numbers = manyProjects(8'000, "números ", 60);
    // Keeps the bodies above one megabyte should the counts change. A project with a five-digit
    // index and the prefix "nome " takes 43 bytes, so 30,000 of them come to well over a million.
    QVERIFY(names.size() > (1 << 20) && numbers.size() > (1 << 20));
    QVERIFY(readAsWritten(AnswerReading::data(200, "application/json", names), 30'000, "nome "));
    {
        // held stays alive while another large answer is read, and it is checked last, so anything
        // the second read overwrote in it would show.
        const JsonDocument held = AnswerReading::data(200, "application/json", larger);
        const JsonDocument meanwhile = AnswerReading::data(200, "application/json", numbers);
        QVERIFY(readAsWritten(meanwhile, 8'000, "números "));
        QVERIFY(readAsWritten(held, 60'000, "maior "));
    }
    QVERIFY(
        readAsWritten(AnswerReading::data(200, "application/json", numbers), 8'000, "números "));
    QVERIFY(readAsWritten(AnswerReading::data(200, "application/json", names), 30'000, "nome "));
    // A large text the parser refuses halfway leaves nothing of it to the next.
    QByteArray cut = larger;
    // Removes the two final braces and leaves the list closed, so the text goes wrong only at its
    // very end, after all 60,000 projects.
    cut.chop(2);
    QVERIFY_THROWS_EXCEPTION(JsonSyntaxError, AnswerReading::data(200, "application/json", cut));
    QVERIFY(readAsWritten(AnswerReading::data(200, "application/json", names), 30'000, "nome "));
}

// Provides a main with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(AnswerReadingTest)

void AnswerReadingTest::sessionEndedAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ended");
    // Carries its own quotes, so it can be pasted in as a JSON string and can also serve as a
    // whole body.
    const QByteArray expired = R"("Session expired or invalid: sign in again")";
    QTest::newRow("code UNAUTHENTICATED")
        << 200
        << QByteArray(R"({"errors":[{"message":"x","extensions":{"code":"UNAUTHENTICATED"}}]})")
        << true;
    // Errors win over data: an answer with a usable data member still has to throw.
    QTest::newRow("code beside data")
        << 200
        << QByteArray(R"({"errors":[{"message":"x","extensions":{"code":"UNAUTHENTICATED"}}],)"
                      R"("data":{"projects":[]}})")
        << true;
    // Once the error has a code of its own, the words no longer count.
    QTest::newRow("another code, the same words")
        << 200 << R"({"errors":[{"message":)" + expired + R"(,"extensions":{"code":"FORBIDDEN"}}]})"
        << false;
    QTest::newRow("a code that is no text")
        << 200 << QByteArray(R"({"errors":[{"message":"x","extensions":{"code":401}}]})") << false;
    QTest::newRow("no code, the backend's words")
        << 200 << R"({"errors":[{"message":)" + expired + "}]}" << true;
    QTest::newRow("no code, the Portuguese words")
        << 200 << QByteArray(R"({"errors":[{"message":"Sessão inválida"}]})") << true;
    // One added question mark is enough for no match: the whole message is compared, not searched.
    QTest::newRow("no code, the words inside others")
        << 200 << QByteArray(R"({"errors":[{"message":"Sessão inválida?"}]})") << false;
    // The first error decides, so a code in a later one does not end the session.
    QTest::newRow("only the second error ended")
        << 200
        << QByteArray(R"({"errors":[{"message":"Project not found"},)"
                      R"({"message":"x","extensions":{"code":"UNAUTHENTICATED"}}]})")
        << false;
    QTest::newRow("refused key, status 401")
        << 401 << QByteArray("Missing or invalid X-Quorvane-Key") << false;
    // The words count in an answer's errors, not as the body of a refused request.
    QTest::newRow("status 401 with the backend's words") << 401 << expired << false;
}

// Whether an answer tells that a new sign-in is the way on: the error's code
// when it has one, else the exact words of a backend that sends none.
void AnswerReadingTest::sessionEndedAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, ended);
    std::exception_ptr failure;
    // Catches whatever type is thrown, because sessionEnded takes the failure as an exception_ptr
    // and sorts out its type itself.
    try {
        AnswerReading::data(status, "application/json", body);
    } catch (...) {
        failure = std::current_exception();
    }
    // Every row must make data throw, including those that expect false; otherwise a body accepted
    // by mistake could pass as a session that has not ended.
    QVERIFY(failure);
    QCOMPARE(sessionEnded(failure), ended);
}

#include "answer_reading_test.moc"
