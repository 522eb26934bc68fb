/*
 * Lets one process per user own a lock file and a local socket, while later processes pass it a
 * one-line request. claim() comes first: a process that gets the lock calls listen(), one that
 * does not calls handOver(). On the listening side _serve() gathers a request up to its newline,
 * runs the stored callback and then replies; on the asking side handOver() retries the connection,
 * writes the request and waits for that reply. Both sides check tokens with isToken() and build
 * the same paths from baseName(), and failures leave their reason in _errorText.
 */
#include "single_instance.h"

#include "quorvane_ixo_app.h"

#include <QCoroLocalSocket>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <unistd.h>

#include <chrono>

namespace ixo {

namespace {

using namespace std::chrono_literals;

// A later start waits this long for the running program to listen (it may be
// starting itself), and as long again for its answer.
constexpr std::chrono::milliseconds reachTime = 5s;
constexpr std::chrono::milliseconds answerTime = 5s;
// The running program drops a request that does not arrive whole in time.
constexpr std::chrono::milliseconds requestTime = 5s;
// The longest request is 8 + 1 + 512 + 1 = 522 bytes, well inside requestLimit.
constexpr qsizetype tokenLimit = 512;

QString baseName() {
    return QString::fromLatin1(QuorvaneIxoApp::applicationId) + QLatin1Char('-') +
           QString::number(::getuid());
}

// Activation tokens (xdg-activation, startup notification) are short runs of
// printable ASCII; anything else is not passed on.
bool isToken(const QByteArray& token) {
    if (token.isEmpty() || token.size() > tokenLimit) {
        return false;
    }
    for (const char c : token) {
        // Blanks and control characters would break the one-line format. Bytes from 0x80 up fail
        // as well: they are negative where char is signed, and above '~' where it is not.
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

// Never negative, since Qt's wait functions take a negative time as no limit at all.
std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

}  // namespace

QString SingleInstance::lockPath(const QString& folder) {
    return QDir(folder).filePath(baseName() + QStringLiteral(".lock"));
}

QString SingleInstance::socketPath(const QString& folder) {
    return QDir(folder).filePath(baseName() + QStringLiteral(".socket"));
}

// _lock is built from _folder, not from the moved-from parameter, so _folder must stay declared
// before _lock.
SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), _folder(std::move(folder)), _lock(lockPath(_folder)) {
    // Held for the program's whole life: never stale because it is old, only
    // when the process it names is gone.
    _lock.setStaleLockTime(0);
}

// The body runs before _lock is destroyed, so the socket closes while the lock is still held and
// cannot clash with the next owner's socket.
SingleInstance::~SingleInstance() {
    if (_server != nullptr) {
        _server->close();
    }
}

bool SingleInstance::claim() {
    if (_lock.tryLock(0)) {
        return true;
    }
    // LockFailedError is the ordinary case of another holder. It leaves _errorText empty, which is
    // how the caller tells "hand over" from "no lock possible".
    if (_lock.error() != QLockFile::LockFailedError) {
        _errorText = QStringLiteral("cannot create the lock file \"%1\"").arg(lockPath(_folder));
    }
    return false;
}

bool SingleInstance::listen(std::function<void(const QString& token)> activate) {
    _activate = std::move(activate);
    const QString path = socketPath(_folder);
    // Whoever holds the lock owns the socket's name: one found here was left
    // by a program that ended without closing it.
    QLocalServer::removeServer(path);
    _server = new QLocalServer(this);
    // Takes effect only when set before listen().
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(path)) {
        _errorText =
            QStringLiteral("cannot listen on \"%1\": %2").arg(path, _server->errorString());
        delete _server;
        _server = nullptr;
        return false;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        // Several connections may be pending by the time the signal is handled, so the queue is
        // emptied.
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            _serve(socket);
        }
    });
    return true;
}

void SingleInstance::_serve(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // The socket is the timer's context, so the call lapses if the socket is deleted first.
    QTimer::singleShot(requestTime, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, request] {
        // Reads at most one byte beyond the limit: with 1000 bytes held, the next read takes up to
        // 25. Reaching 1025 without a newline proves the line too long.
        request->append(socket->read(requestLimit + 1 - request->size()));
        const qsizetype end = request->indexOf('\n');
        if (end < 0) {
            if (request->size() > requestLimit) {
                socket->abort();
            }
            return;
        }
        const QByteArray line = request->left(end);
        static const QByteArray verb = QByteArrayLiteral("activate");
        QString token;
        // "activate abc" yields the token "abc" and a bare "activate" an empty one; "activated" or
        // a malformed token ends the connection without an answer.
        if (line.startsWith(verb + ' ') && isToken(line.mid(verb.size() + 1))) {
            token = QString::fromLatin1(line.mid(verb.size() + 1));
        } else if (line != verb) {
            socket->abort();
            return;
        }
        // Bytes after the first line must not trigger a second activation.
        disconnect(socket, &QLocalSocket::readyRead, socket, nullptr);
        if (_activate) {
            _activate(token);
        }
        socket->write("ok\n");
        // Closes only after the pending answer has been written.
        socket->disconnectFromServer();
    });
}

// The token is taken by value because the coroutine outlives the call that starts it.
QCoro::Task<bool> SingleInstance::handOver(QString token) {
    QByteArray request = QByteArrayLiteral("activate");
    // toLatin1() turns foreign characters into '?', which isToken() accepts; comparing with the
    // original catches this. An unfit token is left out and the plain request still goes.
    if (const QByteArray bytes = token.toLatin1();
        isToken(bytes) && token == QLatin1String(bytes)) {
        request += ' ' + bytes;
    }
    request += '\n';

    const QString path = socketPath(_folder);
    QLocalSocket socket;
    const QDeadlineTimer reachDeadline(reachTime);
    for (;;) {
        if (co_await qCoro(socket).connectToServer(path, QIODevice::ReadWrite,
                                                   remaining(reachDeadline))) {
            break;
        }
        socket.abort();
        if (reachDeadline.hasExpired()) {
            _errorText = QStringLiteral("the running program does not answer on \"%1\"").arg(path);
            co_return false;
        }
        co_await QCoro::sleepFor(100ms);
    }

    socket.write(request);
    QByteArray answer;
    const QDeadlineTimer answerDeadline(answerTime);
    while (!answer.contains('\n') && answer.size() < 16) {
        // Waits only when nothing is buffered, because the wait is for new data and would miss
        // bytes already here.
        if (socket.bytesAvailable() == 0) {
            if (socket.state() != QLocalSocket::ConnectedState || answerDeadline.hasExpired() ||
                !co_await qCoro(socket).waitForReadyRead(remaining(answerDeadline))) {
                break;
            }
        }
        answer += socket.read(16 - answer.size());
    }
    if (answer == QByteArrayLiteral("ok\n")) {
        co_return true;
    }
    _errorText =
        QStringLiteral("the running program did not confirm the request on \"%1\"").arg(path);
    co_return false;
}

}  // namespace ixo
