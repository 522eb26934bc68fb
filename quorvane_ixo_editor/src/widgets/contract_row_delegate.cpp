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

// Lays the name out in lines of `width`, broken where the text lets it break;
// `anywhere`: a word wider than the width goes on in the next line, otherwise
// it keeps a line of its own and overflows it.
void breakLines(QTextLayout& layout, int width, bool anywhere) {
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                : QTextOption::WordWrap);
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

// Whether a line of a laid-out name holds a word wider than the line.
bool cutsAWord(const QTextLayout& layout, int width) {
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (layout.lineAt(i).naturalTextWidth() > width) {
            return true;
        }
    }
    return false;
}

// The height of `lines` lines of the name, as painted.
int heightOfLines(const QFont& font, int lines) {
    lines = std::min(lines, ContractRowDelegate::kNameLines);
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

QList<ContractRowDelegate::PaintedText> ContractRowDelegate::shadedName(
    const QString& name, const QList<NameLine>& lines, const QString& needle, const QFont& font,
    const QRect& box) {
    const FoldedText folded = foldWithOrigins(name);
    const qsizetype at = folded.folded.indexOf(needle);
    if (at < 0) {
        return {};
    }
    const int start = folded.origin[at];
    const int end = folded.origin[at + needle.size() - 1] + 1;
    const int pitch = linePitch(font);
    const QString paragraph = paragraphOf(name);
    QList<PaintedText> shown;
    for (int i = 0; i < lines.size(); ++i) {
        const NameLine& line = lines[i];
        PaintedText text{line.text, QRect(box.x(), box.y() + i * pitch, box.width(), pitch)};
        int from = std::max(start, line.start) - line.start;
        int to = std::min(end, line.start + line.shown) - line.start;
        // A line cut short whose cut part holds the match (the rest of a
        // word, or of the name on its last line) is cut before the match as
        // well, so that the match shows.
        const int lineEnd = i + 1 < lines.size() ? lines[i + 1].start : int(paragraph.size());
        if (start >= line.start && start < lineEnd && end > line.start + line.shown &&
            line.start + line.shown < lineEnd) {
            const int first = std::max(line.start, start - 4);
            // No more of the name than a line can show.
            QString around = QChar(0x2026) + paragraph.mid(first, std::max(end - first, 0) + 256);
            around.replace(QChar::LineSeparator, QLatin1Char(' '));
            text.text = QFontMetrics(font).elidedText(around, Qt::ElideRight, box.width());
            from = 1 + start - first;
            to = std::min(1 + end - first, commonStart(text.text, around));
        }
        if (from < to) {
            text.shadeStart = from;
            text.shadeLength = to - from;
        }
        shown.append(std::move(text));
    }
    return shown;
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
        // Beside the badges, a name keeps its words whole and its lines
        // few; otherwise the badges go under it.
        QTextLayout name(paragraphOf(contract.name), font);
        breakLines(name, g.nameWidth, g.badges.isEmpty());
        measures.badgesBelow =
            !g.badges.isEmpty() && (cutsAWord(name, g.nameWidth) || name.lineCount() > kNameLines);
        if (measures.badgesBelow) {
            QTextLayout alone(paragraphOf(contract.name), font);
            breakLines(alone, nameWidthBeside(0, width), true);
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
    breakLines(name, beside, false);
    return cutsAWord(name, beside) || name.lineCount() > kNameLines ? nameWidthBeside(0, width)
                                                                    : beside;
}

QList<ContractRowDelegate::NameLine> ContractRowDelegate::breakName(const QString& name,
                                                                    const QFont& font, int width) {
    const QString text = paragraphOf(name);
    QTextLayout layout(text, font);
    breakLines(layout, width, true);
    QList<NameLine> lines;
    for (int i = 0; i < std::min(layout.lineCount(), kNameLines); ++i) {
        const QTextLine line = layout.lineAt(i);
        lines.append(NameLine{line.textStart(), line.textLength(),
                              text.mid(line.textStart(), line.textLength())});
    }
    if (layout.lineCount() > kNameLines) {
        // The last line allowed, and the sign that the name goes on: as much
        // of the rest as fits before the ellipsis.
        NameLine& last = lines.last();
        QString rest = text.mid(last.start, last.shown + 64);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QFontMetrics metrics(font);
        QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
        if (cut == rest) {
            // The rest of the line fits whole; the ellipsis takes room of it.
            cut = metrics.elidedText(rest, Qt::ElideRight, metrics.horizontalAdvance(rest) - 1);
        }
        last.shown = commonStart(cut, rest);
        last.text = cut;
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

ContractRowDelegate::RowLayout ContractRowDelegate::rowLayout(const QStyleOptionViewItem& option,
                                                              const QModelIndex& index) const {
    const QModelIndex row = listIndex(index);
    const Contract& contract = recordAt(row);
    const QRect& rect = option.rect;
    const Geometry g = layout(row, contract, rect.width());
    // The filter's text, read from the model the view shows.
    const QString needle = index.data(ContractListModel::MatchRole).toString();
    const QPoint at = textOrigin(rect);
    RowLayout shown;

    const QFont font = ui::textFont(ui::TextStyle::Body);
    const QList<NameLine>& lines = nameLinesOf(row, contract.name, font, g.nameWidth);
    if (!needle.isEmpty()) {
        shown.name =
            shadedName(contract.name, lines, needle, font, QRect(at, QSize(g.nameWidth, 0)));
    }
    const bool nameMatched = !shown.name.isEmpty();
    if (!nameMatched) {
        // The lines as measured: each within the name's width, none below
        // the name's height.
        const int pitch = linePitch(font);
        for (int i = 0; i < lines.size(); ++i) {
            shown.name.append(
                PaintedText{lines[i].text, QRect(at.x(), at.y() + i * pitch, g.nameWidth, pitch)});
        }
    }

    // Beside the name, after it; below it, from the name's left edge.
    int badgeX = g.badgesBelow ? at.x() - kBadgeGap : at.x() + g.nameWidth;
    const int badgeY = g.badgesBelow ? at.y() + g.nameHeight - kBadgeHeight : at.y() + 1;
    for (int i = 0; i < g.badges.size(); ++i) {
        badgeX += kBadgeGap;
        shown.badges.append(
            PaintedText{g.badges[i], QRect(badgeX, badgeY, g.badgeWidths[i], kBadgeHeight)});
        badgeX += g.badgeWidths[i];
    }

    const int width = rect.right() - kPadX - at.x();
    const int match = needle.isEmpty() ? 0 : shapeMatchOf(index);
    const QFont small = ui::textFont(ui::TextStyle::BodySmall);
    if (contract.pathOrOperation) {
        // Found in the row, not in the name: found in the path. The path is
        // cut as kept, unless that would hide the match.
        shown.pathMatched = match == int(ContractFilterModel::Match::nameOrPath) && !nameMatched;
        const QString& path = *contract.pathOrOperation;
        shown.path = PaintedText{
            shown.pathMatched ? elidePath(path, needle, small, width)
                              : elidedPath(row, path, small, width),
            QRect(at.x(), at.y() + g.nameHeight + kPathGap, width, g.pathHeight - kPathGap)};
    }
    if (isShapeMatch(index)) {
        const bool request = match == int(ContractFilterModel::Match::requestShape);
        const Excerpt excerpt = shapeExcerpt(
            request ? QStringLiteral("Request shape") : QStringLiteral("Response shape"),
            (request ? contract.requestShape : contract.responseShape).utf8(), needle);
        if (!excerpt.text.isEmpty()) {
            const Excerpt fitted = fitExcerpt(excerpt, small, width);
            shown.excerpt =
                PaintedText{fitted.text,
                            QRect(at.x(), at.y() + g.nameHeight + g.pathHeight + kPathGap, width,
                                  excerptHeight() - kPathGap),
                            fitted.matchStart, fitted.matchLength};
        }
    }
    return shown;
}

void ContractRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const RowLayout shown = rowLayout(option, index);
    const QModelIndex row = listIndex(index);
    const Contract& contract = recordAt(row);
    const bool selected = row.data(ContractListModel::SelectedRole).toBool();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintBackground(painter, option, selected);
    paintKindIcon(painter, option.rect, contract, selected);
    paintName(painter, shown.name, selected);
    if (row.data(ContractListModel::ChangedRole).toBool()) {
        paintChangeMark(painter, option.rect);
    }
    paintBadges(painter, shown.badges);
    if (shown.path) {
        paintPath(painter, *shown.path, shown.pathMatched);
    }
    if (shown.excerpt) {
        paintExcerpt(painter, *shown.excerpt);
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

void ContractRowDelegate::paintName(QPainter* painter, const QList<PaintedText>& lines,
                                    bool selected) {
    const ui::ColorScheme& colors = ui::Theme::colors();
    painter->setFont(ui::textFont(ui::TextStyle::Body));
    painter->setPen(selected ? colors.onSecondaryContainer : colors.onSurface);
    for (const PaintedText& line : lines) {
        if (line.shadeLength > 0) {
            drawShaded(painter, line.text, line.shadeStart, line.shadeLength, line.box.topLeft(),
                       line.box.width());
        } else {
            painter->drawText(line.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                              line.text);
        }
    }
}

// The mark of a contract that the last sync run created or changed.
void ContractRowDelegate::paintChangeMark(QPainter* painter, const QRect& rect) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(ui::Theme::colors().tertiary);
    painter->drawEllipse(QPointF(rect.left() + 7, rect.top() + rect.height() / 2.0), 3, 3);
}

void ContractRowDelegate::paintBadges(QPainter* painter, const QList<PaintedText>& badges) const {
    painter->setFont(ui::textFont(ui::TextStyle::LabelSmall));
    for (const PaintedText& badge : badges) {
        const QRect& box = badge.box;
        const QColor hue = badgeHue(badge.text);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 4, 4);
        painter->fillPath(path, ui::Theme::withAlpha(hue, 0.2));
        painter->setPen(hue.lighter(150));
        // Centred in the box as drawText(box, Qt::AlignCenter, ...) centres it.
        const QStaticText& text = badgeText(badge.text).text;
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
    }
}

// The dim path under the name, cut to the row; a match of the filter found
// only in the path shows in the path's colour.
void ContractRowDelegate::paintPath(QPainter* painter, const PaintedText& path, bool matched) {
    painter->setFont(ui::textFont(ui::TextStyle::BodySmall));
    painter->setPen(matched ? ui::Theme::colors().primary : ui::toneColor(ui::TextTone::Dim));
    painter->drawText(path.box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, path.text);
}

ContractRowDelegate::Excerpt ContractRowDelegate::fitExcerpt(const Excerpt& excerpt,
                                                             const QFont& font, int width) {
    // Characters of the text before the match kept, where there are as many,
    // before the shape's name gives up a word.
    constexpr qsizetype kContext = 3;
    const QFontMetrics metrics(font);
    const QChar ellipsis(0x2026);
    const int ellipsisWidth = metrics.horizontalAdvance(ellipsis);
    const QString separator = QStringLiteral(": ");
    const QString label = excerpt.text.left(excerpt.text.indexOf(separator) + separator.size());
    // The shape holds text before what the excerpt shows of it.
    const bool cutBefore = excerpt.contextStart > label.size();
    const QString before =
        excerpt.text.mid(excerpt.contextStart, excerpt.matchStart - excerpt.contextStart);
    const QString rest = excerpt.text.mid(excerpt.matchStart);
    // The shape's name as it comes, in one word, or not at all.
    const QString heads[] = {label, label.section(QLatin1Char(' '), 0, 0) + separator, QString()};
    const qsizetype leastBefore = std::min(kContext, before.size());

    Excerpt fitted = excerpt;
    for (const QString& head : heads) {
        const bool last = &head == &heads[std::size(heads) - 1];
        // Characters before the match are dropped from the left, after a "…".
        for (qsizetype dropped = 0; dropped <= before.size(); ++dropped) {
            if (dropped < before.size() && before[dropped].isLowSurrogate()) {
                continue;
            }
            if (before.size() - dropped < leastBefore && !last) {
                break;
            }
            const bool cut = cutBefore || dropped > 0;
            fitted.text = head + (cut ? QString(ellipsis) : QString()) + before.mid(dropped) + rest;
            fitted.contextStart = int(fitted.text.size() - rest.size() - (before.size() - dropped));
            fitted.matchStart = int(fitted.text.size() - rest.size());
            const int end = fitted.matchStart + excerpt.matchLength;
            const int room = end < fitted.text.size() ? width - ellipsisWidth : width;
            if (metrics.horizontalAdvance(fitted.text.left(end)) > room &&
                !(last && dropped == before.size())) {
                continue;
            }
            // Measured as a whole line, the text may come out a little wider.
            const QString elided = metrics.elidedText(fitted.text, Qt::ElideRight, width);
            const int kept = commonStart(elided, fitted.text);
            if (kept >= end || (last && dropped == before.size())) {
                fitted.matchLength = std::max(0, std::min(end, kept) - fitted.matchStart);
                fitted.text = elided;
                return fitted;
            }
        }
    }
    return fitted;  // not reached: the last head always ends the search
}

// The dim line of a match found only in a shape, under the path.
void ContractRowDelegate::paintExcerpt(QPainter* painter, const PaintedText& excerpt) {
    painter->setFont(ui::textFont(ui::TextStyle::BodySmall));
    painter->setPen(ui::toneColor(ui::TextTone::Dim));
    drawShaded(painter, excerpt.text, excerpt.shadeStart, excerpt.shadeLength,
               excerpt.box.topLeft(), excerpt.box.width());
}

}  // namespace ixo
