#pragma once

// The contracts the history kill test's recorder writes, round after round:
// each round one list of kRoundSize new contracts, whose texts say which
// they are, so that a reader can tell a whole version from a partial one.

#include "models/contract.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ixo::test {

constexpr int kRoundSize = 20;

inline QString roundContractId(qint64 round, int k) {
    return QStringLiteral("r%1-%2").arg(round).arg(k);
}

// Large enough to be compressed and to span pages of the database.
inline QByteArray roundShape(const QString& id) {
    QByteArray shape = "{\"id\": \"" + id.toUtf8() + "\", \"campos\": [";
    for (int i = 0; i < 200; ++i) {
        shape += (i ? ", " : "") + QByteArray("{\"c") + QByteArray::number(i) + "\": \"" +
                 id.toUtf8() + QByteArray::number(i * 7919 % 1000) + "\"}";
    }
    return shape + "]}\r\n";
}

inline Contract roundContract(qint64 round, int k) {
    Contract contract;
    contract.id = roundContractId(round, k);
    contract.projectId = QStringLiteral("p");
    contract.name = QStringLiteral("Contrato\u2028") + contract.id;
    contract.requestShape = ShapeText::fromUtf8(roundShape(contract.id + QStringLiteral("q")));
    contract.responseShape = ShapeText::fromUtf8(roundShape(contract.id));
    return contract;
}

inline QList<Contract> roundContracts(qint64 round) {
    QList<Contract> contracts;
    for (int k = 0; k < kRoundSize; ++k) {
        contracts.append(roundContract(round, k));
    }
    return contracts;
}

}  // namespace ixo::test
