#include "error_banner.h"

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
      _close(new IconButton(QStringLiteral("close"), QStringLiteral("Close"))) {
    setObjectName(QStringLiteral("ixoErrorBanner"));
    _text->setObjectName(QStringLiteral("ixoErrorBannerText"));
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _close->setObjectName(QStringLiteral("ixoErrorBannerClose"));
    _close->setColor(Theme::colors().error);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 8, 4);
    layout->setSpacing(8);
    layout->addWidget(_text, 1);
    layout->addWidget(_close, 0, Qt::AlignVCenter);
    connect(_close, &QAbstractButton::clicked, this, [this] {
        hide();
        emit dismissed();
    });
}

void ErrorBanner::setText(const QString& text) {
    _text->setText(text);
}

QString ErrorBanner::text() const {
    return _text->text();
}

void ErrorBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::withAlpha(Theme::colors().error, 0.12));
}

}  // namespace ixo::ui
