// A workspace's network settings through the screens: trusting the
// certificate a sign-in failed on, and editing the settings from the
// workspace list, against a real TLS server and the temporary data folder.

#include "await.h"
#include "screen_harness.h"
#include "screens/auth_gate_screen.h"
#include "screens/workspace_list_screen.h"
#include "widgets/ixo_text_field.h"
#include "widgets/workspace_login_dialog.h"

#include "collapsible_section.h"
#include "dropdown.h"
#include "modal_host.h"
#include "navigator.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

using namespace ixo;
using ixo::test::ScreenHarness;

namespace {

// Answers every request on its TLS connections with a signed-in user.
class HttpsBackend : public QSslServer {
public:
    // Goes up once a complete request has been answered. A client that breaks off at the
    // certificate leaves it at 0, which is how the tests tell that no sign-in got through.
    int answered = 0;

    // One signal can stand for several waiting connections, so the loop takes them until none is
    // left. The socket is the context object of the inner connection, which therefore ends with
    // the socket.
    HttpsBackend() {
        connect(this, &QSslServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(nextPendingConnection())) {
                connect(socket, &QSslSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }

private:
    // May run several times for one request, since TCP delivers it in pieces. Each call adds to
    // the socket's buffer and returns without answering until the headers and the announced body
    // are there.
    void read(QSslSocket* socket) {
        QByteArray& buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            return;
        }
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:")) {
                // 15 is the length of "content-length:". From "Content-Length: 42\r" it leaves "
                // 42\r", which trimmed() turns into "42". Without such a header the length stays 0
                // and the request ends with its headers.
                length = line.mid(15).trimmed().toLongLong();
            }
        }
        // The 4 covers the blank line that ends the headers: with headers of 100 bytes and a body
        // of 42, the request is complete at 146 bytes.
        if (buffer.size() < headEnd + 4 + length) {
            return;
        }
        const QByteArray body =
            R"({"data":{"login":{"id":"u-1","token":"tok-tls","email":"ana@example.com"}}})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Closes after the pending bytes have been written, in line with the "Connection: close"
        // header, so a connection carries one request. The buffer reference is invalid after the
        // removal that follows.
        socket->disconnectFromHost();
        _buffers.remove(socket);
        ++answered;
    }

    // Keyed by socket so that pieces arriving on parallel connections do not mix.
    QHash<QSslSocket*, QByteArray> _buffers;
};

// Takes the workspace and the store by value because the coroutine outlives the call that started
// it. The outcome is shared for the same reason: a failed check can leave the test while the
// dialog is still open. The separate done flag is needed since an empty result alone would look
// like a dialog still running.
QCoro::Task<> runLogin(QWidget* context, Workspace workspace, WorkspaceStore store,
                       std::shared_ptr<std::optional<WorkspaceLoginDialog::Result>> result,
                       std::shared_ptr<bool> done) {
    *result = co_await WorkspaceLoginDialog::show(context, QStringLiteral("k"), workspace, store);
    *done = true;
}

}  // namespace

class NetworkSettingsScreensTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void trustingTheFailedCertificateSignsIn();
    void settingsAreEditedFromTheWorkspaceList();
    void firstSignInTrustsTheCertificateForTheNewWorkspace();

private:
    bool openssl(const QString& folder, const QStringList& arguments);
    // Serves a new self-signed certificate for 127.0.0.1; gives its SHA-256.
    QString serveSelfSigned(const QString& folder, HttpsBackend& server);
};

QString NetworkSettingsScreensTest::serveSelfSigned(const QString& folder, HttpsBackend& server) {
    if (!openssl(folder, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "self.key",
                          "-out", "self.pem", "-days", "2", "-subj", "/CN=self", "-addext",
                          "subjectAltName=IP:127.0.0.1"})) {
        return {};
    }
    const QSslCertificate certificate =
        QSslCertificate::fromPath(folder + QStringLiteral("/self.pem")).value(0);
    QFile keyFile(folder + QStringLiteral("/self.key"));
    if (!keyFile.open(QIODevice::ReadOnly)) {
        return {};
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    server.setSslConfiguration(configuration);
    // Port 0 lets the system pick a free one, so callers build the URL from serverPort()
    // afterwards. The certificate is set before listening so that the first handshake already has
    // it.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return {};
    }
    // Upper-case hex pairs joined by colons, such as "AB:0C:…", 95 characters for the 32 bytes.
    // Both the error text and the stored pin are compared with this exact form.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

bool NetworkSettingsScreensTest::openssl(const QString& folder, const QStringList& arguments) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    // False if the program could not be started, ran for more than a minute or reported an error;
    // the log line then carries its own message.
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning() << "openssl" << arguments << process.readAllStandardError();
        return false;
    }
    return true;
}

// A self-signed backend: the sign-in fails showing the certificate, one click
// trusts exactly that certificate for the workspace (kept in the settings
// file) and signs in.
void NetworkSettingsScreensTest::trustingTheFailedCertificateSignsIn() {
    ScreenHarness h;
    HttpsBackend server;
    const QString sha256 = serveSelfSigned(h.folder.path(), server);
    QVERIFY(!sha256.isEmpty());

    const Workspace workspace(QStringLiteral("a"), QStringLiteral("Alfa"),
                              QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    auto result = std::make_shared<std::optional<WorkspaceLoginDialog::Result>>();
    auto done = std::make_shared<bool>(false);
    // The coroutine runs until the dialog waits for input and then returns here, so the test can
    // operate the dialog. Its end is followed through done, as the returned task is not kept.
    runLogin(h.navigator, workspace, h.store, result, done);
    QTRY_VERIFY(h.topDialog() != nullptr);
    QVERIFY(h.visible(QStringLiteral("trustCertificateButton")) == nullptr);

    h.type(QStringLiteral("emailField"), QStringLiteral("ana@example.com"));
    h.type(QStringLiteral("passwordField"), QStringLiteral("pw"));
    h.click(QStringLiteral("signInButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("trustCertificateButton")) != nullptr);
    const QString error = h.find<QLabel>(QStringLiteral("errorText"))->text();
    QVERIFY2(error.contains(QStringLiteral("é autoassinado")) &&
                 error.contains(QStringLiteral("SHA-256: ") + sha256),
             qPrintable(error));
    // The connection ended at the certificate, so the e-mail and password had not reached the
    // server when the error was shown.
    QCOMPARE(server.answered, 0);

    h.click(QStringLiteral("trustCertificateButton"));
    // Nothing is typed again between the failure and this point: the one click has to store the
    // pin and repeat the sign-in with the values still in the form.
    QTRY_VERIFY(*done);
    QVERIFY(result->has_value());
    QCOMPARE((*result)->second.token, QStringLiteral("tok-tls"));
    QCOMPARE(server.answered, 1);
    QCOMPARE(ixo::test::await(h.store.loadNetworkSettings(QStringLiteral("a"))).pinnedSha256,
             QStringList{sha256});
}

// The workspace list's shield opens the settings: a pin removed, an authority
// file and a PEM client certificate chosen, all paths and the passphrase
// exactly as typed; the passphrase goes to the keychain and nowhere else.
void NetworkSettingsScreensTest::settingsAreEditedFromTheWorkspaceList() {
    ScreenHarness h;
    ixo::test::await(h.store.upsert(Workspace(QStringLiteral("a"), QStringLiteral("Alfa"),
                                              QStringLiteral("https://alfa.example"))));
    NetworkSettings seeded;
    seeded.pinnedSha256 = {QStringLiteral("AA:AA"), QStringLiteral("BB:BB")};
    ixo::test::await(h.store.saveNetworkSettings(QStringLiteral("a"), seeded));
    h.navigator->push(new WorkspaceListScreen(h.store));
    QTRY_VERIFY(h.visible(QStringLiteral("networkButton")) != nullptr);

    h.click(QStringLiteral("networkButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("networkSettingsDialog")) != nullptr);
    QWidget* dialog = h.topDialog();
    // Waits because the dialog can be visible before its saved pins are listed.
    QTRY_COMPARE(dialog->findChildren<QWidget*>(QStringLiteral("pinRow")).size(), 2);
    for (QAbstractButton* remove :
         dialog->findChildren<QAbstractButton*>(QStringLiteral("removePinButton"))) {
        QVERIFY(!remove->accessibleName().isEmpty());
        // The rows share one object name, so the pin at the end of the button's accessible name is
        // what tells them apart.
        if (remove->accessibleName().endsWith(QStringLiteral("AA:AA"))) {
            QTest::mouseClick(remove, Qt::LeftButton);
        }
    }
    QTRY_COMPARE(dialog->findChildren<QWidget*>(QStringLiteral("pinRow")).size(), 1);

    // The space before this path and the one after the next are deliberate: trimming either would
    // make the final comparison fail.
    const QString caFile = QStringLiteral(" /etc/empresa/raiz ca.pem");
    const QString certificate = QStringLiteral("/home/ana/cliente.pem ");
    // What a path or a passphrase may carry: no-break and line separators,
    // tabs, CR LF and a lone CR.
    const QString key = QStringLiteral("/home/ana/chave\u00A0privada\r\n\r.key\t");
    const QString passphrase = QStringLiteral(" frase\r\ncom\respaço\u2028\t ");
    h.type(QStringLiteral("caFileField"), caFile);
    auto* kind = h.find<ui::Dropdown>(QStringLiteral("clientCertificateKindDropdown"));
    QVERIFY(!kind->accessibleName().isEmpty());
    QVERIFY(h.visible(QStringLiteral("clientKeyField")) == nullptr);
    // Chosen by keyboard: two steps down from the starting entry must land on "pem". Adding or
    // reordering entries changes the number of key presses needed here.
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    QTest::keyClick(kind, Qt::Key_Down);
    QCOMPARE(kind->currentValue(), QStringLiteral("pem"));
    QTRY_VERIFY(h.visible(QStringLiteral("clientKeyField")) != nullptr);
    h.type(QStringLiteral("clientCertificateField"), certificate);
    // Saved while the key is still empty. The dialog has to refuse and stay open, because the same
    // dialog is completed and saved again below.
    h.click(QStringLiteral("networkSaveButton"));
    // A PEM certificate needs its key.
    QTRY_VERIFY(h.visible(QStringLiteral("networkSettingsError")) != nullptr);
    // Characters a keyboard of the test cannot type are put in as given.
    h.find<IxoTextField>(QStringLiteral("clientKeyField"))->setText(key);
    h.find<IxoTextField>(QStringLiteral("passphraseField"))->setText(passphrase);
    h.click(QStringLiteral("networkSaveButton"));
    QTRY_COMPARE(h.dialogCount(), 0);
    h.settle();

    // Fields not set here keep their defaults, so the comparison also fails if saving changes
    // something the test did not touch. One pin is left: "AA:AA" was removed.
    NetworkSettings expected;
    expected.pinnedSha256 = {QStringLiteral("BB:BB")};
    expected.caFile = caFile;
    expected.clientCertificateKind = ClientCertificateKind::pem;
    expected.clientCertificate = certificate;
    expected.clientKey = key;
    QCOMPARE(ixo::test::await(h.store.loadNetworkSettings(QStringLiteral("a"))), expected);
    // The entry's name ends with the workspace id, here "a".
    QCOMPARE(h.secrets->entries().value(QStringLiteral("ixo_client_key_passphrase_a")), passphrase);
    // Looks through hidden files and subfolders too, so a copy of the passphrase in a temporary or
    // side file would be found. The search word is a plain part of the passphrase and would match
    // even if its line breaks had been escaped.
    for (QDirIterator it(h.folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains("frase"), qPrintable(it.filePath()));
    }
}

// On the first start: the sign-in form fails on the certificate, one click
// trusts it and signs in, and the workspace it creates keeps the pin.
void NetworkSettingsScreensTest::firstSignInTrustsTheCertificateForTheNewWorkspace() {
    ScreenHarness h;
    HttpsBackend server;
    const QString sha256 = serveSelfSigned(h.folder.path(), server);
    QVERIFY(!sha256.isEmpty());
    h.navigator->push(new AuthGateScreen(h.store));
    QTRY_VERIFY(h.visible(QStringLiteral("signInButton")) != nullptr);
    QTest::mouseClick(h.find<ui::CollapsibleSection>(QStringLiteral("advancedSection"))->header(),
                      Qt::LeftButton);
    // "Avançado" reaches the settings too.
    h.click(QStringLiteral("networkSettingsButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("networkSettingsDialog")) != nullptr);
    // Leaves the dialog without saving. The sign-in that follows therefore starts with no pin and
    // has to fail on the certificate.
    h.click(QStringLiteral("networkCancelButton"));
    QTRY_COMPARE(h.dialogCount(), 0);

    // The default backend address has to go first, so that the test server's URL is the whole
    // text.
    h.find<IxoTextField>(QStringLiteral("urlField"))->setText(QString());
    h.type(QStringLiteral("urlField"),
           QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    h.type(QStringLiteral("keyField"), QStringLiteral("key-1"));
    h.type(QStringLiteral("emailField"), QStringLiteral("ana@example.com"));
    h.type(QStringLiteral("passwordField"), QStringLiteral("pw"));
    h.click(QStringLiteral("signInButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("trustCertificateButton")) != nullptr);
    QVERIFY(h.find<QLabel>(QStringLiteral("errorText"))->text().contains(sha256));
    // A sign-in that failed on the certificate must not leave a half-made workspace behind.
    QVERIFY(ixo::test::await(h.store.loadAll()).workspaces().isEmpty());

    h.click(QStringLiteral("trustCertificateButton"));
    QTRY_VERIFY(h.visible(QStringLiteral("workspaceTile")) != nullptr);
    QCOMPARE(server.answered, 1);
    const QList<Workspace> workspaces = ixo::test::await(h.store.loadAll()).workspaces();
    QCOMPARE(workspaces.size(), 1);
    // The pin was accepted before the workspace had an id. It has to be found under the id created
    // by the sign-in, or the next connection would fail on the same certificate.
    QCOMPARE(ixo::test::await(h.store.loadNetworkSettings(workspaces.first().id())).pinnedSha256,
             QStringList{sha256});
}

QTEST_MAIN(NetworkSettingsScreensTest)
#include "network_settings_screens_test.moc"
