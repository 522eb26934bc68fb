/*
 * Reads the fields of parsed JSON objects into Qt values and writes JSON values back as compact
 * text. The field readers go through find(), which makes null count as missing; those that give
 * text accept every type by way of textOf(), while flag and optionalInteger throw a DecodingError
 * on a type they cannot use. appendCompact walks lists and objects recursively and merges repeated
 * keys on the way. RepeatedText and TextBlocks save allocations by letting several results share
 * one buffer. The scans for depth and for a NUL work on raw bytes, without a parse.
 */
#include "json/json_reading.h"

#include "json/decoding_error.h"
#include "json/json_document.h"
#include "platform/memory_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ixo::json {

namespace {

// The size is passed along, so the bytes need no terminator and a NUL inside them is kept.
QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Being noreturn, it can end a branch of a function that returns a value, as in optionalInteger.
[[noreturn]] void mismatch(std::string_view key, const char* expected, JsonView met) {
    throw DecodingError("Invalid value under \"" + std::string(key) + "\": expected " + expected +
                        ", found " + typeName(met));
}

// A fractional number as nlohmann::json writes it (shortest round trip, "1.0"
// for whole numbers, "1e+300" beyond 15 digits): its own writer gives it.
std::string numberText(double value) {
    return Json(value).dump();
}

// A string as nlohmann::json's dump() writes it, without escaping non-ASCII:
// quotes, backslashes and control characters escaped, the short forms where
// JSON has them, else \u00XX in lower-case hexadecimal.
void appendQuoted(std::string_view text, std::string& out) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // The cast matters where char is signed: the bytes of non-ASCII characters would
                // be negative there, pass for control characters and be escaped one by one.
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// An object's members in the order of the first time each key is written,
// each with its last value: the object as the wire's JSON readers keep it.
std::vector<std::pair<std::string_view, JsonView>> distinctMembers(JsonView object) {
    // The keys are views into the document's strings, so the result must not outlive the document.
    // {"a":1,"b":2,"a":3} gives a with 3, then b with 2.
    std::vector<std::pair<std::string_view, JsonView>> members;
    members.reserve(object.sizeHint());
    // A look-up table only for large objects; small ones are searched.
    constexpr std::size_t kSearched = 16;
    std::unordered_map<std::string_view, std::size_t> indexOf;
    object.forEachMember([&](std::string_view key, JsonView value) {
        if (members.size() < kSearched) {
            for (auto& member : members) {
                if (member.first == key) {
                    member.second = value;
                    return;
                }
            }
        } else {
            // The list never shrinks, so once it holds 16 members every later key comes this way;
            // the first one to do so enters those 16 in the table.
            if (indexOf.empty()) {
                for (std::size_t i = 0; i < members.size(); ++i) {
                    indexOf.emplace(members[i].first, i);
                }
            }
            // members.size() is the index the new member gets from the emplace_back below. For a
            // key already in the table, the stored index leads to the value to replace.
            const auto [it, added] = indexOf.emplace(key, members.size());
            if (!added) {
                members[it->second].second = value;
                return;
            }
        }
        members.emplace_back(key, value);
    });
    return members;
}

}  // namespace

std::string typeName(JsonView value) {
    switch (value.type()) {
        case JsonView::Type::integer:
        case JsonView::Type::unsignedInteger:
            return "an integer";
        case JsonView::Type::number:
            return "a number";
        case JsonView::Type::string:
            return "a string";
        case JsonView::Type::boolean:
            return "a boolean";
        case JsonView::Type::list:
            return "a list";
        case JsonView::Type::object:
            return "an object";
        case JsonView::Type::null:
            break;
    }
    return "null";
}

// Counts brackets without checking that they match or that the text is JSON. With maxDepth 1,
// ["[",{ gives 5: the bracket inside the string is passed over and the { opens the second level.
std::optional<qsizetype> offsetBeyondDepth(QByteArrayView text, qsizetype maxDepth) {
    qsizetype depth = 0;
    bool inString = false;
    bool escaped = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) {
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            // A closing bracket with nothing open is ignored, which keeps the depth from going
            // below zero.
            --depth;
        }
    }
    return std::nullopt;
}

std::optional<qsizetype> nulOffset(QByteArrayView text) {
    const qsizetype at = text.indexOf('\0');
    return at < 0 ? std::nullopt : std::optional<qsizetype>(at);
}

// Adds to what out already holds. It calls itself once per level of nesting, so the stack it needs
// grows with the value's depth.
void appendCompact(JsonView value, std::string& out) {
    switch (value.type()) {
        case JsonView::Type::null:
            out += "null";
            return;
        case JsonView::Type::boolean:
            out += value.boolean() ? "true" : "false";
            return;
        case JsonView::Type::integer:
            out += std::to_string(value.integer());
            return;
        case JsonView::Type::unsignedInteger:
            out += std::to_string(value.unsignedInteger());
            return;
        case JsonView::Type::number:
            out += numberText(value.number());
            return;
        case JsonView::Type::string:
            appendQuoted(value.string(), out);
            return;
        case JsonView::Type::list: {
            out += '[';
            bool first = true;
            value.forEachElement([&](JsonView element) {
                if (!first) {
                    out += ',';
                }
                first = false;
                appendCompact(element, out);
            });
            out += ']';
            return;
        }
        case JsonView::Type::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : distinctMembers(value)) {
                if (!first) {
                    out += ',';
                }
                first = false;
                appendQuoted(key, out);
                out += ':';
                appendCompact(member, out);
            }
            out += '}';
            return;
        }
    }
}

// A string comes out bare, without quotes or escapes. Fractional numbers, lists and objects come
// out as their compact JSON: 1.50 as 1.5 and [1, "a"] as [1,"a"].
QString textOf(JsonView value) {
    switch (value.type()) {
        case JsonView::Type::string:
            return fromUtf8(value.string());
        case JsonView::Type::integer:
            return QString::number(value.integer());
        case JsonView::Type::unsignedInteger:
            return QString::number(value.unsignedInteger());
        case JsonView::Type::boolean:
            return value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
        case JsonView::Type::null:
            return QStringLiteral("null");
        case JsonView::Type::number:
        case JsonView::Type::list:
        case JsonView::Type::object:
            break;
    }
    std::string text;
    appendCompact(value, text);
    return fromUtf8(text);
}

// The readers below build on this, so for them {"a":null} and {} are the same.
std::optional<JsonView> find(const JsonFields& object, std::string_view key) {
    const std::optional<JsonView> value = object.find(key);
    if (!value || value->isNull()) {
        return std::nullopt;
    }
    return value;
}

// A missing or null field gives the word "null", just as a field holding that string does;
// optionalText keeps the cases apart.
QString identifier(const JsonFields& object, std::string_view key) {
    const std::optional<JsonView> value = find(object, key);
    return value ? textOf(*value) : QStringLiteral("null");
}

std::optional<QString> optionalText(const JsonFields& object, std::string_view key) {
    const std::optional<JsonView> value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    return textOf(*value);
}

// Only the latest text is remembered: a, a, b converts twice, but a, b, a three times. The isNull
// test makes the first call convert even an empty text, which would equal the still empty _utf8.
QString RepeatedText::textOf(std::string_view utf8) {
    if (utf8 != _utf8 || _text.isNull()) {
        _utf8.assign(utf8);
        _text = fromUtf8(utf8);
    }
    return _text;
}

namespace {

// A text that needs more than a quarter of this, 1 MiB with its NUL, is kept out of the blocks
// unless the current one has room. So less than 1 MiB is left unused when a full-sized block is
// replaced.
constexpr qsizetype kLargestBlock = 4 * 1024 * 1024;

}  // namespace

// The texts handed out share the block they lie in, and each holds a reference to it: one short
// text is enough to keep its whole block in memory.
QByteArray TextBlocks::copyOf(std::string_view utf8) {
    const auto size = qsizetype(utf8.size());
    // The one byte more is for the NUL that ends each text.
    if (_block.size() - _used < size + 1) {
        if (size + 1 > kLargestBlock / 4) {
            // A text this large has an allocation of its own.
            return QByteArray(utf8.data(), size);
        }
        // Each new block twice the last, up to the largest; one text larger
        // than that gets a block of its size.
        const qsizetype next = std::max(_nextBlock, size + 1);
        // With _nextBlock at 64 KiB, a text of 100,000 bytes gets a block of 100,001 and the next
        // size becomes 128 KiB.
        _nextBlock = std::min(2 * _nextBlock, kLargestBlock);
        // This gives up only the reference held here; the old block lives on while texts still
        // point into it.
        _block = QByteArray(next, Qt::Uninitialized);
        if (std::size_t(next) >= JsonDocument::largeFrom) {
            // The new block is not shared yet, so data() does not copy it here.
            platform::preferLargePages(_block.data(), 0, std::size_t(next));
        }
        _used = 0;
    }
    // Written where no text handed out reaches, without detaching the block
    // that they share.
    QByteArray::DataPointer& block = _block.data_ptr();
    char* const at = block.data() + _used;
    std::memcpy(at, utf8.data(), utf8.size());
    // The block starts uninitialized, so the terminator has to be written for each text.
    at[size] = '\0';
    _used += size + 1;
    // One more reference to the block, for the text.
    block.d_ptr()->ref();
    // The text takes over the reference counted above and gives it back when destroyed. While
    // others share the block, changing the text through QByteArray copies it first, so its
    // neighbours stay as they are.
    return QByteArray(QByteArray::DataPointer(block.d_ptr(), at, size));
}

std::optional<QString> optionalText(const JsonFields& object, std::string_view key,
                                    RepeatedText& repeated) {
    const std::optional<JsonView> value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    // Only strings go through repeated, so a number in between does not push out the text it
    // remembers.
    return value->type() == JsonView::Type::string ? repeated.textOf(value->string())
                                                   : textOf(*value);
}

// For a string the view points into the document and storage is left alone; for other types it
// points into storage. It is valid only while both live and storage is unchanged, so a second call
// with the same storage can spoil the first result.
std::optional<QAnyStringView> optionalWord(const JsonFields& object, std::string_view key,
                                           QString& storage) {
    const std::optional<JsonView> value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    if (value->type() == JsonView::Type::string) {
        const std::string_view text = value->string();
        return QUtf8StringView(text.data(), static_cast<qsizetype>(text.size()));
    }
    storage = textOf(*value);
    return QAnyStringView(storage);
}

// The fallback stands in for a missing or null field only; an empty string is returned as it is.
QString text(const JsonFields& object, std::string_view key, const QString& fallback) {
    const std::optional<JsonView> value = find(object, key);
    return value ? textOf(*value) : fallback;
}

// Missing and null both mean true, so only a written false turns the flag off. The string "false"
// or the number 0 throws.
bool flag(const JsonFields& object, std::string_view key) {
    const std::optional<JsonView> value = find(object, key);
    if (!value) {
        return true;
    }
    if (value->type() != JsonView::Type::boolean) {
        mismatch(key, "a boolean or null", *value);
    }
    return value->boolean();
}

std::optional<qint64> optionalInteger(const JsonFields& object, std::string_view key) {
    const std::optional<JsonView> value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->type()) {
        case JsonView::Type::integer:
            return value->integer();
        case JsonView::Type::unsignedInteger:
            // Above the largest signed 64-bit integer, by definition.
            mismatch(key, "a number in the 64-bit range", *value);
        case JsonView::Type::number: {
            // The fraction is cut towards zero: 2.9 gives 2 and -2.9 gives -2. The range is
            // checked before the cast because casting a double that does not fit is undefined
            // behaviour.
            const double truncated = std::trunc(value->number());
            // 2^63 is exactly representable; anything at or beyond it overflows.
            if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) {
                mismatch(key, "a number in the 64-bit range", *value);
            }
            return static_cast<qint64>(truncated);
        }
        default:
            // Strings are not converted: "5" throws like a list or a boolean.
            mismatch(key, "a number or null", *value);
    }
}

// No value becomes a JSON null, while an empty text stays an empty string.
Json orNull(const std::optional<QString>& value) {
    return value ? string(*value) : Json(nullptr);
}

// nlohmann::json keeps strings as UTF-8, which is what toStdString gives.
Json string(const QString& value) {
    return Json(value.toStdString());
}

}  // namespace ixo::json
