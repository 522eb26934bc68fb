#pragma once

#include "models/contract.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ixo {

// How a version of a contract was seen.
enum class HistorySource {
    loaded,       // "carregado": in a list read from the backend
    editedHere,   // "editado aqui": the answer to a save made here
    synced,       // "sincronização <alvo>": changed by a sync run of that target
    deletedHere,  // "excluído aqui": the last record before a deletion made here
};

// One recorded version, without its texts: what the list of versions shows.
struct HistoryEntry {
    qint64 versionId = 0;
    QDateTime seenAt;  // UTC
    HistorySource how = HistorySource::loaded;
    QString syncTarget;  // the target's name, for a sync
    bool active = true;

    // "carregado", "editado aqui", "sincronização pagamentos", "excluído aqui".
    QString howText() const;
    bool operator==(const HistoryEntry&) const = default;
};

// One recorded version with the contract as it was then, its texts exactly
// as received.
struct ContractVersion {
    HistoryEntry entry;
    Contract contract;
};

// The last version seen of each contract of a picker's entry, for reading
// it without the backend, and when its list was last read.
struct SeenContracts {
    QList<Contract> contracts;
    std::optional<QDateTime> listLoadedAt;
};

}  // namespace ixo
