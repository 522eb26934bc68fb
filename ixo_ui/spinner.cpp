#include "spinner.h"

#include "theme.h"

#include <QAccessibleWidget>
#include <QPainter>

#include <cmath>

namespace ixo::ui {

namespace {

constexpr double kRotationMs = 1568.0;  // one turn of the whole ring
constexpr double kCycleMs = 1333.0;     // the arc grows, then shrinks
constexpr double kMinSweep = 12.0;
constexpr double kMaxGrowth = 258.0;

double easeInOut(double x) {
    return x < 0.5 ? 4 * x * x * x : 1 - std::pow(-2 * x + 2, 3) / 2;
}

// What a screen reader learns of a spinner: a progress indicator that is busy.
class AccessibleSpinner : public QAccessibleWidget {
public:
    explicit AccessibleSpinner(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.busy = true;
        return state;
    }
};

QAccessibleInterface* accessibleSpinner(const QString& className, QObject* object) {
    if (className == QLatin1String("ixo::ui::Spinner") && object != nullptr &&
        object->isWidgetType()) {
        return new AccessibleSpinner(static_cast<QWidget*>(object));
    }
    return nullptr;
}

}  // namespace

Spinner::Spinner(QWidget* parent) : Spinner(36, 4, parent) {}

Spinner::Spinner(int diameter, qreal strokeWidth, QWidget* parent)
    : QWidget(parent),
      _diameter(diameter),
      _strokeWidth(strokeWidth),
      _color(Theme::colors().primary) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleSpinner);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("ixoSpinner"));
    setAccessibleName(QStringLiteral("Carregando"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    _timer.setInterval(16);
    connect(&_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void Spinner::setDiameter(int diameter) {
    _diameter = diameter;
    setFixedSize(diameter, diameter);
    update();
}

void Spinner::setStrokeWidth(qreal width) {
    _strokeWidth = width;
    update();
}

void Spinner::setColor(QColor color) {
    _color = color;
    update();
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_clock.isValid()) {
        _clock.start();
    }
    _timer.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _timer.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    const double t = _clock.isValid() ? double(_clock.elapsed()) : 0.0;
    const double cycles = t / kCycleMs;
    const double phase = cycles - std::floor(cycles);
    // The head runs ahead during the first half of a cycle, the tail catches
    // up during the second; each cycle starts where the last tail stopped.
    const double head = phase < 0.5 ? easeInOut(phase * 2) * kMaxGrowth : kMaxGrowth;
    const double tail = phase < 0.5 ? 0.0 : easeInOut((phase - 0.5) * 2) * kMaxGrowth;
    const double start = t / kRotationMs * 360.0 + std::floor(cycles) * kMaxGrowth + tail;
    const double sweep = kMinSweep + head - tail;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, _strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const qreal inset = _strokeWidth / 2 + 1;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt counts angles counter-clockwise from three o'clock; the ring turns clockwise.
    painter.drawArc(box, int(std::lround((90.0 - start) * 16)), int(std::lround(-sweep * 16)));
}

}  // namespace ixo::ui
