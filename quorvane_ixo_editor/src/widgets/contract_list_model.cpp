#include "widgets/contract_list_model.h"

#include "widgets/search_text.h"

#include <QStringList>

#include <algorithm>
#include <utility>

namespace ixo {

namespace {

// Whether two texts are one shared text, not merely equal ones.
bool sameText(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}

// Whether `b` is a copy of the record `a`, field by field; no text is read,
// so a whole list is compared in a moment.
bool sameRecord(const Contract& a, const Contract& b) {
    return sameText(a.id, b.id) && sameText(a.name, b.name) &&
           sameText(a.pathOrOperation, b.pathOrOperation) && sameText(a.projectId, b.projectId) &&
           sameText(a.corporationId, b.corporationId) && sameText(a.repositoryId, b.repositoryId) &&
           a.requestShape.isSharedWith(b.requestShape) &&
           a.responseShape.isSharedWith(b.responseShape) && a.kind == b.kind &&
           a.source == b.source && a.active == b.active;
}

QString searchKeyOf(const Contract& contract) {
    return foldForSearch(contract.name) + QLatin1Char('\n') +
           foldForSearch(contract.pathOrOperation.value_or(QString()));
}

}  // namespace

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

ContractListModel::Change ContractListModel::setContracts(QList<Contract> contracts) {
    if (contracts.isSharedWith(_contracts) && contracts.size() == _contracts.size()) {
        return Change::None;
    }
    // Both lists are read without detaching them: each may be shared with
    // the page's.
    const QList<Contract>& shown = _contracts;
    const QList<Contract>& given = contracts;
    const qsizetype common = std::min(shown.size(), given.size());
    qsizetype same = 0;
    while (same < common && sameRecord(shown[same], given[same])) {
        ++same;
    }
    if (given.size() == shown.size()) {
        if (same == shown.size()) {
            // Kept, so that the next list shared with this one is known at once.
            _contracts = std::move(contracts);
            return Change::None;
        }
        if (applyReplaced(contracts, same)) {
            return Change::Rows;
        }
    } else if (given.size() > shown.size()) {
        // Rows added to none are a new list.
        if (same == shown.size() && !shown.isEmpty()) {
            ++_generation;
            const qsizetype first = shown.size();
            beginInsertRows({}, int(first), int(given.size()) - 1);
            _contracts = std::move(contracts);
            for (qsizetype row = first; row < _contracts.size(); ++row) {
                _searchKeys.append(searchKeyOf(std::as_const(_contracts)[row]));
            }
            endInsertRows();
            return Change::Rows;
        }
    } else if (applyRemoved(contracts, same)) {
        return Change::Rows;
    }

    ++_generation;
    beginResetModel();
    _contracts = std::move(contracts);
    _searchKeys.clear();
    _searchKeys.reserve(_contracts.size());
    for (const Contract& contract : std::as_const(_contracts)) {
        _searchKeys.append(searchKeyOf(contract));
    }
    endResetModel();
    return Change::Reset;
}

// One contract replaced where it stands: the rows from `from` on that are not
// the shown records all show that contract's id, before and after.
bool ContractListModel::applyReplaced(QList<Contract>& contracts, qsizetype from) {
    const QList<Contract>& shown = _contracts;
    const QList<Contract>& given = contracts;
    const QString id = shown[from].id;
    QList<qsizetype> rows;
    for (qsizetype row = from; row < shown.size(); ++row) {
        if (sameRecord(shown[row], given[row])) {
            continue;
        }
        if (shown[row].id != id || given[row].id != id) {
            return false;
        }
        rows.append(row);
    }
    ++_generation;
    _contracts = std::move(contracts);
    for (qsizetype row : std::as_const(rows)) {
        _searchKeys[row] = searchKeyOf(std::as_const(_contracts)[row]);
    }
    emitChanged(rows, {});
    return true;
}

// One contract removed: the given list is the shown one without some rows
// from `from` on, all of one id.
bool ContractListModel::applyRemoved(QList<Contract>& contracts, qsizetype from) {
    const QList<Contract>& shown = _contracts;
    const QList<Contract>& given = contracts;
    const QString id = shown[from].id;
    QList<qsizetype> rows;
    qsizetype next = from;
    for (qsizetype row = from; row < shown.size(); ++row) {
        if (next < given.size() && sameRecord(shown[row], given[next])) {
            ++next;
        } else if (shown[row].id == id) {
            rows.append(row);
        } else {
            return false;
        }
    }
    if (next != given.size()) {
        return false;
    }
    ++_generation;
    // Each run of removed rows goes in one step, the last run first, so that
    // the rows above it keep their numbers; the last step leaves the given list.
    qsizetype end = rows.size();
    while (end > 0) {
        qsizetype begin = end - 1;
        while (begin > 0 && rows[begin - 1] == rows[begin] - 1) {
            --begin;
        }
        const qsizetype first = rows[begin];
        const qsizetype count = end - begin;
        beginRemoveRows({}, int(first), int(first + count - 1));
        if (begin == 0) {
            _contracts = std::move(contracts);
        } else {
            _contracts.remove(first, count);
        }
        _searchKeys.remove(first, count);
        endRemoveRows();
        end = begin;
    }
    return true;
}

bool ContractListModel::setSelectedId(std::optional<QString> id) {
    if (id == _selectedId) {
        return false;
    }
    const std::optional<QString> previous = std::exchange(_selectedId, std::move(id));
    // Every row of either id: ids may repeat. Read without detaching, as in
    // setContracts().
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

// `rows` ascending; one signal per run of neighbouring rows.
void ContractListModel::emitChanged(const QList<qsizetype>& rows, const QList<int>& roles) {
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
