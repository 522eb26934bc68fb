/*
 * Checks how workspaces become YAML text and how YAML bytes become workspaces again, along with
 * the source words and field order both rest on. The writer is compared with exact bytes, and the
 * reader with one-line descriptions, the active id and a damaged flag. Round trips then pass the
 * writer's text, encoded as UTF-8, to the reader and expect equal workspaces. Most cases are data
 * rows, where optional texts travel as plain strings with a marker for the absent value.
 */
#include "models/workspace.h"
#include "services/workspaces_yaml_reader.h"
#include "services/workspaces_yaml_writer.h"

#include <QUuid>
#include <QtTest>

using namespace ixo;

namespace {

// Stands for an absent text in the data columns and in describe(), so that absent and empty stay
// different. No row may use this as a real value, since it would be taken for absent.
const QString none = QStringLiteral("<none>");

// All bytes of a literal, NULs included.
template <std::size_t N>
QByteArray bytes(const char (&literal)[N]) {
    // N counts the terminating NUL, hence N - 1. Building a QByteArray from the bare pointer would
    // stop at the first NUL: "a\0b" has N = 4 and gives 3 bytes here, but 1 byte that way.
    return QByteArray(literal, N - 1);
}

// An optional holding an empty string yields the empty string and not the marker.
QString optionalText(const std::optional<QString>& value) {
    return value ? *value : none;
}

// One line per workspace: id|name|base_url|source|vadro_project_id|vadro_project_name.
QString describe(const Workspace& workspace) {
    // The separator is not escaped, so the fields of the expected rows must not contain it.
    return QStringList{workspace.id(),
                       workspace.name(),
                       workspace.base_url(),
                       workspaceSourceWord(workspace.source()),
                       optionalText(workspace.vadro_project_id()),
                       optionalText(workspace.vadro_project_name())}
        .join(QLatin1Char('|'));
}

// Keeps the order of the list, so a row also fails when the reader returns the right workspaces in
// another order.
QStringList describe(const QList<Workspace>& workspaces) {
    QStringList lines;
    for (const Workspace& workspace : workspaces) {
        lines.append(describe(workspace));
    }
    return lines;
}

// Leaves out the source and both project fields. The expected texts below depend on the
// constructor's defaults, which are the manual source and no project values.
Workspace manualWorkspace() {
    return Workspace(QStringLiteral("0b7e3f7a-58a4-4d55-9a55-3c1f1c1f0a01"),
                     QStringLiteral("Local"), QStringLiteral("http://127.0.0.1:4480"));
}

// Fills in all six fields, so together with manualWorkspace() it covers entries with and without
// the project lines.
Workspace importedWorkspace() {
    return Workspace(QStringLiteral("9c1d2e3f-0000-4000-8000-000000000002"),
                     QStringLiteral("Pagamentos"), QStringLiteral("https://bff.example.com"),
                     WorkspaceSource::vadro, QStringLiteral("proj-77"),
                     QStringLiteral("Pagamentos API"));
}

}  // namespace

class TestWorkspacesYaml : public QObject {
    Q_OBJECT

private slots:
    void sourceFromString_data();
    void sourceFromString();
    void toMapListsPresentFieldsInOrder();

    void writesExactText_data();
    void writesExactText();

    void reads_data();
    void reads();

    void roundTripsEveryText_data();
    void roundTripsEveryText();
    void roundTripsAFileWithManyWorkspaces();
};

// The word has to match exactly: another case, a leading blank, an empty text or no text at all
// gives manual.
void TestWorkspacesYaml::sourceFromString_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("present");
    QTest::addColumn<WorkspaceSource>("expected");
    QTest::newRow("vadro") << "vadro" << true << WorkspaceSource::vadro;
    QTest::newRow("manual") << "manual" << true << WorkspaceSource::manual;
    QTest::newRow("other case") << "Vadro" << true << WorkspaceSource::manual;
    QTest::newRow("blank around") << " vadro" << true << WorkspaceSource::manual;
    QTest::newRow("empty") << "" << true << WorkspaceSource::manual;
    QTest::newRow("absent") << "" << false << WorkspaceSource::manual;
}

void TestWorkspacesYaml::sourceFromString() {
    QFETCH(QString, word);
    QFETCH(bool, present);
    QFETCH(WorkspaceSource, expected);
    // The present column decides between an empty text and no text, which the word column alone
    // cannot express.
    QCOMPARE(_sourceFromString(present ? std::optional<QString>(word) : std::nullopt), expected);
}

// The map is an ordered list of pairs, and the order matters because it is also the order of the
// lines in the expected file texts.
void TestWorkspacesYaml::toMapListsPresentFieldsInOrder() {
    const WorkspaceMap manual = manualWorkspace().toMap();
    QCOMPARE(manual.size(), 4);
    QCOMPARE(manual.at(0), std::make_pair(QStringLiteral("id"), manualWorkspace().id()));
    QCOMPARE(manual.at(3), std::make_pair(QStringLiteral("source"), QStringLiteral("manual")));

    // The project id is absent while the project name is present but empty. The key list must
    // therefore skip the first and keep the second, which shows that presence decides and not
    // content.
    const Workspace onlyName(QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("u"),
                             WorkspaceSource::vadro, std::nullopt, QString());
    const WorkspaceMap map = onlyName.toMap();
    QStringList keys;
    for (const auto& [key, value] : map) {
        keys.append(key);
    }
    QCOMPARE(keys, (QStringList{"id", "name", "base_url", "source", "vadro_project_name"}));
    // QString compares a null and an empty string as equal, so this accepts either.
    QCOMPARE(map.last().second, QString());
}

// Expected texts are given as bytes, so indentation, quoting, key order and the final line break
// all count.
void TestWorkspacesYaml::writesExactText_data() {
    QTest::addColumn<QList<Workspace>>("workspaces");
    QTest::addColumn<QString>("active");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty list, no active") << QList<Workspace>{} << none
                                           << QByteArray(
                                                  "quorvane_ixo:\n"
                                                  "  version: \"1\"\n"
                                                  "  active_workspace_id: null\n"
                                                  "  workspaces: []\n");
    // The active id is written even though no workspace has it; the writer does not check it
    // against the list.
    QTest::newRow("empty list, dangling active") << QList<Workspace>{} << "gone"
                                                 << QByteArray(
                                                        "quorvane_ixo:\n"
                                                        "  version: \"1\"\n"
                                                        "  active_workspace_id: \"gone\"\n"
                                                        "  workspaces: []\n");
    // The manual entry ends after its source line, while the imported one goes on with both
    // project lines.
    QTest::newRow("manual and imported")
        << QList<Workspace>{manualWorkspace(), importedWorkspace()} << manualWorkspace().id()
        << QByteArray(
               "quorvane_ixo:\n"
               "  version: \"1\"\n"
               "  active_workspace_id: \"0b7e3f7a-58a4-4d55-9a55-3c1f1c1f0a01\"\n"
               "  workspaces:\n"
               "    - id: \"0b7e3f7a-58a4-4d55-9a55-3c1f1c1f0a01\"\n"
               "      name: \"Local\"\n"
               "      base_url: \"http://127.0.0.1:4480\"\n"
               "      source: \"manual\"\n"
               "    - id: \"9c1d2e3f-0000-4000-8000-000000000002\"\n"
               "      name: \"Pagamentos\"\n"
               "      base_url: \"https://bff.example.com\"\n"
               "      source: \"vadro\"\n"
               "      vadro_project_id: \"proj-77\"\n"
               "      vadro_project_name: \"Pagamentos API\"\n");
    QTest::newRow("quotes and backslashes")
        << QList<Workspace>{Workspace("a\"b", "C:\\dir \"x\" \\\\", "u")} << "a\"b"
        << QByteArray(
               "quorvane_ixo:\n"
               "  version: \"1\"\n"
               "  active_workspace_id: \"a\\\"b\"\n"
               "  workspaces:\n"
               "    - id: \"a\\\"b\"\n"
               "      name: \"C:\\\\dir \\\"x\\\" \\\\\\\\\"\n"
               "      base_url: \"u\"\n"
               "      source: \"manual\"\n");
    QTest::newRow("control characters escaped")
        << QList<Workspace>{Workspace("i",
                                      QString::fromUtf8("a\nb\r\tc\x01\x1f\x7f\xc2\x85"
                                                        "d\xe2\x80\xa8\xe2\x80\xa9"
                                                        "\xef\xbf\xbe"),
                                      "u")}
        << none
        << QByteArray(
               "quorvane_ixo:\n"
               "  version: \"1\"\n"
               "  active_workspace_id: null\n"
               "  workspaces:\n"
               "    - id: \"i\"\n"
               "      name: \"a\\nb\\r\\tc\\x01\\x1F\\x7F\\x85d\\u2028\\u2029\\uFFFE\"\n"
               "      base_url: \"u\"\n"
               "      source: \"manual\"\n");
    // YAML indicators need no escape between double quotes, and letters or emoji outside ASCII go
    // out as plain UTF-8. The two project values are present but empty, so their lines appear with
    // "" and are not dropped.
    QTest::newRow("other characters as they are")
        << QList<Workspace>{Workspace(QString::fromUtf8("ç 🌐"), "# x: 'y' - [z] {w} & * ! % @ `",
                                      "", WorkspaceSource::vadro, QString(), QString())}
        << none
        << QByteArray(
               "quorvane_ixo:\n"
               "  version: \"1\"\n"
               "  active_workspace_id: null\n"
               "  workspaces:\n"
               "    - id: \"\xc3\xa7 \xf0\x9f\x8c\x90\"\n"
               "      name: \"# x: 'y' - [z] {w} & * ! % @ `\"\n"
               "      base_url: \"\"\n"
               "      source: \"vadro\"\n"
               "      vadro_project_id: \"\"\n"
               "      vadro_project_name: \"\"\n");
}

void TestWorkspacesYaml::writesExactText() {
    QFETCH(QList<Workspace>, workspaces);
    QFETCH(QString, active);
    QFETCH(QByteArray, expected);
    // The marker is turned back into an absent id here; any other text, even an empty one, is
    // passed on as present.
    const QString text =
        _toYamlText(workspaces, active == none ? std::nullopt : std::optional<QString>(active));
    QCOMPARE(text.toUtf8(), expected);
}

// The rows fall into groups: readable files, a wrong overall shape, wrong members, value
// conversion, and files refused as a whole. The damaged flag is separate from the result, so some
// rows expect usable data together with a damaged file.
void TestWorkspacesYaml::reads_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("workspaces");
    QTest::addColumn<QString>("active");
    QTest::addColumn<bool>("damaged");

    // Sets the active id to a. Rows built on it expect a back unless the whole file is refused, in
    // which case the marker takes its place.
    const QByteArray head = "quorvane_ixo:\n  version: \"1\"\n  active_workspace_id: \"a\"\n";
    const QByteArray entryA =
        "    - id: \"a\"\n      name: \"A\"\n      base_url: \"http://a\"\n"
        "      source: \"manual\"\n";
    const QByteArray entryB =
        "    - id: \"b\"\n      name: \"B\"\n      base_url: \"http://b\"\n"
        "      source: \"vadro\"\n      vadro_project_id: \"p\"\n"
        "      vadro_project_name: \"P\"\n";
    // The description of entryA; b below is that of entryB. Rows that spell the same entry
    // differently reuse them.
    const QString a = "a|A|http://a|manual|<none>|<none>";
    const QString b = "b|B|http://b|vadro|p|P";
    const QByteArray good = head + "  workspaces:\n" + entryA + entryB;

    QTest::newRow("as written") << good << QStringList{a, b} << "a" << false;
    QTest::newRow("empty list") << head + "  workspaces: []\n" << QStringList{} << "a" << false;
    // Having no content at all is a valid empty state, and blanks and line breaks alone count the
    // same. A file with nothing but a comment, further below, is reported as damaged.
    QTest::newRow("empty file") << QByteArray() << QStringList{} << none << false;
    QTest::newRow("blank file") << QByteArray(" \n\n\t\r\n") << QStringList{} << none << false;
    QTest::newRow("document markers") << "---\n" + good + "...\n"
                                      << QStringList{a, b} << "a" << false;
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + good << QStringList{a, b} << "a" << false;
    // The entry names no source and still equals a, because a missing source reads as manual. The
    // file has no version either.
    QTest::newRow("flow style and other quoting")
        << QByteArray(
               "{quorvane_ixo: {active_workspace_id: 'a', workspaces: "
               "[{id: a, name: A, base_url: 'http://a'}]}}")
        << QStringList{a} << "a" << false;
    QTest::newRow("unknown members ignored")
        << head + "  extra: [1, 2]\n  workspaces:\n" + entryA + "      color: \"red\"\n"
        << QStringList{a} << "a" << false;
    // The version value is not checked, so 99 reads like 1. This text does not start with head,
    // hence no active id.
    QTest::newRow("version ignored")
        << QByteArray("quorvane_ixo:\n  version: 99\n  workspaces:\n") + entryA << QStringList{a}
        << none << false;

    // Without a mapping under quorvane_ixo at the root nothing is taken from the file, not even an
    // active id standing under another key.
    QTest::newRow("wrong root key")
        << QByteArray("quorvane:\n  active_workspace_id: \"a\"\n  workspaces:\n") + entryA
        << QStringList{} << none << true;
    QTest::newRow("root is a list")
        << QByteArray("- quorvane_ixo: {}\n") << QStringList{} << none << true;
    QTest::newRow("root is a scalar") << QByteArray("hello\n") << QStringList{} << none << true;
    QTest::newRow("comment only") << QByteArray("# nothing\n") << QStringList{} << none << true;
    QTest::newRow("app member is a scalar")
        << QByteArray("quorvane_ixo: 1\n") << QStringList{} << none << true;
    // The member exists but has no value. That counts as damaged, unlike a null workspaces member,
    // which reads as an empty list.
    QTest::newRow("app member is null")
        << QByteArray("quorvane_ixo:\n") << QStringList{} << none << true;

    // An entry that is not a mapping is skipped and its neighbours are kept, while the flag still
    // reports the damage.
    QTest::newRow("scalar between two mappings")
        << head + "  workspaces:\n" + entryA + "    - just text\n" + entryB << QStringList{a, b}
        << "a" << true;
    // To the reader this is an unknown member and a missing list, and both are allowed, so the
    // result is empty but not damaged.
    QTest::newRow("workspaces misspelled")
        << head + "  workspace:\n" + entryA << QStringList{} << "a" << false;
    QTest::newRow("workspaces null") << head + "  workspaces:\n" << QStringList{} << "a" << false;
    // A value of the wrong kind loses the list but not the active id, which is read on its own.
    QTest::newRow("workspaces a scalar") << head + "  workspaces: 3\n"
                                         << QStringList{} << "a" << true;
    QTest::newRow("workspaces a mapping") << head + "  workspaces:\n    id: \"a\"\n"
                                          << QStringList{} << "a" << true;

    // These rows cannot start with head, because it already sets an active id and a second one
    // would be a repeated key.
    const QByteArray noActive = "quorvane_ixo:\n  workspaces: []\n";
    QTest::newRow("active missing") << noActive << QStringList{} << none << false;
    QTest::newRow("active null")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: null\n  workspaces: []\n")
        << QStringList{} << none << false;
    QTest::newRow("active tilde")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: ~\n  workspaces: []\n")
        << QStringList{} << none << false;
    // Quotes make it a text, so the id is the four letters null and not an absent value.
    QTest::newRow("active quoted null")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: \"null\"\n") << QStringList{} << "null"
        << false;
    QTest::newRow("active unquoted number")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: 12345\n") << QStringList{} << "12345"
        << false;
    // Unquoted digits are read as a number and written back in plain decimal, which drops the
    // zeros. The quoted form in the next row keeps them.
    QTest::newRow("active number with leading zeros")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: 007\n") << QStringList{} << "7"
        << false;
    QTest::newRow("active quoted digits keep zeros")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: \"007\"\n") << QStringList{} << "007"
        << false;
    // Read as a number: 1 * 16 + 15 = 31.
    QTest::newRow("active hexadecimal")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: 0x1F\n") << QStringList{} << "31"
        << false;
    QTest::newRow("active boolean") << QByteArray("quorvane_ixo:\n  active_workspace_id: True\n")
                                    << QStringList{} << "true" << false;
    // Unlike whole numbers, a float keeps its spelling; turning it into a number and back could
    // give 1.5.
    QTest::newRow("active float kept as written")
        << QByteArray("quorvane_ixo:\n  active_workspace_id: 1.50\n") << QStringList{} << "1.50"
        << false;
    QTest::newRow("active a list") << QByteArray("quorvane_ixo:\n  active_workspace_id: [a]\n")
                                   << QStringList{} << none << true;

    // A missing id becomes the text null, whereas a missing name becomes an empty text. The entry
    // is kept and the file is not damaged.
    QTest::newRow("entry without id and name")
        << QByteArray("quorvane_ixo:\n  workspaces:\n    - base_url: \"http://a\"\n")
        << QStringList{"null||http://a|manual|<none>|<none>"} << none << false;
    // Null members read like missing ones. The project name is a quoted empty text, so it is
    // present and the line ends right after its separator, while the null project id shows the
    // marker.
    QTest::newRow("entry with null members")
        << QByteArray(
               "quorvane_ixo:\n  workspaces:\n    - {id: ~, name: null, base_url: , "
               "source: ~, vadro_project_id: ~, vadro_project_name: \"\"}\n")
        << QStringList{"null|||manual|<none>|"} << none << false;
    QTest::newRow("source in another case")
        << QByteArray(
               "quorvane_ixo:\n  workspaces:\n    - {id: a, source: VADRO}\n    - {id: b, "
               "source: vadro}\n    - {id: c, source: 1}\n")
        << QStringList{"a|||manual|<none>|<none>", "b|||vadro|<none>|<none>",
                       "c|||manual|<none>|<none>"}
        << none << false;
    // Scalars are converted before they become texts: -0 gives 0, and octal 0o17 gives 1 * 8 + 7 =
    // 15.
    QTest::newRow("numbers and booleans as texts")
        << QByteArray(
               "quorvane_ixo:\n  workspaces:\n    - {id: 42, name: false, base_url: -0, "
               "vadro_project_id: 0o17}\n")
        << QStringList{"42|false|0|manual|15|<none>"} << none << false;
    // The anchor sits in a member that is otherwise ignored, and its aliases still resolve. Both
    // uses are kept, so entries with equal ids are not merged.
    QTest::newRow("entries through aliases")
        << QByteArray(
               "quorvane_ixo:\n  defaults: &w {id: a, name: A, base_url: 'http://a'}\n"
               "  workspaces: [*w, *w]\n")
        << QStringList{a, a} << none << false;
    // A list inside an entry refuses the whole file: entry b and the active id are lost too.
    // Compare the plain scalar between two entries above, which costs just itself.
    QTest::newRow("list where a text belongs")
        << head + "  workspaces:\n" + entryB + "    - id: \"c\"\n      name: [x]\n"
        << QStringList{} << none << true;

    // Any repeated key refuses the whole file, since picking one of the two values could lose data
    // unnoticed.
    QTest::newRow("repeated key in the root") << good + "quorvane_ixo:\n  workspaces: []\n"
                                              << QStringList{} << none << true;
    QTest::newRow("repeated key in an entry")
        << head + "  workspaces:\n" + entryA + "      name: \"Again\"\n"
        << QStringList{} << none << true;
    // Keys are compared by their value after unquoting, so id and "id" are the same key.
    QTest::newRow("repeated key differently quoted")
        << head + "  workspaces:\n" + entryA + "      \"id\": \"z\"\n"
        << QStringList{} << none << true;
    // The check covers members the reader otherwise ignores.
    QTest::newRow("repeated key in an ignored member")
        << head + "  extra: {k: 1, k: 2}\n  workspaces:\n" + entryA << QStringList{} << none
        << true;

    QTest::newRow("two documents") << good + "---\nquorvane_ixo: {}\n"
                                   << QStringList{} << none << true;
    // The marker opens a second, empty document, so this counts as two. The end marker "..." in an
    // earlier row opens none and is accepted.
    QTest::newRow("trailing document marker") << good + "---\n" << QStringList{} << none << true;
    QTest::newRow("malformed") << head + "  workspaces: [\n" << QStringList{} << none << true;
    // YAML does not allow tabs as indentation.
    QTest::newRow("tab indentation")
        << QByteArray("quorvane_ixo:\n\tworkspaces: []\n") << QStringList{} << none << true;
    // The bytes FF and FE do not occur in UTF-8 at all.
    QTest::newRow("invalid UTF-8") << head + "  workspaces:\n    - id: \"\xff\xfe\"\n"
                                   << QStringList{} << none << true;
    // C0 AF spells the slash, 2F, in two bytes where one is enough, which UTF-8 forbids.
    QTest::newRow("overlong UTF-8") << head + "  workspaces:\n    - id: \"\xc0\xaf\"\n"
                                    << QStringList{} << none << true;
    // ED A0 80 would decode to U+D800, half of a surrogate pair, which is not a character of its
    // own.
    QTest::newRow("encoded surrogate") << head + "  workspaces:\n    - id: \"\xed\xa0\x80\"\n"
                                       << QStringList{} << none << true;
    // Needs bytes(), as the text would otherwise be cut at the NUL and fail for being unfinished
    // instead.
    QTest::newRow("NUL byte") << head + bytes("  workspaces:\n    - id: \"a\0b\"\n")
                              << QStringList{} << none << true;
    // FF FE is the little-endian byte-order mark, followed by q and u as two bytes each.
    QTest::newRow("UTF-16") << bytes("\xff\xfeq\0u\0") << QStringList{} << none << true;
    // The brackets are balanced, so the depth and not a syntax error is what gets the file
    // refused.
    QTest::newRow("nested too deep")
        << head + "  workspaces: " + QByteArray(5000, '[') + QByteArray(5000, ']') + "\n"
        << QStringList{} << none << true;
    // The padding is one long comment, so the file is well formed and exceeds the limit by the
    // length of the text before it.
    QTest::newRow("larger than the limit")
        << head + "  workspaces: []\n" + QByteArray(workspacesFileSizeLimit, '#') << QStringList{}
        << none << true;
}

void TestWorkspacesYaml::reads() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, workspaces);
    QFETCH(QString, active);
    QFETCH(bool, damaged);

    const WorkspacesYamlReading reading = _readWorkspacesYaml(file);
    QCOMPARE(describe(reading.result.workspaces()), workspaces);
    QCOMPARE(optionalText(reading.result.active_workspace_id()), active);
    QCOMPARE(reading.damaged, damaged);
}

// Texts that would change if written bare or unescaped: line breaks, control characters, YAML
// indicators and words that read as another type.
void TestWorkspacesYaml::roundTripsEveryText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks around") << "  both ends  ";
    QTest::newRow("quotes and backslashes") << "\"\\\"\\\\\" \\n \\x41 \\u0041";
    QTest::newRow("line breaks") << "first\nsecond\r\nthird\n";
    QTest::newRow("only a line break") << "\n";
    QTest::newRow("tab") << "a\tb";
    // The explicit length of 6 keeps the text from ending at its NUL.
    QTest::newRow("NUL and other controls") << QString::fromUtf8("a\0b\x01\x1b\x7f", 6);
    QTest::newRow("C1 controls") << QString::fromUtf8("\xc2\x80\xc2\x85\xc2\x9f");
    QTest::newRow("line and paragraph separators")
        << QString::fromUtf8("a\xe2\x80\xa8z\xe2\x80\xa9");
    // A mark at the start of a file is dropped on reading; inside a value it is part of the text
    // and has to come back.
    QTest::newRow("byte-order mark inside") << QString::fromUtf8(
        "\xef\xbb\xbf"
        "x\xef\xbb\xbf");
    QTest::newRow("non-ASCII") << QString::fromUtf8("São Paulo — 日本 🌐 \xef\xbf\xbe");
    QTest::newRow("YAML indicators") << "- ? : , [ ] { } # & * ! | > ' % @ `";
    QTest::newRow("looks like null") << "null";
    QTest::newRow("looks like tilde") << "~";
    // Bare, this would come back as 123, as the row with leading zeros above shows, so the quotes
    // have to hold it.
    QTest::newRow("looks like a number") << "00123";
    QTest::newRow("looks like a boolean") << "true";
    QTest::newRow("document markers") << "---\n...\n";
    QTest::newRow("long") << QString(100000, QLatin1Char('x'));
}

void TestWorkspacesYaml::roundTripsEveryText() {
    QFETCH(QString, text);
    // The text fills every field that takes one and also serves as the active id. The second
    // workspace shows that an awkward text in the first does not disturb the entry after it.
    const QList<Workspace> written{
        Workspace(text, text, text, WorkspaceSource::vadro, text, text),
        Workspace(QStringLiteral("other"), text, QStringLiteral("u")),
    };
    const WorkspacesYamlReading reading = _readWorkspacesYaml(_toYamlText(written, text).toUtf8());
    QVERIFY(!reading.damaged);
    QCOMPARE(reading.result.workspaces(), written);
    // Compared as an optional, so an empty active id has to come back as present and not as
    // absent.
    QCOMPARE(reading.result.active_workspace_id(), std::optional<QString>(text));
}

// Guards against limits that are too tight: a file of 10000 entries has to stay within the
// reader's size limit, or it would be reported as damaged.
void TestWorkspacesYaml::roundTripsAFileWithManyWorkspaces() {
    QList<Workspace> written;
    for (int i = 0; i < 10000; ++i) {
        // Odd numbers give imported workspaces with both project fields, even ones manual
        // workspaces without them, so entries of different length alternate. The names contain
        // quotes to keep escaping in play.
        written.append(
            Workspace(QUuid::createUuid().toString(QUuid::WithoutBraces),
                      QStringLiteral("Workspace %1 \"quoted\"").arg(i),
                      QStringLiteral("https://host%1.example.com").arg(i),
                      i % 2 ? WorkspaceSource::vadro : WorkspaceSource::manual,
                      i % 2 ? std::optional<QString>(QString::number(i)) : std::nullopt,
                      i % 2 ? std::optional<QString>(QStringLiteral("Project")) : std::nullopt));
    }
    // The active id is that of the last entry, number 9999, so it refers to a workspace at the far
    // end of the file.
    const WorkspacesYamlReading reading =
        _readWorkspacesYaml(_toYamlText(written, written.last().id()).toUtf8());
    QVERIFY(!reading.damaged);
    QCOMPARE(reading.result.workspaces(), written);
    QCOMPARE(reading.result.active_workspace_id(), std::optional<QString>(written.last().id()));
}

QTEST_GUILESS_MAIN(TestWorkspacesYaml)
#include "tst_workspaces_yaml.moc"
