#pragma once

#include <QCoroTask>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace ixo {

// One running program per user: the first process holds a lock file and
// listens on a local socket beside it; a later one asks it to bring its window
// forward and ends. Both are named after the application id and the user id,
// in the user's runtime folder (XDG_RUNTIME_DIR, mode 0700).
//
// A crash leaves the lock file and the socket behind. The lock file records
// the process that holds it, so a later start sees that it is gone and takes
// the lock over; whoever holds the lock removes a leftover socket before it
// listens.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // What a handover request asks the running program to do, one line:
    // "activate", then a blank and the launcher's activation token when there
    // is one. The answer is one line "ok", sent once the window is forward.
    static constexpr qsizetype requestLimit = 1024;

    // The lock file and the socket in `folder`.
    static QString lockPath(const QString& folder);
    static QString socketPath(const QString& folder);

    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock when no living process holds it. Does not wait.
    bool claim();

    // Once claimed: answers the requests of later starts, calling `activate`
    // with the launcher's activation token (possibly empty) before each
    // answer. Returns false, with errorText(), when the socket cannot be
    // opened; the program then goes on without answering.
    bool listen(std::function<void(const QString& token)> activate);

    // When another process holds the lock: asks it to bring its window
    // forward, passing `token` on. True once it has answered; false when it
    // could not be reached within the time limits, with errorText().
    QCoro::Task<bool> handOver(QString token);

    QString errorText() const { return _errorText; }

private:
    void _serve(QLocalSocket* socket);

    QString _folder;
    QLockFile _lock;
    QLocalServer* _server = nullptr;
    std::function<void(const QString&)> _activate;
    QString _errorText;
};

}  // namespace ixo
