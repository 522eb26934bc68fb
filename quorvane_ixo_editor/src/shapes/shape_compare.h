#pragma once

#include "models/shape_text.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace ixo {

// Which of a contract's shapes: what clients send, or what they read.
enum class ShapeSide { request, response };

// What a change of a shape means for the clients of its contract.
enum class ChangeVerdict {
    breaking,    // "quebra clientes"
    compatible,  // "compatível"
    toCheck,     // "a conferir": the shapes alone cannot tell
};

// "quebra clientes", "compatível", "a conferir".
QString verdictText(ChangeVerdict verdict);

// One change between two versions of a shape, at a path of the newer one
// ("$.items[].total": "[]" for every element of a list, "[1]" for the
// second of a list of fixed length).
struct ShapeChange {
    ShapeSide side = ShapeSide::response;
    QString path;
    QString what;  // "número → texto", "campo removido"
    ChangeVerdict verdict = ChangeVerdict::toCheck;

    // "Response: $.items[].total: número → texto"
    QString text() const;
    bool operator==(const ShapeChange&) const = default;
};

// Two versions of a shape compared structurally, read as the example checker
// reads a shape (see ShapeFit): the JSON kinds each value takes, whether it
// may be null or its key missing, type names, list elements, the keys of
// objects, "__type" and "__union", and a GraphQL answer or request wrapped
// around one version only. Each change is judged by the direction the data
// flows:
//
// - response (clients read it): a field removed, a value that may now be
//   of another kind, or be null or missing, breaks clients; a field added,
//   or a value narrowed (made required, fewer kinds), does not;
// - request (clients send it): a field added that must be given, or a value
//   that no longer takes what it took (another kind, no longer null), breaks
//   clients; an optional field added, or a value widened, does not; a field
//   removed is to be checked (a server may refuse keys it does not know).
//
// What the shapes cannot settle is "a conferir", never "compatível": a type
// the shape only names ("Money" to "Price"), a list or object whose inside
// is said in one version only, a version that is not JSON.
class ShapeComparison {
public:
    enum class Outcome {
        same,     // no structural change (perhaps other spaces or key order)
        changed,  // see changes
        notJson,  // one version is not JSON (or too deep): one change, "a conferir"
    };
    // Changes listed; the counts go on.
    static constexpr qsizetype kMaxListed = 500;

    Outcome outcome = Outcome::same;
    QList<ShapeChange> changes;
    qsizetype count = 0;
    qsizetype breaking = 0;
    qsizetype toCheck = 0;

    bool isSame() const { return outcome == Outcome::same; }

    // Both in UTF-8; an empty text (or one of blanks only) is no shape.
    static ShapeComparison between(ShapeSide side, QByteArrayView before, QByteArrayView after);
    static ShapeComparison between(ShapeSide side, const ShapeText& before, const ShapeText& after);
};

}  // namespace ixo
