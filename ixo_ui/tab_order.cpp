#include "tab_order.h"

#include <QWidget>

namespace ixo::ui {

namespace {

bool takesTab(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr;
}

// The Tab stops of `part` and of what it holds, in the order Tab reaches them.
QList<QWidget*> stopsIn(QWidget* part) {
    QList<QWidget*> stops;
    if (takesTab(part)) {
        stops.append(part);
    }
    for (QWidget* w = part->nextInFocusChain(); w != part; w = w->nextInFocusChain()) {
        if (part->isAncestorOf(w) && takesTab(w)) {
            stops.append(w);
        }
    }
    return stops;
}

}  // namespace

void placeTabsAfter(QWidget* anchor, const QList<QWidget*>& parts) {
    const QList<QWidget*> anchorStops = stopsIn(anchor);
    if (anchorStops.isEmpty()) {
        return;
    }
    QWidget* previous = anchorStops.last();
    for (QWidget* part : parts) {
        for (QWidget* stop : stopsIn(part)) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

}  // namespace ixo::ui
