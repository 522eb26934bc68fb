/*
 * Paints a rounded panel that can also act as a button. setClickable() switches cursor and focus
 * policy, and the mouse and key handlers emit clicked() only in that mode, passing everything else
 * to QFrame. The accessibility class reads the same flag from the card and emits the same signal,
 * so mouse, keyboard and screen reader share one path.
 */
#include "card.h"

#include "theme.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ixo::ui {

namespace {

// A clickable card is a button to a screen reader, which can press it; any
// other card only groups what it holds.
class AccessibleCard : public QAccessibleWidget {
public:
    explicit AccessibleCard(Card* card)
        : QAccessibleWidget(card,
                            card->isClickable() ? QAccessible::Button : QAccessible::Grouping) {}

    // Asked anew each time, because setClickable() may change the card after this interface was
    // created.
    QAccessible::Role role() const override {
        return card()->isClickable() ? QAccessible::Button : QAccessible::Grouping;
    }

    QStringList actionNames() const override {
        QStringList names = QAccessibleWidget::actionNames();
        if (card()->isClickable() && card()->isEnabled()) {
            names.prepend(pressAction());
        }
        return names;
    }

    void doAction(const QString& actionName) override {
        if (actionName == pressAction() && card()->isClickable() && card()->isEnabled()) {
            emit card()->clicked();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    // The cast holds because the constructor accepts nothing but a Card.
    Card* card() const { return static_cast<Card*>(widget()); }
};

// Qt tries the class names from the object's own class up through its bases, so a subclass of Card
// that has no interface of its own is served here too.
QAccessibleInterface* accessibleCard(const QString& className, QObject* object) {
    if (className == QLatin1String("ixo::ui::Card") && object != nullptr) {
        if (auto* card = qobject_cast<Card*>(object)) {
            return new AccessibleCard(card);
        }
    }
    return nullptr;
}

}  // namespace

Card::Card(QWidget* parent) : QFrame(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleCard);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("ixoCard"));
    // Makes Qt repaint on enter and leave, which the hover fill in paintEvent() depends on.
    setAttribute(Qt::WA_Hover);
}

void Card::setClickable(bool clickable) {
    _clickable = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(clickable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void Card::paintEvent(QPaintEvent*) {
    const ColorScheme& c = Theme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), Theme::kCardRadius, Theme::kCardRadius);
    QColor fill = c.surfaceContainerLow;
    // The layers do not add up: pressed or focused gives 10 %, and hover gives 8 % only when
    // neither applies.
    if (_clickable && isEnabled()) {
        if (_pressed || hasFocus()) {
            fill = Theme::blend(fill, c.onSurface, 0.10);
        } else if (underMouse()) {
            fill = Theme::blend(fill, c.onSurface, 0.08);
        }
    }
    painter.fillPath(path, fill);
    if (_clickable && hasFocus()) {
        painter.setPen(QPen(c.secondary, 2));
        painter.drawPath(path);
    }
}

void Card::mousePressEvent(QMouseEvent* event) {
    if (_clickable && event->button() == Qt::LeftButton) {
        _pressed = true;
        update();
        // Accepting the press stops it from reaching the parent; the release is then delivered to
        // this card even if the pointer has left it.
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void Card::mouseReleaseEvent(QMouseEvent* event) {
    if (_clickable && event->button() == Qt::LeftButton && _pressed) {
        _pressed = false;
        update();
        event->accept();
        // Releasing outside the card cancels the click. The pressed state is already cleared here,
        // so a slot sees the card at rest.
        if (rect().contains(event->position().toPoint())) {
            emit clicked();
        }
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void Card::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (_clickable && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace ixo::ui
