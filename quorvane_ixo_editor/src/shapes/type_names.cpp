/*
 * Turns the words a shape uses for types into kind bits and list layers, and turns kind bits back
 * into Portuguese words for messages. readType() strips blanks and one closing "?", then goes one
 * of two ways: a text with "|" is split into alternatives, any other is peeled from the outside
 * in, one "[...]" per layer, until a name is left. Where a step fails, the whole text falls back
 * to a sample of a text, so there is no error result to handle. Nothing is remembered between
 * calls.
 */
#include "shapes/type_names.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace ixo::shapes {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool isIdentifierChar(char c) {
    return isUpper(c) || isLower(c) || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool isIdentifier(std::string_view text) {
    if (text.empty() || !(isUpper(text[0]) || isLower(text[0]) || text[0] == '_')) {
        return false;
    }
    for (const char c : text) {
        if (!isIdentifierChar(c)) {
            return false;
        }
    }
    return true;
}

namespace {

// A capitalised name with a small letter in it: a type named, not spelled out.
bool isTypeName(std::string_view text) {
    if (!isIdentifier(text) || !isUpper(text[0])) {
        return false;
    }
    for (const char c : text) {
        if (isLower(c)) {
            return true;
        }
    }
    return false;
}

bool equalsLowerCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Just `text` is lowered: `lower` must already be in small letters, or nothing matches it.
        const char c = isUpper(text[i]) ? char(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// The kinds a type name stands for; 0 for a name that is none of them.
unsigned kindsNamed(std::string_view name) {
    struct Name {
        std::string_view name;
        unsigned kinds;
    };
    static constexpr std::array<Name, 31> names{{
        {"string", kText},         {"str", kText},
        {"text", kText},           {"char", kText},
        {"id", kText | kNumber},   {"number", kNumber},
        {"int", kNumber},          {"integer", kNumber},
        {"float", kNumber},        {"double", kNumber},
        {"decimal", kNumber},      {"long", kNumber},
        {"short", kNumber},        {"bigint", kNumber},
        {"int32", kNumber},        {"int64", kNumber},
        {"numeric", kNumber},      {"float64", kNumber},
        {"boolean", kBoolean},     {"bool", kBoolean},
        {"object", kObject},       {"map", kObject},
        {"record", kObject},       {"dict", kObject},
        {"array", kList},          {"list", kList},
        {"null", kNull},           {"any", kAny | kNull},
        {"unknown", kAny | kNull}, {"json", kAny | kNull},
        {"mixed", kAny | kNull},
    }};
    // Seven letters is the longest name in the table ("integer", "boolean"); a longer entry would
    // need this limit raised to be found.
    if (name.size() > 7) {
        return 0;
    }
    for (const Name& entry : names) {
        if (equalsLowerCase(name, entry.name)) {
            return entry.kinds;
        }
    }
    return 0;
}

}  // namespace

TypeText readType(std::string_view raw, bool named) {
    std::string_view text = trimmed(raw);
    const bool question = !text.empty() && text.back() == '?';
    if (question) {
        text = trimmed(text.substr(0, text.size() - 1));
    }
    // Any text that is no type is a sample of a text.
    TypeText sample;
    sample.nullable[0] = question;
    TypeText type;
    if (text.find('|') != std::string_view::npos) {
        unsigned kinds = 0;
        std::size_t from = 0;
        // "<=" lets a closing bar give one last empty alternative, so "string |" is a sample and
        // not a type.
        while (from <= text.size()) {
            const std::size_t bar = std::min(text.find('|', from), text.size());
            std::string_view alternative = trimmed(text.substr(from, bar - from));
            if (!alternative.empty() && alternative.back() == '!') {
                alternative.remove_suffix(1);
            }
            const unsigned named = kindsNamed(alternative);
            // One alternative outside the table makes the whole text a sample: "ios | android",
            // but also "Money | null" and, as bars are split before brackets, "[Int | String]".
            if (named == 0) {
                return sample;
            }
            kinds |= named;
            from = bar + 1;
        }
        type.inner = static_cast<std::uint8_t>(kinds);
        // "string | null" gives 1 + 8 = 9 and may be missing; "string | number" gives 3 and may
        // not.
        type.nullable[0] = question || (kinds & kNull) != 0;
        return type;
    }
    const bool graphql = text.find_first_of("[!") != std::string_view::npos;
    // "[Int!]" takes two turns: layer 0 is a list without "!", so nullable; layer 1 is "Int" with
    // "!", so not nullable, and `lists` ends as 1.
    for (int layer = 0;; ++layer) {
        const bool bang = !text.empty() && text.back() == '!';
        if (bang) {
            text = trimmed(text.substr(0, text.size() - 1));
        }
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
            // The last slot of `nullable` is kept for the inner value, so seven lists fit and an
            // eighth makes the text a sample.
            if (layer + 1 >= kMaxLayers) {
                return sample;
            }
            type.nullable[layer] = !bang;
            text = trimmed(text.substr(1, text.size() - 2));
            continue;
        }
        const unsigned kinds = kindsNamed(text);
        if (kinds == 0 && !isTypeName(text) && !((named || graphql) && isIdentifier(text))) {
            return sample;
        }
        type.inner = static_cast<std::uint8_t>(kinds == 0 ? kAny : kinds);
        // A bare "Int" may be null and a bare "int" may not. The text has a first letter here,
        // since an empty one ("[]") has returned as a sample.
        type.nullable[layer] = !bang && (graphql || isUpper(text[0]));
        type.lists = static_cast<std::uint8_t>(layer);
        break;
    }
    // The "?" counts for the outermost layer alone: the elements of "[Int!]?" still may not be
    // null.
    type.nullable[0] = type.nullable[0] || question;
    return type;
}

QString kindsText(unsigned kinds) {
    // Null is not looked at here, so "any value" reads the same with or without it.
    if ((kinds & kAny) == kAny) {
        return QStringLiteral("qualquer valor");
    }
    static const std::array<std::pair<unsigned, const char*>, 6> names{{
        {kText, "texto"},
        {kNumber, "número"},
        {kBoolean, "booleano"},
        {kObject, "objeto"},
        {kList, "lista"},
        {kNull, "null"},
    }};
    QStringList words;
    for (const auto& [kind, name] : names) {
        if ((kinds & kind) != 0) {
            words.append(QString::fromUtf8(name));
        }
    }
    return words.join(QStringLiteral(" ou "));
}

}  // namespace ixo::shapes
