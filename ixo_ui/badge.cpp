/*
 * Draws a short text on a rounded, translucent background, both derived from one hue colour that
 * setHue() can change later.
 */
#include "badge.h"

#include "color_scheme.h"
#include "text_style.h"
#include "theme.h"

#include <QPainter>
#include <QPainterPath>

namespace ixo::ui {

Badge::Badge(const QString& text, QColor hue, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("ixoBadge"));
    setFont(textFont(TextStyle::LabelSmall));
    setTextFormat(Qt::PlainText);
    setContentsMargins(6, 2, 6, 2);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setHue(hue);
}

void Badge::setHue(QColor hue) {
    _hue = hue;
    QPalette palette = this->palette();
    // Only the hue angle of the colour is used; chroma 48 and tone 80 are fixed, so a dark hue
    // still gives light text.
    palette.setColor(QPalette::WindowText, ColorScheme::tone(ColorScheme::hueOf(hue), 48, 80));
    setPalette(palette);
    update();
}

void Badge::paintEvent(QPaintEvent* event) {
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 4, 4);
        painter.fillPath(path, Theme::withAlpha(_hue, 0.2));
    }
    QLabel::paintEvent(event);
}

}  // namespace ixo::ui
