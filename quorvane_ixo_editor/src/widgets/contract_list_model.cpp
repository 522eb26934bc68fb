#include "widgets/contract_list_model.h"

namespace ixo {

ContractListModel::ContractListModel(QObject* parent) : QAbstractListModel(parent) {}

void ContractListModel::setContracts(QList<Contract> contracts) {
    if (contracts.isSharedWith(_contracts) && contracts.size() == _contracts.size()) {
        return;
    }
    beginResetModel();
    _contracts = std::move(contracts);
    endResetModel();
}

void ContractListModel::setSelectedId(std::optional<QString> id) {
    if (id == _selectedId) {
        return;
    }
    const std::optional<QString> previous = std::exchange(_selectedId, std::move(id));
    emitChangedFor(previous);
    emitChangedFor(_selectedId);
}

void ContractListModel::emitChangedFor(const std::optional<QString>& id) {
    if (!id) {
        return;
    }
    for (int row = 0; row < _contracts.size(); ++row) {
        if (_contracts[row].id == *id) {
            const QModelIndex at = index(row);
            emit dataChanged(at, at, {SelectedRole});
        }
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
        default:
            return {};
    }
}

}  // namespace ixo
