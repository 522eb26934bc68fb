/*
 * Shows an error text beside an optional action and a close button on a tinted strip. The action's
 * click is passed on as actionTriggered(). Setting the text does not show the banner again after
 * it was closed; its owner has to do that.
 */
#include "error_banner.h"

#include "announcement.h"
#include "button.h"
#include "icon_button.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace ixo::ui {

ErrorBanner::ErrorBanner(QWidget* parent)
    : QFrame(parent),
      _text(makeLabel({}, TextStyle::Body, TextTone::Error)),
      _action(new Button(QString(), Button::Kind::Text)),
      _close(new IconButton(QStringLiteral("close"), QStringLiteral("Close"))) {
    setObjectName(QStringLiteral("ixoErrorBanner"));
    _text->setObjectName(QStringLiteral("ixoErrorBannerText"));
    makeAlert(_text);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _text->setWordWrap(true);
    _action->setObjectName(QStringLiteral("ixoErrorBannerAction"));
    _action->hide();
    _close->setObjectName(QStringLiteral("ixoErrorBannerClose"));
    _close->setColor(Theme::colors().error);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 8, 4);
    layout->setSpacing(8);
    // The text takes the spare width, which keeps both buttons at the right end.
    layout->addWidget(_text, 1);
    layout->addWidget(_action, 0, Qt::AlignVCenter);
    layout->addWidget(_close, 0, Qt::AlignVCenter);
    // The banner hides before it emits, so a slot that shows it again for a further error is not
    // undone.
    connect(_close, &QAbstractButton::clicked, this, [this] {
        hide();
        emit dismissed();
    });
    connect(_action, &QAbstractButton::clicked, this, &ErrorBanner::actionTriggered);
}

void ErrorBanner::setText(const QString& text) {
    _text->setText(text);
    announce(_text);
}

QString ErrorBanner::text() const {
    return _text->text();
}

void ErrorBanner::setActionText(const QString& text) {
    _action->setText(text);
    _action->setVisible(!text.isEmpty());
}

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The tint is translucent: the final colour depends on what lies behind the banner.
    painter.fillRect(rect(), Theme::withAlpha(Theme::colors().error, 0.12));
}

}  // namespace ixo::ui
