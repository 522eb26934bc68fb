// The scan for a pair of bytes a given distance apart, either case, as the
// contract filter uses it: every start is found, in whichever form of the
// scan this system builds (the plain one is tested on its own as well).

#include "platform/byte_pairs.h"

#include <QByteArray>
#include <QtTest>

#include <cstddef>

using ixo::platform::nextBytePair;

class BytePairsTest : public QObject {
    Q_OBJECT

private slots:
    void findsEachStart_data();
    void findsEachStart();
};

void BytePairsTest::findsEachStart_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("pair");  // the first and last bytes, lowered
    QTest::addColumn<int>("distance");
    QTest::addColumn<QList<int>>("starts");

    QTest::newRow("either case") << QByteArray("xObxxoBxxOBxob") << QByteArray("ob") << 1
                                 << QList<int>{1, 5, 9, 12};
    QTest::newRow("far apart") << QByteArray("orderId ORDERID oxxxxxd") << QByteArray("od") << 6
                               << QList<int>{0, 8, 16};
    QTest::newRow("punctuation exactly")
        << QByteArray("{[ {{ [{ {[") << QByteArray("{[") << 1 << QList<int>{0, 9};
    QTest::newRow("beyond sixteen and at the very end")
        << QByteArray(40, 'a') + "Zq" << QByteArray("zq") << 1 << QList<int>{40};
    QTest::newRow("one byte") << QByteArray(33, '-') + "x" + QByteArray(20, '-') + "X"
                              << QByteArray("xx") << 0 << QList<int>{33, 54};
    QTest::newRow("none") << QByteArray(100, 'o') << QByteArray("ob") << 1 << QList<int>{};
    QTest::newRow("bytes beyond ASCII are not letters")
        << QByteArray("\xcf\xef o") << QByteArray("\xef\xef") << 0 << QList<int>{1};
}

void BytePairsTest::findsEachStart() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, pair);
    QFETCH(int, distance);
    QFETCH(QList<int>, starts);

    const auto caseOf = [](char c) -> unsigned char { return c >= 'a' && c <= 'z' ? 0x20 : 0; };
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const std::ptrdiff_t lastStart = text.size() - 1 - distance;
    QList<int> found;
    for (std::ptrdiff_t at = 0;; ++at) {
        at = nextBytePair(bytes, at, lastStart, distance, static_cast<unsigned char>(pair[0]),
                          caseOf(pair[0]), static_cast<unsigned char>(pair[1]), caseOf(pair[1]));
        if (at > lastStart) {
            QCOMPARE(at, lastStart + 1);
            break;
        }
        found.append(int(at));
    }
    QCOMPARE(found, starts);
}

QTEST_APPLESS_MAIN(BytePairsTest)
#include "byte_pairs_test.moc"
