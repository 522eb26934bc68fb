#pragma once

#include <QList>

class QWidget;

namespace ixo::ui {

// Tab follows the order in which a widget joined its window, so rows built
// after the rest of a screen would be reached last. This moves the Tab stops
// inside `parts` (each part's stops in their present order, parts in the
// order given) right after `anchor`, or after the last stop inside `anchor`
// when it holds several; what came after it comes after them.
void placeTabsAfter(QWidget* anchor, const QList<QWidget*>& parts);

}  // namespace ixo::ui
