#include "item_models/contract_filter_model.h"

#include "item_models/contract_list_model.h"
#include "search/search_text.h"
#include "search/shape_excerpt.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace ixo {

namespace {

// Texts whose matches are kept: a word typed and taken back letter by letter.
constexpr qsizetype kKeptTexts = 24;
// Lists from this many rows on are searched on two threads.
constexpr int kSplitFrom = 8192;

}  // namespace

ContractFilterModel::ContractFilterModel(ContractListModel* source, QObject* parent)
    : QSortFilterProxyModel(parent), _source(source) {
    setSourceModel(source);
    // Rows keep the list's order; nothing is sorted.
    setDynamicSortFilter(false);
    // One thread, started at the first long search and kept while the model lives.
    _worker.setMaxThreadCount(1);
    _worker.setExpiryTimeout(-1);
}

void ContractFilterModel::setFilterText(const QString& text) {
    const QString folded = foldForSearch(text.trimmed());
    if (folded == _folded) {
        return;
    }
    _folded = folded;
    // One layout change rather than a signal per range of rows that come and
    // go: with many small ranges the view would lay itself out for each.
    invalidate();
}

const std::vector<ContractFilterModel::RowMatch>& ContractFilterModel::matches() const {
    if (_generation != _source->generation()) {
        _found.clear();
        _generation = _source->generation();
    }
    for (qsizetype i = _found.size() - 1; i >= 0; --i) {
        if (_found[i].folded == _folded) {
            if (i != _found.size() - 1) {
                _found.move(i, _found.size() - 1);
            }
            return _found.last().rows;
        }
    }
    // The longest kept text the new one holds: no other row can hold the new
    // text, nor any field before the one that text was found in; and where
    // the new text begins with it, no match starts before its match.
    const Found* narrowed = nullptr;
    for (const Found& found : std::as_const(_found)) {
        if (_folded.contains(found.folded) &&
            (!narrowed || found.folded.size() > narrowed->folded.size())) {
            narrowed = &found;
        }
    }
    const bool lengthened = narrowed && _folded.startsWith(narrowed->folded);
    const int rows = _source->rowCount();
    std::vector<RowMatch> matched(static_cast<std::size_t>(rows));
    const FoldedSearch search(_folded);
    const QList<Contract>& contracts = _source->contracts();
    const auto searchRows = [&](int first, int end) {
        for (int row = first; row < end; ++row) {
            RowMatch before{Match::nameOrPath, 0};
            if (narrowed) {
                before = narrowed->rows[std::size_t(row)];
                if (before.where == Match::none) {
                    continue;
                }
                if (!lengthened) {
                    before.at = 0;
                }
            }
            const Contract& contract = contracts[row];
            RowMatch& match = matched[std::size_t(row)];
            if (before.where == Match::nameOrPath && _source->searchKey(row).contains(_folded)) {
                match = {Match::nameOrPath, 0};
                continue;
            }
            if (before.where != Match::responseShape) {
                const ShapeText& shape = contract.requestShape;
                const qsizetype from = before.where == Match::requestShape ? before.at : 0;
                if (const FoldedSearch::Match found =
                        search.find(shape.utf8(), shape.isAscii(), from)) {
                    match = {Match::requestShape, quint32(found.start)};
                    continue;
                }
            }
            const ShapeText& shape = contract.responseShape;
            const qsizetype from = before.where == Match::responseShape ? before.at : 0;
            if (const FoldedSearch::Match found =
                    search.find(shape.utf8(), shape.isAscii(), from)) {
                match = {Match::responseShape, quint32(found.start)};
            }
        }
    };
    // A long list is searched in two halves at once, the second on the kept
    // worker; each writes only its own rows. When the worker has not begun
    // its half by the time this thread is done with the first (no thread
    // could be made, or it was slow to wake), this thread takes it back.
    if (rows >= kSplitFrom && QThread::idealThreadCount() > 1) {
        QSemaphore secondHalfDone;
        const std::unique_ptr<QRunnable> secondHalf(QRunnable::create([&] {
            searchRows(rows / 2, rows);
            secondHalfDone.release();
        }));
        secondHalf->setAutoDelete(false);
        _worker.start(secondHalf.get());
        searchRows(0, rows / 2);
        if (_worker.tryTake(secondHalf.get())) {
            secondHalf->run();
        }
        secondHalfDone.acquire();
    } else {
        searchRows(0, rows);
    }
    if (_found.size() == kKeptTexts) {
        _found.removeFirst();
    }
    _found.append(Found{_folded, std::move(matched)});
    return _found.last().rows;
}

ContractFilterModel::Match ContractFilterModel::matchOf(int sourceRow) const {
    if (_folded.isEmpty()) {
        return Match::none;
    }
    const std::vector<RowMatch>& rows = matches();
    return sourceRow >= 0 && std::size_t(sourceRow) < rows.size()
               ? rows[std::size_t(sourceRow)].where
               : Match::none;
}

qsizetype ContractFilterModel::keptBytes() const {
    qsizetype bytes = 0;
    for (const Found& found : std::as_const(_found)) {
        bytes += qsizetype(found.rows.capacity() * sizeof(RowMatch)) +
                 found.folded.capacity() * qsizetype(sizeof(QChar));
    }
    return bytes;
}

QVariant ContractFilterModel::data(const QModelIndex& index, int role) const {
    if (role == ContractListModel::MatchRole) {
        return _folded;
    }
    if (role == ContractListModel::ShapeMatchRole) {
        return int(matchOf(mapToSource(index).row()));
    }
    if (role == Qt::AccessibleTextRole) {
        // The excerpt's line is read after the rest of the row, as shown.
        const int row = mapToSource(index).row();
        const Match match = matchOf(row);
        QString spoken = QSortFilterProxyModel::data(index, role).toString();
        if (match == Match::requestShape || match == Match::responseShape) {
            const Contract& contract = _source->contracts()[row];
            const bool request = match == Match::requestShape;
            const ShapeExcerpt excerpt = shapeExcerpt(
                request ? QStringLiteral("Request shape") : QStringLiteral("Response shape"),
                (request ? contract.requestShape : contract.responseShape).utf8(), _folded);
            if (!excerpt.text.isEmpty()) {
                spoken += QStringLiteral(", ") + excerpt.text;
            }
        }
        return spoken;
    }
    return QSortFilterProxyModel::data(index, role);
}

bool ContractFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return _folded.isEmpty() || matchOf(sourceRow) != Match::none;
}

}  // namespace ixo
