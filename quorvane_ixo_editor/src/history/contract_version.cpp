/*
 * Gives a recorded version's origin as Portuguese text, adding the target's name for a sync.
 */
#include "history/contract_version.h"

namespace ixo {

QString HistoryEntry::howText() const {
    switch (how) {
        case HistorySource::loaded:
            return QStringLiteral("carregado");
        case HistorySource::editedHere:
            return QStringLiteral("editado aqui");
        case HistorySource::synced:
            return QStringLiteral("sincronização ") + syncTarget;
        // Shares the final return with numbers outside the enum, possible when cast from a column.
        case HistorySource::deletedHere:
            break;
    }
    return QStringLiteral("excluído aqui");
}

}  // namespace ixo
