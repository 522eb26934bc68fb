#pragma once

#include "json/json.h"
#include "json/json_fields.h"
#include "json/json_view.h"
#include "json/list_decoding.h"

#include <nlohmann/json.hpp>

#include <QAnyStringView>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

// How the records read the fields of a decoded JSON object, and write theirs.
namespace ixo::json {

// The text form of any JSON value: a string as is, an integer its digits, a
// fractional number its shortest round-trip text, a boolean "true"/"false",
// null "null", an object or array its compact JSON text (the text
// nlohmann::ordered_json's dump() gives of it).
QString textOf(JsonView value);

// The compact JSON text of any value, appended to out.
void appendCompact(JsonView value, std::string& out);

// The value under key, or no value when the key is missing or holds null.
std::optional<JsonView> find(const JsonFields& object, std::string_view key);

// Identifier reading: no test for absence; missing or null gives "null".
QString identifier(const JsonFields& object, std::string_view key);

// Optional text reading: missing or null gives no value; "" stays "".
std::optional<QString> optionalText(const JsonFields& object, std::string_view key);

// As optionalText, a string read through repeated.
std::optional<QString> optionalText(const JsonFields& object, std::string_view key,
                                    RepeatedText& repeated);

// Optional text reading of a word that is only compared: a string is viewed
// where it lies (while its document lives), the text form of any other value
// is kept in storage.
std::optional<QAnyStringView> optionalWord(const JsonFields& object, std::string_view key,
                                           QString& storage);

// Defaulted text reading: as optionalText, with fallback for no value.
QString text(const JsonFields& object, std::string_view key, const QString& fallback = {});

// A boolean, or true when missing or null; any other type is a DecodingError.
bool flag(const JsonFields& object, std::string_view key);

// A number truncated towards zero, or no value when missing or null; any
// other type, or a number outside the 64-bit range, is a DecodingError.
std::optional<qint64> optionalInteger(const JsonFields& object, std::string_view key);

// JSON for an optional text: the string, or null.
Json orNull(const std::optional<QString>& value);
Json string(const QString& value);

// "found <type>" wording shared by every decoding failure.
std::string typeName(JsonView value);

// Where a JSON text, read as text, first opens more than `maxDepth` arrays
// and objects at once; nothing when it never does. Brackets inside strings do
// not count, nor a closing one with nothing open.
std::optional<qsizetype> offsetBeyondDepth(QByteArrayView text, qsizetype maxDepth);

// Where a text holds its first NUL byte, if any. JSON allows one nowhere:
// outside a string it is no token, inside one a raw control character. The
// careful reader stops at it as if the text ended there, so every text is
// asked this before that reader sees it.
std::optional<qsizetype> nulOffset(QByteArrayView text);

}  // namespace ixo::json
