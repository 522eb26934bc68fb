#pragma once

#include "models/contract.h"
#include "shapes/shape_compare.h"

#include <QList>

namespace ixo {

// What changed in the shapes of a contract between two of its versions (a
// sync's before and after, two versions of its history), judged for its
// clients: the request's changes, then the response's.
struct ContractChanges {
    ShapeComparison request;
    ShapeComparison response;

    static ContractChanges between(const Contract& before, const Contract& after);

    qsizetype count() const { return request.count + response.count; }
    // How many break clients: what the change strip says of an updated contract.
    qsizetype breaking() const { return request.breaking + response.breaking; }
    qsizetype toCheck() const { return request.toCheck + response.toCheck; }
    // Every listed change, the request's first.
    QList<ShapeChange> changes() const { return request.changes + response.changes; }
    // Only those that break clients.
    QList<ShapeChange> breakingChanges() const;
    // One line per change, those that break clients first, then those to
    // check, then the rest: "quebra clientes — Response: $.total: número →
    // texto". Empty when nothing changed.
    QString listText() const;
};

}  // namespace ixo
