/*
 * Draws the button's icon from a name and a colour kept here; a change to either has to go through
 * refreshIcon(), because an icon once built keeps its glyph and colour.
 */
#include "icon_button.h"

#include "icons.h"
#include "theme.h"

namespace ixo::ui {

// The default colour is copied from the theme once and stays until setColor() replaces it.
IconButton::IconButton(const QString& iconName, const QString& toolTip, QWidget* parent)
    : QToolButton(parent), _iconName(iconName), _color(Theme::colors().onSurfaceVariant) {
    setProperty("ixoKind", "icon");
    setObjectName(QStringLiteral("ixoIconButton"));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setFixedSize(40, 40);
    setIconSize(QSize(24, 24));
    setToolTip(toolTip);
    setAccessibleName(toolTip);
    refreshIcon();
}

void IconButton::setIconName(const QString& name) {
    if (name != _iconName) {
        _iconName = name;
        refreshIcon();
    }
}

void IconButton::setColor(QColor color) {
    _color = color;
    refreshIcon();
}

void IconButton::refreshIcon() {
    setIcon(ui::icon(_iconName, _color));
}

}  // namespace ixo::ui
