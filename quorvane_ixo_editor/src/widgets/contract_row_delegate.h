#pragma once

#include "models/contract.h"

#include <QStyledItemDelegate>

namespace ixo {

// Paints one row of the contract list: the kind icon, the name (wrapping),
// the "🌐 COMUM" and "AUTO"/"API" badges, the dim path cut with an ellipsis,
// and the highlight of the selected row. Rows are measured and painted only
// when the view asks, that is as they scroll into view.
class ContractRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ContractRowDelegate(QObject* parent = nullptr);

    // The badges a contract shows, in order.
    static QStringList badgesOf(const Contract& contract);
    static QString kindIconName(const Contract& contract);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How many rows were painted since the last reset (for measurements).
    qint64 paintedRows() const { return _painted; }
    void resetPaintedRows() { _painted = 0; }

private:
    struct Geometry;
    Geometry layout(const Contract& contract, int width) const;

    mutable qint64 _painted = 0;
};

}  // namespace ixo
