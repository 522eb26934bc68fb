/*
 * Shows a list of contracts to Qt views as flat rows and keeps one folded search key per row
 * beside it. A change of the list arrives as the complete new list, for single-row changes with
 * the row that differs, and raises _generation, by which ContractFilterModel knows that its kept
 * matches are stale. Selection and change marks are held as ids rather than rows, so they survive
 * a new list and only signal their own role.
 */
#include "item_models/contract_list_model.h"

#include "search/search_text.h"

#include <QStringList>

#include <utility>

namespace ixo {

namespace {

// The newline keeps a match from running across the two fields: with name "ab" and path "cd", "bc"
// is not found.
QString searchKeyOf(const Contract& contract) {
    return foldForSearch(contract.name) + QLatin1Char('\n') +
           foldForSearch(contract.pathOrOperation.value_or(QString()));
}

}  // namespace

// A REST contract "GetUser" at "/users", without a project and introspected, gives "GetUser, REST,
// /users, comum, auto". Sources other than the two tested add no word.
QString ContractListModel::spokenText(const Contract& contract) {
    // The name, the kind its icon stands for, the path, then the words of the
    // badges the row paints (ContractRowDelegate::badgesOf) without the globe.
    QStringList words{contract.name, contract.kind == ContractKind::graphql
                                         ? QStringLiteral("GraphQL")
                                         : QStringLiteral("REST")};
    if (contract.pathOrOperation) {
        words.append(*contract.pathOrOperation);
    }
    if (!contract.projectId) {
        words.append(QStringLiteral("comum"));
    }
    if (contract.source == ContractSource::introspected) {
        words.append(QStringLiteral("auto"));
    } else if (contract.source == ContractSource::openapi) {
        words.append(QStringLiteral("API"));
    }
    return words.join(QStringLiteral(", "));
}

ContractListModel::ContractListModel(QObject* parent) : QAbstractListModel(parent) {}

void ContractListModel::setContracts(QList<Contract> contracts) {
    // Raised before any signal goes out: a filter that answers the signal compares generations and
    // would otherwise reuse matches of the old list.
    ++_generation;
    beginResetModel();
    _contracts = std::move(contracts);
    _searchKeys.clear();
    _searchKeys.reserve(_contracts.size());
    // Keys are complete before endResetModel(), since listeners may search as soon as it signals.
    for (const Contract& contract : std::as_const(_contracts)) {
        _searchKeys.append(searchKeyOf(contract));
    }
    endResetModel();
}

// `contracts` already holds the new contract at `row`, which may be the old row count to append.
// The key goes in at the same place, so keys and contracts stay parallel.
void ContractListModel::insertContract(QList<Contract> contracts, int row) {
    ++_generation;
    beginInsertRows({}, row, row);
    _contracts = std::move(contracts);
    _searchKeys.insert(row, searchKeyOf(std::as_const(_contracts)[row]));
    endInsertRows();
}

// `contracts` must have the same rows in the same order, apart from the one replaced. The signal
// names no roles, which tells views that all of them may have changed.
void ContractListModel::updateContract(QList<Contract> contracts, int row) {
    ++_generation;
    _contracts = std::move(contracts);
    _searchKeys[row] = searchKeyOf(std::as_const(_contracts)[row]);
    emit dataChanged(index(row), index(row));
}

// `contracts` is already without the contract; `row` is where it stood in the old list.
void ContractListModel::removeContract(QList<Contract> contracts, int row) {
    ++_generation;
    beginRemoveRows({}, row, row);
    _contracts = std::move(contracts);
    _searchKeys.remove(row);
    endRemoveRows();
}

bool ContractListModel::setSelectedId(std::optional<QString> id) {
    if (id == _selectedId) {
        return false;
    }
    // The old id is kept for the scan below, because its rows must be repainted as unselected.
    const std::optional<QString> previous = std::exchange(_selectedId, std::move(id));
    // Every row of either id: ids may repeat. Read without detaching: the
    // list is shared with the state's.
    const QList<Contract>& contracts = _contracts;
    QList<qsizetype> rows;
    for (qsizetype row = 0; row < contracts.size(); ++row) {
        const QString& rowId = contracts[row].id;
        if ((previous && rowId == *previous) || (_selectedId && rowId == *_selectedId)) {
            rows.append(row);
        }
    }
    emitChanged(rows, {SelectedRole});
    return true;
}

// The whole list is signalled once instead of working out which rows differ.
void ContractListModel::setChangedIds(QSet<QString> ids) {
    if (ids == _changedIds) {
        return;
    }
    _changedIds = std::move(ids);
    // With no rows there is no valid first or last index to signal.
    if (!_contracts.isEmpty()) {
        emit dataChanged(index(0), index(int(_contracts.size()) - 1), {ChangedRole});
    }
}

// Gives the first match when ids repeat, and -1 when there is none.
int ContractListModel::rowOf(const QString& id) const {
    for (int row = 0; row < _contracts.size(); ++row) {
        if (_contracts[row].id == id) {
            return row;
        }
    }
    return -1;
}

// `rows` ascending; one signal per run of neighbouring rows.
void ContractListModel::emitChanged(const QList<qsizetype>& rows, const QList<int>& roles) {
    // Rows 2, 3, 4 and 7 give two signals, 2 to 4 and 7 alone; an empty list gives none.
    qsizetype begin = 0;
    while (begin < rows.size()) {
        qsizetype end = begin + 1;
        while (end < rows.size() && rows[end] == rows[end - 1] + 1) {
            ++end;
        }
        emit dataChanged(index(int(rows[begin])), index(int(rows[end - 1])), roles);
        begin = end;
    }
}

int ContractListModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(_contracts.size());
}

QVariant ContractListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _contracts.size()) {
        return {};
    }
    const Contract& contract = _contracts[index.row()];
    switch (role) {
        case Qt::DisplayRole:
            return contract.name;
        case Qt::ToolTipRole:
            // The row may show both cut short.
            return contract.pathOrOperation
                       ? contract.name + QLatin1Char('\n') + *contract.pathOrOperation
                       : contract.name;
        case Qt::AccessibleTextRole:
            return spokenText(contract);
        case ContractRole:
            return QVariant::fromValue(contract);
        case RecordRole:
            // A pointer into the list, without a copy: it must not be kept past the next change of
            // the contracts, whereas ContractRole hands out a value of its own.
            return QVariant::fromValue(&contract);
        case SelectedRole:
            return _selectedId && contract.id == *_selectedId;
        case ChangedRole:
            return _changedIds.contains(contract.id);
        default:
            return {};
    }
}

}  // namespace ixo
