/*
 * Lays out a bar of back control, title and trailing actions, and keeps the back control in step
 * with the navigation stack. Construction leaves that control hidden, since the bar may not yet
 * sit under a navigator. Each show event looks the navigator up, subscribes to its stackChanged
 * signal and then recomputes visibility; later stack changes repeat just the last step.
 */
#include "top_bar.h"

#include "icon_button.h"
#include "navigator.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace ixo::ui {

TopBar::TopBar(const QString& title, QWidget* parent)
    : QWidget(parent),
      _back(new IconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"))),
      _title(makeLabel(title, TextStyle::Title)),
      _actions(new QHBoxLayout) {
    setObjectName(QStringLiteral("ixoTopBar"));
    setFixedHeight(64);
    _back->setObjectName(QStringLiteral("ixoBack"));
    _back->setColor(Theme::colors().onSurface);
    _back->hide();
    _title->setObjectName(QStringLiteral("ixoTopBarTitle"));
    _title->setTextInteractionFlags(Qt::NoTextInteraction);
    _actions->setSpacing(4);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(_back);
    layout->addSpacing(12);
    // Stretch 1 gives the title the spare width, which pushes the actions to the right edge.
    layout->addWidget(_title, 1);
    layout->addLayout(_actions);
    connect(_back, &QAbstractButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::of(this)) {
            navigator->back();
        }
    });
}

void TopBar::setTitle(const QString& title) {
    _title->setText(title);
}

QString TopBar::title() const {
    return _title->text();
}

void TopBar::addAction(QWidget* widget) {
    _actions->addWidget(widget, 0, Qt::AlignVCenter);
}

IconButton* TopBar::addIconAction(const QString& iconName, const QString& toolTip,
                                  const QString& objectName) {
    auto* button = new IconButton(iconName, toolTip);
    if (!objectName.isEmpty()) {
        button->setObjectName(objectName);
    }
    addAction(button);
    return button;
}

void TopBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Must run before refreshBack(), which reads the _navigator set here.
    attach();
    refreshBack();
}

void TopBar::attach() {
    Navigator* navigator = Navigator::of(this);
    if (navigator == _navigator) {
        return;
    }
    if (_navigator != nullptr) {
        // Without this, a bar moved to another navigator would still react to the old one's stack.
        disconnect(_navigator, nullptr, this, nullptr);
    }
    _navigator = navigator;
    if (navigator != nullptr) {
        connect(navigator, &Navigator::stackChanged, this, &TopBar::refreshBack);
    }
}

void TopBar::refreshBack() {
    // A screen's place on the stack never changes, but it may be removed.
    _back->setVisible(_navigator != nullptr && _navigator->indexOf(this) > 0);
}

void TopBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::background());
}

}  // namespace ixo::ui
