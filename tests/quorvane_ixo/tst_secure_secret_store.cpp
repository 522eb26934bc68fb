// Runs against the real Secret Service of the session bus. scripts/test starts
// a private bus with an unlocked gnome-keyring for it; without one the test
// fails, it does not skip.

#include "await.h"
#include "models/workspace.h"
#include "services/keychain_presence.h"
#include "services/secret_store_error.h"
#include "services/secure_secret_store.h"
#include "services/workspace_store.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <cstdio>

using namespace ixo;
using ixo::test::await;

namespace {

// The keychain is shared with whatever else uses the session, so a random key keeps a run from
// meeting entries that another run left behind.
QString uniqueKey() {
    return QStringLiteral("ixo_test_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// When this is set, main runs probe instead of the tests. The tests start their own executable
// with it, since a child can be given another bus address while this process keeps its own.
const char* probeVariable = "IXO_KEYCHAIN_PROBE";

// In the child process: one write through the keychain, reported on stdout.
int probe() {
    SecureSecretStore store;
    const QString key = uniqueKey();
    try {
        await(store.write(key, QStringLiteral("probe")));
        await(store.remove(key));
        // The parent compares this output, and the failure prefix below, literally; the exit code
        // is 0 in both cases and tells nothing.
        std::printf("stored\n");
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
    }
    return 0;
}

// In the child process: writes one secret as the first versions named the
// process (organisation and application name), reported on stdout.
const char* earlierWriteVariable = "IXO_KEYCHAIN_EARLIER_WRITE";

// The names are set before the store is built, so the write happens under them. The entry is left
// in place: the parent test reads it and removes it.
int writeAsEarlierVersion(const QString& key) {
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("QuorvaneIxo"));
    SecureSecretStore store;
    try {
        await(store.write(key, QStringLiteral("written before the rename")));
        std::printf("stored\n");
    } catch (const std::exception& e) {
        std::printf("failed: %s\n", e.what());
    }
    return 0;
}

}  // namespace

class TestSecureSecretStore : public QObject {
    Q_OBJECT

private slots:
    void writesReadsBackAndDeletesAnEntry();
    void workspaceSecretsRoundTripThroughTheKeychain();
    void unreachableServiceFailsWithTheKeychainsText();
    void sessionWithoutAKeychainSaysSoAtOnce_data();
    void sessionWithoutAKeychainSaysSoAtOnce();
    void secretsOfTheEarlierNamesStayReadable();
};

void TestSecureSecretStore::writesReadsBackAndDeletesAnEntry() {
    SecureSecretStore store;
    const QString key = uniqueKey();
    // The literal is split after \xa9 because the c that follows is a hex digit and would be taken
    // into the escape. The value covers a two-byte and a four-byte character, quotes and a line
    // break.
    const QString value = QString::fromUtf8(
        "s\xc3\xa9"
        "cret \"1\"\n\xf0\x9f\x8c\x90");
    try {
        // A missing entry reads as nullopt and not as an error.
        QCOMPARE(await(store.read(key)), std::nullopt);
        await(store.write(key, value));
        QCOMPARE(await(store.read(key)), value);
        await(store.write(key, QStringLiteral("replaced")));
        QCOMPARE(await(store.read(key)), QStringLiteral("replaced"));
        await(store.remove(key));
        QCOMPARE(await(store.read(key)), std::nullopt);
        // Removing an entry that is already gone must not throw.
        await(store.remove(key));
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("The Secret Service is not usable: ") +
                         QString::fromUtf8(e.what())));
    }
}

void TestSecureSecretStore::workspaceSecretsRoundTripThroughTheKeychain() {
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const WorkspaceStore store(std::make_shared<SecureSecretStore>(), directory.path());
    // The key names are built from the workspace id, so a random id keeps them apart from other
    // entries in the shared keychain.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    try {
        await(store.upsert(Workspace(id, QStringLiteral("Local"), QStringLiteral("http://h"))));
        await(store.writeQuorvaneKey(id, QStringLiteral("access-key")));
        await(store.writeCachedToken(id, QStringLiteral("session-token")));
        QCOMPARE(await(store.readQuorvaneKey(id)), QStringLiteral("access-key"));
        QCOMPARE(await(store.readCachedToken(id)), QStringLiteral("session-token"));

        // One call has to clear both the record in the file and the two secrets written above.
        await(store.remove(id));
        QCOMPARE(await(store.readQuorvaneKey(id)), std::nullopt);
        QCOMPARE(await(store.readCachedToken(id)), std::nullopt);
        QVERIFY(await(store.loadAll()).workspaces().isEmpty());
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

void TestSecureSecretStore::unreachableServiceFailsWithTheKeychainsText() {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(probeVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=/nonexistent/ixo-bus"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QVERIFY2(output.startsWith(QStringLiteral("failed: ")), qPrintable(output));
    // The prefix is 8 characters long, so more than 10 asks for at least 3 characters of the
    // keychain's own message.
    QVERIFY2(output.size() > 10, qPrintable(output));
}

void TestSecureSecretStore::sessionWithoutAKeychainSaysSoAtOnce_data() {
    QTest::addColumn<QString>("bus");
    QTest::newRow("no session bus") << "none";
    QTest::newRow("a bus that knows no keychain") << "empty";
    // The bus would wait 25 s for it to take its name before giving up.
    QTest::newRow("a keychain that never starts") << "hanging";
}

// A session bus of its own (dbus-daemon), with the keychain's service left
// out or made to hang at its start; the store fails in the program's words,
// and writes nothing anywhere else.
void TestSecureSecretStore::sessionWithoutAKeychainSaysSoAtOnce() {
    QFETCH(QString, bus);
    // Declared before the two processes, so on an early return they are destroyed, and thereby
    // killed, before the folder they use is deleted.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Nothing listens here; the row without a bus keeps this address, the others replace it.
    QString address = QStringLiteral("unix:path=/nonexistent/ixo-bus");
    QProcess daemon;
    if (bus != QStringLiteral("none")) {
        QDir(folder.path()).mkdir(QStringLiteral("services"));
        if (bus == QStringLiteral("hanging")) {
            QFile service(
                folder.filePath(QStringLiteral("services/org.freedesktop.secrets.service")));
            QVERIFY(service.open(QIODevice::WriteOnly));
            // The bus starts this program when the name is asked for, but sleep never claims the
            // name. The file is flushed as it leaves the scope, before the daemon starts.
            service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sleep 60\n");
        }
        QFile config(folder.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(
                         "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
                         "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/"
                         "busconfig.dtd\">\n"
                         "<busconfig><type>session</type>"
                         "<listen>unix:path=%1/bus</listen><auth>EXTERNAL</auth>"
                         "<servicedir>%1/services</servicedir>"
                         "<policy context=\"default\">"
                         "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                         "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(folder.path())
                         .toUtf8());
        // Unlike the service file, this one stays in scope, so it must be closed for the daemon to
        // read its full text.
        config.close();
        // With --nofork the daemon stays the direct child, so the kill below reaches it. The
        // address it prints is what the probe connects to.
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                      QStringLiteral("--config-file=") + config.fileName()});
        QVERIFY(daemon.waitForStarted());
        QVERIFY(QTest::qWaitFor([&] { return daemon.canReadLine(); }, 10000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(probeVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    // A fallback that kept secrets in a file under the data folder would be seen by the last
    // check.
    environment.insert(QStringLiteral("HOME"), folder.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    // The daemon is stopped before the checks, which return early when they fail.
    daemon.kill();
    daemon.waitForFinished();
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    // The whole text must match here, while the test above accepts any message after the prefix.
    QCOMPARE(output, QStringLiteral("failed: ") + KeychainPresence::absentText());
    QVERIFY(!QDir(folder.filePath(QStringLiteral("data"))).exists());
}

// The program now names itself after its application id; the secrets it
// kept before are found under the same service label and key names.
void TestSecureSecretStore::secretsOfTheEarlierNamesStayReadable() {
    const QString key = uniqueKey();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable carries the key itself, so both processes agree on the entry.
    environment.insert(QString::fromLatin1(earlierWriteVariable), key);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    QCOMPARE(output, QStringLiteral("stored"));

    // These differ from the names the child wrote under; if the lookup depended on them, the read
    // would give nullopt. They stay set afterwards, and this is the last test.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("com.quorvane.ixo"));
    SecureSecretStore store;
    try {
        QCOMPARE(await(store.read(key)), QStringLiteral("written before the rename"));
        await(store.remove(key));
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Checked before any test runs: a child that went on to the tests would start children of its
    // own. The application object comes first so that the awaited calls have one to run their
    // events under.
    if (qEnvironmentVariableIsSet(probeVariable)) {
        return probe();
    }
    if (qEnvironmentVariableIsSet(earlierWriteVariable)) {
        return writeAsEarlierVersion(qEnvironmentVariable(earlierWriteVariable));
    }
    TestSecureSecretStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_secure_secret_store.moc"
