/*
 * Compares both shapes of two contract versions and turns the result into a filtered list and a
 * text. between() fills the two sides; the other two methods only read the changes listed there.
 */
#include "shapes/contract_changes.h"

namespace ixo {

ContractChanges ContractChanges::between(const Contract& before, const Contract& after) {
    return ContractChanges{
        ShapeComparison::between(ShapeSide::request, before.requestShape, after.requestShape),
        ShapeComparison::between(ShapeSide::response, before.responseShape, after.responseShape),
    };
}

QList<ShapeChange> ContractChanges::breakingChanges() const {
    QList<ShapeChange> found;
    for (const ShapeComparison* side : {&request, &response}) {
        for (const ShapeChange& change : side->changes) {
            if (change.verdict == ChangeVerdict::breaking) {
                found.append(change);
            }
        }
    }
    return found;
}

QString ContractChanges::listText() const {
    QStringList lines;
    // One pass per verdict groups the lines. Inside a group the order of changes() stays, so a
    // breaking change of the response still comes before a compatible one of the request.
    for (const ChangeVerdict verdict :
         {ChangeVerdict::breaking, ChangeVerdict::toCheck, ChangeVerdict::compatible}) {
        for (const ShapeChange& change : changes()) {
            if (change.verdict == verdict) {
                lines.append(verdictText(verdict) + QStringLiteral(" \u2014 ") + change.text());
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ixo
