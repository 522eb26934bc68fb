#include "widgets/contract_row_delegate.h"

#include "item_models/contract_filter_model.h"
#include "item_models/contract_list_model.h"
#include "search/search_text.h"

#include "badge.h"
#include "icons.h"
#include "text_style.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <QTextLayout>

#include <cmath>

namespace ixo {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kIcon = 20;
constexpr int kGap = 12;
constexpr int kBadgeGap = 6;
constexpr int kBadgePadX = 6;
constexpr int kBadgeHeight = 18;
// Between a name and the badges on the line under it.
constexpr int kBadgeLineGap = 4;
constexpr int kPathGap = 2;

const QString kCommonBadge = QStringLiteral("\U0001F310 COMUM");

// The row of the list model behind a row of the view, which may show the
// filter over it: measures are kept per row of the list, so filtering keeps
// them.
QModelIndex listIndex(const QModelIndex& index) {
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
        return proxy->mapToSource(index);
    }
    return index;
}

// Whether the filter the view shows found the row's contract only in a shape.
int shapeMatchOf(const QModelIndex& index) {
    return index.data(ContractListModel::ShapeMatchRole).toInt();
}

bool isShapeMatch(const QModelIndex& index) {
    const int match = shapeMatchOf(index);
    return match == int(ContractFilterModel::Match::requestShape) ||
           match == int(ContractFilterModel::Match::responseShape);
}

const Contract& recordAt(const QModelIndex& row) {
    return *row.data(ContractListModel::RecordRole).value<const Contract*>();
}

// Where the text of a row painted in `rect` starts: beside the kind icon.
QPoint textOrigin(const QRect& rect) {
    return {rect.left() + kPadX + kIcon + kGap, rect.top() + kPadY};
}

// The name as one paragraph of a text layout: a line feed breaks the line
// and a carriage return is a blank, as when drawn by QPainter::drawText().
QString paragraphOf(const QString& name) {
    if (!name.contains(QLatin1Char('\n')) && !name.contains(QLatin1Char('\r'))) {
        return name;
    }
    QString text = name;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// Lays the name out in lines of `width`, broken where the text lets it break.
// A word wider than the width keeps a line of its own and overflows it.
void breakLines(QTextLayout& layout, int width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
    }
    layout.endLayout();
}

// From one line of the name to the next, in whole pixels, as drawText()
// steps through wrapped text.
int linePitch(const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

// The height of `lines` lines of the name, as painted.
// Whether a line of a laid-out name holds a word wider than the line.
bool cutsAWord(const QTextLayout& layout, int width) {
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (layout.lineAt(i).naturalTextWidth() > width) {
            return true;
        }
    }
    return false;
}

int heightOfLines(const QFont& font, int lines) {
    return (std::max(lines, 1) - 1) * linePitch(font) +
           int(std::ceil(QFontMetricsF(font).height()));
}

// Draws `text` in one line at `at` with the characters [from, from + length)
// shaded.
void drawShaded(QPainter* painter, const QString& text, int from, int length, QPoint at,
                int width) {
    QTextLayout layout(text, painter->font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    from = std::clamp(from, 0, int(text.size()));
    length = std::clamp(length, 0, int(text.size()) - from);
    if (length > 0) {
        QTextCharFormat shade;
        shade.setBackground(ui::Theme::withAlpha(ui::Theme::colors().primary, 0.35));
        layout.setFormats({QTextLayout::FormatRange{from, length, shade}});
    }
    layout.beginLayout();
    layout.createLine().setLineWidth(width);
    layout.endLayout();
    layout.draw(painter, at);
}

// How many characters two texts begin with alike.
int commonStart(const QString& a, const QString& b) {
    int n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) {
        ++n;
    }
    return n;
}

QColor badgeHue(const QString& text) {
    return QColor::fromRgba(text == kCommonBadge ? ui::Badge::kTeal : ui::Badge::kBlue);
}

}  // namespace

// Draws the name's lines in `box` with the first match of the folded `needle`
// shaded; false (and nothing drawn) when the name holds no match.
bool ContractRowDelegate::paintHighlightedName(QPainter* painter, const QString& name,
                                               const QList<NameLine>& lines, const QString& needle,
                                               const QRect& box) {
    const FoldedText folded = foldWithOrigins(name);
    const qsizetype at = folded.folded.indexOf(needle);
    if (at < 0) {
        return false;
    }
    const int start = folded.origin[at];
    const int end = folded.origin[at + needle.size() - 1] + 1;
    QTextCharFormat shade;
    shade.setBackground(ui::Theme::withAlpha(ui::Theme::colors().primary, 0.35));
    const int pitch = linePitch(painter->font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    const QString paragraph = paragraphOf(name);
    for (int i = 0; i < lines.size(); ++i) {
        const NameLine& line = lines[i];
        QString text = line.text;
        int from = std::max(start, line.start) - line.start;
        int to = std::min(end, line.start + line.shown) - line.start;
        // A word cut short whose cut part holds the match is cut before the
        // match as well, so that the match shows.
        const int lineEnd = i + 1 < lines.size() ? lines[i + 1].start : int(paragraph.size());
        if (start >= line.start && start < lineEnd && end > line.start + line.shown &&
            line.start + line.shown < lineEnd) {
            const int first = std::max(line.start, start - 4);
            const QString around = QChar(0x2026) + paragraph.mid(first, lineEnd - first);
            text = QFontMetrics(painter->font()).elidedText(around, Qt::ElideRight, box.width());
            from = 1 + start - first;
            to = std::min(1 + end - first, commonStart(text, around));
        }
        QTextLayout layout(text, painter->font());
        layout.setTextOption(option);
        if (from < to) {
            layout.setFormats({QTextLayout::FormatRange{from, to - from, shade}});
        }
        layout.beginLayout();
        layout.createLine().setLineWidth(box.width());
        layout.endLayout();
        layout.draw(painter, QPointF(box.x(), box.y() + i * pitch));
    }
    return true;
}

QString ContractRowDelegate::elidePath(const QString& path, const QString& needle,
                                       const QFont& font, int width) {
    const QFontMetrics metrics(font);
    const QString elided = metrics.elidedText(path, Qt::ElideRight, width);
    if (needle.isEmpty() || elided == path) {
        return elided;
    }
    const FoldedText folded = foldWithOrigins(path);
    const qsizetype at = folded.folded.indexOf(needle);
    if (at < 0) {
        return elided;
    }
    const int start = folded.origin[at];
    const int end = folded.origin[at + needle.size() - 1] + 1;
    // The ellipsis at the end stands for at least one character.
    if (end <= commonStart(elided, path)) {
        return elided;
    }
    // A few characters before the match, so that it is read in its place.
    const int from = std::max(0, start - 4);
    return metrics.elidedText(QChar(0x2026) + path.mid(from), Qt::ElideRight, width);
}

struct ContractRowDelegate::Geometry {
    QStringList badges;
    QList<int> badgeWidths;
    int badgesWidth = 0;
    // The badges take a line of their own under the name when beside it
    // they would cut a word of the name short.
    bool badgesBelow = false;
    int nameWidth = 0;
    int nameHeight = 0;  // the badges' line included when they are below
    int pathHeight = 0;
    int height = 0;
};

ContractRowDelegate::ContractRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QStringList ContractRowDelegate::badgesOf(const Contract& contract) {
    QStringList badges;
    if (!contract.projectId) {
        badges.append(kCommonBadge);
    }
    if (contract.source == ContractSource::introspected) {
        badges.append(QStringLiteral("AUTO"));
    } else if (contract.source == ContractSource::openapi) {
        badges.append(QStringLiteral("API"));
    }
    return badges;
}

QString ContractRowDelegate::kindIconName(const Contract& contract) {
    return contract.kind == ContractKind::graphql ? QStringLiteral("hub") : QStringLiteral("http");
}

void ContractRowDelegate::forgetMeasures() const {
    _rows.clear();
    _measuredRows = 0;
    _badgeTexts.clear();
    _pathHeight = -1;
}

// Rows added: the others keep their measures, moved along.
void ContractRowDelegate::insertMeasures(int first, int last) {
    const qsizetype count = last - first + 1;
    if (!_list || first > qsizetype(_rows.size()) ||
        qsizetype(_rows.size()) + count != _list->rowCount()) {
        forgetMeasures();
        return;
    }
    _rows.insert(_rows.begin() + first, count, RowMeasures{});
}

// Rows removed: the others keep their measures, moved along.
void ContractRowDelegate::removeMeasures(int first, int last) {
    const qsizetype count = last - first + 1;
    if (!_list || last >= qsizetype(_rows.size()) ||
        qsizetype(_rows.size()) - count != _list->rowCount()) {
        forgetMeasures();
        return;
    }
    const auto from = _rows.begin() + first;
    _measuredRows -= std::count_if(from, from + count,
                                   [](const RowMeasures& row) { return row.nameHeight != 0; });
    _rows.erase(from, from + count);
}

// Rows whose contract changed are measured anew.
void ContractRowDelegate::forgetRows(int first, int last) {
    for (int row = std::max(0, first); row <= last && row < int(_rows.size()); ++row) {
        if (_rows[row].nameHeight != 0) {
            --_measuredRows;
        }
        _rows[row] = {};
    }
}

void ContractRowDelegate::setListModel(const QAbstractItemModel* model) {
    if (model == _list) {
        return;
    }
    if (_list) {
        disconnect(_list, nullptr, this, nullptr);
    }
    forgetMeasures();
    _list = model;
    if (!model) {
        return;
    }
    const auto forget = [this] { forgetMeasures(); };
    connect(model, &QAbstractItemModel::modelReset, this, forget);
    connect(model, &QAbstractItemModel::layoutChanged, this, forget);
    connect(model, &QAbstractItemModel::rowsMoved, this, forget);
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { insertMeasures(first, last); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { removeMeasures(first, last); });
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                // The selection and the marks of a sync run leave the measures.
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) ||
                    roles.contains(ContractListModel::ContractRole) ||
                    roles.contains(ContractListModel::RecordRole)) {
                    forgetRows(from.row(), to.row());
                }
            });
}

qsizetype ContractRowDelegate::unmeasuredRows(int width) const {
    const qsizetype rows = _list ? _list->rowCount() : 0;
    if (width != _measuredWidth || QApplication::font() != _measuredFont ||
        qsizetype(_rows.size()) != rows) {
        return rows;
    }
    return rows - _measuredRows;
}

// Keeps what was measured only while it still holds: for the same rows, at
// the same width and with the same font.
void ContractRowDelegate::useMeasuresAt(int width) const {
    const QFont font = QApplication::font();
    if (width != _measuredWidth || font != _measuredFont) {
        forgetMeasures();
        _measuredWidth = width;
        _measuredFont = font;
    }
    if (_list && int(_rows.size()) != _list->rowCount()) {
        _rows.assign(_list->rowCount(), {});
        _measuredRows = 0;
    }
}

// A badge's text is shaped once: its emoji comes from a colour font whose
// glyph image is decoded again each time text holding it is shaped.
const ContractRowDelegate::BadgeText& ContractRowDelegate::badgeText(const QString& badge) const {
    auto found = _badgeTexts.constFind(badge);
    if (found == _badgeTexts.cend()) {
        const QFont font = ui::textFont(ui::TextStyle::LabelSmall);
        BadgeText text{QFontMetrics(font).horizontalAdvance(badge) + 2 * kBadgePadX,
                       QStaticText(badge)};
        text.text.setTextFormat(Qt::PlainText);
        text.text.prepare(QTransform(), font);
        found = _badgeTexts.insert(badge, std::move(text));
    }
    return *found;
}

ContractRowDelegate::Geometry ContractRowDelegate::layout(const QModelIndex& index,
                                                          const Contract& contract,
                                                          int width) const {
    Q_ASSERT(index.model() == _list);
    useMeasuresAt(width);
    Geometry g;
    g.badges = badgesOf(contract);
    for (const QString& badge : std::as_const(g.badges)) {
        const int w = badgeText(badge).width;
        g.badgeWidths.append(w);
        g.badgesWidth += kBadgeGap + w;
    }
    g.nameWidth = nameWidthBeside(g.badgesWidth, width);
    RowMeasures& measures = _rows[index.row()];
    if (measures.nameHeight == 0) {
        const QFont font = ui::textFont(ui::TextStyle::Body);
        QTextLayout name(paragraphOf(contract.name), font);
        breakLines(name, g.nameWidth);
        measures.badgesBelow = !g.badges.isEmpty() && cutsAWord(name, g.nameWidth);
        if (measures.badgesBelow) {
            QTextLayout alone(paragraphOf(contract.name), font);
            breakLines(alone, nameWidthBeside(0, width));
            measures.nameHeight =
                heightOfLines(font, alone.lineCount()) + kBadgeLineGap + kBadgeHeight;
        } else {
            measures.nameHeight = std::max(heightOfLines(font, name.lineCount()), kBadgeHeight);
        }
        ++_measuredRows;
    }
    g.badgesBelow = measures.badgesBelow;
    if (g.badgesBelow) {
        g.nameWidth = nameWidthBeside(0, width);
    }
    g.nameHeight = measures.nameHeight;
    if (contract.pathOrOperation) {
        g.pathHeight = excerptHeight();
    }
    g.height = std::max(kIcon, g.nameHeight + g.pathHeight) + 2 * kPadY;
    _rows[index.row()].height = unsigned(g.height);
    return g;
}

const QString& ContractRowDelegate::elidedPath(const QModelIndex& index, const QString& path,
                                               const QFont& font, int width) const {
    RowMeasures& row = _rows[index.row()];
    if (!row.pathElided) {
        row.elidedPath = QFontMetrics(font).elidedText(path, Qt::ElideRight, width);
        row.pathElided = true;
    }
    return row.elidedPath;
}

// The excerpt's line is as high as the path's.
int ContractRowDelegate::excerptHeight() const {
    if (_pathHeight < 0) {
        _pathHeight = kPathGap + QFontMetrics(ui::textFont(ui::TextStyle::BodySmall)).height();
    }
    return _pathHeight;
}

int ContractRowDelegate::nameWidthBeside(int badgesWidth, int width) {
    return std::max(40, width - 2 * kPadX - kIcon - kGap - badgesWidth);
}

int ContractRowDelegate::nameWidth(const Contract& contract, int width) const {
    int badgesWidth = 0;
    for (const QString& badge : badgesOf(contract)) {
        badgesWidth += kBadgeGap + badgeText(badge).width;
    }
    const int beside = nameWidthBeside(badgesWidth, width);
    if (badgesWidth == 0) {
        return beside;
    }
    QTextLayout name(paragraphOf(contract.name), ui::textFont(ui::TextStyle::Body));
    breakLines(name, beside);
    return cutsAWord(name, beside) ? nameWidthBeside(0, width) : beside;
}

QList<ContractRowDelegate::NameLine> ContractRowDelegate::breakName(const QString& name,
                                                                    const QFont& font, int width) {
    const QString text = paragraphOf(name);
    QTextLayout layout(text, font);
    breakLines(layout, width);
    const QFontMetrics metrics(font);
    QList<NameLine> lines;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        NameLine shown{line.textStart(), line.textLength(),
                       text.mid(line.textStart(), line.textLength())};
        if (line.naturalTextWidth() > width) {
            // A word that cannot break: as much of it as fits, and the sign
            // that it goes on.
            const QString elided = metrics.elidedText(shown.text, Qt::ElideRight, width);
            qsizetype kept = 0;
            while (kept < elided.size() && kept < shown.text.size() &&
                   elided[kept] == shown.text[kept]) {
                ++kept;
            }
            shown.shown = int(kept);
            shown.text = elided;
        }
        lines.append(std::move(shown));
    }
    if (lines.isEmpty()) {
        lines.append(NameLine{});
    }
    return lines;
}

QStringList ContractRowDelegate::nameLines(const QString& name, int width) {
    QStringList texts;
    for (const NameLine& line : breakName(name, ui::textFont(ui::TextStyle::Body), width)) {
        texts.append(line.text);
    }
    return texts;
}

const QList<ContractRowDelegate::NameLine>& ContractRowDelegate::nameLinesOf(
    const QModelIndex& index, const QString& name, const QFont& font, int width) const {
    RowMeasures& row = _rows[index.row()];
    if (!row.nameBroken) {
        row.nameLines = breakName(name, font, width);
        row.nameBroken = true;
    }
    return row.nameLines;
}

QSize ContractRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Rows take the viewport's width, so the name wraps where the row ends.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 280);
    const QModelIndex row = listIndex(index);
    Q_ASSERT(row.model() == _list);
    useMeasuresAt(width);
    // The line of a match found only in a shape.
    const int excerpt = isShapeMatch(index) ? excerptHeight() : 0;
    // A row measured before is not read again: the view asks on every paint.
    if (const int height = int(_rows[row.row()].height)) {
        return {width, height + excerpt};
    }
    return {width, layout(row, recordAt(row), width).height + excerpt};
}

void ContractRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QModelIndex row = listIndex(index);
    const Contract& contract = recordAt(row);
    const QRect& rect = option.rect;
    const Geometry g = layout(row, contract, rect.width());
    const bool selected = row.data(ContractListModel::SelectedRole).toBool();
    // The filter's text, read from the model the view shows.
    const QString needle = index.data(ContractListModel::MatchRole).toString();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, option, selected);
    paintKindIcon(painter, rect, contract, selected);
    const bool nameMatched = paintName(painter, rect, row, contract, g, needle, selected);
    if (row.data(ContractListModel::ChangedRole).toBool()) {
        paintChangeMark(painter, rect);
    }
    paintBadges(painter, rect, g);
    const int match = needle.isEmpty() ? 0 : shapeMatchOf(index);
    if (contract.pathOrOperation) {
        // Found in the row, not in the name: found in the path.
        paintPath(painter, rect, row, *contract.pathOrOperation, g, needle,
                  match == int(ContractFilterModel::Match::nameOrPath) && !nameMatched);
    }
    if (isShapeMatch(index)) {
        paintExcerpt(painter, rect, contract, g, needle, match);
    }
    painter->restore();
}

// The highlight of the selected row, or the shade of the row under the mouse.
void ContractRowDelegate::paintBackground(QPainter* painter, const QStyleOptionViewItem& option,
                                          bool selected) {
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (!selected && !hovered) {
        return;
    }
    const ui::ColorScheme& colors = ui::Theme::colors();
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect.adjusted(4, 2, -4, -2)), 10, 10);
    painter->fillPath(
        path, selected ? colors.secondaryContainer : ui::Theme::withAlpha(colors.onSurface, 0.06));
}

void ContractRowDelegate::paintKindIcon(QPainter* painter, const QRect& rect,
                                        const Contract& contract, bool selected) {
    const ui::ColorScheme& colors = ui::Theme::colors();
    ui::icon(kindIconName(contract), selected ? colors.onSecondaryContainer : colors.primary)
        .paint(painter, QRect(rect.left() + kPadX, rect.top() + kPadY, kIcon, kIcon));
}

bool ContractRowDelegate::paintName(QPainter* painter, const QRect& rect, const QModelIndex& row,
                                    const Contract& contract, const Geometry& g,
                                    const QString& needle, bool selected) const {
    const ui::ColorScheme& colors = ui::Theme::colors();
    const QFont font = ui::textFont(ui::TextStyle::Body);
    painter->setFont(font);
    painter->setPen(selected ? colors.onSecondaryContainer : colors.onSurface);
    const QPoint at = textOrigin(rect);
    const QList<NameLine>& lines = nameLinesOf(row, contract.name, font, g.nameWidth);
    if (!needle.isEmpty() && paintHighlightedName(painter, contract.name, lines, needle,
                                                  QRect(at, QSize(g.nameWidth, g.nameHeight)))) {
        return true;
    }
    // The lines as measured: each within the name's width, none below the
    // name's height.
    const int pitch = linePitch(font);
    for (int i = 0; i < lines.size(); ++i) {
        painter->drawText(QRect(at.x(), at.y() + i * pitch, g.nameWidth, pitch),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, lines[i].text);
    }
    return false;
}

// The mark of a contract that the last sync run created or changed.
void ContractRowDelegate::paintChangeMark(QPainter* painter, const QRect& rect) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ui::Theme::colors().tertiary);
    painter->drawEllipse(QPointF(rect.left() + 7, rect.top() + rect.height() / 2.0), 3, 3);
}

void ContractRowDelegate::paintBadges(QPainter* painter, const QRect& rect,
                                      const Geometry& g) const {
    const QPoint at = textOrigin(rect);
    // Beside the name, after it; below it, from the name's left edge.
    int badgeX = g.badgesBelow ? at.x() - kBadgeGap : at.x() + g.nameWidth;
    const int badgeY = g.badgesBelow ? at.y() + g.nameHeight - kBadgeHeight : at.y() + 1;
    painter->setFont(ui::textFont(ui::TextStyle::LabelSmall));
    for (int i = 0; i < g.badges.size(); ++i) {
        badgeX += kBadgeGap;
        const QRect box(badgeX, badgeY, g.badgeWidths[i], kBadgeHeight);
        const QColor hue = badgeHue(g.badges[i]);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 4, 4);
        painter->fillPath(path, ui::Theme::withAlpha(hue, 0.2));
        painter->setPen(hue.lighter(150));
        // Centred in the box as drawText(box, Qt::AlignCenter, ...) centres it.
        const QStaticText& text = badgeText(g.badges[i]).text;
        const QSizeF size = text.size();
        const QRectF bounds(box.x() + (box.width() - size.width()) / 2,
                            box.y() + (box.height() - size.height()) / 2, size.width(),
                            size.height());
        const bool clip = !QRectF(box).contains(bounds);
        if (clip) {
            painter->save();
            painter->setClipRect(box, Qt::IntersectClip);
        }
        painter->drawStaticText(bounds.topLeft(), text);
        if (clip) {
            painter->restore();
        }
        badgeX += g.badgeWidths[i];
    }
}

// The dim path under the name, cut to the row; a match of the filter found
// only in the path shows in the path's colour.
void ContractRowDelegate::paintPath(QPainter* painter, const QRect& rect, const QModelIndex& row,
                                    const QString& path, const Geometry& g, const QString& needle,
                                    bool matched) const {
    const QFont font = ui::textFont(ui::TextStyle::BodySmall);
    painter->setFont(font);
    painter->setPen(matched ? ui::Theme::colors().primary : ui::toneColor(ui::TextTone::Dim));
    const QPoint at = textOrigin(rect);
    const int width = rect.right() - kPadX - at.x();
    // Cut as kept, unless that would hide the match.
    const QString& shown =
        matched ? elidePath(path, needle, font, width) : elidedPath(row, path, font, width);
    painter->drawText(
        QRect(at.x(), at.y() + g.nameHeight + kPathGap, width, g.pathHeight - kPathGap),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// The dim line of a match found only in a shape, under the path.
ContractRowDelegate::Excerpt ContractRowDelegate::fitExcerpt(const Excerpt& excerpt,
                                                             const QFont& font, int width) {
    const QFontMetrics metrics(font);
    Excerpt fitted = excerpt;
    const auto matchEnd = [&fitted] { return fitted.matchStart + fitted.matchLength; };
    // Characters before the match are dropped from the left, after a "…",
    // until the match ends within the row.
    if (metrics.horizontalAdvance(fitted.text.left(matchEnd())) > width) {
        QString head = excerpt.text.left(excerpt.contextStart);
        if (!head.endsWith(QChar(0x2026))) {
            head += QChar(0x2026);
        }
        const QString before =
            excerpt.text.mid(excerpt.contextStart, excerpt.matchStart - excerpt.contextStart);
        const QString rest = excerpt.text.mid(excerpt.matchStart);
        for (qsizetype dropped = 1; dropped <= before.size(); ++dropped) {
            if (dropped < before.size() && before[dropped].isLowSurrogate()) {
                continue;
            }
            fitted.text = head + before.mid(dropped) + rest;
            fitted.contextStart = int(head.size());
            fitted.matchStart = int(head.size() + before.size() - dropped);
            if (metrics.horizontalAdvance(fitted.text.left(matchEnd())) <= width) {
                break;
            }
        }
    }
    const QString elided = metrics.elidedText(fitted.text, Qt::ElideRight, width);
    const int kept = commonStart(elided, fitted.text);
    fitted.matchLength = std::max(0, std::min(matchEnd(), kept) - fitted.matchStart);
    fitted.text = elided;
    return fitted;
}

void ContractRowDelegate::paintExcerpt(QPainter* painter, const QRect& rect,
                                       const Contract& contract, const Geometry& g,
                                       const QString& needle, int match) {
    const bool request = match == int(ContractFilterModel::Match::requestShape);
    const Excerpt excerpt =
        shapeExcerpt(request ? QStringLiteral("Request shape") : QStringLiteral("Response shape"),
                     (request ? contract.requestShape : contract.responseShape).utf8(), needle);
    if (excerpt.text.isEmpty()) {
        return;
    }
    const QFont font = ui::textFont(ui::TextStyle::BodySmall);
    painter->setFont(font);
    painter->setPen(ui::toneColor(ui::TextTone::Dim));
    const QPoint at = textOrigin(rect);
    const int width = rect.right() - kPadX - at.x();
    const Excerpt shown = fitExcerpt(excerpt, font, width);
    const int top = at.y() + g.nameHeight + g.pathHeight + kPathGap;
    drawShaded(painter, shown.text, shown.matchStart, shown.matchLength, QPoint(at.x(), top),
               width);
}

}  // namespace ixo
