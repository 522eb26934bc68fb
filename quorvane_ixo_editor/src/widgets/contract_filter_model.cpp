#include "widgets/contract_filter_model.h"

#include "widgets/contract_list_model.h"
#include "widgets/search_text.h"

namespace ixo {

ContractFilterModel::ContractFilterModel(ContractListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), _source(source) {
    setSourceModel(source);
    // Rows keep the list's order; nothing is sorted.
    setDynamicSortFilter(false);
}

void ContractFilterModel::setFilterText(const QString& text) {
    const QString folded = foldForSearch(text.trimmed());
    _text = text;
    if (folded == _folded) {
        return;
    }
    _folded = folded;
    // One layout change rather than a signal per range of rows that come and
    // go: with many small ranges the view would lay itself out for each.
    invalidate();
}

QVariant ContractFilterModel::data(const QModelIndex& index, int role) const {
    if (role == ContractListModel::MatchRole) {
        return _folded;
    }
    return QSortFilterProxyModel::data(index, role);
}

bool ContractFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return _folded.isEmpty() || _source->searchKey(sourceRow).contains(_folded);
}

}  // namespace ixo
