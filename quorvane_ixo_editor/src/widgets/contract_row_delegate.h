#pragma once

#include "models/contract.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <vector>

namespace ixo {

// Paints one row of the contract list: the kind icon, the name (wrapping
// where it may break; a word wider than its line is cut with an ellipsis),
// the "🌐 COMUM" and "AUTO"/"API" badges, the dim path cut with an ellipsis,
// and the highlight of the selected row. Rows are measured and painted only
// when the view asks, that is as they scroll into view. The view asks for a
// row's size again on every paint, so what measuring finds is kept: per row,
// for the width it was measured at, the height of the wrapped name, and once
// painted its lines and the path cut to the row; per badge, its width and
// laid-out text. A row's measures are forgotten when its contract changes,
// and all of them when the width, the application's font or the list
// changes; rows added or removed leave the others' measures in place.
class ContractRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ContractRowDelegate(QObject* parent = nullptr);

    // The badges a contract shows, in order.
    static QStringList badgesOf(const Contract& contract);
    static QString kindIconName(const Contract& contract);
    // The width of a contract's name in a row `width` pixels wide, beside
    // its badges, and the lines a name is drawn in at `width` pixels.
    int nameWidth(const Contract& contract, int width) const;
    static QStringList nameLines(const QString& name, int width);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How many rows were painted since the last reset (for measurements).
    qint64 paintedRows() const { return _painted; }
    void resetPaintedRows() { _painted = 0; }

    // How many rows of `model` have no measures kept for rows `width` wide:
    // what laying out all its rows would measure anew.
    qsizetype unmeasuredRows(const QAbstractItemModel* model, int width) const;

private:
    struct Geometry;
    struct NameLine {
        int start = 0;  // in the name
        int shown = 0;  // characters of the name the line shows
        QString text;   // those characters, and "…" when the line's word is cut
    };
    static int nameWidthBeside(int badgesWidth, int width);
    static QList<NameLine> breakName(const QString& name, const QFont& font, int width);
    static bool paintHighlightedName(QPainter* painter, const QString& name,
                                     const QList<NameLine>& lines, const QString& needle,
                                     const QRect& box);
    struct BadgeText {
        int width;  // of the badge, padding included
        QStaticText text;
    };
    Geometry layout(const QModelIndex& index, const Contract& contract, int width) const;
    const BadgeText& badgeText(const QString& badge) const;
    // The row's path cut to `width`; valid after layout() for the row.
    const QString& elidedPath(const QModelIndex& index, const QString& path, const QFont& font,
                              int width) const;
    // The row's name in lines of `width`; valid after layout() for the row.
    const QList<NameLine>& nameLinesOf(const QModelIndex& index, const QString& name,
                                       const QFont& font, int width) const;
    void useMeasuresOf(const QAbstractItemModel* model, int width) const;
    void forgetMeasures() const;
    void insertMeasures(int first, int last) const;
    void removeMeasures(int first, int last) const;

    mutable qint64 _painted = 0;

    // What measuring found, for `_measuredModel` at `_measuredWidth` with
    // `_measuredFont` as the application's font.
    mutable QPointer<const QAbstractItemModel> _measuredModel;
    mutable int _measuredWidth = -1;
    mutable QFont _measuredFont;
    struct RowMeasures {
        int nameHeight = 0;  // 0 when not measured yet
        bool nameBroken = false;
        bool pathElided = false;
        QList<NameLine> nameLines;
        QString elidedPath;
    };
    mutable std::vector<RowMeasures> _rows;  // by row
    mutable qsizetype _measuredRows = 0;     // of _rows, those with a nameHeight
    mutable QHash<QString, BadgeText> _badgeTexts;
    mutable int _pathHeight = -1;
};

}  // namespace ixo
