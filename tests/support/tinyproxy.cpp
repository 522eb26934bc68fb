/*
 * Runs a tinyproxy process for as long as the object lives. The constructor tries start() up to
 * three times; each try picks a port, writes the configuration, launches the program and polls the
 * port until it accepts a connection. Tests read failure() first, then use url(), and
 * requestLines() picks the requests out of the log file.
 */
#include "tinyproxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace ixo::test {

namespace {

// Listening on port 0 makes the system choose a free one, which is released when the probe goes
// out of scope. 0 is returned when listening fails.
quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool accepts(quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(200);
}

}  // namespace

Tinyproxy::Tinyproxy(std::optional<Credentials> basicAuth) {
    if (!_dir.isValid()) {
        _failure = QStringLiteral("no temporary folder");
        return;
    }
    // The free port may be taken again between the probe and the start.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A failed try leaves its reason in _failure, so after three the last one stands; success
        // wipes what earlier tries left.
        if (start(basicAuth)) {
            _failure.clear();
            return;
        }
    }
}

Tinyproxy::~Tinyproxy() {
    if (_process.state() != QProcess::NotRunning) {
        _process.terminate();
        // Waits for the process to end before the temporary folder with its log is removed, and
        // kills it if five seconds are not enough.
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }
}

bool Tinyproxy::start(const std::optional<Credentials>& basicAuth) {
    _port = freePort();
    QFile config(_dir.filePath(QStringLiteral("tinyproxy.conf")));
    if (_port == 0 || !config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        _failure = QStringLiteral("cannot write the configuration");
        return false;
    }
    QByteArray text = "Port " + QByteArray::number(_port) +
                      "\nListen 127.0.0.1\nAllow 127.0.0.1\nTimeout 60\nMaxClients 50\n"
                      "LogLevel Connect\nLogFile \"" +
                      _dir.filePath(QStringLiteral("tinyproxy.log")).toUtf8() + "\"\n";
    if (basicAuth) {
        text += "BasicAuth " + basicAuth->user.toUtf8() + ' ' + basicAuth->password.toUtf8() + '\n';
    }
    config.write(text);
    // Closing flushes the text to disk before tinyproxy reads it.
    config.close();

    _process.setProcessChannelMode(QProcess::MergedChannels);
    // -d keeps tinyproxy in the foreground, so _process stays tied to the proxy itself and can
    // stop it.
    _process.start(QStringLiteral("tinyproxy"),
                   {QStringLiteral("-d"), QStringLiteral("-c"), config.fileName()});
    if (!_process.waitForStarted(10000)) {
        _failure = QStringLiteral("tinyproxy does not start (scripts/install-deps installs it): ") +
                   _process.errorString();
        return false;
    }
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        if (accepts(_port)) {
            return true;
        }
        // Also the pause between two polls: it waits up to 100 ms, but ends early if the process
        // exits.
        if (_process.waitForFinished(100)) {
            break;  // a configuration it refused, or the port taken
        }
    }
    _failure = QStringLiteral("tinyproxy does not listen on %1: %2")
                   .arg(_port)
                   .arg(QString::fromUtf8(_process.readAll()));
    // Still running but not listening: it must be stopped, since the next try starts the same
    // QProcess again.
    if (_process.state() != QProcess::NotRunning) {
        _process.kill();
        _process.waitForFinished(5000);
    }
    return false;
}

QString Tinyproxy::url() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(_port);
}

QString Tinyproxy::logText() const {
    QFile log(_dir.filePath(QStringLiteral("tinyproxy.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

QStringList Tinyproxy::requestLines() const {
    static const QRegularExpression line(
        QStringLiteral(R"(Request \(file descriptor \d+\): (.*)$)"),
        QRegularExpression::MultilineOption);
    QStringList lines;
    for (auto match = line.globalMatch(logText()); match.hasNext();) {
        lines.append(match.next().captured(1).trimmed());
    }
    return lines;
}

}  // namespace ixo::test
