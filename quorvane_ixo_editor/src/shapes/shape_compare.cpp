/*
 * Compares two versions of a JSON shape for a request or a response and lists what changed, each
 * change with a path, a text and a verdict on whether clients break. A version is parsed into a
 * Parsed, whose visit() hands its root to code templated on the reader, so the two versions may
 * come from different parsers. compareShapes() first lines the roots up when one of them is
 * wrapped as a GraphQL answer or request, then a Comparer walks both together, its compare(),
 * list() and object() calling one another. Positions, keys and path steps are views into the
 * parsed texts, so both Parsed objects must outlive the walk. The result holds only its own
 * strings.
 */
#include "shapes/shape_compare.h"

#include "json/json_document.h"
#include "json/json_reading.h"
#include "shapes/key_index.h"
#include "shapes/shape_checker.h"
#include "shapes/shape_nodes.h"
#include "shapes/type_names.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ixo {

using namespace shapes;

// The switch has no default, so a compiler that warns on unhandled enumerators will point here
// when one is added. toCheck leaves the switch for the shared return, which also covers a value
// outside the enum.
QString verdictText(ChangeVerdict verdict) {
    switch (verdict) {
        case ChangeVerdict::breaking:
            return QStringLiteral("quebra clientes");
        case ChangeVerdict::compatible:
            return QStringLiteral("compatível");
        case ChangeVerdict::toCheck:
            break;
    }
    return QStringLiteral("a conferir");
}

// Gives, for example, "Response: $.orders[].id: campo removido".
QString ShapeChange::text() const {
    return (side == ShapeSide::request ? QStringLiteral("Request: ")
                                       : QStringLiteral("Response: ")) +
           path + QStringLiteral(": ") + what;
}

namespace {

// These four are the whitespace characters JSON allows between tokens; others, such as a no-break
// space, count as content.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Returns a view into the same characters, empty when they are all blank, so it is valid only as
// long as the text it was given.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// The name inside a type's text: "Money" for "[Money!]!?"; empty for
// alternatives ("string | null").
std::string_view baseName(std::string_view text) {
    text = trimmed(text);
    // A trailing "?" is taken off once, before the loop, because it belongs to the whole text and
    // not to a list layer.
    if (!text.empty() && text.back() == '?') {
        text = trimmed(text.substr(0, text.size() - 1));
    }
    // Each turn takes off one "!" and then one pair of brackets. "[Money!]!" loses its "!" and its
    // brackets to become "Money!", and the next turn drops that "!" and stops at "Money", which
    // has no brackets.
    for (;;) {
        if (!text.empty() && text.back() == '!') {
            text = trimmed(text.substr(0, text.size() - 1));
        }
        if (text.size() < 2 || text.front() != '[' || text.back() != ']') {
            break;
        }
        text = trimmed(text.substr(1, text.size() - 2));
    }
    return isIdentifier(text) ? text : std::string_view();
}

// Only `name` is folded to lower case, and only for ASCII letters, so `words` must be given in
// lower case already. "BigInt" matches "bigint".
bool lowerCaseIn(std::string_view name, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view word) {
        if (word.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            const char c = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
            if (c != word[i]) {
                return false;
            }
        }
        return true;
    });
}

// Together with namesFraction() this tells apart number types that share one JSON kind, which a
// comparison of kinds alone cannot do. A name must not be in both lists, or compare() would see a
// change between two equal sets.
bool namesInteger(std::string_view name) {
    return lowerCaseIn(name, {"int", "integer", "long", "short", "bigint", "int32", "int64"});
}
bool namesFraction(std::string_view name) {
    return lowerCaseIn(name, {"float", "double", "decimal", "number", "numeric", "float64"});
}

// Where the walk stands in one version: a shape value, and when that value
// is a type (a text, or an object's "__type"), the list layer of it.
template <typename N>
struct Position {
    // For a type written as text this is the text node itself, so its members can be read only
    // when `object` is set or there is no type.
    N node;
    std::optional<TypeText> type;
    // Counts from the outermost list. It stays within 0 to type->lists, because next() is called
    // only from a list layer, and kinds() relies on that when it indexes `nullable`.
    int layer = 0;
    std::string_view name;  // the type's name, where it has one
    bool object = false;    // node is the object a "__type" spoke about
    bool unionKey = false;  // node is an object with a "__union"

    bool listLayer() const { return type && layer < type->lists; }
    bool innermost() const { return type && layer == type->lists; }
    // A type the shape names without spelling it out ("Money", "OrderItem").
    bool unspelled() const { return innermost() && !object && type->inner == kAny; }
    bool unionObject() const { return object && unionKey; }

    // Walks all members without stopping at a match, so that the last of repeated keys wins, as it
    // does in Keys.
    static std::optional<N> memberOf(N object, std::string_view name) {
        std::optional<N> found;
        object.members([&](std::string_view key, N value) {
            if (key == name) {
                found = value;
            }
        });
        return found;
    }

    // The JSON kinds a value here may take, null included.
    unsigned kinds() const {
        // Without a type the value speaks for itself. A bare null says nothing about what else may
        // come, so it is read as anything, null included.
        if (!type) {
            const unsigned kind = node.kind();
            return kind == kNull ? (kAny | kNull) : kind;
        }
        unsigned kinds = listLayer() ? unsigned{kList}
                         : object    ? unsigned{kObject}
                                     : unsigned{type->inner};
        // Nullability is held per layer: a list that may be null and elements that may be null are
        // different promises, and each is compared at its own layer.
        if (type->nullable[static_cast<std::size_t>(layer)]) {
            kinds |= kNull;
        }
        return kinds;
    }

    // Whether a list or an object is said here (not merely allowed by null
    // or "any").
    bool holdsList() const {
        // A text such as "array" says a list without a list layer, so its inner kinds are looked
        // at too. The exact set of any and null is left out, as it allows a list without saying
        // one.
        return type ? listLayer() || (innermost() && !object && (type->inner & kList) != 0 &&
                                      type->inner != (kAny | kNull))
                    : node.kind() == kList;
    }
    bool holdsObject() const {
        return type
                   ? innermost() &&
                         (object || ((type->inner & kObject) != 0 && type->inner != (kAny | kNull)))
                   : node.kind() == kObject;
    }

    // Keeps the same node and moves one list layer inwards. Call it only while listLayer() holds.
    Position next() const { return Position{node, type, layer + 1, name, object, unionKey}; }
};

// Turns a shape value into a Position at its outermost layer. Only texts and objects can carry a
// type; other nodes keep `type` empty and are judged by their own JSON kind.
template <typename N>
Position<N> positionOf(N node, TypeTexts& types) {
    Position<N> at{node, std::nullopt, 0, {}, false, false};
    if (node.kind() == kText) {
        at.type = types.read(node.text());
        at.name = baseName(node.text());
    } else if (node.kind() == kObject) {
        std::optional<std::string_view> type;
        // The whole object is read before the type is used, since "__union" may come after
        // "__type". A "__type" that is not a text is passed over here and leaves the object
        // untyped.
        node.members([&](std::string_view key, N value) {
            if (key == kTypeKey && value.kind() == kText) {
                type = value.text();
            } else if (key == kUnionKey) {
                at.unionKey = true;
            }
        });
        if (type) {
            at.type = readType(*type, true);
            // The text gives the list layers and nullability, but the innermost value is the
            // object that carries it. With "[Order]" layer 0 is a list and layer 1 is this object
            // with its keys.
            at.type->inner = kObject;
            at.name = baseName(*type);
            at.object = true;
        }
    }
    return at;
}

// Whether two values say the same to the comparison: the same kinds, the
// same texts, the same keys in the same order with values alike in turn, and
// lists of alike elements (numbers and booleans only by their kind, as the
// comparison reads them). Such values hold no change, however large: most of
// two versions of a shape are alike, and this walk is far cheaper than the
// comparison's. Values of different readers are never taken as alike.
[[gnu::flatten]] bool alike(simdjson::dom::element a, simdjson::dom::element b) {
    using Type = simdjson::dom::element_type;
    const Type type = a.type();
    if (type != b.type()) {
        // An integer and a fraction written as example numbers are stored under different element
        // types but have the same JSON kind, so 1 and 1.5 are alike.
        const auto number = [](Type t) {
            return t == Type::INT64 || t == Type::UINT64 || t == Type::DOUBLE;
        };
        return number(type) && number(b.type());
    }
    switch (type) {
        case Type::STRING:
            // value_unsafe() skips the error check. It is allowed because both elements were just
            // found to have the type that is asked for, here and in the cases below.
            return sameKey(a.get_string().value_unsafe(), b.get_string().value_unsafe());
        case Type::OBJECT: {
            const simdjson::dom::object was = a.get_object().value_unsafe();
            const simdjson::dom::object is = b.get_object().value_unsafe();
            auto one = was.begin();
            auto two = is.begin();
            const auto wasEnd = was.end();
            const auto isEnd = is.end();
            // Keys are paired by position, so the same keys in another order give false. That
            // costs only the full comparison, which finds keys by name.
            for (; one != wasEnd && two != isEnd; ++one, ++two) {
                if (!sameKey(one.key(), two.key()) || !alike(one.value(), two.value())) {
                    return false;
                }
            }
            // Both must end together; otherwise one object is the start of the other and has fewer
            // keys.
            return one == wasEnd && two == isEnd;
        }
        case Type::ARRAY: {
            const simdjson::dom::array was = a.get_array().value_unsafe();
            const simdjson::dom::array is = b.get_array().value_unsafe();
            auto one = was.begin();
            auto two = is.begin();
            const auto wasEnd = was.end();
            const auto isEnd = is.end();
            for (; one != wasEnd && two != isEnd; ++one, ++two) {
                if (!alike(*one, *two)) {
                    return false;
                }
            }
            return one == wasEnd && two == isEnd;
        }
        default:
            return true;  // numbers of one type, booleans, null
    }
}

bool alike(FastNode a, FastNode b) {
    return alike(a.element, b.element);
}

// The careful reader keeps numbers' values: alike only when equal too.
bool alike(CarefulNode a, CarefulNode b) {
    return *a.value == *b.value;
}

// Chosen when the two nodes come from different readers, since the overloads above fit exactly
// when both are of one reader. False is the cautious answer: the pair is then compared in full.
template <typename B, typename A>
bool alike(B, A) {
    return false;
}

// How the inside of a list or an object is said.
enum class Inside { any, each, tuple, keys };

// The keys of a shape object (but for "__type" and "__union"), each marked
// whether it is the last time the object gives it; found in place for a few
// keys, through a table of their hashes for many (KeyTable).
template <typename N>
class Keys {
public:
    struct Member {
        std::string_view key;
        N value;
        bool last = true;
    };
    std::vector<Member> members;

    // `object` is false when the position is not an object whose keys can be read. The list is
    // then left empty, which keysSaid() takes as no keys said. Reading again ends the validity of
    // pointers returned by find().
    void read(N node, bool object) {
        members.clear();
        if (object) {
            node.members([&](std::string_view key, N value) {
                if (!isDescriptor(key, value)) {
                    members.push_back(Member{key, value, true});
                }
            });
        }
        // Indexed once the list is complete, because the table's answers are positions in
        // `members`. An empty list is indexed too, so nothing of the object read before stays in
        // the table.
        _keys.index(members);
    }

    // The member of that key (its last one), or null. Two versions mostly
    // give their keys in the same order: `hint` is where it is looked for
    // first (the place after the last one found).
    const Member* find(std::string_view key, std::size_t hint) const {
        // The hint may be one past the end, when the last member was the one found, so its range
        // is checked first. A repeated key that is not its last occurrence is refused and looked
        // up through the table.
        if (hint < members.size() && members[hint].last && sameKey(members[hint].key, key)) {
            return &members[hint];
        }
        const std::optional<std::size_t> at = _keys.find(members, key);
        return at ? &members[*at] : nullptr;
    }

    std::size_t after(const Member* member) const {
        return static_cast<std::size_t>(member - members.data()) + 1;
    }

private:
    KeyTable _keys;
};

// One step of the path from the root. `name` is set only for a key and `number` only for an index;
// "each" stands for all elements of a list at once.
struct Step {
    enum Kind { key, each, index } kind = key;
    std::string_view name;
    std::size_t number = 0;
};

// Walks two versions side by side and records what differs. B and A are the node types of the
// before and after versions. The path and depth are shared by the recursive calls, so each push or
// increase must be undone before the method that made it returns.
template <typename B, typename A>
class Comparer {
public:
    Comparer(ShapeSide side, ShapeComparison& result) : _side(side), _result(result) {}

    // Puts a key at the front of the paths for a value that was unwrapped. It must be called
    // before compare(), and nothing pops it.
    void enter(std::string_view key) { _path.push_back(Step{Step::key, key, 0}); }

    void compare(const Position<B>& before, const Position<A>& after) {
        // Bounds the recursion. Each list layer in a type's text adds a step of its own, so the
        // path can be longer than the nesting of the JSON.
        if (_path.size() > ShapeChecker::kMaxDepth) {
            return;
        }
        const unsigned was = before.kinds();
        const unsigned is = after.kinds();
        ChangeVerdict verdict = ChangeVerdict::compatible;
        bool changed = was != is;
        if (changed) {
            verdict = judge(was, is);
        }
        QString what;
        // Must come before the tests of lists and objects below: such a type is of any kind, and
        // descending into it would compare structure that nobody stated. The verdict judged from
        // the kinds is dropped in favour of toCheck, and a pair records one change at most.
        if (before.unspelled() || after.unspelled()) {
            // Only its name says what such a type is.
            if (changed || before.name != after.name) {
                record(QStringLiteral("%1 → %2").arg(describe(before), describe(after)),
                       ChangeVerdict::toCheck);
            }
            return;
        }
        if (changed) {
            // Names are looked at only when the kinds agree, so one value does not record both a
            // change of kinds and a change of name.
            what = QStringLiteral("%1 → %2").arg(kindsText(was), kindsText(is));
        } else if (before.innermost() && after.innermost() && before.name != after.name &&
                   !before.name.empty() && !after.name.empty()) {
            if (before.object || after.object) {
                // An object type renamed: its keys are compared below, but
                // what else goes with its name (fragments on it) is not said.
                changed = true;
                verdict = ChangeVerdict::toCheck;
            } else if ((namesInteger(before.name) && namesFraction(after.name)) ||
                       (namesFraction(before.name) && namesInteger(after.name))) {
                // An integer is a number: a fraction is not an integer.
                changed = true;
                // "int" to "float" in a response makes both sides of the test true and is
                // breaking, as clients may now receive fractions. In a request the sides differ
                // and it is compatible. "float" to "int" gives the reverse.
                const bool widened = namesFraction(after.name);
                verdict = (_side == ShapeSide::response) == widened ? ChangeVerdict::breaking
                                                                    : ChangeVerdict::compatible;
            }
            if (changed) {
                what = QStringLiteral("%1 → %2").arg(nameText(before.name), nameText(after.name));
            }
        }
        if (changed) {
            record(what, verdict);
        }
        // Descends even after a change was recorded here: a list that merely became nullable may
        // also hold changed elements. The two tests are separate because alternatives can name
        // both a list and an object.
        if (before.holdsList() && after.holdsList()) {
            list(before, after);
        }
        if (before.holdsObject() && after.holdsObject()) {
            object(before, after);
        }
    }

private:
    ChangeVerdict judge(unsigned was, unsigned is) const {
        // Clients read a response: what it may now hold beyond what it held
        // breaks them. Clients send a request: what it no longer takes does.
        const unsigned lost = _side == ShapeSide::response ? is & ~was : was & ~is;
        return lost != 0 ? ChangeVerdict::breaking : ChangeVerdict::compatible;
    }

    template <typename N>
    static QString describe(const Position<N>& at) {
        const unsigned kinds = at.kinds();
        if (at.unspelled()) {
            return nameText(at.name) +
                   ((kinds & kNull) != 0 ? QStringLiteral(" ou null") : QString());
        }
        return kindsText(kinds);
    }

    static QString nameText(std::string_view name) {
        return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }

    // Sorts what a list says: [] is any list, ["int"] describes every element, and ["int",
    // "string"] describes elements by position. `element` is set exactly when the result is
    // `each`, and `elements` is filled only for `tuple`.
    template <typename N>
    static Inside listInside(const Position<N>& at, std::optional<Position<N>>& element,
                             std::vector<N>& elements, TypeTexts& types) {
        if (at.listLayer()) {
            element = at.next();
            return Inside::each;
        }
        if (at.type || at.node.kind() != kList) {
            return Inside::any;  // "array", "any": any list
        }
        std::size_t count = 0;
        std::optional<N> first;
        // The first pass only counts and keeps the first value, so the usual lists of no or one
        // element need no vector.
        at.node.elements([&](N value) {
            if (count++ == 0) {
                first = value;
            }
        });
        if (count == 0) {
            return Inside::any;
        }
        if (count == 1) {
            element = positionOf(*first, types);
            return Inside::each;
        }
        elements.reserve(count);
        at.node.elements([&](N value) { elements.push_back(value); });
        return Inside::tuple;
    }

    template <typename N>
    static QString listText(Inside inside, const std::vector<N>& elements,
                            const std::optional<Position<N>>& element) {
        switch (inside) {
            case Inside::any:
                return QStringLiteral("qualquer lista");
            case Inside::tuple:
                return QStringLiteral("lista de %1 elementos").arg(elements.size());
            default:
                // Reached for `each`, where listInside() has set `element`; with another value the
                // dereference would not be valid.
                return QStringLiteral("lista de %1").arg(kindsText(element->kinds()));
        }
    }

    void list(const Position<B>& before, const Position<A>& after) {
        std::optional<Position<B>> was;
        std::optional<Position<A>> is;
        std::vector<B> wasElements;
        std::vector<A> isElements;
        const Inside wasInside = listInside(before, was, wasElements, _beforeTypes);
        const Inside isInside = listInside(after, is, isElements, _afterTypes);
        if (wasInside == Inside::any && isInside == Inside::any) {
            return;
        }
        // One "[]" step stands for all elements, and a nested list such as "[[int]]" comes back
        // here once per layer, giving "$[][]".
        if (wasInside == Inside::each && isInside == Inside::each) {
            _path.push_back(Step{Step::each, {}, 0});
            compare(*was, *is);
            _path.pop_back();
            return;
        }
        // Elements are paired by position only when the counts agree. With 2 against 3, or one
        // description against several, no pairing is certain, so the whole list is recorded as one
        // change to check.
        if (wasInside == Inside::tuple && isInside == Inside::tuple &&
            wasElements.size() == isElements.size()) {
            for (std::size_t i = 0; i < wasElements.size(); ++i) {
                if (alike(wasElements[i], isElements[i])) {
                    continue;
                }
                _path.push_back(Step{Step::index, {}, i});
                compare(positionOf(wasElements[i], _beforeTypes),
                        positionOf(isElements[i], _afterTypes));
                _path.pop_back();
            }
            return;
        }
        record(QStringLiteral("%1 → %2").arg(listText(wasInside, wasElements, was),
                                             listText(isInside, isElements, is)),
               ChangeVerdict::toCheck);
    }

    // Whether the object's keys are said (else: any object).
    template <typename N>
    static bool keysSaid(const Position<N>& at, const Keys<N>& shape) {
        if (at.type && !at.object) {
            return false;  // "object", "map"
        }
        // An empty object names no keys and so counts as any object, and a union is never compared
        // key by key.
        return !at.unionObject() && !shape.members.empty();
    }

    template <typename N>
    static QString objectText(const Position<N>& at, const Keys<N>& shape) {
        if (at.unionObject()) {
            return QStringLiteral("união de objetos");
        }
        if (!keysSaid(at, shape)) {
            return QStringLiteral("qualquer objeto");
        }
        qsizetype keys = 0;
        for (const auto& member : shape.members) {
            // A repeated key counts once, through its last occurrence: {"a": 1, "a": 2} is an
            // object of 1 key.
            keys += member.last ? 1 : 0;
        }
        return keys == 1 ? QStringLiteral("objeto de 1 chave")
                         : QStringLiteral("objeto de %1 chaves").arg(keys);
    }

    void object(const Position<B>& before, const Position<A>& after) {
        // A typed position has keys only when its node is the object that carried "__type"; for a
        // text such as "object" the node is a string.
        const bool wasObject = before.type ? before.object : before.node.kind() == kObject;
        const bool isObject = after.type ? after.object : after.node.kind() == kObject;
        // The keys of the objects at each depth, read into lists kept for
        // the next objects at that depth.
        if (_wasKeys.size() <= _depth) {
            _wasKeys.push_back(std::make_unique<Keys<B>>());
            _isKeys.push_back(std::make_unique<Keys<A>>());
        }
        Keys<B>& was = *_wasKeys[_depth];
        Keys<A>& is = *_isKeys[_depth];
        was.read(before.node, wasObject);
        is.read(after.node, isObject);
        const bool wasKeys = keysSaid(before, was);
        const bool isKeys = keysSaid(after, is);
        // Without keys on both sides there is nothing to pair. A change is recorded only if one
        // side names keys and the other does not, or one is a union and the other is not.
        if (!wasKeys || !isKeys) {
            if (wasKeys != isKeys || before.unionObject() != after.unionObject()) {
                record(
                    QStringLiteral("%1 → %2").arg(objectText(before, was), objectText(after, is)),
                    ChangeVerdict::toCheck);
            }
            return;
        }
        // Example with keys a, b, c before and a, c after: a is found at 0 and the hint becomes 1;
        // b is not there, nor in the table, so the hint stays; c is then found at 1 directly.
        std::size_t hint = 0;
        for (const auto& member : was.members) {
            if (!member.last) {
                continue;
            }
            const auto* found = is.find(member.key, hint);
            if (found != nullptr) {
                hint = is.after(found);
                // Tested before the path and positions are touched, so that unchanged keys,
                // however large their values, skip the comparison.
                if (alike(member.value, found->value)) {
                    continue;
                }
            }
            _path.push_back(Step{Step::key, member.key, 0});
            if (found != nullptr) {
                // The nested objects must use other Keys lists: at this depth they would overwrite
                // `was` and `is`, which the loops here are still reading.
                ++_depth;
                compare(positionOf(member.value, _beforeTypes),
                        positionOf(found->value, _afterTypes));
                --_depth;
            } else {
                // Clients read it: gone. A server may or may not refuse a
                // key it no longer knows.
                record(QStringLiteral("campo removido"), _side == ShapeSide::response
                                                             ? ChangeVerdict::breaking
                                                             : ChangeVerdict::toCheck);
            }
            _path.pop_back();
        }
        // The second pass looks the other way, for keys only the newer version has. Keys in both
        // were compared above and just move the hint, which now counts places in `was`.
        hint = 0;
        for (const auto& member : is.members) {
            if (!member.last) {
                continue;
            }
            if (const auto* found = was.find(member.key, hint)) {
                hint = was.after(found);
                continue;
            }
            _path.push_back(Step{Step::key, member.key, 0});
            // A key given as a bare null counts as optional too, since kinds() adds null to it.
            // Only requests use this: a client that does not send a new key fails if it is
            // required.
            const bool optional = (positionOf(member.value, _afterTypes).kinds() & kNull) != 0;
            if (_side == ShapeSide::response) {
                record(QStringLiteral("campo novo"), ChangeVerdict::compatible);
            } else if (optional) {
                record(QStringLiteral("campo novo opcional"), ChangeVerdict::compatible);
            } else {
                record(QStringLiteral("campo novo obrigatório"), ChangeVerdict::breaking);
            }
            _path.pop_back();
        }
    }

    void record(QString what, ChangeVerdict verdict) {
        // The totals count every change, also those beyond kMaxListed, so they may exceed the
        // length of `changes`. The path text is built only for a change that is listed.
        ++_result.count;
        _result.breaking += verdict == ChangeVerdict::breaking ? 1 : 0;
        _result.toCheck += verdict == ChangeVerdict::toCheck ? 1 : 0;
        if (_result.changes.size() < ShapeComparison::kMaxListed) {
            _result.changes.append(ShapeChange{_side, path(), std::move(what), verdict});
        }
    }

    // Example: the key "orders", an "each" step and index 2 give "$.orders[][2]". Keys that are
    // not identifiers are written in brackets and quotes, so that a dot inside a key is not read
    // as a step.
    QString path() const {
        QString text = QStringLiteral("$");
        for (const Step& step : _path) {
            switch (step.kind) {
                case Step::each:
                    text += QStringLiteral("[]");
                    break;
                case Step::index:
                    text += QLatin1Char('[') + QString::number(step.number) + QLatin1Char(']');
                    break;
                case Step::key: {
                    const QString key = nameText(step.name);
                    if (isIdentifier(step.name)) {
                        text += QLatin1Char('.') + key;
                    } else {
                        QString quoted = key;
                        // Backslashes are doubled first; in the other order the ones added before
                        // quotes would be doubled as well.
                        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
                        quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
                        text += QStringLiteral("[\"") + quoted + QStringLiteral("\"]");
                    }
                    break;
                }
            }
        }
        return text;
    }

    ShapeSide _side;
    ShapeComparison& _result;
    std::vector<Step> _path;
    // Counts the objects open above this one, and picks their Keys lists. Lists do not raise it,
    // because every object nested in another is reached through a key, which does.
    std::size_t _depth = 0;
    // Held through pointers so that growing the vector deeper in the walk does not move the Keys
    // that outer calls of object() refer to.
    std::vector<std::unique_ptr<Keys<B>>> _wasKeys;
    std::vector<std::unique_ptr<Keys<A>>> _isKeys;
    TypeTexts _beforeTypes;
    TypeTexts _afterTypes;
};

// Whether every member of an object is one of `allowed`, and `needed` is one.
template <typename N>
bool onlyKeys(N object, std::initializer_list<std::string_view> allowed, std::string_view needed) {
    if (object.kind() != kObject) {
        return false;
    }
    bool others = false;
    bool found = false;
    object.members([&](std::string_view key, N) {
        found = found || key == needed;
        others = others || std::find(allowed.begin(), allowed.end(), key) == allowed.end();
    });
    // An empty object fails, as it lacks `needed`. Callers rely on a true result to dereference
    // memberOf() for that key.
    return found && !others;
}

template <typename N>
bool names(N shape, std::string_view key) {
    return shape.kind() == kObject && Position<N>::memberOf(shape, key).has_value();
}

// A shape written as a whole GraphQL answer ({"data": {"orders": ...}}) or
// request ({"query": ..., "variables": ...}), where the other version is not:
// the value inside, as the checker reads an example so written, and the
// keys walked to it.
template <typename N, typename O>
std::optional<N> unwrapped(N shape, O other, std::vector<std::string_view>& keys) {
    // If the other version names "data" as well, both are wrapped alike, or "data" is an ordinary
    // key, and they are compared from the top.
    if (onlyKeys(shape, {"data", "errors", "extensions"}, "data") && !names(other, "data")) {
        const N data = *Position<N>::memberOf(shape, "data");
        keys.push_back("data");
        std::size_t members = 0;
        std::string_view onlyKey;
        std::optional<N> onlyValue;
        data.members([&](std::string_view key, N value) {
            ++members;
            onlyKey = key;
            onlyValue = value;
        });
        // {"data": {"orders": X}} against a version without "orders" gives X and the keys "data"
        // and "orders". With several members, or when the other version names that key itself, the
        // value of "data" is the match.
        if (members == 1 && !names(other, onlyKey)) {
            keys.push_back(onlyKey);
            return onlyValue;
        }
        return data;
    }
    if (onlyKeys(shape, {"query", "variables", "operationName", "extensions"}, "query") &&
        Position<N>::memberOf(shape, "query")->kind() == kText && !names(other, "query")) {
        // Keys are added only on the ways out that return a value, so after an empty result
        // compareShapes() can pass the same list again. A request without "variables" is left as
        // it is.
        if (const std::optional<N> variables = Position<N>::memberOf(shape, "variables")) {
            keys.push_back("variables");
            return variables;
        }
    }
    return std::nullopt;
}

template <typename B, typename A>
void compareShapes(ShapeSide side, B before, A after, ShapeComparison& result) {
    Comparer<B, A> comparer(side, result);
    std::vector<std::string_view> keys;
    // One side is unwrapped at most. For the older version the keys are not entered, since the
    // paths follow the newer one; a wrapped newer version has them entered, giving paths such as
    // "$.data.orders".
    if (const std::optional<B> inner = unwrapped(before, after, keys)) {
        before = *inner;  // the newer version's paths: from its top
    } else if (const std::optional<A> inside = unwrapped(after, before, keys)) {
        after = *inside;
        for (const std::string_view key : keys) {
            comparer.enter(key);
        }
    }
    TypeTexts types;
    comparer.compare(positionOf(before, types), positionOf(after, types));
}

// A version read by the fast parser, or, for JSON it refuses (numbers beyond
// its range), by the careful reader; as the checker reads a shape.
struct Parsed {
    std::optional<JsonDocument> fast;
    Json careful;

    static std::unique_ptr<Parsed> read(QByteArrayView text) {
        auto parsed = std::make_unique<Parsed>();
        QByteArray copy;
        // Reserves room beyond the text because simdjson may read a fixed number of padding bytes
        // past its end.
        copy.reserve(text.size() + JsonDocument::padding);
        copy.append(text);
        parsed->fast = JsonDocument::parse(copy, ShapeChecker::kMaxDepth);
        if (parsed->fast) {
            return parsed;
        }
        // These checks come before the parse because nlohmann sets no nesting limit of its own,
        // and the walks over the result are recursive.
        if (json::nulOffset(text) ||
            json::offsetBeyondDepth(text, qsizetype(ShapeChecker::kMaxDepth))) {
            return nullptr;
        }
        // The last argument turns exceptions off: a syntax error yields a discarded value, and so
        // a null result from read().
        parsed->careful = Json::parse(text.begin(), text.end(), nullptr, false);
        if (parsed->careful.is_discarded()) {
            return nullptr;
        }
        return parsed;
    }

    // The node passed on refers into this object, so it must not be kept longer than the Parsed
    // lives. `careful` is meaningful only when `fast` is empty.
    template <typename Visit>
    void visit(Visit&& visit) const {
        if (fast) {
            visit(FastNode{fast->root().element()});
        } else {
            visit(CarefulNode{&careful});
        }
    }
};

// An empty text is blank too, as all_of is true for an empty range.
bool blank(QByteArrayView text) {
    return std::all_of(text.begin(), text.end(), isBlank);
}

}  // namespace

ShapeComparison ShapeComparison::between(ShapeSide side, QByteArrayView before,
                                         QByteArrayView after) {
    ShapeComparison result;
    const bool none = blank(before);
    const bool gone = blank(after);
    // Equal bytes return before any parsing, so two identical texts that are not JSON do not
    // report notJson.
    if ((none && gone) || before == after) {
        return result;
    }
    // Fills the result with one change on the root, for cases where no walk is possible. It
    // bypasses Comparer, so it sets the counters itself to keep them in step with the list.
    const auto alone = [&](Outcome outcome, const char* what) {
        result.outcome = outcome;
        result.count = 1;
        result.toCheck = 1;
        result.changes.append(ShapeChange{side, QStringLiteral("$"), QString::fromUtf8(what),
                                          ChangeVerdict::toCheck});
        return result;
    };
    if (none || gone) {
        return alone(Outcome::changed, none ? "sem shape → shape" : "shape → sem shape");
    }
    const std::unique_ptr<Parsed> was = Parsed::read(before);
    const std::unique_ptr<Parsed> is = Parsed::read(after);
    // Both versions are read before this test so that the message can say which one is not JSON,
    // or that neither is.
    if (!was || !is) {
        return alone(Outcome::notJson, !was && !is ? "nenhuma das versões é JSON"
                                       : !was      ? "a versão anterior não é JSON"
                                                   : "a nova versão não é JSON");
    }
    // The nested visits pick one of four pairings of fast and careful nodes, and compareShapes()
    // is instantiated for each. `was` and `is` stay alive until the walk has ended.
    was->visit([&](auto b) { is->visit([&](auto a) { compareShapes(side, b, a, result); }); });
    result.outcome = result.count == 0 ? Outcome::same : Outcome::changed;
    return result;
}

ShapeComparison ShapeComparison::between(ShapeSide side, const ShapeText& before,
                                         const ShapeText& after) {
    // Views of the texts are needed only during this call, since the returned changes hold
    // QStrings of their own.
    return between(side, before.utf8(), after.utf8());
}

}  // namespace ixo
