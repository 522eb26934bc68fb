#pragma once

// The reference backend as its own process on a free port, for the tests
// that run against it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace ixo::test {

// The backend process. It reads its standard input from the test and stops
// when that closes, so it ends with the test however the test ends.
class BackendProcess {
public:
    // What the backend prints on its error output: passed on to the test's
    // own, or kept for printedLater().
    enum class Errors { forwarded, kept };

    // Starts the backend, whose demo user signs in with `demoPassword`, and
    // waits until it listens; empty url() on failure, with the reason in error().
    // `extra` adds options (e.g. "--demo-contracts", "10000").
    explicit BackendProcess(const QString& demoPassword, const QStringList& extra = {},
                            Errors errors = Errors::forwarded) {
        _process.setProgram(QStringLiteral(IXO_NODE));
        _process.setArguments(QStringList{QStringLiteral(IXO_BACKEND_MAIN),
                                          QStringLiteral("--port"), QStringLiteral("0"),
                                          QStringLiteral("--exit-on-stdin-eof"),
                                          QStringLiteral("--demo-password"), demoPassword} +
                              extra);
        _process.setProcessChannelMode(errors == Errors::kept ? QProcess::SeparateChannels
                                                              : QProcess::ForwardedErrorChannel);
        _process.start();
        if (!_process.waitForStarted(10000)) {
            _error = _process.errorString();
            return;
        }
        QByteArray printed;
        while (!printed.contains("\nListening on ")) {
            if (!_process.waitForReadyRead(20000)) {
                // What it printed may hold the access key: it is not repeated.
                _error = _process.state() == QProcess::NotRunning
                             ? QStringLiteral("the backend exited with code %1 before listening")
                                   .arg(_process.exitCode())
                             : QStringLiteral("the backend did not start listening within 20 s");
                return;
            }
            printed += _process.readAllStandardOutput();
        }
        _startText = printed;
        for (const QByteArray& line : printed.split('\n')) {
            const QString text = QString::fromUtf8(line).trimmed();
            const auto take = [&](const char* label, QString& into) {
                const QString prefix = QString::fromLatin1(label) + QStringLiteral(": ");
                if (text.startsWith(prefix) && into.isEmpty()) {
                    into = text.mid(prefix.size());
                }
            };
            take("Backend URL", _url);
            take("Access key", _key);
            take("Demo e-mail", _email);
        }
        if (_url.isEmpty() || _key.isEmpty() || _email.isEmpty()) {
            // The start text holds the access key: name only what is missing.
            _error = QStringLiteral("the start text lacks the URL, the access key or the e-mail");
            _url.clear();
        }
    }

    BackendProcess(const BackendProcess&) = delete;
    BackendProcess& operator=(const BackendProcess&) = delete;

    ~BackendProcess() {
        if (_process.state() == QProcess::NotRunning) {
            return;
        }
        _process.closeWriteChannel();
        if (!_process.waitForFinished(5000)) {
            _process.kill();
            _process.waitForFinished(5000);
        }
    }

    const QString& url() const { return _url; }
    const QString& key() const { return _key; }
    const QString& email() const { return _email; }
    const QString& error() const { return _error; }

    // What it printed up to "Listening on ..." (it names the access key and
    // the demo password).
    const QByteArray& startText() const { return _startText; }

    // Everything it printed since: its output, then its error output when
    // that is kept. Waits `settleMs` first, for what is still on its way.
    QByteArray printedLater(int settleMs = 200) {
        _process.waitForReadyRead(settleMs);
        return _process.readAllStandardOutput() + _process.readAllStandardError();
    }

private:
    QProcess _process;
    QByteArray _startText;
    QString _url;
    QString _key;
    QString _email;
    QString _error;
};

}  // namespace ixo::test
