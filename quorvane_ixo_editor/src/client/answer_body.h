#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

class QNetworkReply;

namespace ixo {

// The body of an answer, read out of its reply piece by piece as it arrives
// into one buffer with room for the JSON parser's padding after it: the copy
// is done while the rest is still on its way, and a large answer lands on
// large pages. Gives the answer up as soon as it is known to exceed the cap,
// by its Content-Length or by what has arrived so far.
class AnswerBody {
public:
    // Reads `reply` from now on, until it is deleted; the body is shared with
    // its handlers, which may outlive the caller.
    static std::shared_ptr<AnswerBody> watch(QNetworkReply* reply, qint64 cap);

    // Whether the answer was found larger than the cap (and the reply aborted).
    bool tooLarge() const { return _tooLarge; }
    // Reads what the finished reply still holds; call before tooLarge().
    void finish(QNetworkReply& reply) { read(reply); }
    // The bytes received; the buffer's capacity holds the parser's padding
    // after them.
    QByteArray take();

private:
    AnswerBody(qint64 cap) : _cap(cap) {}
    void checkDeclared(QNetworkReply& reply);
    void read(QNetworkReply& reply);
    void reserve(qint64 size);

    const qint64 _cap;
    QByteArray _bytes;
    qint64 _received = 0;
    bool _tooLarge = false;
};

}  // namespace ixo
