/*
 * Shows a strip with a message and one of two buttons, depending on which of its show methods was
 * called last. showOffered offers to open offline, showOffline offers to retry, and showNothing
 * hides the strip, which is also its state after construction. The buttons change nothing here:
 * their clicks go out as openRequested and retryRequested, and the owner answers by calling a show
 * method.
 */
#include "widgets/offline_banner.h"

#include "announcement.h"
#include "button.h"
#include "icons.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace ixo {

OfflineBanner::OfflineBanner(QWidget* parent)
    : QFrame(parent),
      _icon(new QLabel),
      _text(ui::makeLabel({}, ui::TextStyle::Body)),
      _open(new ui::Button(QStringLiteral("Abrir offline (somente leitura)"),
                           ui::Button::Kind::Tonal)),
      _retry(new ui::Button(QStringLiteral("Tentar de novo"), ui::Button::Kind::Tonal)) {
    setObjectName(QStringLiteral("offlineBanner"));
    _icon->setPixmap(
        ui::icon(QStringLiteral("cloud_off"), ui::Theme::colors().tertiary).pixmap(20, 20));
    _text->setObjectName(QStringLiteral("offlineBannerText"));
    ui::makeAlert(_text);
    _text->setWordWrap(true);
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _open->setObjectName(QStringLiteral("openOfflineButton"));
    _open->setIconName(QStringLiteral("history"));
    _retry->setObjectName(QStringLiteral("retryOnlineButton"));
    _retry->setIconName(QStringLiteral("refresh"));
    _retry->setToolTip(QStringLiteral("Tentar de novo (Ctrl+R)"));
    // Set apart from the tooltip, so that the button's name does not include the shortcut.
    _retry->setAccessibleName(QStringLiteral("Tentar de novo"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 12, 6);
    layout->setSpacing(12);
    layout->addWidget(_icon, 0, Qt::AlignVCenter);
    layout->addWidget(_text, 1);
    layout->addWidget(_open, 0, Qt::AlignVCenter);
    layout->addWidget(_retry, 0, Qt::AlignVCenter);
    connect(_open, &QAbstractButton::clicked, this, &OfflineBanner::openRequested);
    connect(_retry, &QAbstractButton::clicked, this, &OfflineBanner::retryRequested);
    // Runs after the widgets exist, as it uses _text and _retry.
    showNothing();
}

QString OfflineBanner::offlineText(const std::optional<QDateTime>& since) {
    if (!since) {
        return QStringLiteral(
            "Offline — mostrando a última versão vista de cada contrato. Nada pode ser alterado.");
    }
    // The time is converted to local time before formatting, so a UTC value shows the hour of this
    // computer.
    return QStringLiteral(
               "Offline — mostrando a última versão vista em %1. Nada pode ser "
               "alterado.")
        .arg(since->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

void OfflineBanner::showOffered() {
    _setText(
        QStringLiteral("O backend não responde. A última versão vista dos contratos está "
                       "no histórico deste computador."));
    _open->show();
    _retry->hide();
    show();
}

void OfflineBanner::showOffline(const std::optional<QDateTime>& since, bool retrying) {
    _setText(offlineText(since));
    _open->hide();
    // Follows the flag on each call, so calling again with retrying false ends the busy state
    // after a failed try.
    _retry->setBusy(retrying);
    _retry->show();
    show();
}

void OfflineBanner::showNothing() {
    hide();
    _text->clear();
    _retry->setBusy(false);
}

QString OfflineBanner::text() const {
    return _text->text();
}

// Its words first, so that a screen reader never meets it empty.
void OfflineBanner::_setText(const QString& text) {
    // The text must be set before the announcement, which would otherwise speak for the former
    // words.
    _text->setText(text);
    ui::announce(_text);
}

void OfflineBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The tint is mostly transparent (0.14), so what lies behind the strip shows through.
    painter.fillRect(rect(), ui::Theme::withAlpha(ui::Theme::colors().tertiary, 0.14));
}

}  // namespace ixo
