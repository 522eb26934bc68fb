// A workspace's network settings: kept in a file of their own beside the
// workspaces file, written the same safe way, read tolerantly, and removed
// with their workspace together with the key's passphrase and its history.

#include "await.h"
#include "files.h"
#include "history/history_store.h"
#include "memory_secret_store.h"
#include "services/workspace_store.h"
#include "services/workspaces_yaml_writer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace ixo;
using ixo::test::await;
using ixo::test::readAll;
using ixo::test::writeAll;
using Operation = MemorySecretStore::Operation;
using Call = MemorySecretStore::Call;

namespace {

// Runs a WorkspaceStore on a temporary folder and an in-memory secret store, then checks the bytes
// on disk, the values read back and the secret calls made. init() builds all of this anew before
// each test function and each data row, so no state passes from one to the next. Tests reach the
// files through path() and asideFiles() and the secrets through the shared _secrets. The helpers
// build an equal value on each call, so a test can save one and compare with another.
Workspace workspace(const QString& id) {
    return Workspace(id, QStringLiteral("Name ") + id,
                     QStringLiteral("https://") + id + ".example");
}

// Settings with every field set; the paths carry what a path may carry.
NetworkSettings fullSettings() {
    NetworkSettings settings;
    settings.pinnedSha256 = {QStringLiteral("AA:BB"), QStringLiteral("CC:DD")};
    settings.caFile = QStringLiteral(" /certs/Empresa \"raiz\"\\ca.pem ");
    settings.clientCertificateKind = ClientCertificateKind::pem;
    // The line break must be written as the escape \n, because YAML folds a raw break inside a
    // quoted scalar into a space and the path would change.
    settings.clientCertificate = QStringLiteral("/home/ana/cliente\ncert.pem");
    settings.clientKey = QStringLiteral("/home/ana/chave ç.key");
    return settings;
}

}  // namespace

class NetworkSettingsStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void settingsLiveBesideTheWorkspacesFile();
    void savingNothingRemovesTheEntry();
    // Qt Test pairs this slot with the one of the same name without _data and runs that one once
    // per row, so the two must be renamed together.
    void unreadableFileIsSetAsideNeverBlocking_data();
    void unreadableFileIsSetAsideNeverBlocking();
    void removingAWorkspaceRemovesItsSettingsAndSecrets();
    void trustCarriesSettingsAndPassphraseWhichNoFileHolds();
    void addedWorkspaceHasItsSettingsBeforeItsRecord_data();
    void addedWorkspaceHasItsSettingsBeforeItsRecord();

private:
    QString path(const QString& name) const { return QDir(_directory).filePath(name); }
    // The wildcard stands for a suffix the store picks. The result holds bare file names, so pass
    // them through path() before reading.
    QStringList asideFiles() const {
        return QDir(_directory)
            .entryList({QStringLiteral("workspace_network.yaml.unreadable-*")}, QDir::Files);
    }

    // Owns the folder on disk, which is deleted with it. Members are destroyed in reverse order,
    // so the store goes first and the folder last.
    std::unique_ptr<QTemporaryDir> _temporary;
    QString _directory;
    // Shared with the store, so a test can plant entries, make calls fail and see which calls the
    // store made.
    std::shared_ptr<MemorySecretStore> _secrets;
    std::unique_ptr<WorkspaceStore> _store;
};

void NetworkSettingsStoreTest::init() {
    _temporary = std::make_unique<QTemporaryDir>();
    // A failed check in init() makes Qt Test skip the test function itself.
    QVERIFY(_temporary->isValid());
    // filePath() only joins the names and creates nothing. The folder sits one level below the
    // temporary root and has a blank in its name.
    _directory = _temporary->filePath(QStringLiteral("Quorvane Ixo"));
    _secrets = std::make_shared<MemorySecretStore>();
    _store = std::make_unique<WorkspaceStore>(_secrets, _directory);
}

// The workspaces file keeps exactly its own text; the settings file beside it
// holds the settings, and they read back exactly as they were saved.
void NetworkSettingsStoreTest::settingsLiveBesideTheWorkspacesFile() {
    await(_store->upsert(workspace("a")));
    await(_store->upsert(workspace("b")));
    // The expected text comes from the program's own writer, so the comparisons below show that
    // saving settings leaves this file alone; they do not pin down its format.
    const QByteArray workspacesText =
        _toYamlText({workspace("a"), workspace("b")}, QStringLiteral("b")).toUtf8();

    NetworkSettings pkcs12;
    // The kind is left unset, yet the text expected below says "pkcs12": that is the default, and
    // it is written out with the certificate.
    pkcs12.clientCertificate = QStringLiteral("/home/ana/cliente.p12");
    await(_store->saveNetworkSettings(QStringLiteral("a"), fullSettings()));
    await(_store->saveNetworkSettings(QStringLiteral("b"), pkcs12));

    QCOMPARE(readAll(path("workspaces.yaml")), workspacesText);
    // This literal fixes the file format. Fields that are not set are left out, as "b" shows with
    // no pins, CA file or key, and ç stays plain UTF-8.
    QCOMPARE(readAll(path("workspace_network.yaml")),
             QByteArray("quorvane_ixo_network:\n"
                        "  version: \"1\"\n"
                        "  workspaces:\n"
                        "    - id: \"a\"\n"
                        "      pinned_sha256:\n"
                        "        - \"AA:BB\"\n"
                        "        - \"CC:DD\"\n"
                        "      ca_file: \" /certs/Empresa \\\"raiz\\\"\\\\ca.pem \"\n"
                        "      client_certificate_kind: \"pem\"\n"
                        "      client_certificate: \"/home/ana/cliente\\ncert.pem\"\n"
                        "      client_key: \"/home/ana/chave ç.key\"\n"
                        "    - id: \"b\"\n"
                        "      client_certificate_kind: \"pkcs12\"\n"
                        "      client_certificate: \"/home/ana/cliente.p12\"\n"));
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("a"))), fullSettings());
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("b"))), pkcs12);
    // An id that was never saved gives default settings, not an error.
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("c"))), NetworkSettings{});
    // No temporary of the safe write is left beside them.
    QCOMPARE(QDir(_directory).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"workspace_network.yaml", "workspaces.yaml"}));

    // Saving one workspace again keeps the other's.
    NetworkSettings pinOnly;
    // Saving replaces the whole entry and does not merge: the CA file and certificate saved for
    // "a" before must be gone for the comparison with pinOnly to hold.
    pinOnly.pinnedSha256 = {QStringLiteral("EE:FF")};
    await(_store->saveNetworkSettings(QStringLiteral("a"), pinOnly));
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("a"))), pinOnly);
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("b"))), pkcs12);
    QCOMPARE(readAll(path("workspaces.yaml")), workspacesText);
}

void NetworkSettingsStoreTest::savingNothingRemovesTheEntry() {
    await(_store->saveNetworkSettings(QStringLiteral("a"), fullSettings()));
    await(_store->saveNetworkSettings(QStringLiteral("a"), NetworkSettings{}));
    // The file itself stays, with an empty list. No workspace record "a" exists here, so saving
    // settings does not depend on one.
    QCOMPARE(readAll(path("workspace_network.yaml")),
             QByteArray("quorvane_ixo_network:\n  version: \"1\"\n  workspaces: []\n"));
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("a"))), NetworkSettings{});
}

void NetworkSettingsStoreTest::unreadableFileIsSetAsideNeverBlocking_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("setAside");
    QTest::addColumn<bool>("otherKept");  // whether the entry of "other" survives
    // There is no version line, and the entry must still be read. The rows below add one kind of
    // damage each to this text, or bring their own.
    const QByteArray sound =
        "quorvane_ixo_network:\n  workspaces:\n    - id: \"other\"\n"
        "      ca_file: \"/ca.pem\"\n";
    QTest::newRow("malformed") << QByteArray("quorvane_ixo_network: [\n  - id: \"a\"\n") << true
                               << false;
    // The byte 0xff cannot occur in UTF-8, so the whole file is refused even though the byte sits
    // in a comment.
    QTest::newRow("not UTF-8") << sound + "# \xff\n" << true << false;
    // replace() changes its object in place, hence the copy. The root key becomes "quorvane_ixo".
    QTest::newRow("wrong root") << QByteArray(sound).replace("_network", "") << true << false;
    QTest::newRow("repeated key") << sound + "quorvane_ixo_network: {}\n" << true << false;
    // Here the damage is confined to one entry: the file is still set aside, but the entry of
    // "other" is carried into the new one.
    QTest::newRow("pins not a list") << sound + "    - id: \"x\"\n      pinned_sha256: \"AA\"\n"
                                     << true << true;
    QTest::newRow("an entry without id") << sound + "    - ca_file: \"/x\"\n" << true << true;
    // A comment, flow style and unquoted values are valid YAML, so no copy is set aside.
    QTest::newRow("sound, written by hand")
        << QByteArray("# mine\nquorvane_ixo_network: {workspaces: [{id: other, ca_file: /ca.pem}]}")
        << false << true;
}

// An unreadable file reads as nothing set (the sign-in goes on without it) and
// is renamed, untouched, before the next write replaces it.
void NetworkSettingsStoreTest::unreadableFileIsSetAsideNeverBlocking() {
    QFETCH(QByteArray, content);
    QFETCH(bool, setAside);
    QFETCH(bool, otherKept);
    QVERIFY(writeAll(path("workspace_network.yaml"), content));

    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("a"))), NetworkSettings{});
    QCOMPARE(await(_store->tlsTrust(QStringLiteral("a"))), TlsTrust{});
    // Reading alone must neither rename nor rewrite the file; that waits for the first save.
    QCOMPARE(readAll(path("workspace_network.yaml")), content);

    await(_store->saveNetworkSettings(QStringLiteral("a"), fullSettings()));
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("a"))), fullSettings());
    NetworkSettings other;
    other.caFile = QStringLiteral("/ca.pem");
    // The save for "a" rewrites the file, so this shows whether "other" was carried over or the
    // file began anew.
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("other"))),
             otherKept ? other : NetworkSettings{});
    const QStringList aside = asideFiles();
    // Exactly one copy, although the damaged file was read twice before the save.
    QCOMPARE(aside.size(), setAside ? 1 : 0);
    if (setAside) {
        QCOMPARE(readAll(path(aside.first())), content);
    }
}

// Deleting a workspace removes its entry of the settings file (and only its
// own), then its key, its token and its client key's passphrase.
void NetworkSettingsStoreTest::removingAWorkspaceRemovesItsSettingsAndSecrets() {
    await(_store->saveAll({workspace("a"), workspace("b")}, QStringLiteral("a")));
    await(_store->saveNetworkSettings(QStringLiteral("a"), fullSettings()));
    await(_store->saveNetworkSettings(QStringLiteral("b"), fullSettings()));
    for (const QString id : {"a", "b"}) {
        // Planted directly, and not recorded as calls: the list checked after the removal holds
        // the three removals alone.
        _secrets->setEntry("ixo_key_" + id, "key");
        _secrets->setEntry("ixo_token_" + id, "token");
        _secrets->setEntry("ixo_client_key_passphrase_" + id, "frase");
        // Each workspace gets a database, a "-wal" file beside it and a set-aside damaged copy,
        // since removal has to take all three. The folder must exist before they are written.
        const QString database = HistoryStore::databasePath(_store->historyFolder(), id);
        QVERIFY(QDir().mkpath(QFileInfo(database).absolutePath()));
        QVERIFY(writeAll(database, "versions"));
        QVERIFY(writeAll(database + "-wal", "log"));
        QVERIFY(writeAll(database + ".unreadable-20261218-101500-000", "damaged"));
    }

    await(_store->remove(QStringLiteral("a")));

    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("a"))), NetworkSettings{});
    QCOMPARE(await(_store->loadNetworkSettings(QStringLiteral("b"))), fullSettings());
    // Searches the raw text too, since a leftover entry that the reader skips would not show up
    // through loadNetworkSettings().
    QVERIFY(!readAll(path("workspace_network.yaml")).contains("id: \"a\""));
    // The comparison is ordered: key, token, then passphrase, with no call for "b".
    QCOMPARE(_secrets->calls(), (QList<Call>{{Operation::remove, "ixo_key_a"},
                                             {Operation::remove, "ixo_token_a"},
                                             {Operation::remove, "ixo_client_key_passphrase_a"}}));
    QCOMPARE(_secrets->entries().keys(),
             (QStringList{"ixo_client_key_passphrase_b", "ixo_key_b", "ixo_token_b"}));
    // Its history goes with it; the other's stays.
    const QString historyA = HistoryStore::databasePath(_store->historyFolder(), "a");
    const QString historyB = HistoryStore::databasePath(_store->historyFolder(), "b");
    QVERIFY(!QFile::exists(historyA));
    QVERIFY(!QFile::exists(historyA + "-wal"));
    QVERIFY(!QFile::exists(historyA + ".unreadable-20261218-101500-000"));
    QVERIFY(QFile::exists(historyB + ".unreadable-20261218-101500-000"));
    QCOMPARE(readAll(historyB), QByteArray("versions"));
}

// The trust of every connection of the workspace: its settings, and the
// passphrase read from the keychain, which no file in the folder ever holds.
void NetworkSettingsStoreTest::trustCarriesSettingsAndPassphraseWhichNoFileHolds() {
    const QString passphrase = QStringLiteral(" frase secreta\tç ");
    await(_store->upsert(workspace("a")));
    await(_store->saveNetworkSettings(QStringLiteral("a"), fullSettings()));
    await(_store->writeClientKeyPassphrase(QStringLiteral("a"), passphrase));

    const TlsTrust trust = await(_store->tlsTrust(QStringLiteral("a")));
    QCOMPARE(trust.pinnedSha256, fullSettings().pinnedSha256);
    QCOMPARE(trust.caFile, fullSettings().caFile);
    // Must come before the lines that dereference the certificate; on failure QVERIFY leaves the
    // function.
    QVERIFY(trust.clientCertificate);
    QCOMPARE(trust.clientCertificate->kind, ClientCertificate::Kind::pem);
    QCOMPARE(trust.clientCertificate->certificateFile, fullSettings().clientCertificate);
    QCOMPARE(trust.clientCertificate->keyFile, fullSettings().clientKey);
    QCOMPARE(trust.clientCertificate->passphrase, passphrase);

    // Starts at the temporary root, above the store's folder, and includes hidden files and
    // subfolders, so a stray temporary file is searched as well.
    for (QDirIterator it(_temporary->path(), QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QByteArray bytes = readAll(it.next());
        // Searches only for the middle of the passphrase: trimmed blanks or an escaped tab would
        // hide the full text from a byte search.
        QVERIFY2(!bytes.contains("frase secreta"), qPrintable(it.filePath()));
    }

    // Without a passphrase the item goes; without a certificate none is read.
    await(_store->writeClientKeyPassphrase(QStringLiteral("a"), std::nullopt));
    // Passing nullopt deletes the item instead of storing an empty one.
    QVERIFY(_secrets->entries().isEmpty());
    NetworkSettings caOnly;
    caOnly.caFile = QStringLiteral("/ca.pem");
    await(_store->saveNetworkSettings(QStringLiteral("a"), caOnly));
    // Drops the calls recorded so far, so that the last check covers tlsTrust() alone.
    _secrets->clearCalls();
    TlsTrust caTrust;
    caTrust.caFile = QStringLiteral("/ca.pem");
    QCOMPARE(await(_store->tlsTrust(QStringLiteral("a"))), caTrust);
    QVERIFY(_secrets->calls().isEmpty());
}

void NetworkSettingsStoreTest::addedWorkspaceHasItsSettingsBeforeItsRecord_data() {
    QTest::addColumn<bool>("passphraseRefused");
    QTest::newRow("every step written") << false;
    QTest::newRow("keychain refuses the passphrase") << true;
}

// Settings edited before the workspace existed are kept with it, before its
// record: a step that fails leaves no workspace without them.
void NetworkSettingsStoreTest::addedWorkspaceHasItsSettingsBeforeItsRecord() {
    QFETCH(bool, passphraseRefused);
    if (passphraseRefused) {
        // The wildcard is there because the test does not assume which id add() gives the
        // workspace; further down the id is taken from the loaded list.
        _secrets->failOn(Operation::write, QStringLiteral("ixo_client_key_passphrase_*"));
    }
    const QString passphrase = QStringLiteral(" frase\r\n\u00a0secreta ");
    // Stays empty if add() throws, so the check after the catch covers both rows: an unexpected
    // exception fails the first, a missing one the second.
    std::optional<Workspace> added;
    try {
        added =
            await(_store->add(workspace("draft"), QStringLiteral("chave"), QStringLiteral("token"),
                              NetworkChoice{fullSettings(), passphrase}));
    } catch (const std::exception&) {
    }
    QCOMPARE(added.has_value(), !passphraseRefused);
    const QList<Workspace> listed = await(_store->loadAll()).workspaces();
    if (passphraseRefused) {
        QVERIFY(listed.isEmpty());
        // With nothing listed, first() below would have no element to return.
        return;
    }
    QCOMPARE(listed.size(), 1);
    const QString id = listed.first().id();
    QCOMPARE(id, added->id());
    QCOMPARE(await(_store->loadNetworkSettings(id)), fullSettings());
    QCOMPARE(await(_store->readClientKeyPassphrase(id)), passphrase);
}

// Runs without a GUI application. The class with Q_OBJECT is defined in this .cpp file, so its moc
// output has to be included at the end.
QTEST_GUILESS_MAIN(NetworkSettingsStoreTest)
#include "network_settings_store_test.moc"
