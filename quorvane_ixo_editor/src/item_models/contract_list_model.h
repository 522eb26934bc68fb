#pragma once

#include "models/contract.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ixo {

// The contracts of the editor's list as a model: one row per contract, in the
// order given. A new list resets the model; an edit that the editor's state
// tells (a contract inserted, replaced or removed at a row) changes that row
// alone. Changing the selected id repaints only the rows it concerns.
class ContractListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What a row gives, besides its name (Qt::DisplayRole), its tooltip and
    // what a screen reader says of it (Qt::AccessibleTextRole, spokenText()).
    enum Role {
        ContractRole = Qt::UserRole + 1,  // the Contract
        SelectedRole,                     // bool: the row's id is the selected id
        ChangedRole,                      // bool: the last sync run changed the contract
        // const Contract*: the row's record itself, without a copy; valid
        // until the list changes, so for reading at once (painting a row).
        RecordRole,
        // QString: the folded filter text a row's name or path matched;
        // given by the filter over the list, empty when nothing filters.
        MatchRole,
        // int: where the row matched the filter (ContractFilterModel::Match);
        // given by the filter over the list.
        ShapeMatchRole,
    };

    explicit ContractListModel(QObject* parent = nullptr);

    // The words a sighted user reads in the contract's row, in its order:
    // "Listar pedidos, REST, GET /api/orders, comum".
    static QString spokenText(const Contract& contract);

    // A new list.
    void setContracts(QList<Contract> contracts);
    // `contracts` is the list once one row changed: a contract inserted at
    // `row`, the one at `row` replaced, or the one at `row` removed. Shared
    // with the state's list, so the model holds no copy of its own.
    void insertContract(QList<Contract> contracts, int row);
    void updateContract(QList<Contract> contracts, int row);
    void removeContract(QList<Contract> contracts, int row);
    const QList<Contract>& contracts() const { return _contracts; }
    bool setSelectedId(std::optional<QString> id);
    const std::optional<QString>& selectedId() const { return _selectedId; }
    // The ids that carry the mark of a change made by a sync run.
    void setChangedIds(QSet<QString> ids);

    // The folded name and path/operation of a row, as the filter compares them.
    const QString& searchKey(int row) const { return _searchKeys[row]; }
    // Counts the changes of the list's records: what was found in them
    // holds while it stays the same.
    quint64 generation() const { return _generation; }
    // The source row of a contract id, or -1.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void emitChanged(const QList<qsizetype>& rows, const QList<int>& roles);

    QList<Contract> _contracts;
    QList<QString> _searchKeys;
    quint64 _generation = 0;
    std::optional<QString> _selectedId;
    QSet<QString> _changedIds;
};

}  // namespace ixo
