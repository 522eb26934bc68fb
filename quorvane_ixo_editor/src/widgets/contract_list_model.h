#pragma once

#include "models/contract.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace ixo {

// The contracts of the editor's list as a model: one row per contract, in the
// order given. A list that differs from the shown one by one edit (a contract
// replaced where it stands, contracts appended, a contract removed) changes
// only those rows; any other list resets the model once. Changing the
// selected id repaints only the rows it concerns.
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

    // What setContracts() did to the rows.
    enum class Change {
        None,   // the same records in the same order
        Rows,   // some rows changed, came or went; the others stayed
        Reset,  // a new list
    };

    explicit ContractListModel(QObject* parent = nullptr);

    // The words a sighted user reads in the contract's row, in its order:
    // "Listar pedidos, REST, GET /api/orders, comum".
    static QString spokenText(const Contract& contract);

    // Rows are told apart by record, not by value: the page builds the list
    // after an edit from the shown one, so every contract it kept shares its
    // texts with the shown row, and a list decoded anew shares none. A row
    // whose id repeats is replaced or removed together with its namesakes.
    Change setContracts(QList<Contract> contracts);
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
    bool applyReplaced(QList<Contract>& contracts, qsizetype from);
    bool applyRemoved(QList<Contract>& contracts, qsizetype from);
    void emitChanged(const QList<qsizetype>& rows, const QList<int>& roles);

    QList<Contract> _contracts;
    QList<QString> _searchKeys;
    quint64 _generation = 0;
    std::optional<QString> _selectedId;
    QSet<QString> _changedIds;
};

}  // namespace ixo
