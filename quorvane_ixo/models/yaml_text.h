#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace YAML {
class Node;
}

namespace ixo {

// The value of the member `key` of a YAML mapping, or nothing when the mapping
// has no such member. Only scalar keys are compared, by their text.
std::optional<YAML::Node> yamlMember(const YAML::Node& mapping, std::string_view key);

// The text form of a YAML value: nothing for a missing or null value, a string
// unchanged, and a plain scalar resolved the way YAML's core schema reads it
// (an integer becomes its decimal digits, a boolean the word true or false;
// other plain scalars keep their text). A sequence or mapping has no text
// form and throws std::runtime_error.
std::optional<QString> yamlTextForm(const std::optional<YAML::Node>& value);

// The text form of one scalar given its yaml-cpp tag ("?" for a plain scalar)
// and its text as parsed.
std::string yamlScalarText(const std::string& tag, const std::string& text);

}  // namespace ixo
