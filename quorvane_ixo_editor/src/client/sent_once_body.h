#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QPointer>

class QNetworkAccessManager;

namespace ixo {

// The body of a request as Qt's HTTP layer reads it. That layer sends a
// request again on its own when a connection it reused is closed before any
// answer, and after an authentication round (a proxy's 407); it rewinds the
// body first, and when the body cannot be rewound it fails the request with
// QNetworkReply::ContentReSendError instead.
//
// A read's body rewinds whenever asked. A write's (`once`) refuses once Qt
// has read from it: a write whose first sending may already have reached the
// backend never goes out a second time behind the user's back. The one round
// that is safe to repeat is the proxy's 407, which has not passed the request
// on: whoever gives Qt a proxy's credentials calls proxyAnswered() for that
// connection object, and the next rewind Qt asks of one of its bodies, within
// a second, is granted. That next rewind is the refused request's own: Qt
// asks for it right after the credentials, from the one thread that serves
// the connection object's requests, and every request of the program has a
// body of this kind.
class SentOnceBody : public QIODevice {
public:
    enum class Rewind { never, always };

    SentOnceBody(QByteArray bytes, QNetworkAccessManager* manager, Rewind rewind,
                 QObject* parent = nullptr);

    // Qt was given credentials for a proxy that refused a request of
    // `manager` with 407: it sends that request again at once.
    static void proxyAnswered(QNetworkAccessManager& manager);

    bool isSequential() const override { return false; }
    qint64 size() const override { return _bytes.size(); }
    bool seek(qint64 position) override;
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _bytes;
    QPointer<QNetworkAccessManager> _manager;
    Rewind _rewind;
    bool _read = false;
};

}  // namespace ixo
