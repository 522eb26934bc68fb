#pragma once

#include "color_scheme.h"

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

namespace ixo::ui {

// The one dark theme: a Material 3 dark scheme generated from the seed
// colour, the screens' background, shape sizes, and the palette, style and
// style sheet that carry them to every widget.
//
// Standard widgets pick their look from the palette and the application's
// style sheet; the toolkit's own widgets (fields, cards, spinner, selector)
// paint themselves from colors(). Buttons choose their look through the
// dynamic property "ixoKind" (see Button and IconButton).
class Theme {
public:
    static constexpr QRgb kSeed = 0xFF448AFF;
    static constexpr QRgb kBackground = 0xFF14141F;

    static constexpr int kFieldRadius = 12;
    static constexpr int kCardRadius = 12;
    static constexpr int kDialogRadius = 28;

    static const ColorScheme& colors();
    // Background of every screen (and of the window).
    static QColor background() { return QColor::fromRgba(kBackground); }

    // Fusion as the base style, the palette from colors(), the application
    // font, and the style sheet. Call once, after the QApplication exists
    // and before the first window is shown.
    static void apply(QApplication& app);
    static QPalette palette();
    static QString styleSheet();

    // `color` with its alpha replaced by `opacity` (0..1).
    static QColor withAlpha(QColor color, qreal opacity);
    // `layer` drawn with `opacity` over the opaque `base` (a state layer).
    static QColor blend(QColor base, QColor layer, qreal opacity);
};

inline void applyTheme(QApplication& app) {
    Theme::apply(app);
}

}  // namespace ixo::ui
