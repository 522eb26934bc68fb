// Servers whose certificate the program cannot trust, against real TLS
// servers (QSslServer) with certificates made by openssl for each case.

#include "client/ixo_client.h"
#include "client/network_error.h"

#include "await.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>

using namespace ixo;

class TlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void untrustedCertificateIsDescribed_data();
    void untrustedCertificateIsDescribed();

private:
    // Runs openssl in the test's folder; fails the test when it fails.
    bool openssl(const QStringList& arguments);

    QTemporaryDir _dir;
};

bool TlsTest::openssl(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(_dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "openssl" << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

void TlsTest::untrustedCertificateIsDescribed_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("reasons");
    QTest::addColumn<QString>("issuer");
    QTest::newRow("self-signed") << "self-signed" << QStringList{"é autoassinado"}
                                 << "CN=ixo-backend, O=Quorvane Test";
    QTest::newRow("expired") << "expired" << QStringList{"é autoassinado", "expirou"}
                             << "CN=ixo-backend, O=Quorvane Test";
    QTest::newRow("unknown authority")
        << "unknown authority" << QStringList{"foi emitido por uma autoridade desconhecida"}
        << "CN=Company Root CA";
    QTest::newRow("wrong host name")
        << "wrong host name" << QStringList{"é autoassinado", "não vale para o nome 127.0.0.1"}
        << "CN=ixo-backend, O=Quorvane Test";
}

// The failure says in Portuguese what is wrong and shows the certificate:
// subject, issuer, validity and SHA-256 fingerprint.
void TlsTest::untrustedCertificateIsDescribed() {
    QFETCH(QString, kind);
    QFETCH(QStringList, reasons);
    QFETCH(QString, issuer);
    QVERIFY(_dir.isValid());

    const QString subject = QStringLiteral("/CN=ixo-backend/O=Quorvane Test");
    const QString altName = kind == "wrong host name"
                                ? QStringLiteral("subjectAltName=DNS:elsewhere.example")
                                : QStringLiteral("subjectAltName=IP:127.0.0.1");
    if (kind == "unknown authority") {
        QFile extensions(_dir.filePath("leaf.ext"));
        QVERIFY(extensions.open(QIODevice::WriteOnly));
        extensions.write(altName.toUtf8() + '\n');
        extensions.close();
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
                         "-out", "ca.pem", "-days", "2", "-subj", "/CN=Company Root CA"}));
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                         "leaf.csr", "-subj", subject}));
        QVERIFY(
            openssl({"x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                     "-CAcreateserial", "-days", "2", "-extfile", "leaf.ext", "-out", "cert.pem"}));
    } else {
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem",
                         "-out", "cert.pem", "-days", "2", "-subj", subject, "-addext", altName}));
        if (kind == "expired") {
            // Signed again with its validity ending a day before it begins.
            QVERIFY(openssl({"x509", "-in", "cert.pem", "-signkey", "key.pem", "-days", "-1",
                             "-out", "cert.pem"}));
        }
    }
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(_dir.filePath("cert.pem"));
    QCOMPARE(certificates.size(), 1);
    const QSslCertificate certificate = certificates.first();
    QFile keyFile(_dir.filePath("key.pem"));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));

    QSslServer server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    server.setSslConfiguration(configuration);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    const IxoClient client(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()),
                           QStringLiteral("key"));
    QString text;
    try {
        ixo::test::await(client.login("ana@example.com", "pw"));
        QFAIL("the sign-in went through");
    } catch (const NetworkError& e) {
        text = QString::fromUtf8(e.what());
    }

    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.size(), 5);
    const QString prefix = QStringLiteral("O certificado de 127.0.0.1 não é confiável: ");
    QVERIFY2(lines[0].startsWith(prefix) && lines[0].endsWith(u'.'), qPrintable(lines[0]));
    QStringList said = lines[0].mid(prefix.size()).chopped(1).split(QStringLiteral("; "));
    said.sort();
    reasons.sort();
    QCOMPARE(said, reasons);
    QCOMPARE(lines[1], QStringLiteral("Titular: CN=ixo-backend, O=Quorvane Test"));
    QCOMPARE(lines[2], QStringLiteral("Emissor: ") + issuer);
    QCOMPARE(lines[3], QStringLiteral("Válido de %1 até %2")
                           .arg(certificate.effectiveDate().toUTC().toString(Qt::ISODate),
                                certificate.expiryDate().toUTC().toString(Qt::ISODate)));
    QCOMPARE(lines[4],
             QStringLiteral("SHA-256: ") +
                 QString::fromLatin1(
                     certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper()));
}

QTEST_GUILESS_MAIN(TlsTest)
#include "tls_test.moc"
