/*
 * Packs texts with zstd, either alone or against a dictionary of raw sample bytes, and restores
 * them. TextCompression keeps the dictionary and its digested forms, the one for reading made at
 * construction and the one for writing at the first compression. A Context keeps the zstd working
 * state and an output buffer from call to call. The length of the text is not returned by
 * compress(), yet decompress() demands it, so the caller has to keep it beside the frame.
 */
#include "history/text_compression.h"

#include <zstd.h>

#include <utility>

namespace ixo {

TextCompression::TextCompression(QByteArray dictionary) : _dictionary(std::move(dictionary)) {
    if (!_dictionary.isEmpty()) {
        _forDecompressing =
            ZSTD_createDDict(_dictionary.constData(), static_cast<std::size_t>(_dictionary.size()));
    }
}

TextCompression::~TextCompression() {
    // zstd's free functions accept null, so a digest that was never made needs no test.
    ZSTD_freeDDict(_forDecompressing);
    ZSTD_freeCDict(_forCompressing);
}

bool TextCompression::usable() const {
    return _dictionary.isEmpty() || _forDecompressing != nullptr;
}

const ZSTD_CDict* TextCompression::forCompressing() const {
    // Threads that arrive together wait for one digest and then share it. A failed attempt is not
    // repeated: null stays the answer, as it is for an empty dictionary.
    std::call_once(_digested, [this] {
        if (!_dictionary.isEmpty()) {
            _forCompressing = ZSTD_createCDict(
                _dictionary.constData(), static_cast<std::size_t>(_dictionary.size()), kLevel);
        }
    });
    return _forCompressing;
}

QByteArray TextCompression::sampleOf(const std::vector<QByteArrayView>& texts) {
    QByteArray sample;
    for (const QByteArrayView text : texts) {
        if (sample.size() >= kDictionaryBytes) {
            break;
        }
        // Texts of 20000, 40000 and 20000 bytes give the first whole, skip the second as over
        // 32768, and take 12768 bytes of the third, which fills the sample.
        if (text.size() <= kDictionaryBytes) {
            sample.append(text.first(qMin(text.size(), kDictionaryBytes - sample.size())));
        }
    }
    // zstd takes a dictionary that starts with its mark (ZSTD_MAGIC_DICTIONARY,
    // little-endian) for one of its own format; a sample never does.
    static constexpr char mark[] = {'\x37', '\xa4', '\x30', '\xec'};
    // One byte is enough to break the mark, since what is left then starts with its second byte.
    while (sample.startsWith(QByteArrayView(mark, 4))) {
        sample.remove(0, 1);
    }
    return sample;
}

TextCompression::Context::Context() = default;

TextCompression::Context::~Context() {
    ZSTD_freeCCtx(_compressing);
    ZSTD_freeDCtx(_decompressing);
}

QByteArray TextCompression::Context::compress(const TextCompression& with, QByteArrayView text) {
    if (!_compressing) {
        _compressing = ZSTD_createCCtx();
        if (!_compressing) {
            return QByteArray();
        }
    }
    const auto size = static_cast<std::size_t>(text.size());
    // The bound is the worst case for this size, so the output always has room.
    _buffer.resize(ZSTD_compressBound(size));
    std::size_t written = 0;
    if (with._dictionary.isEmpty()) {
        written = ZSTD_compressCCtx(_compressing, _buffer.data(), _buffer.size(), text.data(), size,
                                    kLevel);
    } else if (const ZSTD_CDict* dictionary = with.forCompressing()) {
        written = ZSTD_compress_usingCDict(_compressing, _buffer.data(), _buffer.size(),
                                           text.data(), size, dictionary);
    } else {
        return QByteArray();
    }
    // An empty text always ends here, as even an empty frame has a header.
    if (ZSTD_isError(written) || written >= size) {
        return QByteArray();
    }
    // A copy, because the next call writes over _buffer.
    return QByteArray(_buffer.data(), static_cast<qsizetype>(written));
}

std::optional<QByteArray> TextCompression::Context::decompress(const TextCompression& with,
                                                               QByteArrayView frame,
                                                               qsizetype size) {
    // The frame says its size: a damaged one is not trusted with an
    // allocation of what it claims.
    if (size < 0 || ZSTD_getFrameContentSize(
                        frame.data(), static_cast<std::size_t>(frame.size())) != quint64(size)) {
        // zstd reports an unknown size or an unreadable header as the two highest 64-bit values,
        // which no qsizetype reaches, so these cases end here too.
        return std::nullopt;
    }
    if (!_decompressing) {
        _decompressing = ZSTD_createDCtx();
        if (!_decompressing) {
            return std::nullopt;
        }
    }
    QByteArray text(size, Qt::Uninitialized);
    std::size_t read = 0;
    if (with._dictionary.isEmpty()) {
        read = ZSTD_decompressDCtx(_decompressing, text.data(), static_cast<std::size_t>(size),
                                   frame.data(), static_cast<std::size_t>(frame.size()));
    } else if (with._forDecompressing) {
        read = ZSTD_decompress_usingDDict(
            _decompressing, text.data(), static_cast<std::size_t>(size), frame.data(),
            static_cast<std::size_t>(frame.size()), with._forDecompressing);
    } else {
        // The dictionary could not be digested, the case in which usable() is false.
        return std::nullopt;
    }
    // Text was allocated uninitialized, so a shorter result would leave garbage at its end.
    if (ZSTD_isError(read) || read != static_cast<std::size_t>(size)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace ixo
