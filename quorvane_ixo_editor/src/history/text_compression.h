#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <mutex>
#include <optional>
#include <vector>

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;
struct ZSTD_CDict_s;
struct ZSTD_DDict_s;

namespace ixo {

// zstd for the texts of a history, with a dictionary of raw content: the
// start of the texts of one record, kept once in the file. A project's many
// small shapes repeat each other's keys and types; against such a sample
// each is kept in a fraction of what it takes alone.
//
// One TextCompression is shared by the threads that compress with it, each
// with a Context of its own.
class TextCompression {
public:
    // Of one record's texts, up to this many bytes make a dictionary.
    static constexpr qsizetype kDictionaryBytes = 32 * 1024;
    // zstd's own default: as fast as its first levels once a dictionary is
    // there, and smaller.
    static constexpr int kLevel = 3;

    // With that dictionary, or with none when it is empty.
    explicit TextCompression(QByteArray dictionary = QByteArray());
    ~TextCompression();
    TextCompression(const TextCompression&) = delete;
    TextCompression& operator=(const TextCompression&) = delete;

    const QByteArray& dictionary() const { return _dictionary; }
    // Whether zstd could take the dictionary (a TextCompression without one
    // always could).
    bool usable() const;

    // A dictionary of the texts: their bytes in order, up to
    // kDictionaryBytes, texts larger than that aside. Never starting with
    // zstd's mark of a dictionary of its own format, so that it is always
    // read as raw content.
    static QByteArray sampleOf(const std::vector<QByteArrayView>& texts);

    // What one thread compresses and decompresses with.
    class Context {
    public:
        Context();
        ~Context();
        Context(const Context&) = delete;
        Context& operator=(const Context&) = delete;

        // The text compressed, or a null array when that is not smaller.
        QByteArray compress(const TextCompression& with, QByteArrayView text);
        // The `size` bytes the frame holds, or nothing when it is no frame
        // of them (damaged, or of another dictionary).
        std::optional<QByteArray> decompress(const TextCompression& with, QByteArrayView frame,
                                             qsizetype size);

    private:
        ZSTD_CCtx_s* _compressing = nullptr;
        ZSTD_DCtx_s* _decompressing = nullptr;
        std::vector<char> _buffer;
    };

private:
    // Digested for compressing at the first need (texts of an earlier
    // dictionary are only read).
    const ZSTD_CDict_s* forCompressing() const;

    QByteArray _dictionary;
    ZSTD_DDict_s* _forDecompressing = nullptr;
    mutable std::once_flag _digested;
    mutable ZSTD_CDict_s* _forCompressing = nullptr;
};

}  // namespace ixo
