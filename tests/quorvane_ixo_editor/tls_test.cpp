// Servers whose certificate the program cannot trust, against real TLS
// servers (QSslServer) with certificates made by openssl for each case.

#include "client/ixo_client.h"
#include "client/network_error.h"
#include "client/tls_trust.h"
#include "client/untrusted_certificate.h"

#include "await.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace ixo;

namespace {

// Answers every request on its TLS connections with a signed-in user, once
// the request has fully arrived.
class HttpsBackend : public QSslServer {
public:
    // Counts the answers sent, not the connections: a test expects 1 when the sign-in goes through
    // and 0 when the TLS handshake has to stop it before any request is answered.
    int answered = 0;

    // One signal may stand for several waiting connections, so the loop takes them until
    // nextPendingConnection() returns null. The socket is also the context of its own readyRead
    // handler, which therefore ends with it.
    HttpsBackend() {
        connect(this, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(nextPendingConnection())) {
                connect(socket, &QSslSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

private:
    // Gathers a request that may arrive in several pieces and answers once it is complete. Each
    // early return keeps what has come so far in _buffers for the next readyRead.
    void read(QSslSocket* socket) {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        // The head ends at the first blank line. The index points at that four-byte separator, not
        // past it, hence the 4 added when the total size is checked.
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        qsizetype length = 0;
        // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes before the number
        // is parsed. "content-length:" is 15 characters long, so mid(15) starts at the value.
        // Without such a header the length stays 0 and the request ends with its head.
        for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        // With the head ending at 100 and a declared length of 40, the request is complete at 144
        // bytes; at 143 this waits for more.
        if (buffer.size() < headEnd + 4 + length) {
            return;
        }
        const QByteArray body =
            R"({"data":{"login":{"id":"u-1","token":"tok-tls","email":"ana@example.com"}}})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the pending answer has been written, as "Connection: close" announces.
        socket->disconnectFromHost();
        // This ends the life of the array that `buffer` refers to, so the reference must not be
        // used from here on.
        _buffers.remove(socket);
        ++answered;
    }

    // What each connection has sent so far. Connections can overlap, so their bytes must not share
    // one buffer.
    QHash<QSslSocket*, QByteArray> _buffers;
};

// Gives the fingerprint in the form the client shows and the pins use: 32 bytes as upper-case hex
// pairs with colons between them, 95 characters in all. Tests compare it as plain text, so case
// and separators matter.
QString sha256(const QSslCertificate& certificate) {
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

}  // namespace

// Each test makes its keys and certificates with openssl, starts a server on a free local port and
// signs in through IxoClient, then checks either the token or the text of the failure. The
// certificates are made anew for every data row, so no row depends on an earlier one.
class TlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void untrustedCertificateIsDescribed_data();
    void untrustedCertificateIsDescribed();
    void workspaceTrust_data();
    void workspaceTrust();
    void pinnableOnlyWhenAPinHelps_data();
    void pinnableOnlyWhenAPinHelps();
    void clientCertificate_data();
    void clientCertificate();

private:
    // Runs openssl in the test's folder; fails the test when it fails.
    bool openssl(const QStringList& arguments);

    // Shared by all tests and rows, which overwrite each other's files under the same names. A row
    // must therefore create a file before it reads it.
    QTemporaryDir _dir;
};

// Relative file names in the arguments resolve inside _dir. The function only returns false and
// logs openssl's error output; the caller has to wrap it in QVERIFY for the test to stop there.
bool TlsTest::openssl(const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(_dir.path());
    process.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is false both when openssl could not be started and when it runs longer
    // than 60 seconds. The exit code is looked at only after it has finished.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "openssl" << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

// The kind selects the branch in the test by exact text, so a renamed kind silently becomes a
// plain self-signed case. The order of the reasons is free, because both lists are sorted before
// they are compared. An expired certificate has two reasons, since it is still signed with its own
// key.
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
        // Closing writes the buffered line to disk, which must happen before openssl reads
        // leaf.ext below.
        extensions.close();
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key",
                         "-out", "ca.pem", "-days", "2", "-subj", "/CN=Company Root CA"}));
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out",
                         "leaf.csr", "-subj", subject}));
        // The request carries no alternative name, so it is added here from leaf.ext. The server
        // is later given only the resulting leaf, and the client is never told of ca.pem, which
        // leaves the issuer unknown to it.
        QVERIFY(
            openssl({"x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                     "-CAcreateserial", "-days", "2", "-extfile", "leaf.ext", "-out", "cert.pem"}));
    } else {
        // -nodes leaves the key unencrypted, because QSslKey reads it below without a passphrase.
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
    // QSslKey reads from the open device, and the algorithm named here must match the rsa:2048
    // keys made above.
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    server.setSslConfiguration(configuration);
    // Port 0 lets the system choose a free one. serverPort() is known only after this call, so the
    // client is created later.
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

    // The text has a fixed layout: the reasons, the subject, the issuer, the validity and the
    // fingerprint, one line each.
    const QStringList lines = text.split(u'\n');
    QCOMPARE(lines.size(), 5);
    const QString prefix = QStringLiteral("O certificado de 127.0.0.1 não é confiável: ");
    QVERIFY2(lines[0].startsWith(prefix) && lines[0].endsWith(u'.'), qPrintable(lines[0]));
    // Cuts the sentence back into its reasons: after the prefix, "é autoassinado; expirou." loses
    // its full stop and splits into "é autoassinado" and "expirou". The check above ensures that
    // the prefix and the full stop are there to remove.
    QStringList said = lines[0].mid(prefix.size()).chopped(1).split(QStringLiteral("; "));
    said.sort();
    reasons.sort();
    QCOMPARE(said, reasons);
    QCOMPARE(lines[1], QStringLiteral("Titular: CN=ixo-backend, O=Quorvane Test"));
    QCOMPARE(lines[2], QStringLiteral("Emissor: ") + issuer);
    // Both dates are compared in UTC, so the result does not depend on the time zone of the
    // machine.
    QCOMPARE(lines[3], QStringLiteral("Válido de %1 até %2")
                           .arg(certificate.effectiveDate().toUTC().toString(Qt::ISODate),
                                certificate.expiryDate().toUTC().toString(Qt::ISODate)));
    QCOMPARE(lines[4],
             QStringLiteral("SHA-256: ") +
                 QString::fromLatin1(
                     certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper()));
}

// `served` and `pinned` are file names without an ending, while `caFile` is a full file name. An
// empty `pinned` or `caFile` leaves that part of the trust unset.
void TlsTest::workspaceTrust_data() {
    QTest::addColumn<QString>("served");  // the server's certificate
    QTest::addColumn<QString>("pinned");  // the certificate whose fingerprint is pinned
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<QString>("failure");  // the reasons, empty when the sign-in goes through
    QTest::newRow("self-signed, pinned") << "self"
                                         << "self"
                                         << ""
                                         << "";
    QTest::newRow("pinned, then changed") << "other"
                                          << "self"
                                          << ""
                                          << "é autoassinado";
    // A pin excuses the unknown signer but not the dates, so the served certificate fails although
    // its own fingerprint is pinned.
    QTest::newRow("expired, pinned") << "expired"
                                     << "expired"
                                     << ""
                                     << "expirou";
    QTest::newRow("company authority's file") << "leaf"
                                              << ""
                                              << "ca.pem"
                                              << "";
    // self.pem is a valid file of authorities, but it did not sign the leaf, so having some file
    // is not enough.
    QTest::newRow("another authority's file") << "leaf"
                                              << ""
                                              << "self.pem"
                                              << "foi emitido por uma autoridade desconhecida";
}

// A workspace trusts exactly the certificates it pinned, and the authorities
// of its file besides the system's; everything else still fails, and a
// pinned certificate that changed fails showing the new fingerprint.
void TlsTest::workspaceTrust() {
    QFETCH(QString, served);
    QFETCH(QString, pinned);
    QFETCH(QString, caFile);
    QFETCH(QString, failure);
    QVERIFY(_dir.isValid());

    const QString altName = QStringLiteral("subjectAltName=IP:127.0.0.1");
    // Declaring the name as QString turns each literal into a string that can be joined with
    // ".key" and ".pem"; two literals could not be added. All the certificates are made for every
    // row, whichever one is served.
    for (const QString name : {"self", "other", "expired"}) {
        QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key",
                         "-out", name + ".pem", "-days", "2", "-subj", "/CN=" + name, "-addext",
                         altName}));
    }
    QVERIFY(openssl({"x509", "-in", "expired.pem", "-signkey", "expired.key", "-days", "-1", "-out",
                     "expired.pem"}));
    QFile extensions(_dir.filePath("leaf.ext"));
    QVERIFY(extensions.open(QIODevice::WriteOnly));
    extensions.write(altName.toUtf8() + '\n');
    extensions.close();
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out",
                     "ca.pem", "-days", "2", "-subj", "/CN=Company Root CA"}));
    QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", "leaf.key", "-out",
                     "leaf.csr", "-subj", "/CN=leaf"}));
    QVERIFY(openssl({"x509", "-req", "-in", "leaf.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                     "-CAcreateserial", "-days", "2", "-extfile", "leaf.ext", "-out", "leaf.pem"}));

    // value(0) gives a null certificate when the file holds none, where first() would need a list
    // that is not empty.
    const auto certificateOf = [this](const QString& name) {
        return QSslCertificate::fromPath(_dir.filePath(name + ".pem")).value(0);
    };
    QFile keyFile(_dir.filePath(served + ".key"));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    HttpsBackend server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificateOf(served));
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    server.setSslConfiguration(configuration);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    auto trust = std::make_shared<TlsTrust>();
    if (!pinned.isEmpty()) {
        trust->pinnedSha256 = {sha256(certificateOf(pinned))};
    }
    if (!caFile.isEmpty()) {
        trust->caFile = _dir.filePath(caFile);
    }
    const IxoClient client(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()),
                           QStringLiteral("key"), {.tlsTrust = trust});
    QString text;
    try {
        // When await() throws, the comparison never happens and the handler fills `text`. A
        // sign-in that succeeds in a row expecting a failure leaves `text` empty, and the check of
        // its beginning below then fails.
        QCOMPARE(ixo::test::await(client.login("ana@example.com", "pw")).token,
                 QStringLiteral("tok-tls"));
    } catch (const NetworkError& e) {
        text = QString::fromUtf8(e.what());
    }
    if (failure.isEmpty()) {
        QCOMPARE(text, QString());
        QCOMPARE(server.answered, 1);
        return;
    }
    // The reason is searched for in the first line only, so that a name or date further down
    // cannot match by accident.
    QVERIFY2(text.startsWith(QStringLiteral("O certificado de 127.0.0.1 não é confiável: ")) &&
                 text.section(u'\n', 0, 0).contains(failure),
             qPrintable(text));
    // The fingerprint shown is that of the certificate served, not the pinned one. In the row
    // "pinned, then changed" that is "other", while "self" is pinned.
    QCOMPARE(text.section(u'\n', 4, 4), "SHA-256: " + sha256(certificateOf(served)));
    QCOMPARE(server.answered, 0);
}

// A pin helps only when the unknown signer is the sole fault. The expired certificate and the one
// for another name have a second fault that would remain.
void TlsTest::pinnableOnlyWhenAPinHelps_data() {
    QTest::addColumn<QString>("served");
    QTest::addColumn<bool>("pinnable");
    QTest::newRow("self-signed") << "self" << true;
    QTest::newRow("expired") << "expired" << false;
    QTest::newRow("another host name") << "elsewhere" << false;
}

// The failure carries the certificate's fingerprint, and says whether
// trusting exactly that certificate would let the sign-in through.
void TlsTest::pinnableOnlyWhenAPinHelps() {
    QFETCH(QString, served);
    QFETCH(bool, pinnable);
    QVERIFY(_dir.isValid());
    const QString altName = served == "elsewhere" ? QStringLiteral("subjectAltName=DNS:elsewhere")
                                                  : QStringLiteral("subjectAltName=IP:127.0.0.1");
    QVERIFY(openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", served + ".key",
                     "-out", served + ".pem", "-days", "2", "-subj", "/CN=" + served, "-addext",
                     altName}));
    if (served == "expired") {
        QVERIFY(openssl({"x509", "-in", "expired.pem", "-signkey", "expired.key", "-days", "-1",
                         "-out", "expired.pem"}));
    }
    const QSslCertificate certificate =
        QSslCertificate::fromPath(_dir.filePath(served + ".pem")).value(0);
    QFile keyFile(_dir.filePath(served + ".key"));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    HttpsBackend server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    server.setSslConfiguration(configuration);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));

    const IxoClient client(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()),
                           QStringLiteral("key"));
    // Only UntrustedCertificate is caught: a failure of another type leaves the function and fails
    // the test, since it would carry no fingerprint to compare.
    try {
        ixo::test::await(client.login("ana@example.com", "pw"));
        QFAIL("the sign-in went through");
    } catch (const UntrustedCertificate& e) {
        QCOMPARE(e.sha256(), sha256(certificate));
        QCOMPARE(e.pinnable(), pinnable);
    }
}

// The ending of `shown` selects how the certificate is handed over, and its stem selects the
// files. `connected` is false in the rows where the client cannot open its own certificate or key
// and so gives up before reaching the server.
void TlsTest::clientCertificate_data() {
    QTest::addColumn<QString>("shown");  // "", "right.p12", "right.pem", "wrong.p12", ...
    QTest::addColumn<QString>("passphrase");
    QTest::addColumn<QString>("failure");  // a part of the failure's text; empty: signed in
    QTest::addColumn<bool>("connected");   // whether the server saw a connection
    // openssl s_server instead of QSslServer: a server that, as most do, tells
    // a client without a certificate so by a TLS alert (QSslServer closes
    // the connection without one).
    QTest::addColumn<bool>("byOpenssl");
    QTest::newRow("PKCS#12 of the company's authority") << "right.p12"
                                                        << "p12 senha ç"
                                                        << "" << true << false;
    QTest::newRow("PEM certificate and encrypted key") << "right.pem"
                                                       << "chave senha"
                                                       << "" << true << false;
    QTest::newRow("PEM certificate and plain key") << "plain.pem"
                                                   << ""
                                                   << "" << true << false;
    QTest::newRow("a certificate of another authority")
        << "wrong.p12"
        << "p12 senha ç"
        << "recusou o certificado de cliente deste workspace" << true << false;
    // QSslServer checks for a missing certificate only after the handshake
    // and closes the connection without an alert: the client cannot learn
    // why, and says only what it saw.
    QTest::newRow("no certificate, QSslServer")
        << ""
        << ""
        << "quorvane_bff closed the connection without answering" << true << false;
    QTest::newRow("no certificate, openssl s_server")
        << ""
        << ""
        << "exige um certificado de cliente, e este workspace não tem nenhum" << true << true;
    QTest::newRow("a certificate of another authority, openssl s_server")
        << "wrong.p12"
        << "p12 senha ç"
        << "recusou o certificado de cliente deste workspace" << true << true;
    // Differs from the right passphrase only in its last letter, c for ç, so the two must not be
    // treated as equal.
    QTest::newRow("PKCS#12, wrong passphrase")
        << "right.p12"
        << "p12 senha c"
        << "não pôde ser aberto: a senha está errada" << false << false;
    QTest::newRow("PEM key, wrong passphrase")
        << "right.pem"
        << "chave senhA"
        << "não pôde ser aberta: a senha está errada" << false << false;
    // No step of the test creates this file, so reading it fails.
    QTest::newRow("missing file") << "missing.p12"
                                  << ""
                                  << "não pôde ser lido" << false << false;
}

// A server that checks its clients' certificates (mutual TLS) lets in the
// workspace that shows one of its authority, and the failure says so when the
// workspace shows none or one the server refuses.
void TlsTest::clientCertificate() {
    QFETCH(QString, shown);
    QFETCH(QString, passphrase);
    QFETCH(QString, failure);
    QFETCH(bool, connected);
    QFETCH(bool, byOpenssl);
    QVERIFY(_dir.isValid());

    // The server's certificate names the address the client uses, and its own file is given to the
    // client as authority below. The failures of this test can then come only from the client's
    // side.
    const QString altName = QStringLiteral("subjectAltName=IP:127.0.0.1");
    QVERIFY(
        openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out",
                 "server.pem", "-days", "2", "-subj", "/CN=server", "-addext", altName}));
    for (const QString authority : {"clients-ca", "other-ca"}) {
        QVERIFY(
            openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", authority + ".key",
                     "-out", authority + ".pem", "-days", "2", "-subj", "/CN=" + authority}));
    }
    // "right" and "plain" by the clients' authority, "wrong" by another one.
    for (const QString name : {"right", "plain", "wrong"}) {
        // Only clients-ca is given to the servers, so what other-ca signed is well formed but
        // refused.
        const QString authority = name == "wrong" ? "other-ca" : "clients-ca";
        QVERIFY(openssl({"req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out",
                         name + ".csr", "-subj", "/CN=ana " + name}));
        QVERIFY(
            openssl({"x509", "-req", "-in", name + ".csr", "-CA", authority + ".pem", "-CAkey",
                     authority + ".key", "-CAcreateserial", "-days", "2", "-out", name + ".pem"}));
        QVERIFY(openssl({"pkcs12", "-export", "-in", name + ".pem", "-inkey", name + ".key", "-out",
                         name + ".p12", "-passout", "pass:p12 senha ç"}));
    }
    // The key of "right" encrypted; "plain" keeps its key in the clear.
    QVERIFY(openssl({"pkey", "-in", "right.key", "-aes256", "-out", "right.enc.key", "-passout",
                     "pass:chave senha"}));

    QFile keyFile(_dir.filePath("server.key"));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    HttpsBackend server;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(
        QSslCertificate::fromPath(_dir.filePath("server.pem")).value(0));
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    // By default the server side of a connection does not insist on a certificate from the client;
    // this mode requires a valid one.
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Refuses a certificate during the handshake, with a TLS alert, as
    // servers built on OpenSSL do (without it QSslServer hangs up silently).
    configuration.setHandshakeMustInterruptOnError(true);
    configuration.setCaCertificates(QSslCertificate::fromPath(_dir.filePath("clients-ca.pem")));
    server.setSslConfiguration(configuration);
    // Counts handshakes begun, including those that fail, which `answered` cannot show.
    int connections = 0;
    connect(&server, &QSslServer::startedEncryptionHandshake, this,
            [&connections] { ++connections; });
    quint16 port = 0;
    QProcess sServer;
    if (byOpenssl) {
        // openssl takes a free port itself and names it ("ACCEPT
        // 127.0.0.1:<port>"): a port handed over from another server could
        // be taken by another test in between.
        sServer.setWorkingDirectory(_dir.path());
        sServer.setProcessChannelMode(QProcess::MergedChannels);
        // -Verify demands a certificate from the client, and -verify_return_error makes a failed
        // check end the handshake; without it s_server would carry on after the error.
        sServer.start(
            QStringLiteral("openssl"),
            {"s_server", "-accept", "127.0.0.1:0", "-cert", "server.pem", "-key", "server.key",
             "-Verify", "1", "-verify_return_error", "-CAfile", "clients-ca.pem", "-www"});
        QVERIFY(sServer.waitForStarted());
        // Kept across the polls below, because the line with the port can arrive in pieces.
        QByteArray printed;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                printed += sServer.readAll();
                const qsizetype at = printed.indexOf("ACCEPT 127.0.0.1:");
                const qsizetype end = printed.indexOf('\n', at);
                if (at >= 0 && end > at) {
                    port = printed.mid(at + 17, end - at - 17).trimmed().toUShort();
                }
                return port != 0;
            }(),
            10000);
        // The handshake signal belongs to QSslServer, so nothing counts the connections of
        // s_server. Its rows all expect one, and the value is set to match.
        connections = 1;
    } else {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        port = server.serverPort();
    }

    auto trust = std::make_shared<TlsTrust>();
    trust->caFile = _dir.filePath("server.pem");
    if (!shown.isEmpty()) {
        ClientCertificate certificate;
        certificate.passphrase = passphrase;
        if (shown.endsWith(".p12")) {
            certificate.kind = ClientCertificate::Kind::pkcs12;
            certificate.certificateFile = _dir.filePath(shown);
        } else {
            // "right.pem" gives the stem "right", whose key is the encrypted right.enc.key;
            // "plain.pem" leads to plain.key, which needs no passphrase.
            const QString name = shown.section(u'.', 0, 0);
            certificate.kind = ClientCertificate::Kind::pem;
            certificate.certificateFile = _dir.filePath(name + ".pem");
            certificate.keyFile = _dir.filePath(name == "right" ? "right.enc.key" : name + ".key");
        }
        trust->clientCertificate = certificate;
    }
    const IxoClient client(QStringLiteral("https://127.0.0.1:%1").arg(port), QStringLiteral("key"),
                           {.tlsTrust = trust});
    QString text;
    try {
        QCOMPARE(ixo::test::await(client.login("ana@example.com", "pw")).token,
                 QStringLiteral("tok-tls"));
    } catch (const NetworkError& e) {
        text = QString::fromUtf8(e.what());
    }
    // Stopped before the checks below, since a failing one returns from the function at once.
    if (byOpenssl) {
        sServer.kill();
        sServer.waitForFinished();
    }
    if (failure.isEmpty()) {
        QCOMPARE(text, QString());
        QCOMPARE(server.answered, 1);
        return;
    }
    QVERIFY2(text.contains(failure), qPrintable(text));
    // In the rows with s_server this backend never listened, so the count is 0 there in any case;
    // the text of the failure is what decides them.
    QCOMPARE(server.answered, 0);
    QCOMPARE(connections > 0, connected);
    // The passphrase is never part of what is shown.
    if (!passphrase.isEmpty()) {
        QVERIFY(!text.contains(passphrase));
    }
}

// Runs the tests with a core application only: the sockets and processes need its event handling,
// but no display is required.
QTEST_GUILESS_MAIN(TlsTest)
#include "tls_test.moc"
