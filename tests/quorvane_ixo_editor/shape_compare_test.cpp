// Two versions of a shape compared structurally, each change judged by who
// it breaks: clients reading a response, clients sending a request.

#include "shapes/shape_compare.h"
#include "shapes/contract_changes.h"
#include "shapes/shape_checker.h"

#include <QtTest>

#include <functional>

using namespace ixo;

// Compares two versions of a shape and checks how each change is judged: compatible, breaking for
// clients, or left for a person to look at. The same edit can get opposite verdicts depending on
// the side, since a client reads a response but has to produce a request. Most rows feed
// ShapeComparison::between and compare its changes, written as text plus verdict, with expected
// lines; the counts are then derived from those lines. Later tests cover texts that are missing or
// unreadable, the listing and depth limits, and ContractChanges, which joins the two sides of a
// contract. ShapeSide and the outcome are declared as metatypes so that they can be test data
// columns.
Q_DECLARE_METATYPE(ixo::ShapeSide)
Q_DECLARE_METATYPE(ixo::ShapeComparison::Outcome)

namespace {

// Each change as one line: its text, then its verdict in brackets.
QStringList linesOf(const ShapeComparison& comparison) {
    QStringList lines;
    for (const ShapeChange& change : comparison.changes) {
        // The verdict goes in parentheses at the end of the line. classification() counts verdicts
        // by searching for exactly this form, so the two have to change together.
        lines.append(change.text() + QStringLiteral(" (") + verdictText(change.verdict) +
                     QLatin1Char(')'));
    }
    return lines;
}

// Wraps `inner` in `depth` lists, so nested(2, "1") gives [[1]]. The inner text is a parameter so
// that two versions can differ at the very bottom only.
QByteArray nested(int depth, const QByteArray& inner) {
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// An object of many keys ("k0" to "k19", each an order object), found through
// a table rather than in place; `edit` changes its text of members.
QByteArray manyKeys(const std::function<void(QList<QByteArray>&)>& edit = {}) {
    QList<QByteArray> members;
    for (int i = 0; i < 20; ++i) {
        // Until `edit` runs, the member at index i is key "ki", which lets the rows address a key
        // by its number.
        members.append("\"k" + QByteArray::number(i) +
                       "\": {\"id\": \"ID!\", \"itens\": [{\"sku\": \"String!\", \"qtd\": 1}]}");
    }
    // The default argument is an empty std::function, and calling one throws, so it is tested
    // first. The edit works on the separate members, and join() then puts the commas right after
    // insertions and moves.
    if (edit) {
        edit(members);
    }
    return "{" + members.join(", ") + "}";
}

}  // namespace

class ShapeCompareTest : public QObject {
    Q_OBJECT

private slots:
    void classification_data();
    void classification();
    void outcomes_data();
    void outcomes();
    void countsGoOnPastTheListed();
    void deepNestingIsReadToTheLimit();
    void shapeTextsAreComparedByTheirBytes();
    void aContractsTwoShapesEachByItsDirection();
};

// Each row names a side, two versions and the full list of expected changes. An empty list means
// the versions count as the same. Many rows come in pairs that differ only in side or direction,
// which is where the verdicts turn around.
void ShapeCompareTest::classification_data() {
    QTest::addColumn<ShapeSide>("side");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QStringList>("expected");

    // Short names for the two sides, to keep the rows readable. The verdict depends on them:
    // widening a type is harmless in a request and breaks readers of a response.
    const auto response = ShapeSide::response;
    const auto request = ShapeSide::request;

    // Fields removed and added.
    QTest::newRow("response: field removed")
        << response << QByteArray(R"({"a": "Int!", "b": "String"})")
        << QByteArray(R"({"a": "Int!"})")
        << QStringList{"Response: $.b: campo removido (quebra clientes)"};
    // The same edit breaks a response, but here it is only marked to be checked: the shape alone
    // does not tell whether the server still accepts a field it no longer lists.
    QTest::newRow("request: field removed")
        << request << QByteArray(R"({"a": "Int!", "b": "String"})")
        << QByteArray(R"({"a": "Int!"})")
        << QStringList{"Request: $.b: campo removido (a conferir)"};
    // Even "String!" is harmless here, since the mark is a promise by the server and clients that
    // do not know the key can pass over it.
    QTest::newRow("response: field added, even a required one")
        << response << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1, "b": "String!"})")
        << QStringList{"Response: $.b: campo novo (compatível)"};
    // Clients already in use do not send "b", and the exclamation mark demands it, so their
    // requests would no longer match the shape.
    QTest::newRow("request: required field added")
        << request << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1, "b": "String!"})")
        << QStringList{"Request: $.b: campo novo obrigatório (quebra clientes)"};
    // An object written out as a value carries no mark of being optional, so it counts as
    // required. It is reported once, at $.b, without a further change for the key inside it.
    QTest::newRow("request: required field added, a plain value")
        << request << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1, "b": {"c": true}})")
        << QStringList{"Request: $.b: campo novo obrigatório (quebra clientes)"};
    // Four ways of allowing null, each of which also lets the field be left out: a GraphQL name
    // without "!", a trailing "?", a bare null, and null as one of several alternatives.
    QTest::newRow("request: optional fields added (GraphQL, ?, null, | null)")
        << request << QByteArray(R"({"a": 1})")
        << QByteArray(R"({"a": 1, "b": "String", "c": "string?", "d": null, "e": "number | null"})")
        << QStringList{"Request: $.b: campo novo opcional (compatível)",
                       "Request: $.c: campo novo opcional (compatível)",
                       "Request: $.d: campo novo opcional (compatível)",
                       "Request: $.e: campo novo opcional (compatível)"};

    // Types changed, inside lists.
    QTest::newRow("response: type changed in a list's elements")
        << response << QByteArray(R"({"items": [{"total": "number"}]})")
        << QByteArray(R"({"items": [{"total": "string"}]})")
        << QStringList{"Response: $.items[].total: número → texto (quebra clientes)"};
    // The shape values are 0 and "text", not type names on both sides, yet the change is the same
    // number to text. A one-element list gives the path [] instead of an index, because it
    // describes all its elements.
    QTest::newRow("request: type changed")
        << request << QByteArray(R"({"items": [{"total": 0}]})")
        << QByteArray(R"({"items": [{"total": "text"}]})")
        << QStringList{"Request: $.items[].total: número → texto (quebra clientes)"};
    // Clients that could read a text or a number can still read a text, so giving less than before
    // is compatible in a response.
    QTest::newRow("response: narrowed (ID to String) breaks nobody")
        << response << QByteArray(R"({"id": "ID!"})") << QByteArray(R"({"id": "String!"})")
        << QStringList{"Response: $.id: texto ou número → texto (compatível)"};
    // The same narrowing on the way in refuses the numbers that clients were allowed to send.
    QTest::newRow("request: narrowed (ID to String) breaks clients")
        << request << QByteArray(R"({"id": "ID!"})") << QByteArray(R"({"id": "String!"})")
        << QStringList{"Request: $.id: texto ou número → texto (quebra clientes)"};
    QTest::newRow("request: widened takes what it took")
        << request << QByteArray(R"({"id": "String!"})") << QByteArray(R"({"id": "ID!"})")
        << QStringList{"Request: $.id: texto → texto ou número (compatível)"};
    // Both types are numbers, so the message uses the names as written to show what changed. A
    // client that reads integers may now receive a fraction.
    QTest::newRow("response: Int to Float")
        << response << QByteArray(R"({"n": "Int!"})") << QByteArray(R"({"n": "Float!"})")
        << QStringList{"Response: $.n: Int → Float (quebra clientes)"};
    QTest::newRow("response: Float to Int")
        << response << QByteArray(R"({"n": "Float!"})") << QByteArray(R"({"n": "Int!"})")
        << QStringList{"Response: $.n: Float → Int (compatível)"};
    // Lower-case spellings follow the same rule and appear in the message as they were written.
    // Whole numbers remain valid where fractions are accepted, so a request is not broken.
    QTest::newRow("request: Int to Float")
        << request << QByteArray(R"({"n": "int"})") << QByteArray(R"({"n": "double"})")
        << QStringList{"Request: $.n: int → double (compatível)"};
    QTest::newRow("request: Float to Int")
        << request << QByteArray(R"({"n": "Float!"})") << QByteArray(R"({"n": "Int!"})")
        << QStringList{"Request: $.n: Float → Int (quebra clientes)"};
    // "str", "boolean" and "integer" are read as the same types as their counterparts, and "PAID"
    // and "OPEN" both stand for a text, so a changed sample value is no change of shape.
    QTest::newRow("spellings of one type are no change")
        << response << QByteArray(R"({"a": "string", "b": "bool", "c": "Int!", "d": "PAID"})")
        << QByteArray(R"({"a": "str", "b": "boolean", "c": "integer", "d": "OPEN"})")
        << QStringList{};

    // Nullability by "!" and "?".
    QTest::newRow("response: made nullable")
        << response << QByteArray(R"({"a": "Int!"})") << QByteArray(R"({"a": "Int"})")
        << QStringList{"Response: $.a: número → número ou null (quebra clientes)"};
    // A lower-case name takes no null by itself, so adding "?" widens it just as dropping "!" does
    // for a GraphQL name in the row above.
    QTest::newRow("response: made nullable by ?")
        << response << QByteArray(R"({"a": "string"})") << QByteArray(R"({"a": "string?"})")
        << QStringList{"Response: $.a: texto → texto ou null (quebra clientes)"};
    QTest::newRow("response: made non-null")
        << response << QByteArray(R"({"a": "Int"})") << QByteArray(R"({"a": "Int!"})")
        << QStringList{"Response: $.a: número ou null → número (compatível)"};
    QTest::newRow("request: made nullable")
        << request << QByteArray(R"({"a": "Int!"})") << QByteArray(R"({"a": "Int"})")
        << QStringList{"Request: $.a: número → número ou null (compatível)"};
    // The reverse of a widening: clients that sent null or left the field out no longer satisfy
    // the shape.
    QTest::newRow("request: made required")
        << request << QByteArray(R"({"a": "string?"})") << QByteArray(R"({"a": "string"})")
        << QStringList{"Request: $.a: texto ou null → texto (quebra clientes)"};

    // GraphQL list wrappers and "__type".
    QTest::newRow("response: list itself made nullable")
        << response << QByteArray(R"({"x": "[Int!]!"})") << QByteArray(R"({"x": "[Int!]"})")
        << QStringList{"Response: $.x: lista → lista ou null (quebra clientes)"};
    // Compared with the row above, only the inner mark is dropped, so the change is reported for
    // the elements at $.x[] and not for the list at $.x.
    QTest::newRow("response: list elements made nullable")
        << response << QByteArray(R"({"x": "[Int!]!"})") << QByteArray(R"({"x": "[Int]!"})")
        << QStringList{"Response: $.x[]: número → número ou null (quebra clientes)"};
    // When the kinds differ there is no inside to compare, so one change at $.x covers it and
    // nothing is said about $.x[].
    QTest::newRow("response: a list became a single value")
        << response << QByteArray(R"({"x": "[Int!]!"})") << QByteArray(R"({"x": "Int!"})")
        << QStringList{"Response: $.x: lista → número (quebra clientes)"};
    // The comparison goes on below an object that became nullable: first the elements themselves,
    // then the key inside them whose type changed. The brackets in "__type" are what put [] in the
    // path.
    QTest::newRow("response: __type's elements made nullable, a key changed inside")
        << response
        << QByteArray(R"({"orders": {"__type": "[Order!]!", "id": "ID!", "total": "Int!"}})")
        << QByteArray(R"({"orders": {"__type": "[Order]!", "id": "ID!", "total": "String!"}})")
        << QStringList{"Response: $.orders[]: objeto → objeto ou null (quebra clientes)",
                       "Response: $.orders[].total: número → texto (quebra clientes)"};
    QTest::newRow("request: __type made optional")
        << request << QByteArray(R"({"input": {"__type": "OrderInput!", "id": "ID!"}})")
        << QByteArray(R"({"input": {"__type": "OrderInput", "id": "ID!"}})")
        << QStringList{"Request: $.input: objeto → objeto ou null (compatível)"};
    // The keys are the same under both names, so there is no structural difference. The rename is
    // still shown, as something to check rather than as a break.
    QTest::newRow("object type renamed")
        << response << QByteArray(R"({"o": {"__type": "Order!", "id": "ID!"}})")
        << QByteArray(R"({"o": {"__type": "Purchase!", "id": "ID!"}})")
        << QStringList{"Response: $.o: Order → Purchase (a conferir)"};
    QTest::newRow("a type only named, renamed")
        << response << QByteArray(R"({"price": "Money!"})") << QByteArray(R"({"price": "Price!"})")
        << QStringList{"Response: $.price: Money → Price (a conferir)"};
    // Nothing is known of what Money holds, so whether an object with "amount" is the same thing
    // cannot be decided. The verdict is left open even though null is no longer allowed.
    QTest::newRow("a type only named, spelled out")
        << request << QByteArray(R"({"price": "Money"})")
        << QByteArray(R"({"price": {"amount": 1}})")
        << QStringList{"Request: $.price: Money ou null → objeto (a conferir)"};
    // A known type made nullable in a response counts as breaking, but for a type that is only
    // named the verdict stays open.
    QTest::newRow("a type only named, in a list, made nullable")
        << response << QByteArray(R"(["Money!"])") << QByteArray(R"(["Money"])")
        << QStringList{"Response: $[]: Money → Money ou null (a conferir)"};

    // Unions and lists whose inside is said in one version only.
    QTest::newRow("union became an object")
        << response << QByteArray(R"({"r": {"__type": "Result!", "__union": "A | B"}})")
        << QByteArray(R"({"r": {"__type": "Result!", "id": "ID!"}})")
        << QStringList{"Response: $.r: união de objetos → objeto de 1 chave (a conferir)"};
    // The list of names in "__union" is not compared: with a union on both sides, a third member
    // gives no change.
    QTest::newRow("union to union")
        << response << QByteArray(R"({"r": {"__type": "R", "__union": "A | B"}})")
        << QByteArray(R"({"r": {"__type": "R", "__union": "A | B | C"}})") << QStringList{};
    // An empty list says nothing about its elements, so the new version may be a restriction or
    // only a better description. It goes to be checked instead of being judged.
    QTest::newRow("any list became a list of texts")
        << response << QByteArray(R"({"tags": []})") << QByteArray(R"({"tags": ["string"]})")
        << QStringList{"Response: $.tags: qualquer lista → lista de texto (a conferir)"};
    QTest::newRow("any object became one with keys")
        << request << QByteArray(R"({"meta": {}})") << QByteArray(R"({"meta": {"a": 1, "b": 2}})")
        << QStringList{"Request: $.meta: qualquer objeto → objeto de 2 chaves (a conferir)"};
    // With more than one element the list is read by position, so the path has the index [1] where
    // a list described by one element would have [].
    QTest::newRow("fixed-length list, one place changed")
        << response << QByteArray(R"({"p": [1, "string"]})") << QByteArray(R"({"p": [1, true]})")
        << QStringList{"Response: $.p[1]: texto → booleano (quebra clientes)"};
    // A different length is reported as one change at the list itself. The places both versions
    // share are alike here, and the third is not listed as a new field.
    QTest::newRow("fixed-length list, longer")
        << response << QByteArray(R"({"p": [1, 2]})") << QByteArray(R"({"p": [1, 2, 3]})")
        << QStringList{"Response: $.p: lista de 2 elementos → lista de 3 elementos (a conferir)"};
    // A null in a shape means any value, so this narrows what the response may hold, and narrowing
    // is compatible for readers. The next row is the same step backwards and breaks them.
    QTest::newRow("null (any value) became a number, response")
        << response << QByteArray(R"({"v": null})") << QByteArray(R"({"v": 1})")
        << QStringList{"Response: $.v: qualquer valor → número (compatível)"};
    QTest::newRow("a number became null (any value), response")
        << response << QByteArray(R"({"v": 1})") << QByteArray(R"({"v": null})")
        << QStringList{"Response: $.v: número → qualquer valor (quebra clientes)"};

    // GraphQL answers and requests written whole in one version only.
    QTest::newRow("answer wrapper in the older version")
        << response << QByteArray(R"({"data": {"orders": [{"total": "Int"}]}})")
        << QByteArray(R"([{"total": "String"}])")
        << QStringList{"Response: $[].total: número ou null → texto ou null (quebra clientes)"};
    // The newer version has the envelope this time, and the path shows it as $.data.orders.
    // Together with the row above, where the path starts at $[], this pins that paths are written
    // for the newer version. The "errors" beside "data" is not reported as added.
    QTest::newRow("answer wrapper in the newer version")
        << response << QByteArray(R"([{"total": "Int"}])")
        << QByteArray(R"({"data": {"orders": [{"total": "Int"}, "x"]}, "errors": []})")
        << QStringList{
               "Response: $.data.orders: lista de objeto → lista de 2 elementos (a conferir)"};
    // The older request is a whole GraphQL call, so its "variables" are what gets compared with
    // the plain newer shape. "id" matches and only the required "n" is new.
    QTest::newRow("request wrapper")
        << request
        << QByteArray(R"({"query": "query Q($id: ID!) { q }", "variables": {"id": "ID!"}})")
        << QByteArray(R"({"id": "ID!", "n": "Int!"})")
        << QStringList{"Request: $.n: campo novo obrigatório (quebra clientes)"};
    // When both versions have the envelope nothing is taken off, and "data" is an ordinary key in
    // the path.
    QTest::newRow("both wrapped: compared as they are")
        << response << QByteArray(R"({"data": {"a": "Int!"}})")
        << QByteArray(R"({"data": {"a": "Int"}})")
        << QStringList{"Response: $.data.a: número → número ou null (quebra clientes)"};

    // Keys as the checker reads them.
    QTest::newRow("a key given twice counts with its last value")
        << response << QByteArray(R"({"a": "Int", "a": "String"})")
        << QByteArray(R"({"a": "String"})") << QStringList{};
    QTest::newRow("key order and spaces are no change")
        << response << QByteArray("{\"a\": 1, \"b\": [\"string\"]}")
        << QByteArray("{\r\n  \"b\" : [ \"string\" ],\r\n  \"a\" : 2\r\n}") << QStringList{};
    // An object that lost all its keys is reported as one change to "any object", not as a removal
    // for each key. The key x-y cannot follow a dot, so the path has it quoted in brackets.
    QTest::newRow("keys that are no identifier are quoted")
        << response << QByteArray(R"({"x-y": {"a\"b": 1}})") << QByteArray(R"({"x-y": {}})")
        << QStringList{R"(Response: $["x-y"]: objeto de 1 chave → qualquer objeto (a conferir))"};
    // Three edits, two changes: sku of k12 becomes a number, "novo" is added, and k3 moves to the
    // end, which is no change.
    QTest::newRow("many keys: one changed, one added, one moved")
        << response << manyKeys() << manyKeys([](QList<QByteArray>& members) {
               // The order of these steps matters. Index 12 is k12 only until the insertion shifts
               // it, while index 3 is still k3 afterwards because the insertion is behind it.
               // "novo" now stands before k12 in the text but is expected after it, since added
               // keys are listed after changes to existing ones.
               members[12].replace("String!", "Int!");
               members.insert(5, R"("novo": "Boolean!")");
               members.append(members.takeAt(3));
           })
        << QStringList{"Response: $.k12.itens[].sku: texto → número (quebra clientes)",
                       "Response: $.novo: campo novo (compatível)"};
    // The older version has k7 twice: first "Int!", inserted at index 2, then the original object.
    // Taking the first would make both versions "Int!" and hide the change; taking the last gives
    // object to number.
    QTest::newRow("many keys: one given twice counts with its last value")
        << response
        << manyKeys([](QList<QByteArray>& members) { members.insert(2, R"("k7": "Int!")"); })
        << manyKeys([](QList<QByteArray>& members) { members[7] = R"("k7": "Int!")"; })
        << QStringList{"Response: $.k7: objeto → número (quebra clientes)"};
    // Plain numbers and booleans in a shape stand for their types, so different values at each
    // depth still make the same shape.
    QTest::newRow("numbers and booleans alike but for their values")
        << response << QByteArray(R"({"p": [1, true, {"q": [2.5, false]}]})")
        << QByteArray(R"({"p": [-7, false, {"q": [3, true]}]})") << QStringList{};
    // The only real difference is deep inside values that otherwise match byte for byte. It must
    // be found, and null to true is a change from any value to a boolean, not one between two
    // plain values.
    QTest::newRow("null became true inside values otherwise alike")
        << response << QByteArray(R"({"l": [{"x": null, "y": [1, "a"]}], "z": 1})")
        << QByteArray(R"({"l": [{"x": true, "y": [1, "a"]}], "z": 1})")
        << QStringList{"Response: $.l[].x: qualquer valor → booleano (compatível)"};
    // Everything up to the last inner key is alike, so a comparison that stopped early on the
    // matching start would miss the dropped null at $.a.b[1].d.
    QTest::newRow("a change at the end of values alike up to it")
        << response << QByteArray(R"({"a": {"b": [1, {"c": "x", "d": "Int"}]}, "e": 1})")
        << QByteArray(R"({"a": {"b": [1, {"c": "x", "d": "Int!"}]}, "e": 1})")
        << QStringList{"Response: $.a.b[1].d: número ou null → número (compatível)"};
    // The huge number is still a number, so "big" does not change, and its presence must not keep
    // the change of "a" from being found.
    QTest::newRow("numbers beyond 64 bits in one version (the careful reader)")
        << response << QByteArray(R"({"a": 1, "big": 123456789012345678901234567890})")
        << QByteArray(R"({"a": "string", "big": 1})")
        << QStringList{"Response: $.a: número → texto (quebra clientes)"};
}

// The expected counts are computed from the expected lines, so a row needs only its list. This
// works because no row comes near the listing limit, where `count` would exceed the lines.
void ShapeCompareTest::classification() {
    QFETCH(ShapeSide, side);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QStringList, expected);

    const ShapeComparison comparison = ShapeComparison::between(side, before, after);
    QCOMPARE(linesOf(comparison), expected);
    QCOMPARE(comparison.count, expected.size());
    // filter() keeps the lines containing the bracketed verdict, so these figures check the
    // comparison's own counters against the verdicts shown.
    QCOMPARE(comparison.breaking, expected.filter(QStringLiteral("(quebra clientes)")).size());
    QCOMPARE(comparison.toCheck, expected.filter(QStringLiteral("(a conferir)")).size());
    QCOMPARE(comparison.outcome, expected.isEmpty() ? ShapeComparison::Outcome::same
                                                    : ShapeComparison::Outcome::changed);
}

// Covers pairs that cannot be compared key by key. Each gives either nothing or a single change at
// the root, and the rows tell apart "no shape", "not JSON" and "the same text".
void ShapeCompareTest::outcomes_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<ShapeComparison::Outcome>("outcome");
    QTest::addColumn<QString>("line");

    using Outcome = ShapeComparison::Outcome;
    // A text of blanks and line ends counts as no shape, just like an empty one, so the two are
    // the same.
    QTest::newRow("no shape in either")
        << QByteArray() << QByteArray(" \r\n") << Outcome::same << QString();
    // Equal texts are the same before the question of JSON arises; otherwise an untouched broken
    // shape would be reported as a change.
    QTest::newRow("the same text that is no JSON")
        << QByteArray("{oops") << QByteArray("{oops") << Outcome::same << QString();
    // "{}" is a shape, if a loose one, and not the same as having none, so the step from nothing
    // to "{}" is reported.
    QTest::newRow("a shape where there was none")
        << QByteArray() << QByteArray("{}") << Outcome::changed
        << QStringLiteral("Response: $: sem shape → shape (a conferir)");
    QTest::newRow("a shape taken away")
        << QByteArray("{}") << QByteArray("") << Outcome::changed
        << QStringLiteral("Response: $: shape → sem shape (a conferir)");
    QTest::newRow("older no JSON")
        << QByteArray("{\"a\":") << QByteArray("{}") << Outcome::notJson
        << QStringLiteral("Response: $: a versão anterior não é JSON (a conferir)");
    QTest::newRow("newer no JSON")
        << QByteArray("{}") << QByteArray("free text") << Outcome::notJson
        << QStringLiteral("Response: $: a nova versão não é JSON (a conferir)");
    QTest::newRow("neither JSON") << QByteArray("a") << QByteArray("b") << Outcome::notJson
                                  << QStringLiteral(
                                         "Response: $: nenhuma das versões é JSON (a conferir)");
    // The length 11 is given because the NUL at the eighth byte would otherwise end the text
    // there. The older text as a whole is refused for it, so the outcome names that version.
    QTest::newRow("a NUL in a string")
        << QByteArray("{\"a\":\"x\0y\"}", 11) << QByteArray("{\"a\":\"xy\"}") << Outcome::notJson
        << QStringLiteral("Response: $: a versão anterior não é JSON (a conferir)");
    QTest::newRow("not UTF-8") << QByteArray("{\"a\":\"\xff\"}") << QByteArray("{\"a\":\"x\"}")
                               << Outcome::notJson
                               << QStringLiteral(
                                      "Response: $: a versão anterior não é JSON (a conferir)");
    // One level past the limit makes a text that is otherwise valid JSON count as unreadable, with
    // the same message as broken JSON.
    QTest::newRow("nested past the limit")
        << nested(int(ShapeChecker::kMaxDepth) + 1, "1") << QByteArray("[1]") << Outcome::notJson
        << QStringLiteral("Response: $: a versão anterior não é JSON (a conferir)");
}

void ShapeCompareTest::outcomes() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(ShapeComparison::Outcome, outcome);
    QFETCH(QString, line);

    const ShapeComparison comparison = ShapeComparison::between(ShapeSide::response, before, after);
    QCOMPARE(comparison.outcome, outcome);
    // A row with no expected text means no changes at all, not one change with an empty text,
    // hence the two kinds of list.
    QCOMPARE(linesOf(comparison), line.isEmpty() ? QStringList{} : QStringList{line});
    // Without two readable shapes no verdict can be reached, so each reported change must be one
    // to check. For the rows with no change both numbers are zero.
    QCOMPARE(comparison.toCheck, comparison.count);  // never judged compatible
}

// None of the 600 old keys survives and one new key appears, which gives 601 changes. Removals
// break a response and the addition does not, so 600 of them are breaking.
void ShapeCompareTest::countsGoOnPastTheListed() {
    QByteArray before = "{";
    for (int i = 0; i < 600; ++i) {
        before += (i ? ",\"k" : "\"k") + QByteArray::number(i) + "\": 1";
    }
    before += "}";
    const ShapeComparison comparison =
        ShapeComparison::between(ShapeSide::response, before, QByteArray("{\"other\": 1}"));
    QCOMPARE(comparison.count, 601);
    QCOMPARE(comparison.breaking, 600);
    // Only the stored changes are cut off at the limit; both counters above go on past it. The
    // list must begin with the first removed key, so it holds the earliest changes.
    QCOMPARE(comparison.changes.size(), ShapeComparison::kMaxListed);
    QCOMPARE(comparison.changes.first().text(), QStringLiteral("Response: $.k0: campo removido"));
}

// Stays just inside the depth limit, so both versions are still read, and puts the only difference
// in the innermost value. The depth is derived from the constant and follows it if it changes.
void ShapeCompareTest::deepNestingIsReadToTheLimit() {
    const int depth = int(ShapeChecker::kMaxDepth) - 2;
    const ShapeComparison comparison = ShapeComparison::between(
        ShapeSide::response, nested(depth, "\"Int!\""), nested(depth, "\"Int\""));
    QCOMPARE(comparison.outcome, ShapeComparison::Outcome::changed);
    QCOMPARE(comparison.breaking, 1);
    QString path = QStringLiteral("$");
    // Each one-element list adds [] to the path, so the expected path has one pair for each level.
    for (int i = 0; i < depth; ++i) {
        path += QStringLiteral("[]");
    }
    QCOMPARE(comparison.changes.first().path, path);
}

void ShapeCompareTest::shapeTextsAreComparedByTheirBytes() {
    // A shape's text as kept from the answer; none and empty are both no shape.
    const ShapeText was = ShapeText::fromUtf8("{\"nome\": \"String!\", \"preço\": \"Float!\"}");
    // "preço" is gone from the newer text. Its bytes are UTF-8 on the way in, and the path below
    // has to give the key back as the same characters.
    const ShapeText is = ShapeText::fromUtf8("{\"nome\": \"String!\"}");
    const ShapeComparison comparison = ShapeComparison::between(ShapeSide::response, was, is);
    // The key contains a letter outside ASCII, so the path has it quoted in brackets and not after
    // a dot.
    QCOMPARE(linesOf(comparison),
             QStringList{R"(Response: $["preço"]: campo removido (quebra clientes))"});
    // One ShapeText is default-built and the other made from an empty text. Treating them as
    // different would report a shape as added or taken away where there was none.
    QVERIFY(ShapeComparison::between(ShapeSide::request, ShapeText(), ShapeText::fromUtf8(""))
                .isSame());
}

void ShapeCompareTest::aContractsTwoShapesEachByItsDirection() {
    // The same change in both shapes: a field added that must be given.
    Contract before;
    // The request starts with "id" alone, while the response also has "total", which the newer
    // version drops, so the two sides do not produce the same list.
    before.requestShape = ShapeText::fromUtf8("{\"id\": \"ID!\"}");
    before.responseShape = ShapeText::fromUtf8("{\"id\": \"ID!\", \"total\": \"Int!\"}");
    // Copies the whole contract and then replaces both shapes, so the shapes are all that differs
    // between the two versions.
    Contract after = before;
    after.requestShape = ShapeText::fromUtf8("{\"id\": \"ID!\", \"moeda\": \"String!\"}");
    after.responseShape = ShapeText::fromUtf8("{\"id\": \"ID!\", \"moeda\": \"String!\"}");

    const ContractChanges changes = ContractChanges::between(before, after);
    QStringList lines;
    for (const ShapeChange& change : changes.changes()) {
        lines.append(change.text() + QStringLiteral(" (") + verdictText(change.verdict) +
                     QLatin1Char(')'));
    }
    // The request's changes come first, then the response's, and within a side removals come
    // before additions. The same new "moeda" breaks the request, where clients must now send it,
    // and is compatible in the response.
    QCOMPARE(lines, (QStringList{"Request: $.moeda: campo novo obrigatório (quebra clientes)",
                                 "Response: $.total: campo removido (quebra clientes)",
                                 "Response: $.moeda: campo novo (compatível)"}));
    // The two are the request's new required field and the response's removed "total", one from
    // each side, so the counter has to add up both comparisons.
    QCOMPARE(changes.breaking(), 2);
    QCOMPARE(changes.breakingChanges().size(), 2);
    // A contract compared with itself gives no changes on either side.
    QCOMPARE(ContractChanges::between(after, after).count(), 0);
}

QTEST_GUILESS_MAIN(ShapeCompareTest)
#include "shape_compare_test.moc"
