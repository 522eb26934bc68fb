#include "widgets/contract_list_model.h"

#include "widgets/search_text.h"

namespace ixo {

ContractListModel::ContractListModel(QObject* parent) : QAbstractListModel(parent) {}

bool ContractListModel::setContracts(QList<Contract> contracts) {
    if (contracts.isSharedWith(_contracts) && contracts.size() == _contracts.size()) {
        return false;
    }
    beginResetModel();
    _contracts = std::move(contracts);
    _searchKeys.clear();
    _searchKeys.reserve(_contracts.size());
    for (const Contract& contract : std::as_const(_contracts)) {
        _searchKeys.append(foldForSearch(contract.name) + QLatin1Char('\n') +
                           foldForSearch(contract.pathOrOperation.value_or(QString())));
    }
    endResetModel();
    return true;
}

bool ContractListModel::setSelectedId(std::optional<QString> id) {
    if (id == _selectedId) {
        return false;
    }
    const std::optional<QString> previous = std::exchange(_selectedId, std::move(id));
    emitChangedFor(previous);
    emitChangedFor(_selectedId);
    return true;
}

void ContractListModel::setChangedIds(QSet<QString> ids) {
    if (ids == _changedIds) {
        return;
    }
    _changedIds = std::move(ids);
    if (!_contracts.isEmpty()) {
        emit dataChanged(index(0), index(int(_contracts.size()) - 1), {ChangedRole});
    }
}

int ContractListModel::rowOf(const QString& id) const {
    for (int row = 0; row < _contracts.size(); ++row) {
        if (_contracts[row].id == id) {
            return row;
        }
    }
    return -1;
}

void ContractListModel::emitChangedFor(const std::optional<QString>& id) {
    if (!id) {
        return;
    }
    // Read without detaching: the list stays shared with the page's, which
    // is how setContracts() knows a redraw from a new list.
    const int row = rowOf(*id);
    if (row >= 0) {
        const QModelIndex at = index(row);
        emit dataChanged(at, at, {SelectedRole});
    }
}

int ContractListModel::rowCount(const QModelIndex& parent) const {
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
        case ContractRole:
            return QVariant::fromValue(contract);
        case SelectedRole:
            return _selectedId && contract.id == *_selectedId;
        case ChangedRole:
            return _changedIds.contains(contract.id);
        default:
            return {};
    }
}

}  // namespace ixo
