// The program's secrets stay in the keychain. The whole application, with its
// own store (the real Secret Service and the data folder of the process),
// signs in through a proxy that asks for a password (tinyproxy), fails to
// sign in, gives its workspace a client certificate with a passphrase,
// connects to its workspace, fails to create a sync target and creates one,
// and runs it into a failure, against the real reference backend. Meanwhile
// its home, data, config, cache, state, runtime and temporary folders are
// empty folders of the test, its standard output and error are written to
// files and every Qt message is kept. Afterwards no access key, password,
// session token, header value, proxy password or key passphrase is found in
// any file under those folders, in anything the process printed or logged, in
// any error text the screens showed, or in what the backend printed after its
// start text.

#include "backend_process.h"

#include "screen_harness.h"
#include "tinyproxy.h"

#include "app_main.h"
#include "quorvane_ixo_app.h"
#include "services/secure_secret_store.h"
#include "services/workspace_store.h"
#include "widgets/proxy_sign_in_dialog.h"

#include "await.h"
#include "collapsible_section.h"
#include "dropdown.h"
#include "error_banner.h"
#include "modal_host.h"
#include "navigator.h"
#include "snackbar.h"
#include "text_field.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHostInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

using namespace ixo;
using namespace ixo::test;

namespace {

constexpr int kWaitMs = 20000;

// A recognisable secret, new for every run.
QString secret(const char* what) {
    return QStringLiteral("%1-%2")
        .arg(QLatin1String(what))
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

// The folders of the process, made before the application object exists, and
// where its output goes.
struct Folders {
    std::unique_ptr<QTemporaryDir> root;     // everything the program may write
    std::unique_ptr<QTemporaryDir> capture;  // the test's own: the captured output
};
Folders folders;

void prepareFolders() {
    folders.capture = std::make_unique<QTemporaryDir>();
    folders.root = std::make_unique<QTemporaryDir>();
    const QString root = folders.root->path();
    const QList<std::pair<const char*, QString>> variables{
        {"HOME", root + QStringLiteral("/home")},
        {"XDG_DATA_HOME", root + QStringLiteral("/home/.local/share")},
        {"XDG_CONFIG_HOME", root + QStringLiteral("/home/.config")},
        {"XDG_CACHE_HOME", root + QStringLiteral("/home/.cache")},
        {"XDG_STATE_HOME", root + QStringLiteral("/home/.local/state")},
        {"XDG_RUNTIME_DIR", root + QStringLiteral("/run")},
        {"TMPDIR", root + QStringLiteral("/tmp")},
    };
    for (const auto& [name, path] : variables) {
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Standard output and error of the process go to two files while it lives.
class OutputCapture {
public:
    OutputCapture() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {1, 2}) {
            const QString path = _path(fd);
            const int file = ::open(QFile::encodeName(path).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            _saved[fd - 1] = ::dup(fd);
            ::dup2(file, fd);
            ::close(file);
        }
    }
    OutputCapture(const OutputCapture&) = delete;
    OutputCapture& operator=(const OutputCapture&) = delete;
    ~OutputCapture() { stop(); }

    void stop() {
        if (_saved[0] < 0) {
            return;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {1, 2}) {
            ::dup2(_saved[fd - 1], fd);
            ::close(_saved[fd - 1]);
            _saved[fd - 1] = -1;
        }
    }

    static QByteArray printed(int fd) {
        QFile file(_path(fd));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    static QString _path(int fd) {
        return folders.capture->filePath(fd == 1 ? QStringLiteral("stdout")
                                                 : QStringLiteral("stderr"));
    }

    int _saved[2] = {-1, -1};
};

// Every Qt message while it is installed, passed on to the handler before it.
QStringList* keptMessages = nullptr;
QtMessageHandler previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (keptMessages) {
        keptMessages->append(message);
    }
    if (previousHandler) {
        previousHandler(type, context, message);
    }
}

// The forms a secret may take in bytes.
QList<QByteArray> encodings(const QString& text) {
    const QByteArray utf16(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    QByteArray utf16be = utf16;
    for (qsizetype i = 0; i + 1 < utf16be.size(); i += 2) {
        std::swap(utf16be[i], utf16be[i + 1]);
    }
    return {text.toUtf8(), utf16, utf16be};
}

}  // namespace

class SecretsStaySecretTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noSecretOutsideTheKeychain();
    void cleanupTestCase();

private:
    // The user's way through the program; fills _secrets and _shownErrors.
    void useTheProgram(ScreenHarness& h);

    // Replaces the whole text of a one-line field, as a user selecting all of
    // it and typing over it does.
    static void retype(ScreenHarness& h, const QString& fieldName, const QString& text) {
        h.find<ui::TextField>(fieldName)->lineEdit()->selectAll();
        h.type(fieldName, text);
    }

    // The text of the visible label with that name, or empty.
    static QString shownText(const ScreenHarness& h, const QString& labelName) {
        auto* label = qobject_cast<QLabel*>(h.visible(labelName));
        return label ? label->text() : QString();
    }

    // Keeps an error text the screens showed; it must say `expected`.
    void keepShown(const QString& where, const QString& text, const QString& expected) {
        _shownErrors.append({where, text});
        if (!text.contains(expected)) {
            failNow(QStringLiteral("%1 showed \"%2\", not \"%3\"").arg(where, text, expected));
        }
    }

    // Makes the client certificate of the workspace, a PKCS#12 file in the
    // test's own folder locked with the key passphrase.
    bool makeClientCertificate();

    std::unique_ptr<BackendProcess> _backend;
    std::unique_ptr<ixo::test::Tinyproxy> _proxy;  // none when the host name is not loopback
    QString _hostName;                             // how the program names the backend
    QString _proxyUser;
    QString _clientCertificate;       // the PKCS#12 file
    QMap<QString, QString> _secrets;  // what it is -> the secret
    QList<std::pair<QString, QString>> _shownErrors;
    QString _workspaceId;
    QString _dataFolder;
};

void SecretsStaySecretTest::initTestCase() {
    _secrets[QStringLiteral("access key")] = secret("AccessKey");
    _secrets[QStringLiteral("password")] = secret("Password");
    _secrets[QStringLiteral("wrong access key")] = secret("WrongAccessKey");
    _secrets[QStringLiteral("wrong password")] = secret("WrongPassword");
    _secrets[QStringLiteral("header value")] = secret("HeaderValue");
    _secrets[QStringLiteral("key passphrase")] = secret("KeyPassphrase");

    // Qt sends no loopback address to a proxy: the program names the backend
    // by this machine's name, which must lead to a loopback address the
    // backend listens on. Without one the program goes to it directly.
    QHostAddress hostAddress;
    for (const QHostAddress& address :
         QHostInfo::fromName(QHostInfo::localHostName()).addresses()) {
        if (address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) {
            hostAddress = address;
            break;
        }
    }
    QStringList options{QStringLiteral("--key"), _secrets[QStringLiteral("access key")]};
    if (!hostAddress.isNull()) {
        options << QStringLiteral("--host") << hostAddress.toString();
    }
    _backend = std::make_unique<BackendProcess>(_secrets[QStringLiteral("password")], options,
                                                BackendProcess::Errors::kept);
    QVERIFY2(!_backend->url().isEmpty(), qPrintable(_backend->error()));
    QVERIFY(makeClientCertificate());

    // Whatever the machine running the tests has set must not interfere.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy",
                             "ALL_PROXY", "no_proxy", "NO_PROXY"}) {
        qunsetenv(name);
    }
    if (hostAddress.isNull()) {
        qInfo("%s does not lead to a loopback address: no proxy on the way",
              qPrintable(QHostInfo::localHostName()));
        return;
    }
    _hostName = QHostInfo::localHostName();
    _proxyUser = QStringLiteral("ixo-user");
    _secrets[QStringLiteral("proxy password")] = secret("ProxyPassword");
    // The proxy's configuration names its password: its folder is the
    // test's, not among the program's.
    const QByteArray programTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folders.capture->path()));
    _proxy = std::make_unique<ixo::test::Tinyproxy>(
        ixo::test::Tinyproxy::Credentials{_proxyUser, _secrets[QStringLiteral("proxy password")]});
    qputenv("TMPDIR", programTemp);
    QVERIFY2(_proxy->failure().isEmpty(), qPrintable(_proxy->failure()));
    qputenv("http_proxy", _proxy->url().toUtf8());
}

bool SecretsStaySecretTest::makeClientCertificate() {
    const auto openssl = [](const QStringList& arguments) {
        QProcess process;
        process.setWorkingDirectory(folders.capture->path());
        process.start(QStringLiteral("openssl"), arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning() << "openssl" << arguments.first()
                       << "failed:" << process.readAllStandardError();
            return false;
        }
        return true;
    };
    _clientCertificate = folders.capture->filePath(QStringLiteral("client.p12"));
    return openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "client.key",
                    "-out", "client.pem", "-days", "2", "-subj", "/CN=ixo-client"}) &&
           openssl({"pkcs12", "-export", "-in", "client.pem", "-inkey", "client.key", "-out",
                    _clientCertificate, "-passout",
                    QStringLiteral("pass:") + _secrets[QStringLiteral("key passphrase")]});
}

void SecretsStaySecretTest::useTheProgram(ScreenHarness& h) {
    QuorvaneIxoApp::prepareApplication();
    auto* app = qobject_cast<QuorvaneIxoApp*>(appMain());
    if (app == nullptr) {
        failNow(QStringLiteral("appMain gave no application"));
    }
    h.navigator->hide();
    h.window->layout()->addWidget(app);
    _dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);

    // The auth gate: a wrong access key, then a wrong password, then both right.
    if (!QTest::qWaitFor([&] { return h.visible(QStringLiteral("signInButton")) != nullptr; },
                         kWaitMs)) {
        failNow(QStringLiteral("the sign-in form never showed"));
    }
    auto* advanced = h.find<ui::CollapsibleSection>(QStringLiteral("advancedSection"));
    if (!advanced->isExpanded()) {
        QTest::mouseClick(advanced->header(), Qt::LeftButton);
    }
    QUrl url(_backend->url());
    if (_proxy) {
        url.setHost(_hostName);
    }
    retype(h, QStringLiteral("urlField"), url.toString());
    h.type(QStringLiteral("keyField"), _secrets[QStringLiteral("wrong access key")]);
    h.type(QStringLiteral("emailField"), _backend->email());
    h.type(QStringLiteral("passwordField"), _secrets[QStringLiteral("password")]);
    const auto errorShown = [&](const QString& where, const QString& expected) {
        if (!QTest::qWaitFor([&] { return !shownText(h, QStringLiteral("errorText")).isEmpty(); },
                             kWaitMs)) {
            failNow(QStringLiteral("%1: no error shown").arg(where));
        }
        keepShown(where, shownText(h, QStringLiteral("errorText")), expected);
    };
    const auto signInFails = [&](const QString& where, const QString& expected) {
        h.click(QStringLiteral("signInButton"));
        errorShown(where, expected);
    };
    h.click(QStringLiteral("signInButton"));
    if (_proxy) {
        // The proxy asks who the user is, once; the answer is remembered.
        if (!QTest::qWaitFor(
                [&] { return h.visible(QStringLiteral("proxySignInDialog")) != nullptr; },
                kWaitMs)) {
            failNow(QStringLiteral("the proxy's question never showed: \"%1\"")
                        .arg(shownText(h, QStringLiteral("errorText"))));
        }
        h.type(QStringLiteral("proxyUserField"), _proxyUser);
        h.type(QStringLiteral("proxyPasswordField"), _secrets[QStringLiteral("proxy password")]);
        QTest::keyClick(h.find<QCheckBox>(QStringLiteral("rememberCheck")), Qt::Key_Space);
        h.click(QStringLiteral("proxySignInButton"));
    }
    errorShown(QStringLiteral("auth gate, wrong access key"), QStringLiteral("401"));
    retype(h, QStringLiteral("keyField"), _secrets[QStringLiteral("access key")]);
    h.find<ui::TextField>(QStringLiteral("passwordField"))->lineEdit()->clear();
    h.type(QStringLiteral("passwordField"), _secrets[QStringLiteral("wrong password")]);
    // The error of the first attempt stays until the second one ends.
    const QString first = shownText(h, QStringLiteral("errorText"));
    h.click(QStringLiteral("signInButton"));
    if (!QTest::qWaitFor(
            [&] {
                const QString shown = shownText(h, QStringLiteral("errorText"));
                return !shown.isEmpty() && shown != first;
            },
            kWaitMs)) {
        failNow(QStringLiteral("auth gate, wrong password: no new error shown"));
    }
    keepShown(QStringLiteral("auth gate, wrong password"),
              shownText(h, QStringLiteral("errorText")),
              QStringLiteral("Invalid e-mail or password"));
    h.find<ui::TextField>(QStringLiteral("passwordField"))->lineEdit()->clear();
    h.type(QStringLiteral("passwordField"), _secrets[QStringLiteral("password")]);
    h.click(QStringLiteral("signInButton"));

    // The workspace list: the new workspace's key and token are in the keychain.
    if (!QTest::qWaitFor([&] { return h.visible(QStringLiteral("workspaceTile")) != nullptr; },
                         kWaitMs)) {
        failNow(QStringLiteral("the workspace list never showed the new workspace: \"%1\"")
                    .arg(shownText(h, QStringLiteral("errorText"))));
    }
    const WorkspaceLoadResult saved = await(app->store().loadAll());
    if (saved.workspaces().size() != 1) {
        failNow(QStringLiteral("the sign-in did not record one workspace"));
    }
    _workspaceId = saved.workspaces().first().id();
    const std::optional<QString> key = await(app->store().readQuorvaneKey(_workspaceId));
    const std::optional<QString> firstToken = await(app->store().readCachedToken(_workspaceId));
    if (key != _secrets[QStringLiteral("access key")] || !firstToken || firstToken->isEmpty()) {
        failNow(QStringLiteral("the keychain lacks the workspace's key or token"));
    }
    _secrets[QStringLiteral("first session token")] = *firstToken;
    if (_proxy) {
        const std::optional<QString> remembered = await(app->store().secretStore()->read(
            ProxySignInDialog::secretKey(QStringLiteral("127.0.0.1"), _proxy->port())));
        if (!remembered || !remembered->contains(_secrets[QStringLiteral("proxy password")])) {
            failNow(QStringLiteral("the keychain lacks the proxy's password"));
        }
        if (!_proxy->requestLines().join('\n').contains(_hostName)) {
            failNow(QStringLiteral("the sign-in did not go through the proxy"));
        }
    }

    // The shield: the workspace gets a client certificate, its passphrase
    // typed in the network settings.
    h.click(QStringLiteral("networkButton"));
    if (!QTest::qWaitFor([&] { return h.visible(QStringLiteral("networkSettingsDialog")); },
                         kWaitMs)) {
        failNow(QStringLiteral("the network settings never opened"));
    }
    auto* kind = h.find<ui::Dropdown>(QStringLiteral("clientCertificateKindDropdown"));
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    if (kind->currentValue() != QStringLiteral("pkcs12") ||
        !QTest::qWaitFor([&] { return h.visible(QStringLiteral("passphraseField")); }, kWaitMs)) {
        failNow(QStringLiteral("PKCS#12 is not offered for the client certificate"));
    }
    h.type(QStringLiteral("clientCertificateField"), _clientCertificate);
    h.type(QStringLiteral("passphraseField"), _secrets[QStringLiteral("key passphrase")]);
    h.click(QStringLiteral("networkSaveButton"));
    if (!QTest::qWaitFor(
            [&] {
                return !h.visible(QStringLiteral("networkSettingsDialog")) &&
                       await(app->store().readClientKeyPassphrase(_workspaceId)) ==
                           _secrets[QStringLiteral("key passphrase")];
            },
            kWaitMs)) {
        failNow(QStringLiteral("the keychain lacks the key passphrase: \"%1\"")
                    .arg(shownText(h, QStringLiteral("networkSettingsError"))));
    }
    if (await(app->store().loadNetworkSettings(_workspaceId)).clientCertificate !=
        _clientCertificate) {
        failNow(QStringLiteral("the network settings lack the client certificate"));
    }

    // Connect: a wrong password in the login dialog, then the right one.
    QTest::mouseClick(h.visible(QStringLiteral("workspaceTile")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return h.visible(QStringLiteral("workspaceLoginDialog")); },
                         kWaitMs)) {
        failNow(QStringLiteral("the login dialog never opened"));
    }
    h.find<ui::TextField>(QStringLiteral("emailField"))->lineEdit()->clear();
    h.type(QStringLiteral("emailField"), _backend->email());
    h.type(QStringLiteral("passwordField"), _secrets[QStringLiteral("wrong password")]);
    signInFails(QStringLiteral("login dialog, wrong password"),
                QStringLiteral("Invalid e-mail or password"));
    h.find<ui::TextField>(QStringLiteral("passwordField"))->lineEdit()->clear();
    h.type(QStringLiteral("passwordField"), _secrets[QStringLiteral("password")]);
    h.click(QStringLiteral("signInButton"));

    // The home screen with the editor; the new token replaced the first one.
    if (!QTest::qWaitFor(
            [&] {
                auto* projects = qobject_cast<ui::Dropdown*>(h.visible("projectSelector"));
                return projects && projects->count() > 1;
            },
            kWaitMs)) {
        failNow(QStringLiteral("the editor never listed the projects"));
    }
    const std::optional<QString> token = await(app->store().readCachedToken(_workspaceId));
    if (!token || *token == *firstToken) {
        failNow(QStringLiteral("connecting did not keep a new token"));
    }
    _secrets[QStringLiteral("session token")] = *token;

    auto* projects = h.find<ui::Dropdown>(QStringLiteral("projectSelector"));
    const int project = projects->findText(QStringLiteral("Quorvane BFF"), Qt::MatchEndsWith);
    if (project < 0) {
        failNow(QStringLiteral("the demo project is not offered"));
    }
    projects->setCurrentIndex(project);
    emit projects->activated(project);
    if (!QTest::qWaitFor([&] { return h.visible(QStringLiteral("newSyncTargetButton")); },
                         kWaitMs)) {
        failNow(QStringLiteral("the sync target section never showed"));
    }

    // A sync target the backend refuses (a header name with a blank), then
    // one it takes; both carry the secret header value.
    const auto createTarget = [&](const QString& name, const QString& headerName) {
        h.click(QStringLiteral("newSyncTargetButton"));
        if (!QTest::qWaitFor([&] { return h.visible(QStringLiteral("syncTargetFormDialog")); },
                             kWaitMs)) {
            failNow(QStringLiteral("the sync target form never opened"));
        }
        h.type(QStringLiteral("syncTargetNameField"), name);
        // The backend itself, without its access key: it answers HTTP 401.
        h.type(QStringLiteral("syncTargetBaseUrlField"), _backend->url());
        h.type(QStringLiteral("syncTargetHeaderNameField"), headerName);
        h.type(QStringLiteral("syncTargetHeaderValueField"),
               _secrets[QStringLiteral("header value")]);
        h.click(QStringLiteral("saveButton"));
    };
    createTarget(QStringLiteral("recusado"), QStringLiteral("X Secret Header"));
    if (!QTest::qWaitFor([&] { return !shownText(h, "syncTargetError").isEmpty(); }, kWaitMs)) {
        failNow(QStringLiteral("the refused sync target showed no error"));
    }
    keepShown(QStringLiteral("sync target section, refused target"),
              shownText(h, QStringLiteral("syncTargetError")), QStringLiteral("header name"));

    createTarget(QStringLiteral("segredo_bff"), QStringLiteral("X-Secret-Header"));
    QWidget* row = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                for (QWidget* r : h.window->findChildren<QWidget*>("syncTargetRow")) {
                    auto* name = r->findChild<QLabel*>(QStringLiteral("syncTargetName"));
                    if (r->isVisible() && name && name->text() == QStringLiteral("segredo_bff")) {
                        row = r;
                    }
                }
                return row != nullptr;
            },
            kWaitMs)) {
        failNow(QStringLiteral("the new sync target is not listed"));
    }
    QTest::mouseClick(row->findChild<QAbstractButton*>(QStringLiteral("syncTargetRunButton")),
                      Qt::LeftButton);
    QString message;
    if (!QTest::qWaitFor(
            [&] {
                ui::Snackbar* bar = ui::Snackbar::find(h.window.get());
                message = bar && bar->isVisible() ? bar->text() : QString();
                return !message.isEmpty();
            },
            kWaitMs)) {
        failNow(QStringLiteral("the sync run told nothing"));
    }
    keepShown(QStringLiteral("sync run message"), message, QStringLiteral("HTTP 401"));
    if (auto* banner = qobject_cast<ui::ErrorBanner*>(h.visible("editorErrorBanner"))) {
        keepShown(QStringLiteral("editor banner"), banner->text(), QString());
    }
}

void SecretsStaySecretTest::noSecretOutsideTheKeychain() {
    QVERIFY(_backend);
    QStringList messages;
    {
        OutputCapture capture;
        keptMessages = &messages;
        previousHandler = qInstallMessageHandler(keepMessage);
        // Every category of the program says all it says.
        QLoggingCategory::setFilterRules(QStringLiteral("ixo.*=true"));
        try {
            ScreenHarness h;
            useTheProgram(h);
        } catch (const HarnessFailure&) {
        }
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previousHandler);
        keptMessages = nullptr;
        // Deferred deletions and late replies still belong to the program.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        capture.stop();
    }
    const QByteArray out = OutputCapture::printed(1);
    const QByteArray err = OutputCapture::printed(2);

    // What the program printed, with every secret masked, for the log.
    const auto masked = [this](QByteArray text) {
        for (auto it = _secrets.cbegin(); it != _secrets.cend(); ++it) {
            text.replace(it.value().toUtf8(), "<" + it.key().toUtf8() + ">");
        }
        return text;
    };
    if (!out.isEmpty() || !err.isEmpty()) {
        std::printf("-- what the program printed (secrets masked):\n%s%s-- end\n",
                    masked(out).constData(), masked(err).constData());
    }
    for (const auto& [where, text] : _shownErrors) {
        qInfo("%s showed: %s", qPrintable(where), masked(text.toUtf8()).constData());
    }
    if (QTest::currentTestFailed()) {
        return;
    }

    // The client told each request: the sign-in among them, with its time.
    QVERIFY(std::any_of(messages.cbegin(), messages.cend(), [](const QString& m) {
        return m.startsWith(QStringLiteral("login sent")) && m.endsWith(QStringLiteral(" ms"));
    }));

    // Where to look.
    QList<std::pair<QString, QByteArray>> places{{QStringLiteral("standard output"), out},
                                                 {QStringLiteral("standard error"), err}};
    for (const QString& m : messages) {
        places.append({QStringLiteral("a Qt message"), m.toUtf8()});
    }
    for (const auto& [where, text] : _shownErrors) {
        places.append({QStringLiteral("the error shown by the ") + where, text.toUtf8()});
    }
    int files = 0;
    bool sawTheWorkspacesFile = false;
    QDirIterator it(folders.root->path(), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        places.append({QStringLiteral("the file ") + path, file.readAll()});
        ++files;
        sawTheWorkspacesFile |= path == QDir(_dataFolder).filePath("workspaces.yaml");
    }
    // The search covers where the program keeps its file.
    QVERIFY2(_dataFolder.startsWith(folders.root->path() + QLatin1Char('/')),
             qPrintable(_dataFolder));
    QVERIFY(sawTheWorkspacesFile);
    const QByteArray backendLater = _backend->printedLater();
    places.append({QStringLiteral("what the backend printed after its start"), backendLater});

    QStringList found;
    for (auto s = _secrets.cbegin(); s != _secrets.cend(); ++s) {
        for (const auto& [where, bytes] : places) {
            for (const QByteArray& form : encodings(s.value())) {
                if (bytes.contains(form)) {
                    found.append(QStringLiteral("the %1 in %2").arg(s.key(), where));
                    break;
                }
            }
        }
        // The start text names the access key and the demo password, as it
        // must for the user to sign in; it names nothing later made or typed.
        if (s.key() != QStringLiteral("access key") && s.key() != QStringLiteral("password") &&
            _backend->startText().contains(s.value().toUtf8())) {
            found.append(QStringLiteral("the %1 in the backend's start text").arg(s.key()));
        }
    }
    qInfo(
        "searched %d files, %lld bytes of output, %lld messages, %lld shown errors and %lld "
        "bytes of backend output for %lld secrets",
        files, static_cast<long long>(out.size() + err.size()),
        static_cast<long long>(messages.size()), static_cast<long long>(_shownErrors.size()),
        static_cast<long long>(backendLater.size()), static_cast<long long>(_secrets.size()));
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
}

void SecretsStaySecretTest::cleanupTestCase() {
    // The keychain entries of the run are the test's to remove.
    try {
        SecureSecretStore keychain;
        if (!_workspaceId.isEmpty()) {
            await(keychain.remove(QStringLiteral("ixo_key_") + _workspaceId));
            await(keychain.remove(QStringLiteral("ixo_token_") + _workspaceId));
            await(keychain.remove(QStringLiteral("ixo_client_key_passphrase_") + _workspaceId));
        }
        if (_proxy) {
            await(keychain.remove(
                ProxySignInDialog::secretKey(QStringLiteral("127.0.0.1"), _proxy->port())));
        }
    } catch (const std::exception& e) {
        qWarning("could not remove the keychain entries: %s", e.what());
    }
    _backend.reset();
    _proxy.reset();
}

int main(int argc, char** argv) {
    // Before anything reads them: the folders the program will use.
    prepareFolders();
    QApplication app(argc, argv);
    SecretsStaySecretTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    const int result = QTest::qExec(&test, argc, argv);
    folders = {};
    return result;
}

#include "secrets_stay_secret_test.moc"
