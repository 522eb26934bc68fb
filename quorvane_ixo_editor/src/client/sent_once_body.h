#pragma once

#include <QByteArray>
#include <QIODevice>

namespace ixo {

// The body of a write, readable once. Qt's HTTP layer sends a request again
// on its own when a connection it reused is closed before any answer (and
// after redirects and authentication rounds); it rewinds the body first, and
// when the body cannot be rewound it fails the request with
// QNetworkReply::ContentReSendError instead. A write whose first sending may
// already have reached the backend must never go out a second time behind
// the user's back: this body refuses to be rewound once Qt has read from it.
class SentOnceBody : public QIODevice {
public:
    explicit SentOnceBody(QByteArray bytes, QObject* parent = nullptr);

    bool isSequential() const override { return false; }
    qint64 size() const override { return _bytes.size(); }
    bool seek(qint64 position) override;
    bool reset() override { return seek(0); }

    // Whether Qt asked for the body to be sent once more and was refused.
    bool resendRefused() const { return _resendRefused; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _bytes;
    bool _read = false;
    bool _resendRefused = false;
};

}  // namespace ixo
