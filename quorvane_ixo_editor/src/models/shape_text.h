#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace ixo {

// A contract's request or response shape: its text as UTF-8, as the answer
// carried it (one copy of the answer's bytes, a third of the size of the
// same text as a QString for the JSON shapes of an API), or no text. It
// reads like a std::optional<QString>: the QString is made when asked for,
// that is when a view shows the shape; the writer sends the bytes as kept.
class ShapeText {
public:
    ShapeText() = default;
    ShapeText(std::nullopt_t) {}
    ShapeText(const QString& text) : _utf8(present(text.toUtf8())), _ascii(isAscii(_utf8)) {}
    ShapeText(const char* text) : ShapeText(QString::fromUtf8(text)) {}
    ShapeText(const std::optional<QString>& text) {
        if (text) {
            _utf8 = present(text->toUtf8());
            _ascii = isAscii(_utf8);
        }
    }
    // Takes valid UTF-8 as it is; a null array is taken as an empty text.
    static ShapeText fromUtf8(QByteArray utf8) {
        ShapeText shape;
        shape._utf8 = present(std::move(utf8));
        shape._ascii = isAscii(shape._utf8);
        return shape;
    }

    bool has_value() const { return !_utf8.isNull(); }
    explicit operator bool() const { return has_value(); }
    // No text, or an empty one.
    bool isEmpty() const { return _utf8.isEmpty(); }
    QByteArrayView utf8() const { return _utf8; }
    // The kept bytes themselves, shared; null when there is no text.
    const QByteArray& utf8Array() const { return _utf8; }
    // Whether every byte is ASCII (as most shapes are): a search may then
    // take a byte for a character.
    bool isAscii() const { return _ascii; }

    // The text, or "" when there is none.
    QString toString() const { return QString::fromUtf8(_utf8); }
    QString operator*() const { return toString(); }
    QString value_or(const QString& fallback) const { return has_value() ? toString() : fallback; }
    // shape->isEmpty() and the like, on the text made for the call.
    struct Arrow {
        QString text;
        const QString* operator->() const { return &text; }
    };
    Arrow operator->() const { return {toString()}; }
    std::optional<QString> toOptional() const {
        return has_value() ? std::optional<QString>(toString()) : std::nullopt;
    }
    operator std::optional<QString>() const { return toOptional(); }

    // Whether both are the one kept text, not merely equal ones.
    bool isSharedWith(const ShapeText& other) const {
        return _utf8.constData() == other._utf8.constData() && _utf8.size() == other._utf8.size();
    }

    friend bool operator==(const ShapeText& a, const ShapeText& b) {
        return a.has_value() == b.has_value() && a._utf8 == b._utf8;
    }
    friend bool operator==(const ShapeText& a, const std::optional<QString>& b) {
        return a.has_value() == b.has_value() && (!b || a.toString() == *b);
    }

private:
    // An empty text that is not null, so that it reads as a text.
    static QByteArray present(QByteArray utf8) { return utf8.isNull() ? QByteArray("", 0) : utf8; }

    static bool isAscii(QByteArrayView bytes) {
        const char* at = bytes.data();
        const char* end = at + bytes.size();
        std::uint64_t high = 0;
        for (; at + 8 <= end; at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, sizeof word);
            high |= word;
        }
        for (; at < end; ++at) {
            high |= static_cast<unsigned char>(*at);
        }
        return (high & 0x8080808080808080) == 0;
    }

    QByteArray _utf8;  // null: no text
    bool _ascii = true;
};

}  // namespace ixo
