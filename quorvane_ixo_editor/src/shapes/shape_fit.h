#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace ixo {

// One way an example does not fit its shape, at a JSON path of the example:
// "$.items[0].total" and "número no shape, texto no exemplo".
struct ShapeDifference {
    QString path;
    QString what;

    QString text() const { return path + QStringLiteral(": ") + what; }
    bool operator==(const ShapeDifference&) const = default;
};

// How an example compares with a shape, structurally: an object's keys, each
// value's JSON type, a list's elements. A shape's values say what they stand
// for as follows.
//
// - null stands for any value, and its key may be missing.
// - true or false stands for a boolean; a number for a number (integers and
//   fractions alike).
// - A text is read as a type where it is one: "string", "number", "boolean",
//   "object", "array", "null", "any" and their kin ("int", "float", "bool",
//   "list", "json"...; case does not matter), "ID" (a text or a number),
//   alternatives "string | number", lists "[Int!]". A type ending in "?" also
//   takes null and its key may be missing; so does a GraphQL-style type (a
//   capital first letter, or brackets) without "!". A capitalised name that
//   is none of these ("OrderItem", "DateTime") is a type the shape does not
//   spell out: any value (but null when it ends in "!"). Every other text
//   ("PAID", "ios | android", "2024-01-31") is a sample of a text.
// - An object stands for an object with those keys, each compared in turn;
//   keys of the example it lacks are differences, keys it has that the
//   example lacks are too (but for those that may be missing). Key order
//   does not count. A key the shape gives twice counts with its last value;
//   one the example gives twice is a difference. The empty object stands for
//   any object. Members "__type" (a type, as for texts: "[Order!]!" makes the
//   object describe each element of a list) and "__union" (any object) are
//   read as words about the object, not as keys.
// - A list of one element stands for a list whose every element is like it;
//   the empty list for any list; a longer list for a list of as many
//   elements, each like the one at its place.
// - At the top: an example {"data": ...} (with perhaps "errors",
//   "extensions") is compared through its "data", and, when that holds one
//   member the shape does not name, through that member; an example
//   {"query": "...", "variables": ...} is compared through its "variables".
//   Neither when the shape names "data" or "query" itself.
class ShapeFit {
public:
    enum class Outcome {
        unchecked,  // the shape or the example is not JSON (or too deep)
        fits,
        differs,
    };
    // Differences listed; the count goes on.
    static constexpr qsizetype kMaxListed = 50;

    Outcome outcome = Outcome::unchecked;
    QList<ShapeDifference> differences;
    qsizetype count = 0;

    bool differs() const { return outcome == Outcome::differs; }
    bool fits() const { return outcome == Outcome::fits; }

    // Both texts in UTF-8.
    static ShapeFit between(QByteArrayView shape, QByteArrayView example);
};

}  // namespace ixo
