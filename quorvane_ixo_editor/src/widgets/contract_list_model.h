#pragma once

#include "models/contract.h"

#include <QAbstractListModel>
#include <QList>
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
    };

    explicit ContractListModel(QObject* parent = nullptr);

    // Resets the model unless `contracts` is the very list already shown.
    void setContracts(QList<Contract> contracts);
    const QList<Contract>& contracts() const { return _contracts; }
    void setSelectedId(std::optional<QString> id);
    const std::optional<QString>& selectedId() const { return _selectedId; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void emitChangedFor(const std::optional<QString>& id);

    QList<Contract> _contracts;
    std::optional<QString> _selectedId;
};

}  // namespace ixo
