// The checks behind the editor's JSON hints, on their own: where a text meant
// as JSON goes wrong, how an example compares with its shape, and the line
// diff of two shapes.

#include "json/json_document.h"
#include "json/json_mistake.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "shapes/example_checker.h"
#include "shapes/line_diff.h"
#include "shapes/shape_checker.h"
#include "shapes/shape_fit.h"

#include <QtTest>

#include <string>

using namespace ixo;

// Runs table-driven Qt tests over three pieces of shape checking: finding the first mistake in a
// text meant as JSON, comparing an example with its shape, and diffing two texts line by line. The
// `_data` slots lay out rows of input and expected output, and the slot of the same name fetches
// one row by column name and compares. Helpers in the unnamed namespace turn results into plain
// strings, so a row states the exact Portuguese wording, the path and the order of what is
// reported. Rows share no state, but wording, positions and order are all pinned, so a change to a
// message or to the order of a walk shows up here. ShapeFit::Outcome is declared as a metatype
// because it travels through a test data column.
Q_DECLARE_METATYPE(ixo::ShapeFit::Outcome)

namespace {

// Lists and objects nested `depth` levels: [[[...]]] or {"a":{"a":...}}.
QByteArray nested(int depth, bool objects = false) {
    // Built with two flat loops rather than recursion, so asking for 10,000 levels costs no stack
    // in the test itself. For depth 2 with objects the result is {"a":{"a":1}}.
    QByteArray text;
    for (int i = 0; i < depth; ++i) {
        text += objects ? "{\"a\":" : "[";
    }
    // The innermost value is the only digit in the text. The row with a difference at the bottom
    // relies on that when it replaces "1" to alter just that value.
    text += "1";
    for (int i = 0; i < depth; ++i) {
        text += objects ? "}" : "]";
    }
    return text;
}

// Keeps the order in which the differences were found, so comparing the result with a row's list
// checks order as well as wording.
QStringList linesOf(const ShapeFit& fit) {
    QStringList lines;
    for (const ShapeDifference& d : fit.differences) {
        lines.append(d.text());
    }
    return lines;
}

// Writes a diff with a two-character mark before each line: blanks for kept, "- " for removed, "+
// " for added. A gap has no text of its own and shows as an ellipsis, so the expected excerpts can
// be read as they would appear.
QString diffText(const QList<LineDiff::Line>& lines) {
    QString text;
    for (const LineDiff::Line& line : lines) {
        // There is no default case: a kind added to LineDiff::Kind without a case here would come
        // out as a bare line end.
        switch (line.kind) {
            case LineDiff::Kind::same:
                text += QStringLiteral("  ") + line.text;
                break;
            case LineDiff::Kind::removed:
                text += QStringLiteral("- ") + line.text;
                break;
            case LineDiff::Kind::added:
                text += QStringLiteral("+ ") + line.text;
                break;
            case LineDiff::Kind::gap:
                text += QStringLiteral("  \u2026");
                break;
        }
        // The line end is added here for each kind, gaps included, which is why an expected
        // excerpt closes with \n even when the compared text has none.
        text += QLatin1Char('\n');
    }
    return text;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs each one as a test, except
// those ending in _data, which it calls first to fill the table for their partner. Renaming one of
// a pair without the other leaves the test without its rows.
class ShapeChecksTest : public QObject {
    Q_OBJECT
private slots:
    void meantAsJson_data();
    void meantAsJson();
    void mistakes_data();
    void mistakes();
    void fit_data();
    void fit();
    void differencesAreListedUpToTheLimitAndCounted();
    void exampleChecker_data();
    void exampleChecker();
    void lineDiff_data();
    void lineDiff();
    void lineDiffOfLargeTextsPastTheEditLimit();
};

// The question is what the writer was aiming at, not whether the text is valid: an unfinished "{"
// counts as meant as JSON, because it opens an object.
void ShapeChecksTest::meantAsJson_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("meant");
    QTest::newRow("object") << "{" << true;
    QTest::newRow("list after blanks and lines") << " \n\t [1," << true;
    // A quoted text alone is valid JSON, yet the answer is false: only an opening { or [ among
    // these rows gives true.
    QTest::newRow("a lone value") << "\"string\"" << false;
    QTest::newRow("free text") << "id: string" << false;
    QTest::newRow("empty") << "" << false;
    // U+00A0 is not whitespace in JSON's own grammar, but it is skipped before the first bracket
    // is looked for, so the text still counts as meant as JSON.
    QTest::newRow("no-break space before") << QStringLiteral("\u00a0{") << true;
}

void ShapeChecksTest::meantAsJson() {
    QFETCH(QString, text);
    QFETCH(bool, meant);
    QCOMPARE(JsonMistake::meantAsJson(text), meant);
}

// Each row gives the bytes and the full message expected. Lines and columns start at 1, and the
// position is that of the character where reading could not go on, or of the opening quote for a
// text left unclosed.
void ShapeChecksTest::mistakes_data() {
    QTest::addColumn<QByteArray>("text");
    // Empty: no mistake.
    QTest::addColumn<QString>("said");

    QTest::newRow("JSON") << QByteArray("{\"a\": [1, 2.5, true, null]}") << QString();
    QTest::newRow("missing comma between members")
        << QByteArray("{\n  \"a\": 1\n  \"b\": 2\n}")
        << "JSON inválido na linha 3, coluna 3: falta uma vírgula";
    QTest::newRow("missing comma in a list")
        << QByteArray("[1 2]") << "JSON inválido na linha 1, coluna 4: falta uma vírgula";
    QTest::newRow("comma before }")
        << QByteArray("{\"a\": 1,\n}")
        << "JSON inválido na linha 2, coluna 1: vírgula sobrando antes de }";
    QTest::newRow("comma before ]")
        << QByteArray("[1, ]") << "JSON inválido na linha 1, coluna 5: vírgula sobrando antes de ]";
    QTest::newRow("key without quotes")
        << QByteArray("{id: 1}")
        << "JSON inválido na linha 1, coluna 2: a chave precisa estar entre aspas duplas";
    QTest::newRow("single quotes")
        << QByteArray("{\"a\": 'x'}")
        << "JSON inválido na linha 1, coluna 7: aspas simples: JSON usa aspas duplas";
    QTest::newRow("no colon")
        << QByteArray("{\"a\" 1}")
        << "JSON inválido na linha 1, coluna 6: falta dois-pontos depois da chave";
    QTest::newRow("unknown word")
        << QByteArray("{\"a\": tru}")
        << "JSON inválido na linha 1, coluna 7: palavra desconhecida (use true, false, null ou "
           "um texto entre aspas)";
    QTest::newRow("line break inside a text")
        << QByteArray("{\"a\": \"x\ny\"}")
        << "JSON inválido na linha 1, coluna 9: quebra de linha dentro de um texto (escreva \\n)";
    // A closing bracket is matched against the innermost one open. The list opened at column 7 is
    // still open when } comes at column 12, so the message names both kinds.
    QTest::newRow("wrong closing bracket")
        << QByteArray("{\"a\": [1, 2}")
        << "JSON inválido na linha 1, coluna 12: } fecha um objeto, mas o que está aberto é uma "
           "lista";
    // When the text ends too early the position is one past its last character: {"a": 1 has 7
    // characters, so the column is 8.
    QTest::newRow("unclosed object")
        << QByteArray("{\"a\": 1")
        << "JSON inválido na linha 1, coluna 8: falta fechar um objeto com }";
    QTest::newRow("ends before a value")
        << QByteArray("[1,")
        << "JSON inválido na linha 1, coluna 4: o texto acaba antes de um valor";
    // Unlike the unclosed object above, this points back to column 2, where the quote was opened,
    // rather than to the end of the text.
    QTest::newRow("unclosed text")
        << QByteArray("[\"abc")
        << "JSON inválido na linha 1, coluna 2: falta fechar as aspas de um texto";
    QTest::newRow("text after the end")
        << QByteArray("{} {}")
        << "JSON inválido na linha 1, coluna 4: texto a mais depois do fim do JSON";
    QTest::newRow("comment") << QByteArray("[1, // um\n2]")
                             << "JSON inválido na linha 1, coluna 5: JSON não aceita comentários";
    // The minus sign at column 2 starts a number properly; the mistake is the character after it,
    // where a digit has to follow.
    QTest::newRow("bad number") << QByteArray("[-]")
                                << "JSON inválido na linha 1, coluna 3: número mal escrito";
    // Columns count characters, not bytes; every line end starts a line.
    QTest::newRow("columns in characters")
        << QByteArray("{\"ação\": 1 2}")
        << "JSON inválido na linha 1, coluna 12: falta uma vírgula";
    QTest::newRow("CR LF, lone CR and U+2028 end lines")
        << QByteArray("[1,\r\n2,\r\"\xe2\x80\xa8\",\n 4 5]")
        << "JSON inválido na linha 5, coluna 4: falta uma vírgula";
    // A byte that cannot be decoded is reported at its own position, column 3, after the bracket
    // and the quote.
    QTest::newRow("not UTF-8")
        << QByteArray("[\"\xff\"]")
        << "JSON inválido na linha 1, coluna 3: um caractere que não é UTF-8";
    // A NUL byte is a mistake wherever it stands, and nothing after it is skipped.
    QTest::newRow("NUL after a value")
        << QByteArray("123\0", 4)
        << "JSON inválido na linha 1, coluna 4: caractere nulo (U+0000) fora de um texto";
    // The length is passed because the constructor taking only a char pointer would stop at the
    // NUL and leave a valid object. Seven characters make up {"a":1}, so the NUL is column 8, and
    // it is named rather than the xyz after it. The other NUL rows need their lengths for the same
    // reason.
    QTest::newRow("NUL and more after an object")
        << QByteArray("{\"a\":1}\0xyz", 11)
        << "JSON inválido na linha 1, coluna 8: caractere nulo (U+0000) fora de um texto";
    QTest::newRow("NUL where a value belongs")
        << QByteArray("[1,\n\0]", 6)
        << "JSON inválido na linha 2, coluna 1: caractere nulo (U+0000) fora de um texto";
    // Inside quotes the NUL falls under the rule for control characters, so the wording differs
    // from that of a NUL between values.
    QTest::newRow("NUL inside a text")
        << QByteArray("[\"a\0b\"]", 7)
        << "JSON inválido na linha 1, coluna 4: caractere de controle dentro de um texto";
    // The first mistake in reading order is the one reported: the missing comma at column 4 comes
    // before the NUL at the end.
    QTest::newRow("a mistake before a NUL")
        << QByteArray("[1 2]\0", 6) << "JSON inválido na linha 1, coluna 4: falta uma vírgula";
    // Bad input: each gives a readable result or nothing.
    QTest::newRow("number beyond a double")
        << QByteArray("{\"a\": 1e400}")
        << "JSON inválido na linha 1, coluna 7: número grande demais para um double";
    // Thirty digits overflow a 64-bit integer but lie well within the range of a double, so unlike
    // 1e400 above this is accepted.
    QTest::newRow("integer beyond 64 bits is JSON")
        << QByteArray("[123456789012345678901234567890]") << QString();
    // Repeated keys pass as JSON here; it is the example check that reports them, as the fit rows
    // below show.
    QTest::newRow("duplicate keys are JSON") << QByteArray("{\"a\": 1, \"a\": 2}") << QString();
    // A leading UTF-8 byte order mark is passed over instead of being reported as a stray
    // character.
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf{}") << QString();
    // The deepest nesting that is still accepted. The rows after it go past the limit and get a
    // message of their own, which says the text is not checked rather than that it is invalid.
    QTest::newRow("nested 1,024 deep") << nested(1024) << QString();
    QTest::newRow("nested 10,000 deep")
        << nested(10000)
        << "JSON aninhado em mais de 1024 níveis (linha 1, coluna 1025): não é conferido";
    // Each level takes the five characters {"a": so 1,024 levels fill 5,120 columns and the brace
    // of level 1,025 stands at column 5121.
    QTest::newRow("objects nested 10,000 deep")
        << nested(10000, true)
        << "JSON aninhado em mais de 1024 níveis (linha 1, coluna 5121): não é conferido";
    // Nothing is closed here either, but the depth limit is met first, at the bracket in column
    // 1025, so the missing brackets are not what is reported.
    QTest::newRow("10,000 open, never closed")
        << QByteArray(10000, '[')
        << "JSON aninhado em mais de 1024 níveis (linha 1, coluna 1025): não é conferido";
}

void ShapeChecksTest::mistakes() {
    QFETCH(QByteArray, text);
    QFETCH(QString, said);
    // An empty optional means no mistake was found. It is turned into an empty QString below so
    // that good and bad rows go through the same comparison.
    const std::optional<JsonMistake> mistake = JsonMistake::find(text);
    QCOMPARE(mistake ? mistake->text() : QString(), said);
    // The reader behind the example check agrees on what is JSON.
    QCOMPARE(JsonDocument::isJson(text, JsonMistake::kMaxDepth), !mistake);
}

// Expected differences are listed in the order they are found: members in the order the example
// gives them, then the shape's keys the example lacks. A message names the path, what the shape
// asks for and what the example holds.
void ShapeChecksTest::fit_data() {
    QTest::addColumn<QByteArray>("shape");
    QTest::addColumn<QByteArray>("example");
    QTest::addColumn<ShapeFit::Outcome>("outcome");
    QTest::addColumn<QStringList>("differences");
    using O = ShapeFit::Outcome;

    // Plain JSON values: their types.
    QTest::newRow("same keys and types")
        << QByteArray(R"({"id": "a", "n": 1, "ok": true, "tags": ["x"]})")
        << QByteArray(R"({"tags": [], "ok": false, "n": 2.5, "id": "b"})") << O::fits
        << QStringList{};
    // A single element in the shape's list describes each element of the example's list. Element 0
    // matches, so only the text "10" at index 1 is reported.
    QTest::newRow("other type, deep")
        << QByteArray(R"({"items": [{"total": 1}]})")
        << QByteArray(R"({"items": [{"total": 1}, {"total": "10"}]})") << O::differs
        << QStringList{"$.items[1].total: número no shape, texto no exemplo"};
    // The extra key c is listed before the missing key b, because the example's own members are
    // walked first and absent keys are looked for afterwards.
    QTest::newRow("missing and extra keys")
        << QByteArray(R"({"a": 1, "b": 2})") << QByteArray(R"({"a": 1, "c": 3})") << O::differs
        << QStringList{"$.c: não está no shape", "$.b: falta no exemplo"};
    QTest::newRow("null in the example is a value of its own")
        << QByteArray(R"({"a": "x"})") << QByteArray(R"({"a": null})") << O::differs
        << QStringList{"$.a: texto no shape, null no exemplo"};
    // A null in the shape says nothing about the type, so "a" may hold a list, and the absent "b"
    // is not reported as missing.
    QTest::newRow("null in the shape takes anything, even nothing")
        << QByteArray(R"({"a": null, "b": null})") << QByteArray(R"({"a": [1, {"x": 2}]})")
        << O::fits << QStringList{};
    QTest::newRow("empty object and list take any")
        << QByteArray(R"({"o": {}, "l": []})") << QByteArray(R"({"o": {"x": 1}, "l": [1, "a"]})")
        << O::fits << QStringList{};
    QTest::newRow("one element describes every element")
        << QByteArray(R"([{"id": 1}])") << QByteArray(R"([{"id": 1}, {"id": 2}, {}])") << O::differs
        << QStringList{"$[2].id: falta no exemplo"};
    // With two or more elements the shape's list is read by position. Index 1 holds a number where
    // a text goes, and the third element has no counterpart, so the length is reported once, at
    // the path of the list.
    QTest::newRow("several elements, one by one")
        << QByteArray(R"([1, "a"])") << QByteArray(R"([1, 2, 3])") << O::differs
        << QStringList{"$[1]: texto no shape, número no exemplo",
                       "$: 2 elementos no shape, 3 no exemplo"};
    QTest::newRow("an object where a list goes")
        << QByteArray(R"({"a": [1]})") << QByteArray(R"({"a": {"0": 1}})") << O::differs
        << QStringList{"$.a: lista no shape, objeto no exemplo"};
    // A key that cannot be written after a dot appears in brackets as a JSON text, with its own
    // quotes escaped, so that the path stays unambiguous.
    QTest::newRow("keys that are no names are quoted")
        << QByteArray(R"({"a b": {"c\"d": 1}})") << QByteArray(R"({"a b": {"c\"d": true}})")
        << O::differs << QStringList{R"($["a b"]["c\"d"]: número no shape, booleano no exemplo)"};

    // Texts in a shape that name types.
    QTest::newRow("type names")
        << QByteArray(
               R"({"s": "string", "n": "number", "b": "boolean", "o": "object", "l": "array", "i": "Int!"})")
        << QByteArray(R"({"s": "x", "n": 1, "b": true, "o": {"k": 1}, "l": [1], "i": 3})")
        << O::fits << QStringList{};
    // Quoted values are judged as texts, whatever they spell: "1" is no number and "true" is no
    // boolean.
    QTest::newRow("type names, wrong values")
        << QByteArray(R"({"s": "string", "n": "Float!", "b": "bool"})")
        << QByteArray(R"({"s": 1, "n": "1", "b": "true"})") << O::differs
        << QStringList{"$.s: texto no shape, número no exemplo",
                       "$.n: número no shape, texto no exemplo",
                       "$.b: booleano no shape, texto no exemplo"};
    QTest::newRow("? takes null and may be missing")
        << QByteArray(R"({"a": "number?", "b": "string?"})") << QByteArray(R"({"a": null})")
        << O::fits << QStringList{};
    QTest::newRow("lower-case names take no null")
        << QByteArray(R"({"a": "number"})") << QByteArray(R"({"a": null})") << O::differs
        << QStringList{"$.a: número no shape, null no exemplo"};
    // A type that takes null may also be left out. So "a" may be null and "c" may be absent, while
    // "b" is held to a value by its exclamation mark.
    QTest::newRow("GraphQL names take null without !")
        << QByteArray(R"({"a": "String", "b": "ID!", "c": "String"})")
        << QByteArray(R"({"a": null, "b": null})") << O::differs
        << QStringList{"$.b: texto ou número no shape, null no exemplo"};
    QTest::newRow("ID is a text or a number")
        << QByteArray(R"(["ID!"])") << QByteArray(R"(["1", 2, true])") << O::differs
        << QStringList{"$[2]: texto ou número no shape, booleano no exemplo"};
    // The marks inside and outside the brackets are separate rules. In "[String!]!" neither the
    // list nor its elements may be null, so index 1 is reported; "[Int]" lets the whole list be
    // null.
    QTest::newRow("GraphQL lists")
        << QByteArray(R"({"a": "[String!]!", "b": "[Int]"})")
        << QByteArray(R"({"a": ["x", null, 3], "b": null})") << O::differs
        << QStringList{"$.a[1]: texto no shape, null no exemplo",
                       "$.a[2]: texto no shape, número no exemplo"};
    QTest::newRow("alternatives") << QByteArray(R"({"a": "string | number"})")
                                  << QByteArray(R"({"a": false})") << O::differs
                                  << QStringList{
                                         "$.a: texto ou número no shape, booleano no exemplo"};
    // Such words are not read as a closed set of values: "web" fits "ios | android" and "ontem"
    // fits a date, since both are texts. Only the number given for "status" has the wrong type.
    QTest::newRow("words that are no types stand for texts")
        << QByteArray(R"({"platform": "ios | android", "status": "PAID", "at": "2024-01-31"})")
        << QByteArray(R"({"platform": "web", "status": 1, "at": "ontem"})") << O::differs
        << QStringList{"$.status: texto no shape, número no exemplo"};
    // With no keys given for OrderItem there is nothing to hold the object against, so it passes.
    // The exclamation mark of "DateTime!" is still enforced, hence "qualquer valor" against null.
    QTest::newRow("a named type not spelled out takes any value but null with !")
        << QByteArray(R"({"item": "OrderItem", "when": "DateTime!"})")
        << QByteArray(R"({"item": {"sku": "x"}, "when": null})") << O::differs
        << QStringList{"$.when: qualquer valor no shape, null no exemplo"};
    // The key "__type" is an instruction to the checker and is not looked for in the example. Its
    // brackets turn the object into the description of one element, so the second element lacks
    // "name" at $[1].name.
    QTest::newRow("__type makes an object describe a list's elements")
        << QByteArray(R"({"__type": "[Project!]!", "id": "ID!", "name": "String!"})")
        << QByteArray(R"([{"id": "1", "name": "a"}, {"id": "2"}])") << O::differs
        << QStringList{"$[1].name: falta no exemplo"};
    QTest::newRow("__type without ! takes null")
        << QByteArray(R"({"s": {"__type": "Session", "id": "ID!"}})")
        << QByteArray(R"({"s": null})") << O::fits << QStringList{};
    // The key x is in neither the shape nor the union's names, and still it is no difference: a
    // union of named types does not say which keys its objects have.
    QTest::newRow("__union takes any object")
        << QByteArray(R"({"__type": "Result!", "__union": "A | B"})") << QByteArray(R"({"x": 1})")
        << O::fits << QStringList{};

    // Envelopes of GraphQL calls.
    QTest::newRow("data and the field in it")
        << QByteArray(
               R"({"__type": "Session!", "id": "ID!", "token": "String!", "email": "String!"})")
        << QByteArray(R"({"data": {"login": {"id": "s", "token": "t"}}})") << O::differs
        << QStringList{"$.data.login.email: falta no exemplo"};
    // Because the shape itself has "viewer", only the outer "data" is taken off the example, not
    // the field inside it. The "errors" beside it is not reported as an extra key, and the number
    // 7 is a valid ID.
    QTest::newRow("data when the shape names the field")
        << QByteArray(R"({"viewer": {"id": "ID!"}})")
        << QByteArray(R"({"data": {"viewer": {"id": 7}}, "errors": []})") << O::fits
        << QStringList{};
    // Here "data" is a key the shape describes, so the example is compared from its root and the
    // absent "errors" counts as missing.
    QTest::newRow("a shape that names data is not unwrapped")
        << QByteArray(R"({"data": "object?", "errors": [{"message": "string"}]})")
        << QByteArray(R"({"data": {"x": 1}})") << O::differs
        << QStringList{"$.errors: falta no exemplo"};
    // The shape describes the variables, so the comparison starts inside "variables" while paths
    // still begin at the root of the example. "after" is nullable and its absence goes unreported.
    QTest::newRow("variables of a query")
        << QByteArray(R"({"first": "Int!", "after": "String"})")
        << QByteArray(R"({"query": "query { feed }", "variables": {"first": "2"}})") << O::differs
        << QStringList{"$.variables.first: número no shape, texto no exemplo"};
    // An absent "variables" is treated as if it held no keys: the required "first" is reported
    // under the path it would have had.
    QTest::newRow("a query without variables")
        << QByteArray(R"({"first": "Int!", "after": "String"})")
        << QByteArray(R"({"query": "query { feed }"})") << O::differs
        << QStringList{"$.variables.first: falta no exemplo"};

    // Bad input: a readable result or nothing, never a wrong "fits".
    QTest::newRow("example not JSON")
        << QByteArray(R"({"a": 1})") << QByteArray("{a: 1}") << O::unchecked << QStringList{};
    // A side that cannot be read gives "unchecked" with no differences, which keeps it apart from
    // "fits", where the list is empty as well.
    QTest::newRow("shape not JSON")
        << QByteArray("id: string") << QByteArray(R"({"a": 1})") << O::unchecked << QStringList{};
    QTest::newRow("empty shape") << QByteArray() << QByteArray(R"({"a": 1})") << O::unchecked
                                 << QStringList{};
    QTest::newRow("example nested 10,000 deep")
        << QByteArray("[[1]]") << nested(10000) << O::unchecked << QStringList{};
    QTest::newRow("shape nested 10,000 deep")
        << nested(10000) << QByteArray("[[1]]") << O::unchecked << QStringList{};
    QTest::newRow("deep, within the limit")
        << nested(1000, true) << nested(1000, true) << O::fits << QStringList{};
    // Lists of one element are followed all the way down, so the path carries [0] a thousand times
    // and the one difference is the innermost value.
    QTest::newRow("deep, a difference at the bottom")
        << nested(1000) << QByteArray(nested(1000)).replace("1", "\"x\"") << O::differs
        << QStringList{QStringLiteral("$") + QStringLiteral("[0]").repeated(1000) +
                       QStringLiteral(": número no shape, texto no exemplo")};
    QTest::newRow("number beyond a double in the example")
        << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1e400})") << O::unchecked
        << QStringList{};
    // Only the kind of value matters here, not whether it fits an integer type: the huge number
    // satisfies "b" and is reported as a number where "a" wants a text.
    QTest::newRow("integer beyond 64 bits is a number")
        << QByteArray(R"({"a": "string", "b": 1})")
        << QByteArray(
               R"({"a": 123456789012345678901234567890, "b": 123456789012345678901234567890})")
        << O::differs << QStringList{"$.a: texto no shape, número no exemplo"};
    // Two findings come from one key: the repetition itself, then the type of the last value, "x".
    // Had the first value counted, the 1 would have matched the shape.
    QTest::newRow("key twice in the example")
        << QByteArray(R"({"a": 1})") << QByteArray(R"({"a": 1, "a": "x"})") << O::differs
        << QStringList{"$.a: chave repetida no exemplo", "$.a: número no shape, texto no exemplo"};
    QTest::newRow("key twice in the shape: the last counts")
        << QByteArray(R"({"a": 1, "a": "string"})") << QByteArray(R"({"a": 2})") << O::differs
        << QStringList{"$.a: texto no shape, número no exemplo"};
    // Objects of many keys are searched through an index: the same rules
    // hold there, with keys that differ only in their middle bytes.
    {
        // Both sides get 18 short keys plus a tail of long ones that agree in length, start and
        // end, such as abcdefXghijk and abcdefYghijk. A lookup that compared only those parts
        // would confuse them and give other differences.
        QByteArray shape = "{";
        QByteArray example = "{";
        for (int i = 0; i < 18; ++i) {
            shape += "\"k" + QByteArray::number(i) + "\": \"Int!\", ";
            example += "\"k" + QByteArray::number(i) + "\": 1, ";
        }
        // The tail adds "k5" again, now as "String!", which overrides the "Int!" from the loop.
        // Members from the loop end in a comma and a blank, so the tail can follow directly and
        // closes the object itself.
        shape += R"("abcdefXghijk": "Int!", "abcdefYghijk": "String!", )"
                 R"("customer_a_name_of_record": "Int!", "customer_b_name_of_record": "String!", )"
                 R"("k5": "String!"})";
        example += R"("abcdefYghijk": "t", "abcdefXghijk": 2, "customer_b_name_of_record": 3, )"
                   R"("customer_c_name_of_record": 4})";
        // Traced in the example's order: k5 holds 1 but its last type is a text, customer_b holds
        // 3 where a text goes, and customer_c is unknown to the shape. Then customer_a, which the
        // example lacks, closes the list.
        QTest::newRow("many keys: the last of a key given twice counts, alike keys kept apart")
            << shape << example << O::differs
            << QStringList{"$.k5: texto no shape, número no exemplo",
                           "$.customer_b_name_of_record: texto no shape, número no exemplo",
                           "$.customer_c_name_of_record: não está no shape",
                           "$.customer_a_name_of_record: falta no exemplo"};
    }
    // More kinds of type text than a check keeps read, each given twice, one
    // of them longer than those it keeps.
    {
        // Type texts paired with a value that fits each of them. The indexes 0, 5 and 10 are used
        // below to pick the entries that get a wrong value, so the order of this list matters.
        const QList<std::pair<QByteArray, QByteArray>> types{
            {"Int!", "1"},
            {"String!", "\"x\""},
            {"Boolean!", "true"},
            {"Float!", "1.5"},
            {"ID!", "\"i\""},
            {"[Int!]!", "[1]"},
            {"[String!]!", "[\"s\"]"},
            {"Long!", "2"},
            {"Short!", "3"},
            {"Decimal!", "4.5"},
            {"string | number | boolean", "\"u\""},
        };
        QByteArray shape = "{";
        QByteArray example = "{";
        // Round "a" uses each type text once with fitting values; round "b" uses them all again.
        // If a type text were mixed up with another on its second use, fitting values in round "b"
        // would be reported or the three wrong ones missed.
        for (const char* round : {"a", "b"}) {
            for (qsizetype i = 0; i < types.size(); ++i) {
                const QByteArray key = "\"" + QByteArray(round) + QByteArray::number(i) + "\": ";
                shape += key + "\"" + types[i].first + "\", ";
                QByteArray value = types[i].second;
                if (QByteArray(round) == "b" && i == 0) {
                    value = "\"x\"";
                } else if (QByteArray(round) == "b" && i == 5) {
                    value = "[\"s\"]";
                } else if (QByteArray(round) == "b" && i == 10) {
                    value = "null";
                }
                example += key + value + ", ";
            }
        }
        // Each member above ends in a comma, so a final one is needed to close the object. Its
        // null shape accepts the 0 and adds no difference.
        shape += "\"end\": null}";
        example += "\"end\": 0}";
        QTest::newRow("more type texts than a check keeps read")
            << shape << example << O::differs
            << QStringList{"$.b0: número no shape, texto no exemplo",
                           "$.b5[0]: número no shape, texto no exemplo",
                           "$.b10: texto ou número ou booleano no shape, null no exemplo"};
    }
    // A shape that is a bare type name applies to the whole example, so the list is judged at the
    // root path $ and its elements are not looked into.
    QTest::newRow("lone value shape, list example")
        << QByteArray("\"string\"") << QByteArray("[\"a\"]") << O::differs
        << QStringList{"$: texto no shape, lista no exemplo"};
    QTest::newRow("lone number shape")
        << QByteArray("42") << QByteArray("3.5") << O::fits << QStringList{};
    QTest::newRow("lone null shape")
        << QByteArray("null") << QByteArray("{\"a\": [1]}") << O::fits << QStringList{};
}

// The list is compared before the outcome and the count because QCOMPARE leaves the function at
// the first failure, and the list says the most about what went wrong.
void ShapeChecksTest::fit() {
    QFETCH(QByteArray, shape);
    QFETCH(QByteArray, example);
    QFETCH(ShapeFit::Outcome, outcome);
    QFETCH(QStringList, differences);
    const ShapeFit fit = ShapeFit::between(shape, example);
    QCOMPARE(linesOf(fit), differences);
    QCOMPARE(fit.outcome, outcome);
    // Holds because no row here has more differences than the listing limit; beyond it the count
    // is larger than the list, as the next test shows.
    QCOMPARE(fit.count, differences.size());
    // Checking many examples against one shape read once gives the same.
    const ShapeChecker checker(shape);
    // The second way in has to give the same list for the same inputs, unreadable shapes included,
    // where both lists are empty.
    QCOMPARE(linesOf(checker.check(example)), differences);
}

// All 120 members differ in type, so the count must reach 120 while the list stops at its limit.
void ShapeChecksTest::differencesAreListedUpToTheLimitAndCounted() {
    QByteArray shape = "{";
    QByteArray example = "{";
    for (int i = 0; i < 120; ++i) {
        const QByteArray key = "\"k" + QByteArray::number(i) + "\"";
        shape += (i ? "," : "") + key + ": 1";
        example += (i ? "," : "") + key + ": \"x\"";
    }
    shape += "}";
    example += "}";
    const ShapeFit fit = ShapeFit::between(shape, example);
    QCOMPARE(fit.count, 120);
    QCOMPARE(fit.differences.size(), ShapeFit::kMaxListed);
    // k49 is the fiftieth key. Besides the size, this pins that the listed differences are the
    // first ones in order, so changing kMaxListed means changing this path too.
    QCOMPARE(fit.differences.last().path, QStringLiteral("$.k49"));
}

// The status decides how much is checked. An answer outside success does not have the shape the
// contract describes, so comparing it would only produce noise; what was sent is checked in each
// row.
void ShapeChecksTest::exampleChecker_data() {
    QTest::addColumn<std::optional<qint64>>("status");
    QTest::addColumn<QStringList>("lines");
    // The shapes expect {"id": number} in and {"ok": boolean} out; the example
    // sends a text id and answers {"error": ...}.
    QTest::newRow("success: both checked")
        << std::optional<qint64>(200)
        << QStringList{"Request: $.id: número no shape, texto no exemplo",
                       "Response: $.error: não está no shape", "Response: $.ok: falta no exemplo"};
    // An example without a status is treated like a successful one, so its response is compared
    // too.
    QTest::newRow("no status: both checked")
        << std::optional<qint64>()
        << QStringList{"Request: $.id: número no shape, texto no exemplo",
                       "Response: $.error: não está no shape", "Response: $.ok: falta no exemplo"};
    QTest::newRow("an error answer: the request only")
        << std::optional<qint64>(422)
        << QStringList{"Request: $.id: número no shape, texto no exemplo"};
    QTest::newRow("a redirect: the request only")
        << std::optional<qint64>(301)
        << QStringList{"Request: $.id: número no shape, texto no exemplo"};
}

// The contract and the example are the same for all rows; only the status varies, so a difference
// between rows comes from that alone.
void ShapeChecksTest::exampleChecker() {
    QFETCH(std::optional<qint64>, status);
    QFETCH(QStringList, lines);
    Contract contract;
    contract.requestShape = QStringLiteral("{\"id\": \"number\"}");
    contract.responseShape = QStringLiteral("{\"ok\": \"boolean\"}");
    ContractExample example;
    example.requestExample = QStringLiteral("{\"id\": \"7\"}");
    example.responseExample = QStringLiteral("{\"error\": \"não\"}");
    example.statusCode = status;
    const ExampleChecker::Fit fit = ExampleChecker(contract).check(example);
    QCOMPARE(fit.lines(), lines);
    QCOMPARE(fit.count(), lines.size());
    // True for all the rows, since the text "7" sent as the id is a difference whatever the
    // status.
    QVERIFY(fit.differs());
}

// Rows give both texts, the excerpt drawn by diffText, and the number of removed and added lines.
// A changed line counts once on each side.
void ShapeChecksTest::lineDiff_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("excerpt");  // with one kept line of context
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("added");

    // Without a change there is nothing to give context to, so the excerpt is empty rather than a
    // gap or the whole text.
    QTest::newRow("same") << QByteArray("a\nb\n") << QByteArray("a\nb\n") << QString() << 0 << 0;
    // The c is kept as context after the changed b and the d as context before the added e. The
    // two touch, so no gap stands between them.
    QTest::newRow("a line changed, one added at the end")
        << QByteArray("a\nb\nc\nd\n") << QByteArray("a\nB\nc\nd\ne\n")
        << "  a\n- b\n+ B\n  c\n  d\n+ e\n"
        << 1 << 2;
    // With one line of context, 2 and 6 stay visible and 3, 4 and 5 shrink to a single gap. There
    // is no gap at either end because the first and the last lines are themselves changes.
    QTest::newRow("far apart changes leave a gap")
        << QByteArray("1\n2\n3\n4\n5\n6\n7\n") << QByteArray("0\n2\n3\n4\n5\n6\nX\n")
        << "- 1\n+ 0\n  2\n  \u2026\n  6\n- 7\n+ X\n"
        << 2 << 2;
    QTest::newRow("from nothing") << QByteArray() << QByteArray("{\n}") << "+ {\n+ }\n" << 0 << 2;
    QTest::newRow("to nothing") << QByteArray("x") << QByteArray() << "- x\n" << 1 << 0;
    // A line end closes the line before it and does not open an empty one, so these texts have the
    // same single line and the diff is empty.
    QTest::newRow("a last line end is no line")
        << QByteArray("a\n") << QByteArray("a") << QString() << 0 << 0;
    // Lines are split at LF only. "a\r" and "a" are therefore different lines, and a change of
    // line endings shows up as a change.
    QTest::newRow("CR stays with its line")
        << QByteArray("a\r\nb\n") << QByteArray("a\nb\n") << "- a\r\n+ a\n  b\n"
        << 1 << 1;
    // Only the x is new, and the equal braces around it are matched in order. The last brace falls
    // outside the context, so a gap also marks lines left out after the final change.
    QTest::newRow("repeated lines")
        << QByteArray("}\n}\n}\n") << QByteArray("}\nx\n}\n}\n") << "  }\n+ x\n  }\n  \u2026\n"
        << 0 << 1;
}

void ShapeChecksTest::lineDiff() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(QString, excerpt);
    QFETCH(int, removed);
    QFETCH(int, added);
    const LineDiff diff = LineDiff::between(before, after);
    QCOMPARE(diffText(diff.excerpt(1)), excerpt);
    QCOMPARE(diff.removed(), removed);
    QCOMPARE(diff.added(), added);
    // Ties isEmpty() to the two counts, so it cannot drift from them in any of the rows.
    QCOMPARE(diff.isEmpty(), removed == 0 && added == 0);
}

void ShapeChecksTest::lineDiffOfLargeTextsPastTheEditLimit() {
    // Two texts with no line in common, past the limit of edits: the one is
    // removed and the other added, whole and in order.
    QByteArray before;
    QByteArray after;
    // With this many lines on each side and none shared, a full diff needs twice kMaxEdits edits,
    // which is sure to pass the limit.
    const int lines = int(LineDiff::kMaxEdits);
    for (int i = 0; i < lines; ++i) {
        before += "b" + QByteArray::number(i) + "\n";
        after += "a" + QByteArray::number(i) + "\n";
    }
    const LineDiff diff = LineDiff::between(before, after);
    QCOMPARE(diff.removed(), lines);
    QCOMPARE(diff.added(), lines);
    const QList<LineDiff::Line> excerpt = diff.excerpt();
    // Nothing is kept, so the excerpt is made of changes alone, without context or gaps: one entry
    // for each removed and each added line.
    QCOMPARE(excerpt.size(), 2 * lines);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as one
    // between macro arguments.
    QCOMPARE(excerpt.first(), (LineDiff::Line{LineDiff::Kind::removed, QStringLiteral("b0")}));
    QCOMPARE(excerpt.last(),
             (LineDiff::Line{LineDiff::Kind::added, QStringLiteral("a%1").arg(lines - 1)}));
    // A few changes in large texts are found exactly.
    QByteArray edited = before;
    // Including \n in the pattern limits the match to whole lines: "b10\n" does not occur in
    // "b100\n". The edit changes one line and drops another, so two lines are removed and one is
    // added. `before` is untouched, as `edited` is its own copy.
    edited.replace("b10\n", "B10\n").replace("b900\n", "");
    const LineDiff few = LineDiff::between(before, edited);
    QCOMPARE(few.removed(), 2);
    QCOMPARE(few.added(), 1);
}

// Supplies main() with a core application only, so the tests run without a display. The .moc file
// is included afterwards because a Q_OBJECT class defined in a .cpp needs its generated code in
// the same unit.
QTEST_GUILESS_MAIN(ShapeChecksTest)
#include "shape_checks_test.moc"
