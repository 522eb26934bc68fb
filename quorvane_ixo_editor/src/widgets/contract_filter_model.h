#pragma once

#include <QSortFilterProxyModel>
#include <QString>

namespace ixo {

class ContractListModel;

// Narrows the contract list to the contracts whose name or path/operation
// contains the typed text, ignoring case and accents. The folded search keys
// are computed by the list model once per list, not per keystroke.
class ContractFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit ContractFilterModel(ContractListModel* source, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    const QString& filterText() const { return _text; }
    // The folded form of the filter text, empty when there is none.
    const QString& foldedFilter() const { return _folded; }

    // ContractListModel::MatchRole gives foldedFilter(); the other roles are
    // the list's.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ContractListModel* _source;
    QString _text;
    QString _folded;
};

}  // namespace ixo
