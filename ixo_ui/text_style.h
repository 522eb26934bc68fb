#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

namespace ixo::ui {

// Sizes of the Material 3 type scale that the screens use.
enum class TextStyle {
    Display,      // 36 px: the big title of a sign-in page
    Headline,     // 24 px: dialog titles
    Title,        // 22 px: top bars
    TitleMedium,  // 16 px, bold: card and section titles
    Body,         // 14 px
    BodySmall,    // 12 px: second lines, notices
    Label,        // 14 px, bold: headings inside a page
    LabelSmall,   // 11 px, bold: badges
};

enum class TextTone {
    Normal,   // on-surface
    Dim,      // on-surface-variant: secondary text
    Error,    // the scheme's error colour ("red")
    Primary,  // the accent colour
};

QFont textFont(TextStyle style);
QColor toneColor(TextTone tone);

// Sets the widget's font and its text colour (WindowText and Text roles).
void setTextStyle(QWidget* widget, TextStyle style, TextTone tone = TextTone::Normal);

// A label in that style. Body sizes wrap words; titles do not.
QLabel* makeLabel(const QString& text, TextStyle style = TextStyle::Body,
                  TextTone tone = TextTone::Normal, QWidget* parent = nullptr);

}  // namespace ixo::ui
