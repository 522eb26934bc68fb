#pragma once

#include "client/ixo_client.h"
#include "editor/sync_changes.h"

#include <QCoroTask>
#include <QList>
#include <QString>

namespace ixo {

// After a sync run: the examples of the contracts whose shapes it changed,
// read again and checked against the new shapes. An example that fitted the
// old shapes (or could not be checked against them) and does not fit the new
// ones no longer fits.
struct SyncExampleCheck {
    struct Misfit {
        QString contractId;
        QString contractName;
        QString exampleName;
    };

    // Requests under way at once.
    static constexpr int kAtATime = 3;
    // Contracts read at most; the run's first ones.
    static constexpr qsizetype kMostContracts = 100;

    QList<Misfit> misfits;
    int checked = 0;  // contracts whose examples were read
    int unread = 0;   // contracts whose examples could not be read

    // Never fails: a list that does not load counts in `unread`.
    static QCoro::Task<SyncExampleCheck> run(IxoClient client, SyncChanges changes);

    // "2 exemplos não conferem mais: a (Contrato), b (Outro)", each example a
    // link "contract:<id>" to its contract; empty when nothing was read.
    QString richText() const;
    QString plainText() const;
};

}  // namespace ixo
