/*
 * Derives the application's look from one seed colour. The scheme behind colors() feeds both
 * palette(), for what the style draws from palette roles, and styleSheet(), which fills named
 * colours into a template. apply() installs the style, palette, font and sheet on the application.
 * Tints come in two forms: blend() gives an opaque colour for a layer over a known background, and
 * withAlpha() a translucent one for whatever lies beneath.
 */
#include "theme.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyleFactory>

namespace ixo::ui {

namespace {

// Writes a colour the way a style sheet reads it: opaque ones in hex, others with their alpha as
// an integer from 0 to 255. The hex form carries no alpha, so translucent tints need the second
// one.
QString css(QColor c) {
    if (c.alpha() == 255) {
        return c.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// Material 3 state layers: hover 8 %, focus and press 10 %; disabled content
// is on-surface at 38 %, a disabled container on-surface at 12 %.
constexpr qreal kHover = 0.08;
constexpr qreal kPress = 0.10;
constexpr qreal kDisabledContent = 0.38;
constexpr qreal kDisabledContainer = 0.12;

}  // namespace

// The scheme is computed on the first call and kept until the program ends, so callers may hold
// the reference.
const ColorScheme& Theme::colors() {
    static const ColorScheme scheme = ColorScheme::darkFromSeed(QColor::fromRgba(kSeed));
    return scheme;
}

// Replaces the colour's alpha rather than scaling it. The colour comes in by value, so the
// caller's own stays as it was.
QColor Theme::withAlpha(QColor color, qreal opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

// Moves each channel from base towards layer by the given share, from 0 to 1, and rounds by adding
// 0.5. From 40 towards 200 at 0.10 gives 56, and from 200 towards 40 gives 184. Alpha is ignored,
// so the result is opaque even for a transparent base.
QColor Theme::blend(QColor base, QColor layer, qreal opacity) {
    auto mix = [opacity](int b, int l) { return int(b + (l - b) * opacity + 0.5); };
    return QColor(mix(base.red(), layer.red()), mix(base.green(), layer.green()),
                  mix(base.blue(), layer.blue()));
}

QPalette Theme::palette() {
    const ColorScheme& c = colors();
    QPalette p;
    // Sets a role in all three groups, so that no group keeps a colour from the default palette
    // for it.
    auto both = [&p](QPalette::ColorRole role, QColor color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    both(QPalette::Window, background());
    both(QPalette::WindowText, c.onSurface);
    both(QPalette::Base, c.surfaceContainerHighest);
    both(QPalette::AlternateBase, c.surfaceContainer);
    both(QPalette::Text, c.onSurface);
    both(QPalette::Button, c.surfaceContainerHigh);
    both(QPalette::ButtonText, c.onSurface);
    both(QPalette::BrightText, c.error);
    both(QPalette::Highlight, c.primary);
    both(QPalette::HighlightedText, c.onPrimary);
    both(QPalette::Link, c.primary);
    both(QPalette::LinkVisited, c.tertiary);
    both(QPalette::ToolTipBase, c.inverseSurface);
    both(QPalette::ToolTipText, c.inverseOnSurface);
    both(QPalette::PlaceholderText, c.onSurfaceVariant);
    both(QPalette::Light, c.surfaceContainerHighest);
    both(QPalette::Midlight, c.surfaceContainerHigh);
    both(QPalette::Mid, c.outlineVariant);
    both(QPalette::Dark, c.surfaceContainerLowest);
    both(QPalette::Shadow, QColor(0, 0, 0));
    // These come after the calls above, which also write the Disabled group and would overwrite
    // them.
    const QColor disabled = withAlpha(c.onSurface, kDisabledContent);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabled);
    p.setColor(QPalette::Disabled, QPalette::Highlight, withAlpha(c.onSurface, 0.12));
    return p;
}

QString Theme::styleSheet() {
    const ColorScheme& c = colors();
    const QColor disabledContent = withAlpha(c.onSurface, kDisabledContent);
    const QColor disabledContainer = withAlpha(c.onSurface, kDisabledContainer);

    // Names with @ are placeholders filled in below. ixoKind and ixoBare are properties that
    // select a widget's variant. Order matters: among rules of equal weight the later one wins, so
    // pressed beats hover and disabled beats both. An attribute weighs as much as a state, so a
    // variant's base rule also overrides the general QPushButton:hover, which is why each kind
    // repeats its own state rules. The 20 px radius is half the 40 px minimum height and rounds
    // the ends fully.
    QString s = QStringLiteral(R"(
QToolTip { color: @inverseOnSurface; background: @inverseSurface; border: none;
           border-radius: 4px; padding: 4px 8px; }

QAbstractScrollArea { border: none; }
QScrollArea { background: transparent; }
QScrollArea > QWidget > QWidget { background: transparent; }

QLineEdit, QPlainTextEdit, QTextEdit {
    background: @field; color: @onSurface; border: none; border-radius: @fieldRadiuspx;
    padding: 8px 12px; selection-background-color: @primary; selection-color: @onPrimary;
}
QLineEdit { lineedit-password-character: 8226; }
QLineEdit[ixoBare="true"], QPlainTextEdit[ixoBare="true"] {
    background: transparent; border: none; border-radius: 0; padding: 0; margin: 0;
}

QPushButton {
    border: none; border-radius: 20px; min-height: 40px; padding: 0 24px;
    background: @surfaceContainerLow; color: @primary;
}
QPushButton:hover { background: @lowHover; }
QPushButton:focus, QPushButton:pressed { background: @lowPress; }
QPushButton:disabled { background: @disabledContainer; color: @disabledContent; }

QPushButton[ixoKind="filled"] { background: @primary; color: @onPrimary; }
QPushButton[ixoKind="filled"]:hover { background: @primaryHover; }
QPushButton[ixoKind="filled"]:focus, QPushButton[ixoKind="filled"]:pressed { background: @primaryPress; }
QPushButton[ixoKind="filled"]:disabled { background: @disabledContainer; color: @disabledContent; }

QPushButton[ixoKind="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[ixoKind="tonal"]:hover { background: @tonalHover; }
QPushButton[ixoKind="tonal"]:focus, QPushButton[ixoKind="tonal"]:pressed { background: @tonalPress; }
QPushButton[ixoKind="tonal"]:disabled { background: @disabledContainer; color: @disabledContent; }

QPushButton[ixoKind="text"] { background: transparent; color: @primary; padding: 0 12px; }
QPushButton[ixoKind="text"]:hover { background: @primaryHoverLayer; }
QPushButton[ixoKind="text"]:focus, QPushButton[ixoKind="text"]:pressed { background: @primaryPressLayer; }
QPushButton[ixoKind="text"]:disabled { background: transparent; color: @disabledContent; }

QToolButton { border: none; border-radius: 20px; background: transparent; color: @onSurfaceVariant; padding: 8px; }
QToolButton:hover { background: @iconHover; }
QToolButton:focus, QToolButton:pressed { background: @iconPress; }

QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView {
    background: @surfaceContainer; color: @onSurface; border: none; outline: 0; padding: 4px 0;
    selection-background-color: @itemSelected; selection-color: @onSurface;
}
QComboBox QAbstractItemView::item { min-height: 40px; padding: 0 12px; }

QMenu { background: @surfaceContainer; color: @onSurface; border: none; padding: 8px 0; }
QMenu::item { padding: 8px 24px; }
QMenu::item:selected { background: @itemSelected; }
QMenu::item:disabled { color: @disabledContent; }
QMenu::separator { height: 1px; background: @outlineVariant; margin: 4px 0; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: @outlineVariant; border-radius: 3px; margin: 2px; }
QScrollBar::handle:hover { background: @outline; }
QScrollBar::handle:vertical { min-height: 32px; }
QScrollBar::handle:horizontal { min-width: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
)");

    // Were "@primary" replaced first, "@primaryHover" would become a hex colour followed by
    // "Hover" and the rule would break. "@onPrimary" is not at risk, since the @ is part of the
    // match. A placeholder added to the sheet needs an entry here, or it stays in the text as it
    // is.
    const QList<std::pair<const char*, QColor>> tokens = {
        // Longer names first, so no token is a prefix of one replaced later.
        {"@inverseOnSurface", c.inverseOnSurface},
        {"@inverseSurface", c.inverseSurface},
        {"@onSecondaryContainer", c.onSecondaryContainer},
        {"@secondaryContainer", c.secondaryContainer},
        {"@surfaceContainerLow", c.surfaceContainerLow},
        {"@onSurfaceVariant", c.onSurfaceVariant},
        {"@onSurface", c.onSurface},
        {"@onPrimary", c.onPrimary},
        {"@primaryHoverLayer", withAlpha(c.primary, kHover)},
        {"@primaryPressLayer", withAlpha(c.primary, kPress)},
        {"@primaryHover", blend(c.primary, c.onPrimary, kHover)},
        {"@primaryPress", blend(c.primary, c.onPrimary, kPress)},
        {"@primary", c.primary},
        {"@tonalHover", blend(c.secondaryContainer, c.onSecondaryContainer, kHover)},
        {"@tonalPress", blend(c.secondaryContainer, c.onSecondaryContainer, kPress)},
        {"@lowHover", blend(c.surfaceContainerLow, c.primary, kHover)},
        {"@lowPress", blend(c.surfaceContainerLow, c.primary, kPress)},
        {"@iconHover", withAlpha(c.onSurfaceVariant, kHover)},
        {"@iconPress", withAlpha(c.onSurfaceVariant, kPress)},
        {"@itemSelected", withAlpha(c.onSurface, kPress)},
        {"@disabledContainer", disabledContainer},
        {"@disabledContent", disabledContent},
        {"@surfaceContainer", c.surfaceContainer},
        {"@outlineVariant", c.outlineVariant},
        {"@outline", c.outline},
        {"@field", c.surfaceContainerHighest},
    };
    // Has to run before the loop, where "@field" would match the start of this name. Only the
    // number goes in, as the sheet has "px" right after the placeholder: a radius of 4 would read
    // "4px".
    s.replace(QLatin1String("@fieldRadius"), QString::number(kFieldRadius));
    for (const auto& [token, color] : tokens) {
        s.replace(QLatin1String(token), css(color));
    }
    return s;
}

void Theme::apply(QApplication& app) {
    // The style goes in first because Qt may adjust the palette when the style changes. The
    // application takes ownership of the style object.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setPalette(palette());
    QFont font = app.font();
    // Only the size changes, so the platform's family stays. textFont() starts from this font, and
    // the sheet sets no font, so sizes given to single widgets are not overridden by it.
    font.setPixelSize(14);
    app.setFont(font);
    app.setStyleSheet(styleSheet());
}

}  // namespace ixo::ui
