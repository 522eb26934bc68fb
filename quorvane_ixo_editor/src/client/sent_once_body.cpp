#include "client/sent_once_body.h"

#include <algorithm>
#include <cstring>

namespace ixo {

SentOnceBody::SentOnceBody(QByteArray bytes, QObject* parent)
    : QIODevice(parent), _bytes(std::move(bytes)) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

bool SentOnceBody::seek(qint64 position) {
    // Moving before anything was read is harmless; back over bytes already
    // handed out is a second sending.
    if (_read && position < pos()) {
        _resendRefused = true;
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
