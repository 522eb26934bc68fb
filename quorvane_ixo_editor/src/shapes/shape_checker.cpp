/*
 * Compares a JSON example with a JSON shape and lists where they differ, each with its path.
 * ShapeChecker parses its shape once; check() parses an example, compare() looks past a GraphQL
 * envelope around it, and a Walker goes down both trees together. value() picks the rule by the
 * kind of the shape's node, typed() follows a type text through its list layers, and object() and
 * list() match members and elements. All of them report through differ(), which writes to the one
 * ShapeFit. Shape objects already read stay cached with the parsed shape for later examples.
 */
#include "shapes/shape_checker.h"

#include "json/json_reading.h"
#include "shapes/key_index.h"
#include "shapes/shape_nodes.h"
#include "shapes/type_names.h"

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

using namespace shapes;

namespace {

// One level of the path: `index` counts only when isKey is false. The key is a view, so its
// document must outlive the walk.
struct Step {
    std::string_view key;
    std::size_t index = 0;
    bool isKey = true;
};

// S and E are the node types of shape and example, which can come from different parsers. Calls to
// enter() and leave() must pair up, or later paths come out wrong.
template <typename S, typename E>
class Walker {
public:
    Walker(ShapeFit& fit, ShapeCache<S>& shapes) : _fit(fit), _shapes(shapes) {}

    // The shape objects read so far, each read once for all the example's
    // objects compared with it (the elements of a list, above all).
    const ObjectShape<S>& shapeOf(S object) {
        // An object without an identity cannot be cached; it is read as one without members, which
        // any object fits.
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

    // A null in the shape accepts anything, a text is read as a type, and other plain values stand
    // for their kind alone: a shape of 1 accepts 5.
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
                    // "__type" gives only the lists and nullability here; what lies innermost is
                    // the object itself, whatever the text names.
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
        // For a type of one list, layer 0 expects the list and layer 1 its elements; `nullable`
        // has an entry for each layer.
        const bool inner = layer == type.lists;
        const unsigned expected = !inner              ? kList
                                  : object != nullptr ? kObject
                                                      : unsigned{type.inner};
        // Null passes if this layer is nullable or if null is among the expected kinds; it has
        // nothing further to compare.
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
        // `expected` is a set of kind bits, so a type may allow several kinds and one in common is
        // enough.
        if ((expected & kind) == 0) {
            differ(expected, type.nullable[layer], example);
            return;
        }
        // The members of a union object are not compared; that the example is an object is enough.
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
        // Nested objects use the next level's list. They may also grow _seen and move its lists,
        // so the code below indexes it anew each time and holds no reference.
        _seen[_depth].assign(count, 0);
        ++_depth;
        // Examples mostly give the keys in the shape's order: the key after
        // the last one found is tried first.
        std::size_t next = 0;
        example.members([&](std::string_view key, E value) {
            enter(key);
            std::optional<std::size_t> index;
            // A key given twice in the shape counts at its last place, so an earlier place must
            // not match here; find() gives the last one too. For shape keys a, b, c and example
            // keys a, c, the guess after a is b, and find() then gives c.
            if (next < count && said.members[next].last && sameKey(said.members[next].key, key)) {
                index = next;
            } else {
                index = said.find(key);
            }
            if (index) {
                next = *index + 1;
                // Reported at the second time only, so a key given three times makes one
                // difference. The value is compared each time.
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
        // Missing keys can be told only once the whole example object is read, so they are listed
        // after the differences within it. _depth is back at this object's own level.
        for (std::size_t i = 0; i < count; ++i) {
            const auto& member = said.members[i];
            if (member.last && _seen[_depth][i] == 0 && !mayBeMissing(member)) {
                enter(member.key);
                differ(QStringLiteral("falta no exemplo"));
                leave();
            }
        }
    }

    // One element in the shape describes every element of the example; several describe them by
    // position. The first pass only counts, so the usual single element needs no vector.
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
            // Elements past the shape's are counted but not compared: two in the shape and three
            // in the example give one difference, at the path of the list itself.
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
        // Past the limit, neither path nor text is built, which keeps a long list of misfits cheap
        // while the count stays exact.
        if (_fit.differences.size() >= ShapeFit::kMaxListed) {
            ++_fit.count;  // counted, not worded
            return;
        }
        if (nullable && (expected & kNull) == 0) {
            expected |= kNull;
        }
        // The two-argument arg() fills both places at once, so text put in for %1 is not searched
        // for %2.
        differ(QStringLiteral("%1 no shape, %2 no exemplo")
                   .arg(kindsText(expected), kindsText(example.kind())));
    }

    void differ(QString what) {
        ++_fit.count;
        if (_fit.differences.size() < ShapeFit::kMaxListed) {
            _fit.differences.append(ShapeDifference{path(), std::move(what)});
        }
    }

    // Gives paths such as $.items[2].total; keys that are no identifiers go in brackets and
    // quotes.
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
                // Backslashes first: the other way round, those put before quotes would be
                // doubled. The key a"b becomes ["a\"b"].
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

// Of a key given more than once the last value is returned, as in KeyTable.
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

// An envelope is skipped only if the example has no keys but those of an envelope and the shape
// does not name its main key itself. Otherwise the two are compared as they stand.
template <typename S, typename E>
void compare(S shape, E example, ShapeFit& fit, ShapeCache<S>& shapes) {
    Walker<S, E> walker(fit, shapes);
    if (example.kind() == kObject && shape.kind() != kNull) {
        if (onlyKeys(example, {"data", "errors", "extensions"}, "data") && !names(shape, "data")) {
            E data = *memberOf(example, "data");
            // The enter() calls here need no leave(): the walker ends with this function.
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
            // For {"data": {"total": 5}} and a shape of 1, the 5 is compared at $.data.total. A
            // shape naming "total" is compared with the whole of data, at $.data.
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
        // The query must be a text, so an object that merely has a "query" of another kind is
        // compared whole.
        if (query && query->kind() == kText && !names(shape, "query")) {
            walker.enter("variables");
            if (const std::optional<E> variables = memberOf(example, "variables")) {
                walker.value(shape, *variables);
            } else {
                // Without variables, each key the shape requires is reported as missing under
                // $.variables.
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
        // The fast parser needs spare room after the text; reserving it first lets the append fill
        // the buffer without giving that up.
        copy.reserve(text.size() + JsonDocument::padding);
        copy.append(text);
        parsed->fast = JsonDocument::parse(copy, kMaxDepth);
        if (parsed->fast) {
            return parsed;
        }
        // Json::parse has no depth limit of its own, and the walk recurses with depth. A text
        // refused above for its nesting must therefore be refused here too.
        if (json::nulOffset(text) || json::offsetBeyondDepth(text, qsizetype(kMaxDepth))) {
            return nullptr;
        }
        // The last argument turns exceptions off: bad JSON, an empty text included, comes back as
        // a discarded value.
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

    // The argument only selects the overload, so that generic code gets the cache matching its
    // node type.
    ShapeCache<FastNode>& cacheFor(FastNode) { return fastShapes; }
    ShapeCache<CarefulNode>& cacheFor(CarefulNode) { return carefulShapes; }
};

ShapeChecker::ShapeChecker() = default;
ShapeChecker::ShapeChecker(QByteArrayView shape) : _shape(Parsed::read(shape)) {}
// Defaulted here and not in the class, since destroying or moving the owned Parsed needs its
// complete type.
ShapeChecker::~ShapeChecker() = default;
ShapeChecker::ShapeChecker(ShapeChecker&&) noexcept = default;
ShapeChecker& ShapeChecker::operator=(ShapeChecker&&) noexcept = default;

// False for a default-constructed checker and for a shape that could not be read; check() then
// compares nothing.
bool ShapeChecker::usable() const {
    return _shape != nullptr;
}

ShapeFit ShapeChecker::check(QByteArrayView example) const {
    ShapeFit fit;
    // With no usable shape or example the outcome stays as ShapeFit starts with, and is set to
    // neither fits nor differs.
    if (!_shape) {
        return fit;
    }
    const std::unique_ptr<Parsed> parsed = Parsed::read(example);
    if (!parsed) {
        return fit;
    }
    // This const method still fills the shape's caches, so calls on one checker must not run at
    // the same time.
    Parsed& shapes = *_shape;
    // The nested visits cover the four pairings of fast and careful nodes; a fast shape can meet
    // an example only the careful parser takes.
    shapes.visit([&](auto shape) {
        parsed->visit([&](auto value) { compare(shape, value, fit, shapes.cacheFor(shape)); });
    });
    fit.outcome = fit.count == 0 ? ShapeFit::Outcome::fits : ShapeFit::Outcome::differs;
    return fit;
}

// Parses the shape on each call. For several examples of one shape, a kept ShapeChecker reuses the
// parsed text and its caches.
ShapeFit ShapeFit::between(QByteArrayView shape, QByteArrayView example) {
    return ShapeChecker(shape).check(example);
}

}  // namespace ixo
