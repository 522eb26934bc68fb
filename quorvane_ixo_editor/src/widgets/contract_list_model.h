#pragma once

#include "models/contract.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ixo {

// The contracts of the editor's list as a model: one row per contract, in the
// order given. Replacing the list resets the model once; changing the
// selected id repaints only the rows it concerns.
class ContractListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ContractRole = Qt::UserRole + 1,  // the Contract
        SelectedRole,                     // bool: the row's id is the selected id
        ChangedRole,                      // bool: the last sync run changed the contract
    };

    explicit ContractListModel(QObject* parent = nullptr);

    // Resets the model unless `contracts` is the very list already shown.
    // Both tell whether anything changed.
    bool setContracts(QList<Contract> contracts);
    const QList<Contract>& contracts() const { return _contracts; }
    bool setSelectedId(std::optional<QString> id);
    const std::optional<QString>& selectedId() const { return _selectedId; }
    // The ids that carry the mark of a change made by a sync run.
    void setChangedIds(QSet<QString> ids);

    // The folded name and path/operation of a row, as the filter compares them.
    const QString& searchKey(int row) const { return _searchKeys[row]; }
    // The source row of a contract id, or -1.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void emitChangedFor(const std::optional<QString>& id);

    QList<Contract> _contracts;
    QList<QString> _searchKeys;
    std::optional<QString> _selectedId;
    QSet<QString> _changedIds;
};

}  // namespace ixo
