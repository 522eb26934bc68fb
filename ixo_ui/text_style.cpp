/*
 * Maps styles and tones to fonts and colours and puts them on widgets. makeLabel() builds on
 * setTextStyle(), which in turn takes its values from textFont() and toneColor(), so a change in
 * those two reaches both.
 */
#include "text_style.h"

#include "theme.h"

#include <QApplication>
#include <QLabel>

namespace ixo::ui {

QFont textFont(TextStyle style) {
    // Starts from a copy of the application font, so the family follows it and only size and
    // weight are set here.
    QFont font = QApplication::font();
    auto set = [&font](int pixels, bool bold) {
        font.setPixelSize(pixels);
        font.setBold(bold);
    };
    switch (style) {
        case TextStyle::Display:
            set(36, false);
            break;
        case TextStyle::Headline:
            set(24, false);
            break;
        case TextStyle::Title:
            set(22, false);
            break;
        case TextStyle::TitleMedium:
            set(16, true);
            break;
        case TextStyle::Body:
            set(14, false);
            break;
        case TextStyle::BodySmall:
            set(12, false);
            break;
        case TextStyle::Label:
            set(14, true);
            break;
        case TextStyle::LabelSmall:
            set(11, true);
            break;
    }
    return font;
}

QColor toneColor(TextTone tone) {
    const ColorScheme& c = Theme::colors();
    switch (tone) {
        case TextTone::Dim:
            return c.onSurfaceVariant;
        case TextTone::Error:
            return c.error;
        case TextTone::Primary:
            return c.primary;
        case TextTone::Normal:
            break;
    }
    return c.onSurface;
}

void setTextStyle(QWidget* widget, TextStyle style, TextTone tone) {
    widget->setFont(textFont(style));
    QPalette palette = widget->palette();
    const QColor color = toneColor(tone);
    // The Disabled group is left alone, so a disabled widget keeps the dimmed colour its palette
    // already has.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
    }
    widget->setPalette(palette);
}

QLabel* makeLabel(const QString& text, TextStyle style, TextTone tone, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    setTextStyle(label, style, tone);
    label->setWordWrap(style == TextStyle::Body || style == TextStyle::BodySmall);
    // Text that looks like markup is shown literally instead of being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace ixo::ui
