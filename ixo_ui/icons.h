#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace ixo::ui {

// Material icons by their names ("visibility_off", "hub", "delete_outline",
// "arrow_back"...; the full list is resources/icons/codepoints), drawn from
// the bundled Material Icons font at any size. The disabled mode is drawn in
// the theme's disabled colour. An unknown name gives a null icon.
QIcon icon(const QString& name);                // in the theme's on-surface-variant
QIcon icon(const QString& name, QColor color);  // in `color`
bool hasIcon(const QString& name);

// The font family of the icon glyphs (registered on first use).
QString iconFontFamily();

}  // namespace ixo::ui
