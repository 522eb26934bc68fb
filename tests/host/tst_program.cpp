// The program itself, started as a process: its command line, one program per
// user (a second start brings the first one's window forward, also after a
// crash), and the move of the workspaces file from the earlier data folder.

#include "app_version.h"
#include "files.h"
#include "single_instance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using ixo::SingleInstance;
using ixo::test::readAll;
using ixo::test::writeAll;

namespace {

const QString program = QStringLiteral(IXO_PROGRAM);

// No active workspace: the sign-in gate asks the keychain for nothing.
const QByteArray earlierText = ixo::test::oneWorkspaceFile("null");

}  // namespace

class TestProgram : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void commandLine_data();
    void commandLine();

    void secondStartBringsTheFirstForward();
    void startAfterACrashTakesOver();

    void earlierWorkspacesFileIsMovedAtStart();
    void failedMoveKeepsTheEarlierFileAndTheProgramRuns();

private:
    QProcess* start(const QStringList& arguments = {},
                    const QProcessEnvironment* environment = nullptr);
    // True once a program answers on the socket of this user's runtime folder.
    bool serving() const;
    QString dataFolder() const { return _root->filePath(QStringLiteral("data")); }
    QString socketPath() const { return SingleInstance::socketPath(_runtime); }

    std::unique_ptr<QTemporaryDir> _root;
    QString _runtime;
    QProcessEnvironment _environment;
    std::vector<std::unique_ptr<QProcess>> _processes;
};

void TestProgram::init() {
    _root = std::make_unique<QTemporaryDir>();
    QVERIFY(_root->isValid());
    _runtime = _root->filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(_runtime));
    QVERIFY(
        QFile::setPermissions(_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    _environment = QProcessEnvironment::systemEnvironment();
    _environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    _environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    _environment.insert(QStringLiteral("HOME"), _root->filePath(QStringLiteral("home")));
    _environment.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
    _environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                        _root->filePath(QStringLiteral("config")));
    _environment.insert(QStringLiteral("XDG_CACHE_HOME"), _root->filePath(QStringLiteral("cache")));
    _environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), _runtime);
    _environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
    _environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
}

void TestProgram::cleanup() {
    for (const auto& process : _processes) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
    _processes.clear();
    _root.reset();
}

QProcess* TestProgram::start(const QStringList& arguments, const QProcessEnvironment* environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment != nullptr ? *environment : _environment);
    process->start(program, arguments);
    process->waitForStarted(10000);
    _processes.push_back(std::move(process));
    return _processes.back().get();
}

bool TestProgram::serving() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

void TestProgram::commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output");  // a pattern
    QTest::addColumn<QString>("error");   // a pattern

    const QString version = QStringLiteral("^Quorvane Ixo %1\\n$")
                                .arg(QRegularExpression::escape(ixo::applicationVersion()));
    const QString usage = QStringLiteral(
        "^Usage: QuorvaneIxo \\[options\\]\\n(.|\\n)*-h, --help(.|\\n)*-v, --version");
    // Help and version are answered without a display.
    QTest::newRow("--version") << QStringList{"--version"} << false << 0 << version << "^$";
    QTest::newRow("-v") << QStringList{"-v"} << false << 0 << version << "^$";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0 << usage << "^$";
    QTest::newRow("-h") << QStringList{"-h"} << false << 0 << usage << "^$";
    // Qt's own options are taken out before the line is judged.
    QTest::newRow("Qt option and --version")
        << QStringList{"-platform", "offscreen", "--version"} << true << 0 << version << "^$";
    QTest::newRow("unknown option")
        << QStringList{"--bogus"} << true << 1 << "^$"
        << "^Unknown option 'bogus'.\\nTry '\\S*QuorvaneIxo --help' for the options.\\n$";
    QTest::newRow("argument") << QStringList{"workspaces.yaml"} << true << 1 << "^$"
                              << "^Unexpected argument 'workspaces.yaml'.\\n";
}

void TestProgram::commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, error);

    QProcessEnvironment environment = _environment;
    if (!display) {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            environment.remove(QString::fromLatin1(name));
        }
    }
    QProcess* process = start(arguments, &environment);
    QVERIFY(process->waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(process->readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process->readAllStandardError());
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QVERIFY2(process->exitCode() == exitCode, qPrintable(out + err));
    QVERIFY2(QRegularExpression(output).match(out).hasMatch(), qPrintable(out));
    QVERIFY2(QRegularExpression(error).match(err).hasMatch(), qPrintable(err));
    // Nothing was started: no lock, no socket.
    QVERIFY(QDir(_runtime).isEmpty());
}

void TestProgram::secondStartBringsTheFirstForward() {
    QProcess* first = start();
    QTRY_VERIFY_WITH_TIMEOUT(serving(), 30000);
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath(_runtime)));

    // Each later start hands over and ends once the first one has answered
    // that its window is forward; a launcher's token goes along.
    QProcessEnvironment withToken = _environment;
    withToken.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("token-1"));
    for (const QProcessEnvironment* environment : {&_environment, &withToken}) {
        QProcess* second = start({}, environment);
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(second->readAllStandardOutput(), QByteArray());
        QCOMPARE(second->readAllStandardError(), QByteArray());
        QCOMPARE(first->state(), QProcess::Running);
    }

    // A request that is not one is dropped, and the program goes on.
    QLocalSocket stranger;
    stranger.connectToServer(socketPath());
    QVERIFY(stranger.waitForConnected(5000));
    stranger.write(QByteArray(4096, 'x'));
    QVERIFY(stranger.waitForDisconnected(10000));
    QVERIFY(serving());
    QCOMPARE(first->state(), QProcess::Running);
}

void TestProgram::startAfterACrashTakesOver() {
    QProcess* crashed = start();
    QTRY_VERIFY_WITH_TIMEOUT(serving(), 30000);
    crashed->kill();
    QVERIFY(crashed->waitForFinished(10000));
    // Left behind: the lock file of a process that is gone, and its socket.
    QVERIFY(QFileInfo::exists(SingleInstance::lockPath(_runtime)));
    QVERIFY(QFileInfo::exists(socketPath()));
    QVERIFY(!serving());

    // The next start takes the lock over and listens in the crashed one's place...
    QProcess* next = start();
    QTRY_VERIFY_WITH_TIMEOUT(serving(), 30000);
    QCOMPARE(next->state(), QProcess::Running);
    QVERIFY(readAll(SingleInstance::lockPath(_runtime))
                .startsWith(QByteArray::number(next->processId()) + '\n'));

    // ... so a start after it hands over to it.
    QProcess* later = start();
    QVERIFY(later->waitForFinished(20000));
    QCOMPARE(later->exitCode(), 0);
    QCOMPARE(next->state(), QProcess::Running);
}

void TestProgram::earlierWorkspacesFileIsMovedAtStart() {
    const QString earlier = dataFolder() + QStringLiteral("/Quorvane/QuorvaneIxo/workspaces.yaml");
    QVERIFY(writeAll(earlier, earlierText));

    QProcess* process = start();
    QTRY_VERIFY_WITH_TIMEOUT(serving(), 30000);
    QCOMPARE(process->state(), QProcess::Running);
    QCOMPARE(readAll(dataFolder() + QStringLiteral("/com.quorvane.ixo/workspaces.yaml")),
             earlierText);
    QVERIFY(!QFileInfo::exists(earlier));
    // The emptied folders of the earlier layout are gone too.
    QVERIFY(!QFileInfo::exists(dataFolder() + QStringLiteral("/Quorvane")));
}

void TestProgram::failedMoveKeepsTheEarlierFileAndTheProgramRuns() {
    const QString earlier = dataFolder() + QStringLiteral("/Quorvane/QuorvaneIxo/workspaces.yaml");
    QVERIFY(writeAll(earlier, earlierText));
    // A file where the new folder belongs.
    QVERIFY(writeAll(dataFolder() + QStringLiteral("/com.quorvane.ixo"), "in the way"));

    QProcess* process = start();
    QTRY_VERIFY_WITH_TIMEOUT(serving(), 30000);
    QCOMPARE(process->state(), QProcess::Running);
    QCOMPARE(readAll(earlier), earlierText);
    QByteArray error;
    QTRY_VERIFY_WITH_TIMEOUT(
        (error += process->readAllStandardError()).contains("could not be moved"), 10000);
    QVERIFY2(error.contains(earlier.toLocal8Bit()), error.constData());
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
