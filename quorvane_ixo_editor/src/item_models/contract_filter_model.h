#pragma once

#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <vector>

namespace ixo {

class ContractListModel;

// Narrows the contract list to the contracts whose name, path/operation,
// request shape or response shape contains the typed text, ignoring case and
// accents. The folded names and paths are made by the list model once per
// list; the shapes are read as they are kept (UTF-8), folded while read.
//
// Each text typed is looked for in every row once, and what it found is kept
// for the last few texts of the list: a text that holds one of them (the
// next keystroke) is looked for only in the rows that one found, from the
// field it was found in (and when it begins with it, from where it was
// found), and a text typed before (a keystroke taken back) is found at once.
// A long list is searched in two halves at once, the second on a worker
// thread the model keeps.
class ContractFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    // Where a contract matched first, in this order.
    enum class Match : std::uint8_t { none, nameOrPath, requestShape, responseShape };

    explicit ContractFilterModel(ContractListModel* source, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    // The folded form of the filter text, empty when there is none.
    const QString& foldedFilter() const { return _folded; }

    // Where the contract of a row of the list matched the filter; none when
    // nothing filters.
    Match matchOf(int sourceRow) const;

    // ContractListModel::MatchRole gives foldedFilter() and ShapeMatchRole
    // the Match of the row as an int; the other roles are the list's.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // What the texts kept for narrowing hold, in bytes.
    qsizetype keptBytes() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // Where a row matched first: the field, and in a shape the byte the
    // match starts at.
    struct RowMatch {
        Match where = Match::none;
        quint32 at = 0;
    };
    struct Found {
        QString folded;
        std::vector<RowMatch> rows;  // by row of the list
    };
    // The matches of the filter text for the list as it is now.
    const std::vector<RowMatch>& matches() const;

    ContractListModel* _source;
    QString _folded;
    // Most recent last; valid for the list's generation `_generation`.
    mutable QList<Found> _found;
    mutable quint64 _generation = 0;
    // Searches the second half of a long list.
    mutable QThreadPool _worker;
};

}  // namespace ixo
