#pragma once

#include "models/json.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

// How the records read the fields of a decoded JSON object.
namespace ixo::json {

// The text form of any JSON value: a string as is, an integer its digits, a
// fractional number its shortest round-trip text, a boolean "true"/"false",
// null "null", an object or array its compact JSON text.
QString textOf(const Json& value);

// The value under key, or nullptr when the key is missing or holds null.
const Json* find(const Json& object, const char* key);

// Identifier reading: no test for absence; missing or null gives "null".
QString identifier(const Json& object, const char* key);

// Optional text reading: missing or null gives no value; "" stays "".
std::optional<QString> optionalText(const Json& object, const char* key);

// Defaulted text reading: as optionalText, with fallback for no value.
QString text(const Json& object, const char* key, const QString& fallback = {});

// A boolean, or true when missing or null; any other type is a DecodingError.
bool flag(const Json& object, const char* key);

// A number truncated towards zero, or no value when missing or null; any
// other type, or a number outside the 64-bit range, is a DecodingError.
std::optional<qint64> optionalInteger(const Json& object, const char* key);

// JSON for an optional text: the string, or null.
Json orNull(const std::optional<QString>& value);
Json string(const QString& value);

// "found <type>" wording shared by every decoding failure.
std::string typeName(const Json& value);

}  // namespace ixo::json
