/*
 * Derives a full dark colour scheme from the hue of one seed colour. hueOf() takes a colour from
 * sRGB through linear light and XYZ to Lab and reads its angle; tone() goes the other way, from
 * hue, chroma and lightness back to sRGB. darkFromSeed() fixes a hue and chroma per palette and
 * picks tones from each. Since not every Lab colour exists in sRGB, tone() lowers the chroma until
 * the result fits.
 */
#include "color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ixo::ui {

namespace {

// sRGB (D65) <-> CIE L*a*b*. Tone in Material 3 is L*, so a tonal palette is a
// fixed hue and chroma walked along L*.

constexpr double kWhiteX = 0.95047;
constexpr double kWhiteY = 1.0;
constexpr double kWhiteZ = 1.08883;

// Undoes the sRGB transfer curve, which is straight near black and a power above: 0.5 becomes
// about 0.214.
double linearize(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double delinearize(double linear) {
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // The straight piece avoids the cube root's endless slope at zero. At t = 0 it gives 16/116,
    // so that L* comes out as 0.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labFInverse(double f) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    // The cube is the candidate t itself, so comparing it with e picks the same branch that labF()
    // took.
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct Lab {
    double l, a, b;
};

Lab toLab(QColor color) {
    const double r = linearize(color.redF());
    const double g = linearize(color.greenF());
    const double b = linearize(color.blueF());
    // Each row sums to the white point's coordinate, so white gives fx = fy = fz = 1 and thus L*
    // 100 with a and b near 0.
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    const double fx = labF(x / kWhiteX);
    const double fy = labF(y / kWhiteY);
    const double fz = labF(z / kWhiteZ);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

// Linear sRGB channels of a Lab colour; may lie outside 0..1.
void toLinearRgb(const Lab& lab, double& r, double& g, double& b) {
    const double fy = (lab.l + 16.0) / 116.0;
    const double fx = fy + lab.a / 500.0;
    const double fz = fy - lab.b / 200.0;
    const double x = labFInverse(fx) * kWhiteX;
    const double y = labFInverse(fy) * kWhiteY;
    const double z = labFInverse(fz) * kWhiteZ;
    r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    b = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
}

// Chroma is the distance from the grey axis and hue the angle around it.
Lab fromLch(double l, double c, double hueDegrees) {
    const double h = hueDegrees * std::numbers::pi / 180.0;
    return {l, c * std::cos(h), c * std::sin(h)};
}

bool inGamut(const Lab& lab) {
    double r, g, b;
    toLinearRgb(lab, r, g, b);
    // Absorbs rounding in the matrices; without it, colours on the edge such as pure white could
    // be refused.
    constexpr double eps = 1e-4;
    return r >= -eps && r <= 1 + eps && g >= -eps && g <= 1 + eps && b >= -eps && b <= 1 + eps;
}

QColor toColor(const Lab& lab) {
    double r, g, b;
    toLinearRgb(lab, r, g, b);
    // Clamping removes the small overshoot that inGamut() tolerates.
    auto channel = [](double linear) { return std::clamp(delinearize(linear), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(r)), float(channel(g)), float(channel(b)));
}

// A tonal palette: one hue, one chroma, any tone.
struct Palette {
    double hue;
    double chroma;
    QColor operator()(double t) const { return ColorScheme::tone(hue, chroma, t); }
};

}  // namespace

QColor ColorScheme::tone(double hue, double chroma, double tone) {
    tone = std::clamp(tone, 0.0, 100.0);
    if (inGamut(fromLch(tone, chroma, hue))) {
        return toColor(fromLch(tone, chroma, hue));
    }
    // Keep hue and tone, give up chroma: the largest chroma that still fits.
    double low = 0.0;
    // Halves the interval while low fits and high does not. 24 rounds shrink a chroma of 84 to a
    // step of about 0.000005, and low is returned because it is the side known to fit.
    double high = chroma;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2.0;
        (inGamut(fromLch(tone, mid, hue)) ? low : high) = mid;
    }
    return toColor(fromLch(tone, low, hue));
}

double ColorScheme::hueOf(QColor color) {
    const Lab lab = toLab(color);
    const double h = std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi;
    // atan2 yields -180 to 180 degrees; -90 becomes 270.
    return h < 0 ? h + 360.0 : h;
}

ColorScheme ColorScheme::darkFromSeed(QColor seed) {
    // Only the seed's hue counts, so a pale and a vivid seed of equal hue give the same scheme.
    const double hue = hueOf(seed);
    // Chromas of the "tonal spot" scheme (Material's default for a seed).
    const Palette p{hue, 40.0};
    const Palette s{hue, 16.0};
    // The tertiary hue lies 60 degrees further on, wrapped to the circle: 330 becomes 30.
    const Palette t{std::fmod(hue + 60.0, 360.0), 24.0};
    const Palette n{hue, 4.0};
    const Palette nv{hue, 8.0};
    // The error palette keeps a fixed red hue, whatever the seed.
    const Palette e{hueOf(QColor(0xB3, 0x26, 0x1E)), 84.0};

    ColorScheme c;
    // Accents use tone 80 with content at 20, containers 30 with content at 90: a gap of 60 tones
    // keeps text readable.
    c.primary = p(80);
    c.onPrimary = p(20);
    c.primaryContainer = p(30);
    c.onPrimaryContainer = p(90);
    c.secondary = s(80);
    c.onSecondary = s(20);
    c.secondaryContainer = s(30);
    c.onSecondaryContainer = s(90);
    c.tertiary = t(80);
    c.onTertiary = t(20);
    c.tertiaryContainer = t(30);
    c.onTertiaryContainer = t(90);
    c.error = e(80);
    c.onError = e(20);
    c.errorContainer = e(30);
    c.onErrorContainer = e(90);
    c.surface = n(6);
    c.onSurface = n(90);
    c.onSurfaceVariant = nv(80);
    // The container surfaces rise from tone 4 to 22, so a higher layer is a lighter one; content
    // at tone 90 stays at least 68 tones away.
    c.surfaceContainerLowest = n(4);
    c.surfaceContainerLow = n(10);
    c.surfaceContainer = n(12);
    c.surfaceContainerHigh = n(17);
    c.surfaceContainerHighest = n(22);
    c.outline = nv(60);
    c.outlineVariant = nv(30);
    c.inverseSurface = n(90);
    c.inverseOnSurface = n(20);
    c.inversePrimary = p(40);
    c.scrim = QColor(0, 0, 0);
    return c;
}

}  // namespace ixo::ui
