/*
 * Checks how JSON answers turn into records and how records turn back into the input of mutations.
 * Most tests are tables: the slot ending in _data fills named columns, and its partner runs once
 * per row and fetches them by the same names, so a renamed column must change in both. Small
 * objects go straight through each record's fromJson, while the shape tests take the JsonDocument
 * route and also look at where the bytes lie in memory. Wrongly typed fields must end in a
 * DecodingError whose text names the field. The tests share no state and can run alone.
 */
#include "client/answer_reading.h"
#include "json/decoding_error.h"
#include "json/json_document.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"
#include "models/ixo_session.h"
#include "models/sync_result.h"
#include "models/sync_target.h"

#include <QTest>

#include <nlohmann/json.hpp>

// QtTest moves column values through Qt's meta-type system, which has to know these types. The
// macro specialises a Qt template, so it stands outside any namespace and names the record in
// full.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(ixo::SyncResult)

using namespace ixo;

namespace {

Json parse(const char* text) {
    return Json::parse(text);
}

// Gives the empty value its full type. A bare std::nullopt has a type of its own, which would
// match neither the column type of a table nor the other side of a QCOMPARE.
std::optional<QString> none() {
    return std::nullopt;
}

// Runs the callable, drops its result and returns the text of the DecodingError it threw. An empty
// string means that nothing was thrown, so callers check for a non-empty text or for words inside
// it. Exceptions of other types are not caught here and fail the test.
QString decodingFailure(auto decode) {
    try {
        decode();
    } catch (const DecodingError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private slots:
    void identifiersAndTexts_data();
    void identifiersAndTexts();
    void contractWords_data();
    void contractWords();
    void contractActive();
    void shapesGoBackByteForByte_data();
    void shapesGoBackByteForByte();
    void shapesOfAListOutliveIt();
    void otherIdentifiers_data();
    void otherIdentifiers();
    void exampleStatusCode_data();
    void exampleStatusCode();
    void syncTargetDecoding();
    void syncTargetKind_data();
    void syncTargetKind();
    void toJson_data();
    void toJson();
    void syncResult_data();
    void syncResult();
    void session();
};

// Identifier, optional-text and name readings, through the project and contract decoders.
void RecordsTest::identifiersAndTexts_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("requestShape");

    QTest::newRow("strings") << QByteArray(R"({"id":"c1","name":"List","requestShape":"{}"})")
                             << "c1"
                             << "List" << std::optional<QString>("{}");
    QTest::newRow("integer id, null name") << QByteArray(R"({"id":7,"name":null})") << "7"
                                           << "" << none();
    // A missing id and a null id both read as the four-letter text "null", not as an empty string;
    // a missing or null name, in contrast, reads as empty.
    QTest::newRow("missing id") << QByteArray(R"({})") << "null"
                                << "" << none();
    QTest::newRow("null id") << QByteArray(R"({"id":null})") << "null"
                             << "" << none();
    QTest::newRow("boolean id") << QByteArray(R"({"id":true})") << "true"
                                << "" << none();
    // An id that is not a string takes its JSON spelling: true becomes "true" and 2.5 stays "2.5"
    // without rounding.
    QTest::newRow("fractional id") << QByteArray(R"({"id":2.5})") << "2.5"
                                   << "" << none();
    // This is 2^64 - 1, the largest unsigned 64-bit value. Read as a signed integer it would turn
    // negative, and read as a double it would lose its last digits.
    QTest::newRow("large id") << QByteArray(R"({"id":18446744073709551615})")
                              << "18446744073709551615"
                              << "" << none();
    // An empty shape is present and empty, which differs from the absent one in the rows above;
    // the difference matters when the record is sent back, as "" and null are different input.
    QTest::newRow("empty shape stays empty") << QByteArray(R"({"id":"x","requestShape":""})") << "x"
                                             << "" << std::optional<QString>("");
    QTest::newRow("number as name and shape")
        << QByteArray(R"({"id":"x","name":12,"requestShape":3})") << "x"
        << "12" << std::optional<QString>("3");
    // A shape that arrives as an object instead of a string is kept as its compact JSON text, so
    // no content is lost. The name is simply missing here and reads as empty.
    QTest::newRow("object where a text belongs")
        << QByteArray(R"({"id":"x","requestShape":{"a":[1,"b"]}})") << "x"
        << "" << std::optional<QString>(R"({"a":[1,"b"]})");
    QTest::newRow("unicode") << QByteArray(R"({"id":"ç","name":"Ação 🌐"})") << "ç"
                             << "Ação 🌐" << none();
}

void RecordsTest::identifiersAndTexts() {
    QFETCH(QByteArray, object);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, requestShape);

    // One object feeds both decoders, which must agree on id and name. No row has a projectId, so
    // the contract must report none.
    const Json json = Json::parse(object.toStdString());
    const IxoProject project = IxoProject::fromJson(json);
    QCOMPARE(project.id, id);
    QCOMPARE(project.name, name);
    const Contract contract = Contract::fromJson(json);
    QCOMPARE(contract.id, id);
    QCOMPARE(contract.name, name);
    QCOMPARE(contract.requestShape, requestShape);
    QCOMPARE(contract.projectId, none());
}

// A shape is kept as the answer's UTF-8: the mutation input carries exactly
// the bytes that came, and a view gets exactly the text.
void RecordsTest::shapesGoBackByteForByte_data() {
    // The value includes its own JSON quotes and escapes, because the test pastes it unchanged
    // into the answer.
    QTest::addColumn<QByteArray>("answered");  // the shape as a JSON string
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QString>("shown");

    QTest::newRow("JSON text") << QByteArray(R"("{\"orderId\": \"ID!\"}")")
                               << QByteArray(R"({"orderId": "ID!"})")
                               << QStringLiteral(R"({"orderId": "ID!"})");
    QTest::newRow("accents and an emoji")
        << QByteArray("\"pre\u00e7o \xf0\x9f\x8c\x90\"")
        << QByteArray("pre\xc3\xa7o \xf0\x9f\x8c\x90") << QStringLiteral("preço \U0001F310");
    QTest::newRow("line ends, tabs, separators") << QByteArray(R"("a\r\nb\rc\td\u2028e\u00a0")")
                                                 << QByteArray(
                                                        "a\r\nb\rc\td\xe2\x80\xa8"
                                                        "e\xc2\xa0")
                                                 << QStringLiteral("a\r\nb\rc\td\u2028e\u00a0");
    // The length 3 is given explicitly, since a QByteArray made from a plain C string would end at
    // the NUL and hold only the a.
    QTest::newRow("a NUL inside") << QByteArray(R"("a\u0000b")") << QByteArray("a\0b", 3)
                                  << QString(QStringLiteral("a_b")).replace(u'_', QChar(0));
    // The test asks has_value() before it compares, so this row proves that an empty shape counts
    // as present.
    QTest::newRow("empty") << QByteArray(R"("")") << QByteArray() << QString();
    // Two escapes form one character, U+1F600: four bytes in UTF-8 and two code units in the
    // QString. Encoding each half on its own would give six bytes that are not valid UTF-8.
    QTest::newRow("a surrogate pair escaped")
        << QByteArray(R"("\ud83d\ude00")") << QByteArray("\xf0\x9f\x98\x80")
        << QStringLiteral("\U0001F600");
}

void RecordsTest::shapesGoBackByteForByte() {
    QFETCH(QByteArray, answered);
    QFETCH(QByteArray, utf8);
    QFETCH(QString, shown);

    QByteArray answer = R"({"id":"c1","name":"n","requestShape":)" + answered + "}";
    const std::optional<JsonDocument> document = JsonDocument::parse(answer, 8);
    QVERIFY(document);
    const Contract contract = Contract::fromJsonView(document->root());
    QVERIFY(contract.requestShape.has_value());
    QCOMPARE(contract.requestShape.utf8().toByteArray(), utf8);
    QCOMPARE(*contract.requestShape, shown);
    QCOMPARE(contract.requestShape, std::optional<QString>(shown));
    // The answer has no responseShape, and reading the shape next to it must not make one appear.
    QVERIFY(!contract.responseShape.has_value());
    // The input of the mutation holds the same bytes.
    const std::string sent = contract.toJson().at("requestShape").get<std::string>();
    QCOMPARE(QByteArray::fromStdString(sent), utf8);
    // A shape typed in a form goes as typed.
    Contract typed;
    // Here the text starts as a QString instead of bytes from an answer, and must come out as the
    // same UTF-8 both in the record and in the mutation input.
    typed.requestShape = shown;
    QCOMPARE(typed.requestShape.utf8().toByteArray(), utf8);
    QCOMPARE(QByteArray::fromStdString(typed.toJson().at("requestShape").get<std::string>()), utf8);
}

// The shapes of a list share a few blocks: each one stays exact, ends in a
// '\0' as any QByteArray does, and outlives the list and its neighbours; a
// change to one touches no other.
void RecordsTest::shapesOfAListOutliveIt() {
    std::vector<std::string> shapes;
    nlohmann::json contracts = nlohmann::json::array();
    for (int i = 0; i < 3000; ++i) {
        // Mostly 1.1 to 5 KB, a few empty after the first thousand, and
        // one past a block's largest share, 1.5 MB.
        const std::size_t size = i == 1500                  ? 1'500'000
                                 : i > 1000 && i % 500 == 7 ? 0
                                                            : std::size_t(1100 + i * 37 % 3900);
        // The letter changes with the index, so a shape that picked up a neighbour's bytes would
        // not compare equal. Sizes run from 1100 to 4999: index 100 gives 1100 + 3700 = 4800, and
        // index 106 wraps round to 1100 + 22 = 1122.
        std::string shape(size, char('a' + i % 26));
        // Empty shapes have no bytes to overwrite. In the others two letters give way to the two
        // bytes of one character, so the size stays the same; either byte alone would be invalid
        // UTF-8, and dump() throws on that.
        if (size > 2) {
            shape[1] = '\xc3';
            shape[2] = '\xa7';  // a multi-byte character
        }
        shapes.push_back(shape);
        contracts.push_back({{"id", std::to_string(i)}, {"name", "n"}, {"responseShape", shape}});
    }
    QByteArray answer =
        QByteArray::fromStdString(nlohmann::json{{"data", {{"contracts", contracts}}}}.dump());
    QList<Contract> list;
    {
        // The document lives only inside this block. Every check after it runs once the document
        // is gone, so the list has to keep the shape bytes alive by itself.
        const std::optional<JsonDocument> document = JsonDocument::parse(answer, 64);
        QVERIFY(document);
        list = AnswerReading::list<Contract>(AnswerReading::object(document->root(), "data"),
                                             "contracts");
    }
    QCOMPARE(list.size(), 3000);
    for (int i = 0; i < 3000; ++i) {
        // The array is taken by reference so that the checks look at the stored bytes. The last
        // one reads the byte just past the size, where the terminator must be even when another
        // shape follows in the same block.
        const QByteArray& utf8 = list[i].responseShape.utf8Array();
        QCOMPARE(utf8.size(), qsizetype(shapes[i].size()));
        QVERIFY(utf8 == QByteArrayView(shapes[i]));
        QCOMPARE(utf8.constData()[utf8.size()], '\0');
    }
    // Shapes of a few KB, as most are, share blocks from the start of the
    // list: all but a few follow their neighbour directly.
    int following = 0;
    // The first thousand entries include neither an empty shape nor the 1.5 MB one, so the layout
    // is regular here.
    for (int i = 1; i < 1000; ++i) {
        const QByteArrayView before = list[i - 1].responseShape.utf8();
        // A neighbour follows directly when it starts one byte after the previous text ends, that
        // byte being the '\0'. Of the 999 pairs more than 900 must do so, which leaves room for up
        // to 98 breaks where a new block begins.
        following += list[i].responseShape.utf8().data() == before.data() + before.size() + 1;
    }
    QVERIFY2(following > 900, QByteArray::number(following).constData());
    // Two neighbours kept, the list and the rest of their block gone.
    QByteArray first = list[100].responseShape.utf8Array();
    const ShapeText second = list[101].responseShape;
    // From here on only first and second can keep their bytes alive.
    list.clear();
    // Growing in place would write "tail" over the terminator and the start of the next shape. The
    // array has to move to memory of its own first, which the checks on second confirm.
    first.append("tail");
    QVERIFY(first == QByteArrayView(shapes[100] + "tail"));
    QVERIFY(second.utf8() == QByteArrayView(shapes[101]));
    QCOMPARE(second.utf8().data()[second.utf8().size()], '\0');
    // Growing at the front is tried as well, since it takes another path through QByteArray than
    // append does.
    first.prepend("head");
    QVERIFY(second.utf8() == QByteArrayView(shapes[101]));
}

void RecordsTest::contractWords_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<ContractKind>("kind");
    QTest::addColumn<ContractSource>("source");

    // Kind falls back to rest and source to manual when the word is missing, null or not known.
    // Words match by exact case, so "graphql" in the lower-case row ends up as rest.
    QTest::newRow("neither") << QByteArray("{}") << ContractKind::rest << ContractSource::manual;
    QTest::newRow("GRAPHQL, INTROSPECTED")
        << QByteArray(R"({"kind":"GRAPHQL","source":"INTROSPECTED"})") << ContractKind::graphql
        << ContractSource::introspected;
    QTest::newRow("REST, OPENAPI") << QByteArray(R"({"kind":"REST","source":"OPENAPI"})")
                                   << ContractKind::rest << ContractSource::openapi;
    QTest::newRow("lower case") << QByteArray(R"({"kind":"graphql","source":"introspected"})")
                                << ContractKind::rest << ContractSource::manual;
    QTest::newRow("MANUAL, nulls") << QByteArray(R"({"kind":null,"source":"MANUAL"})")
                                   << ContractKind::rest << ContractSource::manual;
    QTest::newRow("null source") << QByteArray(R"({"source":null})") << ContractKind::rest
                                 << ContractSource::manual;
}

void RecordsTest::contractWords() {
    QFETCH(QByteArray, object);
    QFETCH(ContractKind, kind);
    QFETCH(ContractSource, source);
    const Contract contract = Contract::fromJson(Json::parse(object.toStdString()));
    QCOMPARE(contract.kind, kind);
    QCOMPARE(contract.source, source);
}

// A missing or null flag means active; only a JSON false switches it off. Other types are refused
// instead of converted: the string "false" and the number 0 both throw.
void RecordsTest::contractActive() {
    QCOMPARE(Contract::fromJson(parse("{}")).active, true);
    QCOMPARE(Contract::fromJson(parse(R"({"active":null})")).active, true);
    QCOMPARE(Contract::fromJson(parse(R"({"active":false})")).active, false);
    const QString failure =
        decodingFailure([] { Contract::fromJson(parse(R"({"active":"false"})")); });
    // The message must name the field in quotes and the type that was found, so that a bad answer
    // can be traced to its cause.
    QVERIFY2(failure.contains("\"active\"") && failure.contains("string"), qPrintable(failure));
    QVERIFY(!decodingFailure([] { Contract::fromJson(parse(R"({"active":0})")); }).isEmpty());
}

// The identifier reading of the other records' decoders.
void RecordsTest::otherIdentifiers_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("id");
    // Three records with three rows each: the id rules must be the same for every decoder listed,
    // with "null" for a missing or null id and "7" for the number 7.
    for (const char* record : {"example", "sync target", "session"}) {
        QTest::addRow("%s, missing id", record) << record << QByteArray("{}") << "null";
        QTest::addRow("%s, null id", record) << record << QByteArray(R"({"id":null})") << "null";
        QTest::addRow("%s, integer id", record) << record << QByteArray(R"({"id":7})") << "7";
    }
}

void RecordsTest::otherIdentifiers() {
    QFETCH(QString, record);
    QFETCH(QByteArray, object);
    QFETCH(QString, id);
    const Json json = Json::parse(object.toStdString());
    if (record == QLatin1String("example")) {
        QCOMPARE(ContractExample::fromJson(json).id, id);
    } else if (record == QLatin1String("sync target")) {
        QCOMPARE(SyncTarget::fromJson(json).id, id);
    } else {
        // This branch takes every name not matched above, so a record added to the table needs a
        // branch of its own or it would be tested as a session.
        QCOMPARE(IxoSession::fromJson(json).id, id);
    }
}

void RecordsTest::exampleStatusCode_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<std::optional<qint64>>("statusCode");
    QTest::addColumn<bool>("fails");

    using Code = std::optional<qint64>;
    QTest::newRow("404") << QByteArray(R"({"statusCode":404})") << Code(404) << false;
    QTest::newRow("missing") << QByteArray("{}") << Code() << false;
    QTest::newRow("null") << QByteArray(R"({"statusCode":null})") << Code() << false;
    // A number with a fraction is cut towards zero, so 201.0 gives 201 and -2.9 gives -2, not -3.
    QTest::newRow("201.0") << QByteArray(R"({"statusCode":201.0})") << Code(201) << false;
    QTest::newRow("-2.9 truncates") << QByteArray(R"({"statusCode":-2.9})") << Code(-2) << false;
    // Unlike an id, a status code is not converted between types: digits in a string and a boolean
    // are both errors. The empty code in the failing rows is only a filler that is never compared.
    QTest::newRow("digits in a string") << QByteArray(R"({"statusCode":"200"})") << Code() << true;
    QTest::newRow("boolean") << QByteArray(R"({"statusCode":true})") << Code() << true;
    // 1e300 fits in a double but not in qint64, and C++ leaves such a conversion undefined, so the
    // decoder has to check the range and throw.
    QTest::newRow("beyond 64 bits") << QByteArray(R"({"statusCode":1e300})") << Code() << true;
}

void RecordsTest::exampleStatusCode() {
    QFETCH(QByteArray, object);
    QFETCH(std::optional<qint64>, statusCode);
    QFETCH(bool, fails);
    const Json json = Json::parse(object.toStdString());
    if (fails) {
        const QString failure = decodingFailure([&] { ContractExample::fromJson(json); });
        QVERIFY2(failure.contains("\"statusCode\""), qPrintable(failure));
        return;
    }
    QCOMPARE(ContractExample::fromJson(json).statusCode, statusCode);
}

// Required texts fall back to empty strings, while the optional path stays absent. The active flag
// follows the same rule as in a contract: true unless a JSON false says otherwise.
void RecordsTest::syncTargetDecoding() {
    const SyncTarget empty = SyncTarget::fromJson(parse("{}"));
    QCOMPARE(empty.name, QString(""));
    QCOMPARE(empty.baseUrl, QString(""));
    QCOMPARE(empty.graphqlPath, none());
    QCOMPARE(empty.active, true);
    QCOMPARE(SyncTarget::fromJson(parse(R"({"active":false})")).active, false);
    QVERIFY(!decodingFailure([] { SyncTarget::fromJson(parse(R"({"active":"yes"})")); }).isEmpty());
}

void RecordsTest::syncTargetKind_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<SyncTargetKind>("kind");
    // Only the exact word REST_OPENAPI selects restOpenapi; anything else becomes graphql. That is
    // the opposite of a contract, whose fallback is rest, so "REST" means graphql here.
    QTest::newRow("missing") << QByteArray("{}") << SyncTargetKind::graphql;
    QTest::newRow("GRAPHQL") << QByteArray(R"({"kind":"GRAPHQL"})") << SyncTargetKind::graphql;
    QTest::newRow("REST") << QByteArray(R"({"kind":"REST"})") << SyncTargetKind::graphql;
    QTest::newRow("graphql") << QByteArray(R"({"kind":"graphql"})") << SyncTargetKind::graphql;
    QTest::newRow("rest_openapi") << QByteArray(R"({"kind":"rest_openapi"})")
                                  << SyncTargetKind::graphql;
    QTest::newRow("REST_OPENAPI") << QByteArray(R"({"kind":"REST_OPENAPI"})")
                                  << SyncTargetKind::restOpenapi;
}

void RecordsTest::syncTargetKind() {
    QFETCH(QByteArray, object);
    QFETCH(SyncTargetKind, kind);
    QCOMPARE(SyncTarget::fromJson(Json::parse(object.toStdString())).kind, kind);
}

// What the create and update operations send: the fields a user edits, never
// the identity or what the backend keeps for itself.
void RecordsTest::toJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");

    // The id, corporationId and source are set on purpose, to show that toJson() leaves them out.
    // Fields without a value are sent as null instead of being dropped.
    Contract contract = Contract::fromJson(parse(
        R"({"id":"c9","corporationId":"corp","source":"INTROSPECTED","name":"Users","kind":"GRAPHQL","active":false})"));
    QTest::newRow("contract, eight keys and no identity")
        << QByteArray::fromStdString(contract.toJson().dump())
        << QByteArray(R"({"name":"Users","kind":"GRAPHQL","pathOrOperation":null,)"
                      R"("requestShape":null,"responseShape":null,"projectId":null,)"
                      R"("repositoryId":null,"active":false})");
    // The same contract is changed for the next row. The earlier row is unaffected, as it already
    // holds the dumped bytes.
    contract.pathOrOperation = "GET /users";
    // An empty shape must go out as "", not as null like the unset shape in the row before.
    contract.requestShape = "";
    // A shape is sent as a JSON string with its quotes escaped, even when its text is itself a
    // JSON object.
    contract.responseShape = "{\"a\":1}";
    contract.projectId = "p1";
    contract.repositoryId = "r1";
    contract.kind = ContractKind::rest;
    contract.active = true;
    QTest::newRow("contract, every field set")
        << QByteArray::fromStdString(contract.toJson().dump())
        << QByteArray(R"({"name":"Users","kind":"REST","pathOrOperation":"GET /users",)"
                      R"("requestShape":"","responseShape":"{\"a\":1}","projectId":"p1",)"
                      R"("repositoryId":"r1","active":true})");

    ContractExample example =
        ContractExample::fromJson(parse(R"({"id":"e1","contractId":"c1","name":"ok"})"));
    QTest::newRow("example, no contract id")
        << QByteArray::fromStdString(example.toJson().dump())
        << QByteArray(
               R"({"name":"ok","requestExample":null,"responseExample":null,"statusCode":null})");
    example.statusCode = 201;
    example.requestExample = "{}";
    QTest::newRow("example with status and request")
        << QByteArray::fromStdString(example.toJson().dump())
        << QByteArray(
               R"({"name":"ok","requestExample":"{}","responseExample":null,"statusCode":201})");

    // A target as the form builds it, although with last-run fields set.
    SyncTarget target;
    // The id and the three last-run fields are filled in only to prove that they are not sent.
    // Kind and active are left alone, so the row also pins their defaults, GRAPHQL and true.
    target.projectId = "p1";
    target.name = "users-service";
    target.baseUrl = "https://users.example";
    target.graphqlPath = "/graphql";
    target.id = "t1";
    target.lastSyncedAt = "now";
    target.lastSyncStatus = "FAILED";
    target.lastSyncError = "boom";
    QTest::newRow("sync target, no last run")
        << QByteArray::fromStdString(target.toJson().dump())
        << QByteArray(R"({"projectId":"p1","repositoryId":null,"name":"users-service",)"
                      R"("kind":"GRAPHQL","baseUrl":"https://users.example",)"
                      R"("graphqlPath":"/graphql","openapiPath":null,"authHeaderName":null,)"
                      R"("authHeaderValue":null,"active":true})");
    target.kind = SyncTargetKind::restOpenapi;
    // The header name and value reach the input as arguments of toJson(); without them, as in the
    // row above, both keys are null. Changing the kind does not remove graphqlPath from the input.
    QTest::newRow("sync target with its header")
        << QByteArray::fromStdString(
               target.toJson(QString("Authorization"), QString("Bearer s3cr3t")).dump())
        << QByteArray(R"({"projectId":"p1","repositoryId":null,"name":"users-service",)"
                      R"("kind":"REST_OPENAPI","baseUrl":"https://users.example",)"
                      R"("graphqlPath":"/graphql","openapiPath":null,)"
                      R"("authHeaderName":"Authorization","authHeaderValue":"Bearer s3cr3t",)"
                      R"("active":true})");
}

void RecordsTest::toJson() {
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    // Compares the dumped text, so the order of the keys counts as well as their values.
    QCOMPARE(json, expected);
}

void RecordsTest::syncResult_data() {
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<SyncResult>("result");
    QTest::addColumn<bool>("success");

    // The values stand in the order created, updated, deactivated, status, error. An empty answer
    // counts as a failed run with nothing changed, never as a success.
    QTest::newRow("empty") << QByteArray("{}") << SyncResult{0, 0, 0, "FAILED", std::nullopt}
                           << false;
    // Counts accept numbers with a fraction and cut it off: 1.0 becomes 1 and 2.9 becomes 2.
    QTest::newRow("success")
        << QByteArray(R"({"created":3,"updated":1.0,"deactivated":2.9,"status":"SUCCESS"})")
        << SyncResult{3, 1, 2, "SUCCESS", std::nullopt} << true;
    // The status is kept as it came, but only the upper-case word counts as success. An empty
    // error stays present instead of becoming absent.
    QTest::newRow("lower-case success") << QByteArray(R"({"status":"success","error":""})")
                                        << SyncResult{0, 0, 0, "success", QString("")} << false;
    QTest::newRow("failed with error")
        << QByteArray(R"({"created":null,"status":"FAILED","error":"unreachable"})")
        << SyncResult{0, 0, 0, "FAILED", QString("unreachable")} << false;
}

void RecordsTest::syncResult() {
    QFETCH(QByteArray, object);
    QFETCH(SyncResult, result);
    QFETCH(bool, success);
    const SyncResult decoded = SyncResult::fromJson(Json::parse(object.toStdString()));
    QVERIFY(decoded == result);
    QCOMPARE(decoded.isSuccess(), success);
    // This check does not use the row and repeats with each one. The created count is valid, so
    // the error has to come from updated, whose digits are in a string.
    const QString failure =
        decodingFailure([] { SyncResult::fromJson(parse(R"({"created":1,"updated":"2"})")); });
    QVERIFY2(failure.contains("\"updated\""), qPrintable(failure));
}

void RecordsTest::session() {
    // With only id and token given, the missing email reads as an empty text while the other three
    // fields stay absent, so a caller can tell that they were not sent.
    const IxoSession minimal = IxoSession::fromJson(parse(R"({"id":7,"token":"tok"})"));
    QCOMPARE(minimal.id, QString("7"));
    QCOMPARE(minimal.token, QString("tok"));
    QCOMPARE(minimal.email, QString(""));
    QCOMPARE(minimal.corporationId, none());
    QCOMPARE(minimal.name, none());
    QCOMPARE(minimal.avatarUrl, none());

    const IxoSession full = IxoSession::fromJson(parse(
        R"({"id":"u1","token":"t","email":"a@b.c","corporationId":"corp","name":"Ana","avatarUrl":"x"})"));
    QCOMPARE(full.corporationId, std::optional<QString>("corp"));
    QCOMPARE(full.name, std::optional<QString>("Ana"));
    QCOMPARE(full.avatarUrl, std::optional<QString>("x"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(RecordsTest)
#include "records_test.moc"
