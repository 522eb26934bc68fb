/*
 * Picks a charset from the Content-Type value, then checks a body against it and returns the text
 * as UTF-8 bytes or as a QString. charsetFor always gives an answer: what it cannot place becomes
 * ISO-8859-1, where every byte is a character, so only UTF-8 and US-ASCII bodies can be refused.
 * Both conversions validate first, because QString::fromUtf8 would quietly put replacement
 * characters in place of broken bytes. No state is kept between calls.
 */
#include "client/body_text.h"

#include "client/text_format_error.h"

#include <array>
#include <cstring>
#include <string>

namespace ixo {

namespace {

using Charset = BodyText::Charset;

bool nameIn(QByteArrayView name, std::initializer_list<const char*> aliases) {
    for (const char* alias : aliases) {
        if (name.compare(QByteArrayView(alias), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

std::optional<Charset> charsetNamed(QByteArrayView name) {
    if (nameIn(name, {"utf-8", "utf8", "csUTF8"})) {
        return Charset::utf8;
    }
    if (nameIn(name, {"iso-8859-1", "iso_8859-1", "iso_8859-1:1987", "iso-ir-100", "latin1", "l1",
                      "ibm819", "cp819", "csisolatin1"})) {
        return Charset::latin1;
    }
    if (nameIn(name, {"us-ascii", "ascii", "iso-ir-6", "ansi_x3.4-1968", "ansi_x3.4-1986",
                      "iso_646.irv:1991", "iso646-us", "us", "ibm367", "cp367", "csascii"})) {
        return Charset::ascii;
    }
    // Another name, such as "windows-1252", is left to charsetFor, which then reads the body as
    // ISO-8859-1.
    return std::nullopt;
}

QByteArrayView trimmed(QByteArrayView text) {
    return text.trimmed();
}

[[noreturn]] void invalid(const char* charset, qsizetype offset, unsigned char byte) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    throw TextFormatError(std::string("Invalid ") + charset + " in the answer body: byte " + hex +
                          " at offset " + std::to_string(offset));
}

// Strict UTF-8 validation (no overlong forms, no surrogates, nothing above
// U+10FFFF), with a fast path over runs of ASCII.
void validateUtf8(const QByteArray& body) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(body.constData());
    const qsizetype size = body.size();
    qsizetype i = 0;
    while (i < size) {
        // Eight bytes at a time while none has its high bit set. The word is filled with memcpy
        // because bytes + i need not be aligned for a 64-bit read.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            if (word & 0x8080808080808080ULL) {
                break;
            }
            i += 8;
        }
        // A body of 16 ASCII bytes is used up by the loop above; reading a lead byte then would go
        // past its size.
        if (i >= size) {
            break;
        }
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int length;
        // The range allowed for the second byte, which some lead bytes narrow below; later bytes
        // may always be 0x80 to 0xBF.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // 0xC0 and 0xC1 could only start overlong forms, so two-byte characters begin at 0xC2.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // E0 80 80 would be an overlong form, and ED A0 80 the surrogate U+D800; the narrowed
            // second byte rules out both.
            if (lead == 0xE0) {
                low = 0xA0;
            } else if (lead == 0xED) {
                high = 0x9F;
            }
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            // F0 80 80 80 would be overlong, and F4 90 80 80 would be U+110000, one past the last
            // code point.
            if (lead == 0xF0) {
                low = 0x90;
            } else if (lead == 0xF4) {
                high = 0x8F;
            }
        } else {
            invalid("UTF-8", i, lead);
        }
        for (int k = 1; k < length; ++k) {
            // A body ending in E2 82 stops here at k = 2, before a byte outside it is read.
            if (i + k >= size) {
                throw TextFormatError(
                    "Invalid UTF-8 in the answer body: it ends inside a character");
            }
            const unsigned char next = bytes[i + k];
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (next < min || next > max) {
                // The error names the lead byte and its offset, where the broken character starts,
                // not the continuation byte that failed.
                invalid("UTF-8", i, lead);
            }
        }
        i += length;
    }
}

void validateAscii(const QByteArray& body) {
    for (qsizetype i = 0; i < body.size(); ++i) {
        const auto byte = static_cast<unsigned char>(body[i]);
        if (byte > 127) {
            invalid("US-ASCII", i, byte);
        }
    }
}

}  // namespace

Charset BodyText::charsetFor(QByteArrayView contentType) {
    if (contentType.isNull()) {
        return Charset::latin1;
    }
    const qsizetype semicolon = contentType.indexOf(';');
    const QByteArrayView mediaType =
        trimmed(semicolon < 0 ? contentType : contentType.first(semicolon));
    bool hasCharset = false;
    QByteArrayView rest = semicolon < 0 ? QByteArrayView() : contentType.sliced(semicolon + 1);
    while (!rest.isEmpty()) {
        const qsizetype next = rest.indexOf(';');
        const QByteArrayView parameter = trimmed(next < 0 ? rest : rest.first(next));
        // Moved on before the parameter is looked at, so that the continue below cannot loop on
        // the same one.
        rest = next < 0 ? QByteArrayView() : rest.sliced(next + 1);
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 ||
            trimmed(parameter.first(equals)).compare("charset", Qt::CaseInsensitive) != 0) {
            continue;
        }
        QByteArrayView value = trimmed(parameter.sliced(equals + 1));
        // The size check keeps a lone quote, which is both front and back, from being sliced to a
        // negative length.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.sliced(1, value.size() - 2);
        }
        hasCharset = true;
        if (const auto named = charsetNamed(value)) {
            return *named;
        }
        // The first charset parameter decides, known or not. With "application/json;
        // charset=utf-16", hasCharset rules out the UTF-8 default below and the result is
        // ISO-8859-1.
        break;
    }
    if (!hasCharset && mediaType.compare("application/json", Qt::CaseInsensitive) == 0) {
        return Charset::utf8;
    }
    return Charset::latin1;
}

QByteArray BodyText::toUtf8(const QByteArray& body, Charset charset) {
    switch (charset) {
        case Charset::utf8:
            validateUtf8(body);
            return body;
        case Charset::ascii:
            validateAscii(body);
            // US-ASCII bytes are already valid UTF-8, so the checked body is returned without
            // conversion.
            return body;
        case Charset::latin1:
            break;
    }
    // Bytes from 0x80 up grow to two: E9 becomes C3 A9. Offsets in the result can therefore differ
    // from those in the body.
    return QString::fromLatin1(body).toUtf8();
}

QString BodyText::toString(const QByteArray& body, Charset charset) {
    switch (charset) {
        case Charset::utf8:
            validateUtf8(body);
            return QString::fromUtf8(body);
        case Charset::ascii:
            validateAscii(body);
            return QString::fromLatin1(body);
        case Charset::latin1:
            break;
    }
    return QString::fromLatin1(body);
}

}  // namespace ixo
