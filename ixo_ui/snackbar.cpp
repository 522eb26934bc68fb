/*
 * Shows a passing message as a child widget near the bottom edge of a window. show() reuses the
 * bar it finds among the window's direct children and creates one only when there is none, so
 * successive messages share one label and one timer. When the timer runs out the bar is hidden,
 * not deleted, and a resize of the window places it again through the event filter.
 */
#include "snackbar.h"

#include "announcement.h"
#include "text_style.h"
#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace ixo::ui {

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 640;
}  // namespace

Snackbar::Snackbar(QWidget* window) : QFrame(window), _label(makeLabel({}, TextStyle::Body)) {
    setObjectName(QStringLiteral("ixoSnackbar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    _label->setObjectName(QStringLiteral("ixoSnackbarText"));
    makeAlert(_label);
    setTextStyle(_label, TextStyle::Body);
    QPalette palette = _label->palette();
    palette.setColor(QPalette::WindowText, Theme::colors().inverseOnSurface);
    _label->setPalette(palette);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(_label);
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

Snackbar* Snackbar::find(const QWidget* context) {
    if (context == nullptr) {
        return nullptr;
    }
    return context->window()->findChild<Snackbar*>(QString(), Qt::FindDirectChildrenOnly);
}

Snackbar* Snackbar::show(QWidget* context, const QString& text,
                         std::chrono::milliseconds duration) {
    Snackbar* bar = find(context);
    if (bar == nullptr) {
        bar = new Snackbar(context->window());
    }
    // Has to be read before the bar is shown below, or a first message would look like a
    // replacement.
    const bool shown = bar->isVisible();
    bar->_label->setText(text);
    bar->place();
    bar->QWidget::show();
    bar->raise();
    if (shown) {
        // A new message in place of the one showing, maybe with its words.
        announce(bar->_label, true);
    }
    // Starting a running timer restarts it, so a replacing message gets its full duration.
    bar->_timer.start(duration);
    return bar;
}

QString Snackbar::text() const {
    return _label->text();
}

void Snackbar::place() {
    const QWidget* window = parentWidget();
    // A window 400 px wide gives a bar of 368 at x = 16; one of 1000 gives the maximum of 640 at x
    // = 180.
    const int width = qMin(kMaxWidth, window->width() - 2 * kMargin);
    // 32 is the layout's left and right margins, 16 each.
    _label->setMaximumWidth(width - 32);
    const int height =
        layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - kMargin - height, width, height);
}

bool Snackbar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QFrame::eventFilter(watched, event);
}

void Snackbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(path, Theme::colors().inverseSurface);
}

}  // namespace ixo::ui
