#pragma once

#include "models/contract.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

namespace ixo {

// What a sync run changed in a contract list, found by comparing the list
// before the run with the list after it, by id: created (new ids), updated
// (same id, other fields; a reactivation counts here) and deactivated (active
// before, inactive after).
struct SyncChanges {
    QList<Contract> created;
    QList<Contract> updated;
    QList<Contract> deactivated;
    // Each updated contract as it was before the run, in the order of updated.
    QList<Contract> updatedBefore;

    static SyncChanges between(const QList<Contract>& before, const QList<Contract>& after);

    bool isEmpty() const { return created.isEmpty() && updated.isEmpty() && deactivated.isEmpty(); }
    QSet<QString> ids() const;
    // The updated contract of that id as it was before, and as it is after
    // the run; none when no updated contract has that id.
    std::optional<std::pair<Contract, Contract>> update(const QString& id) const;

    // The strip's text, with each name a link "contract:<id>" (names escaped):
    // "3 criados: a, b, c; 1 atualizado: d (2 quebram clientes); 0
    // desativados", an updated name saying how many of its shapes' changes
    // break clients, when any do.
    QString richText() const;
    // The same text without links.
    QString plainText() const;
};

}  // namespace ixo
