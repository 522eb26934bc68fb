#include "models/shape_checker.h"

#include "models/json_document.h"
#include "models/json_reading.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ixo {

namespace {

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

// A value of a document the fast parser read.
struct FastNode {
    simdjson::dom::element element;

    unsigned kind() const {
        switch (element.type()) {
            case simdjson::dom::element_type::ARRAY:
                return kList;
            case simdjson::dom::element_type::OBJECT:
                return kObject;
            case simdjson::dom::element_type::STRING:
                return kText;
            case simdjson::dom::element_type::BOOL:
                return kBoolean;
            case simdjson::dom::element_type::NULL_VALUE:
                return kNull;
            default:
                return kNumber;
        }
    }
    std::string_view text() const {
        std::string_view text;
        // Asked of texts only: nothing to fail.
        const simdjson::error_code unused = element.get(text);
        static_cast<void>(unused);
        return text;
    }
    template <typename Visit>
    void members(Visit&& visit) const {
        simdjson::dom::object object;
        if (element.get(object) == simdjson::SUCCESS) {
            for (const simdjson::dom::key_value_pair member : object) {
                visit(member.key, FastNode{member.value});
            }
        }
    }
    template <typename Visit>
    void elements(Visit&& visit) const {
        simdjson::dom::array list;
        if (element.get(list) == simdjson::SUCCESS) {
            for (const simdjson::dom::element value : list) {
                visit(FastNode{value});
            }
        }
    }
    // Tells one object of the document from the others (as long as the
    // document lives): where its first key is kept; null when it has none.
    const void* identity() const {
        simdjson::dom::object object;
        if (element.get(object) == simdjson::SUCCESS && object.begin() != object.end()) {
            return (*object.begin()).key.data();
        }
        return nullptr;
    }
};

// A value of a document the careful reader read (numbers beyond 64-bit
// integers or beyond a double, which the fast parser refuses).
struct CarefulNode {
    const Json* value;

    unsigned kind() const {
        switch (value->type()) {
            case Json::value_t::array:
                return kList;
            case Json::value_t::object:
                return kObject;
            case Json::value_t::string:
                return kText;
            case Json::value_t::boolean:
                return kBoolean;
            case Json::value_t::null:
                return kNull;
            default:
                return kNumber;
        }
    }
    std::string_view text() const { return value->get_ref<const std::string&>(); }
    template <typename Visit>
    void members(Visit&& visit) const {
        if (value->is_object()) {
            for (const auto& member : value->items()) {
                visit(std::string_view(member.key()), CarefulNode{&member.value()});
            }
        }
    }
    template <typename Visit>
    void elements(Visit&& visit) const {
        if (value->is_array()) {
            for (const Json& element : *value) {
                visit(CarefulNode{&element});
            }
        }
    }
    const void* identity() const { return value; }
};

// --- Types written as text ---------------------------------------------------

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

// `named`: the text is known to be a type (a "__type"), so any name in it
// names one.
TypeText readType(std::string_view raw, bool named = false) {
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
        while (from <= text.size()) {
            const std::size_t bar = std::min(text.find('|', from), text.size());
            std::string_view alternative = trimmed(text.substr(from, bar - from));
            if (!alternative.empty() && alternative.back() == '!') {
                alternative.remove_suffix(1);
            }
            const unsigned named = kindsNamed(alternative);
            if (named == 0) {
                return sample;
            }
            kinds |= named;
            from = bar + 1;
        }
        type.inner = static_cast<std::uint8_t>(kinds);
        type.nullable[0] = question || (kinds & kNull) != 0;
        return type;
    }
    const bool graphql = text.find_first_of("[!") != std::string_view::npos;
    for (int layer = 0;; ++layer) {
        const bool bang = !text.empty() && text.back() == '!';
        if (bang) {
            text = trimmed(text.substr(0, text.size() - 1));
        }
        if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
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
        type.nullable[layer] = !bang && (graphql || isUpper(text[0]));
        type.lists = static_cast<std::uint8_t>(layer);
        break;
    }
    type.nullable[0] = type.nullable[0] || question;
    return type;
}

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

QString kindsText(unsigned kinds) {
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

// --- The walk ------------------------------------------------------------------

constexpr std::string_view kTypeKey = "__type";
constexpr std::string_view kUnionKey = "__union";

// Objects of up to this many keys are searched in place; larger ones get an
// index.
constexpr std::size_t kSearchedInPlace = 16;

struct Step {
    std::string_view key;
    std::size_t index = 0;
    bool isKey = true;
};

// Enough of a key's bytes mixed to spread a shape's keys over a table
// (keys that share them only meet more often there).
std::uint64_t keyHash(std::string_view key) {
    std::uint64_t head = 0;
    std::uint64_t middle = 0;
    std::uint64_t tail = 0;
    const std::size_t size = key.size();
    if (size >= 8) {
        std::memcpy(&head, key.data(), 8);
        std::memcpy(&middle, key.data() + size / 2 - 4, 8);
        std::memcpy(&tail, key.data() + size - 8, 8);
    } else if (size > 0) {
        std::memcpy(&head, key.data(), size);
    }
    std::uint64_t hash = (head ^ (size << 56)) * 0x9E3779B97F4A7C15ULL;
    hash = (hash ^ (hash >> 29) ^ middle) * 0xBF58476D1CE4E5B9ULL;
    hash = (hash ^ (hash >> 31) ^ tail) * 0x94D049BB133111EBULL;
    return hash ^ (hash >> 32);
}

// Keys are mostly short: compared without a call for up to 16 bytes.
bool sameKey(std::string_view a, std::string_view b) {
    const std::size_t size = a.size();
    if (size != b.size()) {
        return false;
    }
    if (size < 8) {
        for (std::size_t i = 0; i < size; ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }
    if (size > 16) {
        return std::memcmp(a.data(), b.data(), size) == 0;
    }
    std::uint64_t x[2];
    std::uint64_t y[2];
    std::memcpy(&x[0], a.data(), 8);
    std::memcpy(&y[0], b.data(), 8);
    std::memcpy(&x[1], a.data() + size - 8, 8);
    std::memcpy(&y[1], b.data() + size - 8, 8);
    return ((x[0] ^ y[0]) | (x[1] ^ y[1])) == 0;
}

template <typename S>
bool isDescriptor(std::string_view key, S value) {
    return (key == kTypeKey || key == kUnionKey) && value.kind() == kText;
}

// What a shape object says: its keys (but for the words "__type" and
// "__union"), searched by name, and those words.
template <typename S>
struct ObjectShape {
    struct Member {
        std::string_view key;
        S value;
        bool last = true;       // the last time the shape gives this key
        bool optional = false;  // its key may be missing (for an object: see mayBeMissing)
        // A text, read as a type once.
        std::optional<TypeText> type;
    };
    std::vector<Member> members;
    // For many keys: an open-addressed table of member numbers plus one (0:
    // a free slot), a power of two long, probed from the key's hash on.
    // Each slot keeps the upper half of its key's hash too, so that a probe
    // reads a member's key only when that half matches.
    struct Slot {
        std::uint32_t tag = 0;
        std::uint32_t member = 0;
    };
    std::vector<Slot> table;
    std::optional<std::string_view> type;
    bool isUnion = false;

    ObjectShape() = default;
    ObjectShape(S object, TypeTexts& types) {
        object.members([&](std::string_view key, S value) {
            if (!isDescriptor(key, value)) {
                members.push_back(Member{key, value, true, false, std::nullopt});
            } else if (key == kTypeKey) {
                type = value.text();
            } else {
                isUnion = true;
            }
        });
        for (Member& member : members) {
            switch (member.value.kind()) {
                case kNull:
                    member.optional = true;
                    break;
                case kText:
                    member.type = types.read(member.value.text());
                    member.optional = member.type->optional();
                    break;
                default:
                    break;
            }
        }
        const std::size_t count = members.size();
        if (count > kSearchedInPlace) {
            std::size_t size = 1;
            while (size < 2 * count) {
                size *= 2;
            }
            table.assign(size, Slot{});
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint64_t hash = keyHash(members[i].key);
                Slot& slot = slotOf(members[i].key, hash);
                if (slot.member != 0) {
                    members[slot.member - 1].last = false;  // given again: the later counts
                }
                slot.tag = static_cast<std::uint32_t>(hash >> 32);
                slot.member = std::uint32_t(i + 1);
            }
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            for (std::size_t j = i + 1; j < count; ++j) {
                if (sameKey(members[j].key, members[i].key)) {
                    members[i].last = false;
                    break;
                }
            }
        }
    }

    // The member of that key (its last one), or none.
    std::optional<std::size_t> find(std::string_view key) const {
        if (!table.empty()) {
            const std::uint32_t slot =
                const_cast<ObjectShape*>(this)->slotOf(key, keyHash(key)).member;
            return slot == 0 ? std::nullopt : std::optional<std::size_t>(slot - 1);
        }
        for (std::size_t i = members.size(); i-- > 0;) {
            if (sameKey(members[i].key, key)) {
                return i;
            }
        }
        return std::nullopt;
    }

    // The slot of the key: the one holding it, or the free one it would take.
    Slot& slotOf(std::string_view key, std::uint64_t hash) {
        const std::size_t mask = table.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        std::size_t at = static_cast<std::size_t>(hash) & mask;
        while (table[at].member != 0 &&
               (table[at].tag != tag || !sameKey(members[table[at].member - 1].key, key))) {
            at = (at + 1) & mask;
        }
        return table[at];
    }
};

// The shape objects of one shape document, each read once, found by their
// identity in an open-addressed table.
template <typename S>
class ShapeCache {
public:
    const ObjectShape<S>& of(const void* identity, S object, TypeTexts& types) {
        if (2 * (_shapes.size() + 1) > _slots.size()) {
            grow();
        }
        Slot& slot = slotOf(identity);
        if (slot.shape == nullptr) {
            slot.identity = identity;
            slot.shape = &_shapes.emplace_back(object, types);
        }
        return *slot.shape;
    }

private:
    struct Slot {
        const void* identity = nullptr;
        const ObjectShape<S>* shape = nullptr;
    };

    Slot& slotOf(const void* identity) {
        const std::size_t mask = _slots.size() - 1;
        std::size_t at =
            static_cast<std::size_t>(
                (reinterpret_cast<std::uintptr_t>(identity) >> 3) * 0x9E3779B97F4A7C15ULL >> 20) &
            mask;
        while (_slots[at].shape != nullptr && _slots[at].identity != identity) {
            at = (at + 1) & mask;
        }
        return _slots[at];
    }

    void grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * _slots.size()));
        old.swap(_slots);
        for (const Slot& slot : old) {
            if (slot.shape != nullptr) {
                slotOf(slot.identity) = slot;
            }
        }
    }

    // A deque: the shapes stay where they are as more are added.
    std::deque<ObjectShape<S>> _shapes;
    std::vector<Slot> _slots;
};

template <typename S, typename E>
class Walker {
public:
    Walker(ShapeFit& fit, ShapeCache<S>& shapes) : _fit(fit), _shapes(shapes) {}

    // The shape objects read so far, each read once for all the example's
    // objects compared with it (the elements of a list, above all).
    const ObjectShape<S>& shapeOf(S object) {
        const void* identity = object.identity();
        if (identity == nullptr) {
            static const ObjectShape<S> empty;
            return empty;
        }
        return _shapes.of(identity, object, _types);
    }

    // Whether a member's key may be left out of an example: an object's
    // "__type" says so only when the key is found missing.
    template <typename Member>
    bool mayBeMissing(const Member& member) {
        if (member.value.kind() != kObject) {
            return member.optional;
        }
        const auto type = shapeOf(member.value).type;
        return type && readType(*type, true).optional();
    }

    void enter(std::string_view key) { _path.push_back(Step{key, 0, true}); }
    void enter(std::size_t index) { _path.push_back(Step{{}, index, false}); }
    void leave() { _path.pop_back(); }

    void value(S shape, E example) {
        const unsigned kind = shape.kind();
        switch (kind) {
            case kNull:
                return;
            case kText:
                typed(_types.read(shape.text()), 0, example, nullptr);
                return;
            case kObject: {
                const ObjectShape<S>& words = shapeOf(shape);
                if (words.type) {
                    TypeText type = readType(*words.type, true);
                    type.inner = kObject;
                    typed(type, 0, example, &shape);
                } else if (example.kind() != kObject) {
                    differ(kObject, false, example);
                } else {
                    object(shape, example);
                }
                return;
            }
            case kList:
                if (example.kind() != kList) {
                    differ(kList, false, example);
                } else {
                    list(shape, example);
                }
                return;
            default:
                if (example.kind() != kind) {
                    differ(kind, false, example);
                }
                return;
        }
    }

    // The members an example without them lacks.
    void missingFrom(S shape) {
        if (shape.kind() != kObject || shapeOf(shape).type) {
            return;
        }
        for (const auto& member : shapeOf(shape).members) {
            if (member.last && !mayBeMissing(member)) {
                enter(member.key);
                differ(QStringLiteral("falta no exemplo"));
                leave();
            }
        }
    }

private:
    // `object` is the shape object a "__type" spoke about, or null.
    void typed(const TypeText& type, int layer, E example, const S* object) {
        const unsigned kind = example.kind();
        const bool inner = layer == type.lists;
        const unsigned expected = !inner              ? kList
                                  : object != nullptr ? kObject
                                                      : unsigned{type.inner};
        if (kind == kNull) {
            if (!type.nullable[layer] && (expected & kNull) == 0) {
                differ(expected, false, example);
            }
            return;
        }
        if (!inner) {
            if (kind != kList) {
                differ(kList, type.nullable[layer], example);
                return;
            }
            std::size_t index = 0;
            example.elements([&](E element) {
                enter(index++);
                typed(type, layer + 1, element, object);
                leave();
            });
            return;
        }
        if ((expected & kind) == 0) {
            differ(expected, type.nullable[layer], example);
            return;
        }
        if (object != nullptr && !shapeOf(*object).isUnion) {
            this->object(*object, example);
        }
    }

    void object(S shape, E example) {
        const ObjectShape<S>& said = shapeOf(shape);
        const std::size_t count = said.members.size();
        if (count == 0) {
            return;  // any object
        }
        // How often the example gives each key; one counter list per level.
        if (_seen.size() <= _depth) {
            _seen.resize(_depth + 1);
        }
        _seen[_depth].assign(count, 0);
        ++_depth;
        // Examples mostly give the keys in the shape's order: the key after
        // the last one found is tried first.
        std::size_t next = 0;
        example.members([&](std::string_view key, E value) {
            enter(key);
            std::optional<std::size_t> index;
            if (next < count && said.members[next].last && sameKey(said.members[next].key, key)) {
                index = next;
            } else {
                index = said.find(key);
            }
            if (index) {
                next = *index + 1;
                if (++_seen[_depth - 1][*index] == 2) {
                    differ(QStringLiteral("chave repetida no exemplo"));
                }
                const auto& member = said.members[*index];
                if (member.type) {
                    typed(*member.type, 0, value, nullptr);
                } else {
                    this->value(member.value, value);
                }
            } else {
                differ(QStringLiteral("não está no shape"));
            }
            leave();
        });
        --_depth;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& member = said.members[i];
            if (member.last && _seen[_depth][i] == 0 && !mayBeMissing(member)) {
                enter(member.key);
                differ(QStringLiteral("falta no exemplo"));
                leave();
            }
        }
    }

    void list(S shape, E example) {
        std::size_t count = 0;
        std::optional<S> first;
        shape.elements([&](S element) {
            if (count++ == 0) {
                first = element;
            }
        });
        if (count == 0) {
            return;  // any list
        }
        if (count == 1) {
            std::size_t index = 0;
            example.elements([&](E element) {
                enter(index++);
                value(*first, element);
                leave();
            });
            return;
        }
        std::vector<S> each;
        each.reserve(count);
        shape.elements([&](S element) { each.push_back(element); });
        std::size_t index = 0;
        example.elements([&](E element) {
            if (index < count) {
                enter(index);
                value(each[index], element);
                leave();
            }
            ++index;
        });
        if (index != count) {
            differ(QStringLiteral("%1 elementos no shape, %2 no exemplo").arg(count).arg(index));
        }
    }

    void differ(unsigned expected, bool nullable, E example) {
        if (_fit.differences.size() >= ShapeFit::kMaxListed) {
            ++_fit.count;  // counted, not worded
            return;
        }
        if (nullable && (expected & kNull) == 0) {
            expected |= kNull;
        }
        differ(QStringLiteral("%1 no shape, %2 no exemplo")
                   .arg(kindsText(expected), kindsText(example.kind())));
    }

    void differ(QString what) {
        ++_fit.count;
        if (_fit.differences.size() < ShapeFit::kMaxListed) {
            _fit.differences.append(ShapeDifference{path(), std::move(what)});
        }
    }

    QString path() const {
        QString text = QStringLiteral("$");
        for (const Step& step : _path) {
            if (!step.isKey) {
                text += QLatin1Char('[') + QString::number(step.index) + QLatin1Char(']');
                continue;
            }
            const QString key =
                QString::fromUtf8(step.key.data(), static_cast<qsizetype>(step.key.size()));
            if (isIdentifier(step.key)) {
                text += QLatin1Char('.') + key;
            } else {
                QString quoted = key;
                quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
                text += QStringLiteral("[\"") + quoted + QStringLiteral("\"]");
            }
        }
        return text;
    }

    ShapeFit& _fit;
    std::vector<Step> _path;
    ShapeCache<S>& _shapes;
    TypeTexts _types;
    std::vector<std::vector<int>> _seen;
    std::size_t _depth = 0;
};

// Whether every member of an object is one of `allowed`, and `needed` is one.
template <typename E>
bool onlyKeys(E object, std::initializer_list<std::string_view> allowed, std::string_view needed) {
    bool others = false;
    bool found = false;
    object.members([&](std::string_view key, E) {
        found = found || key == needed;
        others = others || std::find(allowed.begin(), allowed.end(), key) == allowed.end();
    });
    return found && !others;
}

template <typename N>
std::optional<N> memberOf(N object, std::string_view name) {
    std::optional<N> found;
    object.members([&](std::string_view key, N value) {
        if (key == name) {
            found = value;
        }
    });
    return found;
}

template <typename S>
bool names(S shape, std::string_view key) {
    return shape.kind() == kObject && memberOf(shape, key).has_value();
}

template <typename S, typename E>
void compare(S shape, E example, ShapeFit& fit, ShapeCache<S>& shapes) {
    Walker<S, E> walker(fit, shapes);
    if (example.kind() == kObject && shape.kind() != kNull) {
        if (onlyKeys(example, {"data", "errors", "extensions"}, "data") && !names(shape, "data")) {
            E data = *memberOf(example, "data");
            walker.enter("data");
            // {"data": {"field": ...}} for a shape of the field's value.
            std::size_t members = 0;
            std::string_view onlyKey;
            std::optional<E> onlyValue;
            data.members([&](std::string_view key, E value) {
                ++members;
                onlyKey = key;
                onlyValue = value;
            });
            if (members == 1 && !names(shape, onlyKey)) {
                walker.enter(onlyKey);
                walker.value(shape, *onlyValue);
            } else {
                walker.value(shape, data);
            }
            return;
        }
        const std::optional<E> query =
            onlyKeys(example, {"query", "variables", "operationName", "extensions"}, "query")
                ? memberOf(example, "query")
                : std::nullopt;
        if (query && query->kind() == kText && !names(shape, "query")) {
            walker.enter("variables");
            if (const std::optional<E> variables = memberOf(example, "variables")) {
                walker.value(shape, *variables);
            } else {
                walker.missingFrom(shape);
            }
            return;
        }
    }
    walker.value(shape, example);
}

}  // namespace

// A JSON text read by the fast parser, or, for what it refuses but is JSON
// all the same (numbers beyond its range), by the careful one.
struct ShapeChecker::Parsed {
    std::optional<JsonDocument> fast;
    Json careful;
    // What a shape's objects say, read at the first check that needs them
    // and kept for the next examples.
    ShapeCache<FastNode> fastShapes;
    ShapeCache<CarefulNode> carefulShapes;

    static std::unique_ptr<Parsed> read(QByteArrayView text) {
        auto parsed = std::make_unique<Parsed>();
        QByteArray copy;
        copy.reserve(text.size() + JsonDocument::padding);
        copy.append(text);
        parsed->fast = JsonDocument::parse(copy, kMaxDepth);
        if (parsed->fast) {
            return parsed;
        }
        if (json::nulOffset(text) || json::nestingDepth(text) > static_cast<int>(kMaxDepth)) {
            return nullptr;
        }
        parsed->careful = Json::parse(text.begin(), text.end(), nullptr, false);
        if (parsed->careful.is_discarded()) {
            return nullptr;
        }
        return parsed;
    }

    template <typename Visit>
    void visit(Visit&& visit) const {
        if (fast) {
            visit(FastNode{fast->root().element()});
        } else {
            visit(CarefulNode{&careful});
        }
    }

    ShapeCache<FastNode>& cacheFor(FastNode) { return fastShapes; }
    ShapeCache<CarefulNode>& cacheFor(CarefulNode) { return carefulShapes; }
};

ShapeChecker::ShapeChecker() = default;
ShapeChecker::ShapeChecker(QByteArrayView shape) : _shape(Parsed::read(shape)) {}
ShapeChecker::~ShapeChecker() = default;
ShapeChecker::ShapeChecker(ShapeChecker&&) noexcept = default;
ShapeChecker& ShapeChecker::operator=(ShapeChecker&&) noexcept = default;

bool ShapeChecker::usable() const {
    return _shape != nullptr;
}

ShapeFit ShapeChecker::check(QByteArrayView example) const {
    ShapeFit fit;
    if (!_shape) {
        return fit;
    }
    const std::unique_ptr<Parsed> parsed = Parsed::read(example);
    if (!parsed) {
        return fit;
    }
    Parsed& shapes = *_shape;
    shapes.visit([&](auto shape) {
        parsed->visit([&](auto value) { compare(shape, value, fit, shapes.cacheFor(shape)); });
    });
    fit.outcome = fit.count == 0 ? ShapeFit::Outcome::fits : ShapeFit::Outcome::differs;
    return fit;
}

ShapeFit ShapeFit::between(QByteArrayView shape, QByteArrayView example) {
    return ShapeChecker(shape).check(example);
}

}  // namespace ixo
