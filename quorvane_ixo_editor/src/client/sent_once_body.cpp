#include "client/sent_once_body.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QVariant>

#include <algorithm>
#include <cstring>

namespace ixo {

namespace {

// Set on a connection object when a proxy's 407 was answered with
// credentials, until the next rewind of one of its bodies; it holds a
// moment only, in case Qt sends nothing again (a 407 of a tunnel, answered
// before any byte of the request went out).
constexpr const char* kProxyAnsweredAt = "ixoProxyAnsweredAt";
constexpr qint64 kProxyRoundMs = 1000;

qint64 now() {
    return QDeadlineTimer::current().deadline();
}

// Whether a proxy round is pending on `manager`; it is no longer.
bool takeProxyRound(QNetworkAccessManager* manager) {
    if (manager == nullptr) {
        return false;
    }
    const QVariant at = manager->property(kProxyAnsweredAt);
    if (!at.isValid()) {
        return false;
    }
    manager->setProperty(kProxyAnsweredAt, QVariant());
    return now() - at.toLongLong() <= kProxyRoundMs;
}

}  // namespace

SentOnceBody::SentOnceBody(QByteArray bytes, QNetworkAccessManager* manager, Rewind rewind,
                           QObject* parent)
    : QIODevice(parent), _bytes(std::move(bytes)), _manager(manager), _rewind(rewind) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void SentOnceBody::proxyAnswered(QNetworkAccessManager& manager) {
    manager.setProperty(kProxyAnsweredAt, now());
}

// Qt seeks only to rewind a body: whatever the position, the pending proxy
// round is taken (see above). Back over bytes already handed out is a second
// sending.
bool SentOnceBody::seek(qint64 position) {
    const bool proxyRound = takeProxyRound(_manager);
    if (_read && position < pos() && _rewind == Rewind::never && !proxyRound) {
        return false;
    }
    return QIODevice::seek(position);
}

qint64 SentOnceBody::readData(char* data, qint64 maxSize) {
    const qint64 from = pos();
    const qint64 count = std::clamp<qint64>(_bytes.size() - from, 0, maxSize);
    if (count > 0) {
        std::memcpy(data, _bytes.constData() + from, static_cast<std::size_t>(count));
        _read = true;
    }
    return count;
}

}  // namespace ixo
