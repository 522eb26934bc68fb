/*
 * Looks up members of YAML mappings and turns scalar values into text. yamlTextForm() filters out
 * missing and null values, rejects collections, and hands the tag and text of a scalar to
 * yamlScalarText(). Only plain scalars are then resolved as booleans or integers; the rest keep
 * their text.
 */
#include "models/yaml_text.h"

#include <yaml-cpp/yaml.h>

#include <charconv>
#include <stdexcept>

namespace ixo {

namespace {

// The tag yaml-cpp gives a plain (unquoted, untagged) scalar.
constexpr std::string_view plainTag = "?";

bool isDigits(std::string_view text, int base) {
    if (text.empty()) {
        // Rejecting empty text keeps a bare "0x", "0o" or "-" from counting as a number.
        return false;
    }
    for (char c : text) {
        const bool digit = (c >= '0' && c <= '9' && c - '0' < base) ||
                           (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) {
            return false;
        }
    }
    return true;
}

// The decimal digits of a core-schema integer, or nothing when the text is not
// one (or does not fit in 64 bits, in which case it keeps its own text).
std::optional<std::string> integerDigits(std::string_view text) {
    int base = 10;
    bool negative = false;
    std::string_view digits = text;
    // A prefix is recognised only at the very start, so "-0x10" takes the sign branch, fails on
    // the "x" and stays text.
    if (text.starts_with("0x")) {
        base = 16;
        digits.remove_prefix(2);
    } else if (text.starts_with("0o")) {
        base = 8;
        digits.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        digits.remove_prefix(1);
    }
    if (!isDigits(digits, base)) {
        return std::nullopt;
    }
    unsigned long long magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    constexpr unsigned long long maxPositive = 9223372036854775807ULL;
    // The range is that of a signed 64-bit integer, whose negative side reaches one further:
    // -9223372036854775808 is converted, 9223372036854775808 keeps its text.
    if (magnitude > maxPositive + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    // Makes "-0" come out as "0".
    if (magnitude == 0) {
        negative = false;
    }
    // For example "0x1F" gives "31", "0o17" gives "15" and "+007" gives "7".
    return (negative ? "-" : "") + std::to_string(magnitude);
}

std::string resolvePlain(const std::string& text) {
    if (text == "true" || text == "True" || text == "TRUE") {
        return "true";
    }
    if (text == "false" || text == "False" || text == "FALSE") {
        return "false";
    }
    if (auto digits = integerDigits(text)) {
        return *digits;
    }
    return text;
}

}  // namespace

std::optional<YAML::Node> yamlMember(const YAML::Node& mapping, std::string_view key) {
    if (!mapping.IsMap()) {
        return std::nullopt;
    }
    // With duplicate keys the first match in the mapping's order wins.
    for (const auto& member : mapping) {
        if (member.first.IsScalar() && member.first.Scalar() == key) {
            return member.second;
        }
    }
    return std::nullopt;
}

std::optional<QString> yamlTextForm(const std::optional<YAML::Node>& value) {
    // Null has to be caught before the scalar check below, which would otherwise throw for it.
    if (!value || !value->IsDefined() || value->IsNull()) {
        return std::nullopt;
    }
    if (!value->IsScalar()) {
        throw std::runtime_error("A list or mapping stands where a text is expected");
    }
    return QString::fromStdString(yamlScalarText(value->Tag(), value->Scalar()));
}

std::string yamlScalarText(const std::string& tag, const std::string& text) {
    // A quoted "007" carries another tag and keeps its zeros, while a plain 007 becomes "7".
    return tag == plainTag ? resolvePlain(text) : text;
}

}  // namespace ixo
