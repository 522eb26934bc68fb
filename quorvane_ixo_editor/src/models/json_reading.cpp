/*
 * Reads record fields out of an nlohmann::json object by key. The field readers look their member
 * up through find, which folds the absent cases into nullptr, then convert it with textOf or check
 * its type. A wrong type in flag or optionalInteger ends in mismatch, which throws a DecodingError
 * naming the key and the type met.
 */
#include "models/json_reading.h"

#include "models/decoding_error.h"

#include <cmath>
#include <limits>

namespace ixo::json {

namespace {

// The size is passed along, so a NUL character inside the text does not cut it short.
QString fromStd(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Being noreturn, it can close a switch branch in optionalInteger that returns nothing.
[[noreturn]] void mismatch(const char* key, const char* expected, const Json& met) {
    throw DecodingError(std::string("Invalid value under \"") + key + "\": expected " + expected +
                        ", found " + typeName(met));
}

}  // namespace

std::string typeName(const Json& value) {
    switch (value.type()) {
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "an integer";
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::array:
            return "a list";
        case Json::value_t::object:
            return "an object";
        case Json::value_t::null:
            return "null";
        default:
            return value.type_name();
    }
}

QString textOf(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return fromStd(value.get_ref<const std::string&>());
        case Json::value_t::number_integer:
            return QString::number(value.get<std::int64_t>());
        // Read as unsigned on its own: 18446744073709551615 would turn into -1 through the signed
        // branch.
        case Json::value_t::number_unsigned:
            return QString::number(value.get<std::uint64_t>());
        case Json::value_t::boolean:
            return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
        case Json::value_t::null:
            return QStringLiteral("null");
        // dump() throws if a string inside holds invalid UTF-8.
        default:
            // Fractional numbers (shortest round-trip form), objects and lists.
            return fromStd(value.dump());
    }
}

// The pointer leads into object itself, so it is good only while object lives unchanged.
const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

// A member holding the string "null" gives the same result as a missing one.
QString identifier(const Json& object, const char* key) {
    const Json* value = find(object, key);
    return value ? textOf(*value) : QStringLiteral("null");
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    return textOf(*value);
}

// An empty string counts as a value and is returned as such; fallback replaces only a missing or
// null member.
QString text(const Json& object, const char* key, const QString& fallback) {
    const Json* value = find(object, key);
    return value ? textOf(*value) : fallback;
}

bool flag(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return true;
    }
    if (!value->is_boolean()) {
        mismatch(key, "a boolean or null", *value);
    }
    return value->get<bool>();
}

std::optional<qint64> optionalInteger(const Json& object, const char* key) {
    const Json* value = find(object, key);
    if (!value) {
        return std::nullopt;
    }
    switch (value->type()) {
        case Json::value_t::number_integer:
            return value->get<std::int64_t>();
        case Json::value_t::number_unsigned: {
            const auto number = value->get<std::uint64_t>();
            // Tested before the cast: 9223372036854775807 passes, 9223372036854775808 would come
            // out negative.
            if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
                mismatch(key, "a number in the 64-bit range", *value);
            }
            return static_cast<qint64>(number);
        }
        case Json::value_t::number_float: {
            // The fraction goes first, so 2.9 gives 2 and -2.9 gives -2. The range test below is
            // negated so that NaN, for which both comparisons are false, is rejected too.
            const double truncated = std::trunc(value->get<double>());
            // 2^63 is exactly representable; anything at or beyond it overflows.
            if (!(truncated >= -9223372036854775808.0 && truncated < 9223372036854775808.0)) {
                mismatch(key, "a number in the 64-bit range", *value);
            }
            return static_cast<qint64>(truncated);
        }
        default:
            mismatch(key, "a number or null", *value);
    }
}

Json orNull(const std::optional<QString>& value) {
    return value ? string(*value) : Json(nullptr);
}

// toStdString() converts to UTF-8, the encoding nlohmann::json expects in its strings.
Json string(const QString& value) {
    return Json(value.toStdString());
}

}  // namespace ixo::json
