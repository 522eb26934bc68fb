/*
 * Extends a push button with three looks and a busy state. The kind is published as the dynamic
 * property "ixoKind" for the style to match, and it also picks the icon colour. The spinner is a
 * child widget kept centred on resize; setBusy() shows it and disables the button, and
 * paintEvent() then leaves the label out.
 */
#include "button.h"

#include "icons.h"
#include "spinner.h"
#include "theme.h"

#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace ixo::ui {

namespace {

const char* kindName(Button::Kind kind) {
    switch (kind) {
        case Button::Kind::Filled:
            return "filled";
        case Button::Kind::Tonal:
            return "tonal";
        case Button::Kind::Text:
            return "text";
    }
    return "filled";
}

}  // namespace

Button::Button(const QString& text, Kind kind, QWidget* parent)
    : QPushButton(text, parent), _kind(kind), _spinner(new Spinner(20, 2.5, this)) {
    setObjectName(QStringLiteral("ixoButton"));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    setAutoDefault(false);
    setProperty("ixoKind", kindName(kind));
    _spinner->hide();
}

void Button::setKind(Kind kind) {
    _kind = kind;
    setProperty("ixoKind", kindName(kind));
    // A style sheet does not re-evaluate its property selectors by itself when a property changes;
    // polishing anew makes it do so.
    style()->unpolish(this);
    style()->polish(this);
    refreshIcon();
    update();
}

void Button::setIconName(const QString& name) {
    _iconName = name;
    refreshIcon();
}

void Button::refreshIcon() {
    if (_iconName.isEmpty()) {
        setIcon(QIcon());
        return;
    }
    // The colour is fixed into the icon when it is made, so a change of kind has to build the icon
    // again.
    const ColorScheme& c = Theme::colors();
    const QColor color = _kind == Kind::Filled  ? c.onPrimary
                         : _kind == Kind::Tonal ? c.onSecondaryContainer
                                                : c.primary;
    setIcon(ui::icon(_iconName, color));
}

void Button::setBusy(bool busy) {
    if (_busy == busy) {
        return;
    }
    _busy = busy;
    setEnabled(!busy);
    _spinner->setVisible(busy);
    update();
}

QSize Button::sizeHint() const {
    const QSize hint = QPushButton::sizeHint();
    // Leaves 24 pixels on each side of the spinner, so a very short label still gives a usable
    // width; a hint 32 high becomes 40.
    return {qMax(hint.width(), _spinner->width() + 48), qMax(hint.height(), 40)};
}

void Button::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    _spinner->move((width() - _spinner->width()) / 2, (height() - _spinner->height()) / 2);
}

void Button::paintEvent(QPaintEvent* event) {
    if (!_busy) {
        QPushButton::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Only the copied style option is emptied, so the frame is drawn as usual and the button keeps
    // its text and icon.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);
}

}  // namespace ixo::ui
