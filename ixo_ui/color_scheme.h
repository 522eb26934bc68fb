#pragma once

#include <QColor>

namespace ixo::ui {

// The colour roles of a Material 3 dark scheme. Every role is a tone of one of
// six tonal palettes derived from a seed colour; see color_scheme.cpp for the
// derivation, which is the one place where colours are computed.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer;
    QColor surfaceContainerHigh, surfaceContainerHighest;
    QColor outline, outlineVariant;
    QColor inverseSurface, inverseOnSurface, inversePrimary;
    QColor scrim;

    // The dark scheme of the "tonal spot" kind: the primary palette keeps the
    // seed's hue at a moderate chroma, secondary and neutrals are muted
    // versions of it, tertiary turns the hue by 60 degrees, error is a fixed red.
    static ColorScheme darkFromSeed(QColor seed);

    // A colour of `hue` (degrees) and `chroma` at perceptual lightness `tone`
    // (0 black .. 100 white), as CIE LCh(ab); chroma is reduced until the
    // colour fits sRGB.
    static QColor tone(double hue, double chroma, double tone);
    // The CIE LCh(ab) hue of a colour, in degrees.
    static double hueOf(QColor color);
};

}  // namespace ixo::ui
