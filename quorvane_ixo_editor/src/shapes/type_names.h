#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

// How a shape writes a type as text ("String!", "[Int]", "number | null",
// "Money"), read into the JSON kinds it accepts.
namespace ixo::shapes {

// The JSON types, as bits, so that a shape can accept several.
enum Kind : unsigned {
    kText = 1,
    kNumber = 2,
    kBoolean = 4,
    kNull = 8,
    kObject = 16,
    kList = 32,
    // Any value but null.
    kAny = kText | kNumber | kBoolean | kObject | kList,
};

constexpr int kMaxLayers = 8;

// What a text of a shape stands for: `lists` list layers around an inner
// value of the kinds `inner`; each layer may be null or not.
struct TypeText {
    std::array<bool, kMaxLayers> nullable{};
    // Small: a shape object keeps one for each of its texts.
    std::uint8_t lists = 0;
    std::uint8_t inner = kText;

    // Its key may be missing.
    bool optional() const { return nullable[0]; }
};

// A name a GraphQL or programming language would take: a letter or "_",
// then letters, digits and "_".
bool isIdentifier(std::string_view text);

// What a shape's text stands for; any text that is no type is a sample of a
// text. `named`: the text is known to be a type (a "__type"), so any name in
// it names one.
TypeText readType(std::string_view raw, bool named = false);

// Shapes say the same few types over and over ("String!", "Int"): the last
// texts read, by their bytes, with what they stand for.
class TypeTexts {
public:
    TypeText read(std::string_view text) {
        if (text.empty() || text.size() > kLongest) {
            return readType(text);
        }
        for (const Entry& entry : _entries) {
            if (entry.size == text.size() &&
                std::memcmp(entry.bytes.data(), text.data(), text.size()) == 0) {
                return entry.type;
            }
        }
        Entry& entry = _entries[_next++ % _entries.size()];
        entry.size = text.size();
        std::memcpy(entry.bytes.data(), text.data(), text.size());
        entry.type = readType(text);
        return entry.type;
    }

private:
    static constexpr std::size_t kLongest = 24;
    struct Entry {
        std::size_t size = 0;
        std::array<char, kLongest> bytes{};
        TypeText type;
    };
    std::array<Entry, 8> _entries{};
    std::size_t _next = 0;
};

// The kinds in words, as messages name them ("texto ou null").
QString kindsText(unsigned kinds);

}  // namespace ixo::shapes
