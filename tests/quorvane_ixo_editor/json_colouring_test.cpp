// Which shapes get JSON colours: those the client would read as JSON.

#include "widgets/json_highlighter.h"

#include <QTest>

using namespace ixo;

class JsonColouringTest : public QObject {
    Q_OBJECT
private slots:
    void colours_data();
    void colours();
};

void JsonColouringTest::colours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("coloured");
    // Builds that many opening brackets followed by as many closing ones, so nested(2) is [[]];
    // the two rows that use it pin the deepest coloured nesting at exactly 1024.
    const auto nested = [](int depth) { return QString(depth, u'[') + QString(depth, u']'); };
    QTest::newRow("object") << QStringLiteral("{\"total\": 1.5, \"items\": []}") << true;
    QTest::newRow("lone string") << QStringLiteral("  \"só texto\"\r\n") << true;
    QTest::newRow("lone number") << QStringLiteral("-12e3") << true;
    QTest::newRow("lone literal") << QStringLiteral("null") << true;
    // The number is valid JSON although no 64-bit integer can hold it, so colouring must not
    // depend on converting it.
    QTest::newRow("integer beyond 64 bits")
        << QStringLiteral("{\"id\": 123456789012345678901234567890}") << true;
    QTest::newRow("1024 levels") << nested(1024) << true;
    QTest::newRow("1025 levels") << nested(1025) << false;
    QTest::newRow("missing comma") << QStringLiteral("{\"a\": 1 \"b\": 2}") << false;
    QTest::newRow("trailing comma") << QStringLiteral("[1,]") << false;
    QTest::newRow("two values") << QStringLiteral("{} {}") << false;
    QTest::newRow("type name") << QStringLiteral("OrderInput!") << false;
    QTest::newRow("blank") << QStringLiteral(" \n\t") << false;
    // The two quotes come on top of kMaxLength letters, giving kMaxLength + 2 characters. The text
    // is otherwise a valid JSON string, so only its length can turn it down.
    QTest::newRow("too long to colour")
        << (QStringLiteral("\"") + QString(JsonHighlighter::kMaxLength, u'a') + u'"') << false;
}

void JsonColouringTest::colours() {
    QFETCH(QString, text);
    QFETCH(bool, coloured);
    QCOMPARE(JsonHighlighter::colours(text), coloured);
}

QTEST_GUILESS_MAIN(JsonColouringTest)
#include "json_colouring_test.moc"
