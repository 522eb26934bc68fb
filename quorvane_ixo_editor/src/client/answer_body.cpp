#include "client/answer_body.h"

#include "json/json_document.h"
#include "platform/memory_pages.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

namespace ixo {

std::shared_ptr<AnswerBody> AnswerBody::watch(QNetworkReply* reply, qint64 cap) {
    std::shared_ptr<AnswerBody> body(new AnswerBody(cap));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                     [body, reply] { body->checkDeclared(*reply); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [body, reply] { body->read(*reply); });
    return body;
}

void AnswerBody::checkDeclared(QNetworkReply& reply) {
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid() || _tooLarge) {
        return;
    }
    if (declared.toLongLong() > _cap) {
        _tooLarge = true;
        if (reply.isRunning()) {
            // May finish the reply, and resume the awaiting coroutine, at
            // once: nothing is touched after it.
            reply.abort();
        }
        return;
    }
    reserve(declared.toLongLong());
}

void AnswerBody::read(QNetworkReply& reply) {
    if (_tooLarge) {
        return;
    }
    const qint64 available = reply.bytesAvailable();
    if (available <= 0) {
        return;
    }
    if (_received + available > _cap) {
        _tooLarge = true;
        if (reply.isRunning()) {
            reply.abort();
        }
        return;
    }
    if (_received + available + JsonDocument::padding > _bytes.size()) {
        // A body of unknown length: room for twice as much.
        reserve(std::max(_received + available, 2 * qint64(_bytes.size())));
    }
    _received += std::max<qint64>(reply.read(_bytes.data() + _received, available), 0);
}

// Makes room for `size` bytes and the padding, keeping what was received.
void AnswerBody::reserve(qint64 size) {
    const qint64 room = size + JsonDocument::padding;
    if (room <= _bytes.size()) {
        return;
    }
    QByteArray bigger(room, Qt::Uninitialized);
    if (std::size_t(room) >= JsonDocument::largeFrom) {
        platform::preferLargePages(bigger.data(), 0, std::size_t(room));
    }
    if (_received > 0) {
        std::memcpy(bigger.data(), _bytes.constData(), std::size_t(_received));
    }
    _bytes = std::move(bigger);
}

QByteArray AnswerBody::take() {
    if (_bytes.isNull()) {
        // Padded, as a received body always is.
        reserve(0);
    }
    QByteArray bytes = std::move(_bytes);
    bytes.resize(_received);
    _received = 0;
    return bytes;
}

}  // namespace ixo
