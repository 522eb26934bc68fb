#pragma once

#include "models/contract.h"
#include "search/shape_excerpt.h"

#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QStyledItemDelegate>

#include <optional>
#include <vector>

namespace ixo {

// Paints one row of the contract list: the kind icon, the name (wrapping
// where it may break, a word wider than its line going on in the next; at
// most kNameLines lines, the last cut with an ellipsis when the name goes
// on), the "🌐 COMUM" and "AUTO"/"API" badges (beside the name, or on a line
// of their own under it when beside it the name would break inside a word or
// take more than kNameLines lines), the dim path cut with an ellipsis (around
// the filter's match, when the match would fall in the cut), and the
// highlight of the selected row. A contract the filter found only in a shape
// shows one more dim line: the shape's name and its text around the match,
// starting close enough to the match for the whole match to fit in the row.
// What a row paints is computed by rowLayout(), which paint() draws.
//
// Rows are measured and painted only when the view asks, that is as they
// scroll into view. The view asks for a row's size again on every paint, so
// what measuring finds is kept: per row, for the width it was measured at,
// its height and that of the name, and once painted the name's lines and the
// path cut to the row; per badge, its width and laid-out text. A row's
// measures are forgotten when its contract changes, and all of them when the
// width, the application's font or the list changes; rows added or removed
// leave the others' measures in place.
//
// What a row shows comes from the model's roles (ContractListModel::Role):
// the record, the selection, the mark of a sync run and the filter's text.
class ContractRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The most lines a name takes.
    static constexpr int kNameLines = 3;

    explicit ContractRowDelegate(QObject* parent = nullptr);

    // The list whose rows are painted, shown as it is or under a filter:
    // measures are kept per row of it and follow its changes. Set by the
    // view that shows it, before any row is measured.
    void setListModel(const QAbstractItemModel* model);

    // The badges a contract shows, in order.
    static QStringList badgesOf(const Contract& contract);
    static QString kindIconName(const Contract& contract);
    // The width of a contract's name in a row `width` pixels wide (beside
    // its badges, or the whole line when they go under it), and the lines a
    // name is drawn in at `width` pixels.
    int nameWidth(const Contract& contract, int width) const;
    static QStringList nameLines(const QString& name, int width);

    // A text as a row paints it, in the row's coordinates.
    struct PaintedText {
        QString text;  // as painted, with "…" where it is cut
        QRect box;     // where: its left edge, and the line it is drawn in
        // The characters of `text` shaded as the filter's match.
        int shadeStart = 0;
        int shadeLength = 0;
    };
    // What paint() paints for a row, and where.
    struct RowLayout {
        QList<PaintedText> name;    // one per line
        QList<PaintedText> badges;  // in order
        std::optional<PaintedText> path;
        bool pathMatched = false;  // the path, not the name, holds the match
        std::optional<PaintedText> excerpt;
    };
    // The row of `index` painted in `option.rect`.
    RowLayout rowLayout(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // How many rows of the list have no measures kept for rows `width`
    // wide: what laying out all its rows would measure anew.
    qsizetype unmeasuredRows(int width) const;

    // The excerpt line of a contract found only in a shape.
    using Excerpt = ShapeExcerpt;
    // The excerpt as painted in `width` pixels: the whole match where it
    // fits, after a few characters of the text before it, cut at its end.
    // Where the shape's name leaves too little room it is said in one word
    // ("Response: "), and a match wider than the row goes without it; the
    // match is where it lies in what is painted, its length cut with it.
    static Excerpt fitExcerpt(const Excerpt& excerpt, const QFont& font, int width);
    // The path as painted in `width` pixels: cut at its end, or, when the
    // folded `needle` matches it in the part so cut, at both ends around the
    // match, which then starts close to the left.
    static QString elidePath(const QString& path, const QString& needle, const QFont& font,
                             int width);

private:
    struct Geometry;
    struct NameLine {
        int start = 0;  // in the name
        int shown = 0;  // characters of the name the line shows
        QString text;   // those characters, and "…" when the line's word is cut
    };
    static int nameWidthBeside(int badgesWidth, int width);
    static QList<NameLine> breakName(const QString& name, const QFont& font, int width);
    // The name's lines as painted in `box`, the first match of the folded
    // `needle` shaded; empty when the name holds no match.
    static QList<PaintedText> shadedName(const QString& name, const QList<NameLine>& lines,
                                         const QString& needle, const QFont& font,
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
    // The steps of paint(), in the order they paint.
    static void paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                bool selected);
    static void paintKindIcon(QPainter* painter, const QRect& rect, const Contract& contract,
                              bool selected);
    static void paintName(QPainter* painter, const QList<PaintedText>& lines, bool selected);
    static void paintChangeMark(QPainter* painter, const QRect& rect);
    void paintBadges(QPainter* painter, const QList<PaintedText>& badges) const;
    static void paintPath(QPainter* painter, const PaintedText& path, bool matched);
    static void paintExcerpt(QPainter* painter, const PaintedText& excerpt);
    // The height the excerpt line adds to a row.
    int excerptHeight() const;

    void useMeasuresAt(int width) const;
    void forgetMeasures() const;
    void insertMeasures(int first, int last);
    void removeMeasures(int first, int last);
    void forgetRows(int first, int last);

    // The list, and what measuring found for it at `_measuredWidth` with
    // `_measuredFont` as the application's font.
    QPointer<const QAbstractItemModel> _list;
    mutable int _measuredWidth = -1;
    mutable QFont _measuredFont;
    struct RowMeasures {
        int nameHeight = 0;  // 0 when not measured yet
        // The row's, measured with the name; it shares a word with the
        // three marks below, so that keeping it makes no row larger.
        unsigned height : 29 = 0;
        unsigned nameBroken : 1 = false;
        unsigned pathElided : 1 = false;
        unsigned badgesBelow : 1 = false;
        QList<NameLine> nameLines;
        QString elidedPath;
    };
    mutable std::vector<RowMeasures> _rows;  // by row
    mutable qsizetype _measuredRows = 0;     // of _rows, those with a nameHeight
    mutable QHash<QString, BadgeText> _badgeTexts;
    mutable int _pathHeight = -1;
};

}  // namespace ixo
