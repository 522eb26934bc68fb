#include "widgets/contract_row_delegate.h"

#include "widgets/contract_list_model.h"

#include "badge.h"
#include "icons.h"
#include "text_style.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace ixo {

namespace {

constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kIcon = 20;
constexpr int kGap = 12;
constexpr int kBadgeGap = 6;
constexpr int kBadgePadX = 6;
constexpr int kBadgeHeight = 18;
constexpr int kPathGap = 2;

const QString kCommonBadge = QStringLiteral("\U0001F310 COMUM");

const Contract& contractAt(const QModelIndex& index) {
    const auto* model = static_cast<const ContractListModel*>(index.model());
    return model->contracts()[index.row()];
}

QColor badgeHue(const QString& text) {
    return QColor::fromRgba(text == kCommonBadge ? ui::Badge::kTeal : ui::Badge::kBlue);
}

}  // namespace

struct ContractRowDelegate::Geometry {
    QStringList badges;
    QList<int> badgeWidths;
    int badgesWidth = 0;
    int nameWidth = 0;
    int nameHeight = 0;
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

ContractRowDelegate::Geometry ContractRowDelegate::layout(const Contract& contract,
                                                          int width) const {
    Geometry g;
    const QFontMetrics badgeMetrics(ui::textFont(ui::TextStyle::LabelSmall));
    g.badges = badgesOf(contract);
    for (const QString& badge : std::as_const(g.badges)) {
        const int w = badgeMetrics.horizontalAdvance(badge) + 2 * kBadgePadX;
        g.badgeWidths.append(w);
        g.badgesWidth += kBadgeGap + w;
    }
    g.nameWidth = std::max(40, width - 2 * kPadX - kIcon - kGap - g.badgesWidth);
    const QFontMetrics nameMetrics(ui::textFont(ui::TextStyle::Body));
    g.nameHeight = nameMetrics
                       .boundingRect(QRect(0, 0, g.nameWidth, 100000), Qt::TextWordWrap,
                                     contract.name.isEmpty() ? QStringLiteral(" ") : contract.name)
                       .height();
    g.nameHeight = std::max(g.nameHeight, kBadgeHeight);
    if (contract.pathOrOperation) {
        g.pathHeight = kPathGap + QFontMetrics(ui::textFont(ui::TextStyle::BodySmall)).height();
    }
    g.height = std::max(kIcon, g.nameHeight + g.pathHeight) + 2 * kPadY;
    return g;
}

QSize ContractRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    // Rows take the viewport's width, so the name wraps where the row ends.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 280);
    return {width, layout(contractAt(index), width).height};
}

void ContractRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    ++_painted;
    const Contract& contract = contractAt(index);
    const QRect r = option.rect;
    const Geometry g = layout(contract, r.width());
    const ui::ColorScheme& colors = ui::Theme::colors();

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const bool selected = index.data(ContractListModel::SelectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;
    if (selected || hovered) {
        QPainterPath path;
        path.addRoundedRect(QRectF(r.adjusted(4, 2, -4, -2)), 10, 10);
        painter->fillPath(path, selected ? colors.secondaryContainer
                                         : ui::Theme::withAlpha(colors.onSurface, 0.06));
    }

    const int x = r.left() + kPadX;
    const int y = r.top() + kPadY;
    ui::icon(kindIconName(contract), selected ? colors.onSecondaryContainer : colors.primary)
        .paint(painter, QRect(x, y, kIcon, kIcon));

    const int textX = x + kIcon + kGap;
    painter->setFont(ui::textFont(ui::TextStyle::Body));
    painter->setPen(selected ? colors.onSecondaryContainer : colors.onSurface);
    painter->drawText(QRect(textX, y, g.nameWidth, g.nameHeight),
                      Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, contract.name);

    int badgeX = textX + g.nameWidth;
    painter->setFont(ui::textFont(ui::TextStyle::LabelSmall));
    for (int i = 0; i < g.badges.size(); ++i) {
        badgeX += kBadgeGap;
        const QRect box(badgeX, y + 1, g.badgeWidths[i], kBadgeHeight);
        const QColor hue = badgeHue(g.badges[i]);
        QPainterPath path;
        path.addRoundedRect(QRectF(box), 4, 4);
        painter->fillPath(path, ui::Theme::withAlpha(hue, 0.2));
        painter->setPen(hue.lighter(150));
        painter->drawText(box, Qt::AlignCenter, g.badges[i]);
        badgeX += g.badgeWidths[i];
    }

    if (contract.pathOrOperation) {
        const QFont font = ui::textFont(ui::TextStyle::BodySmall);
        painter->setFont(font);
        painter->setPen(ui::toneColor(ui::TextTone::Dim));
        const int pathWidth = r.right() - kPadX - textX;
        const QString elided =
            QFontMetrics(font).elidedText(*contract.pathOrOperation, Qt::ElideRight, pathWidth);
        painter->drawText(
            QRect(textX, y + g.nameHeight + kPathGap, pathWidth, g.pathHeight - kPathGap),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, elided);
    }
    painter->restore();
}

}  // namespace ixo
