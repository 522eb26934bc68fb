/*
 * Draws a filled box whose label rests inside it or floats at its top, and lays out an editor with
 * an optional trailing widget. refreshLabel() picks the label's place from the editor's focus and
 * hasContent(), then runs _float between 0 (resting) and 1 (floating); paintEvent() turns that
 * value into position and size. Focus changes arrive through an event filter. Changes of content
 * are not watched here, so refreshLabel() has to be called after them.
 */
#include "field_base.h"

#include "theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ixo::ui {

namespace {
constexpr int kRestingPx = 16;  // label and input text size
// The floating label is 16 * 0.75 = 12 px.
constexpr qreal kFloatScale = 0.75;
constexpr int kFloatTop = 8;   // floating label's top edge
constexpr int kInputTop = 26;  // input text's top edge below a label
constexpr int kSide = 16;
constexpr int kLineEditInset = 2;  // QLineEdit's own space before the text
}  // namespace

FieldBase::FieldBase(const QString& label, QWidget* parent)
    : QWidget(parent),
      _label(label),
      _row(new QHBoxLayout(this)),
      _editorColumn(new QVBoxLayout()) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::IBeamCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _row->setSpacing(4);
    _editorColumn->setSpacing(0);
    _row->addLayout(_editorColumn, 1);
    _float.setDuration(150);
    _float.setEasingCurve(QEasingCurve::OutCubic);
    _float.setStartValue(0.0);
    _float.setEndValue(1.0);
    connect(&_float, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

// _editor and _multiLine are set first because updateMargins() and refreshLabel() read them.
void FieldBase::setEditor(QWidget* editor, bool multiLine) {
    _editor = editor;
    _multiLine = multiLine;
    // The label is painted, so a screen reader learns it from here.
    editor->setAccessibleName(_label);
    QFont font = editor->font();
    font.setPixelSize(kRestingPx);
    editor->setFont(font);
    editor->setProperty("ixoBare", true);
    editor->installEventFilter(this);
    // Giving focus to the field gives it to the editor.
    setFocusProxy(editor);
    _editorColumn->addWidget(editor, 1, multiLine ? Qt::Alignment() : Qt::AlignVCenter);
    updateMargins();
    refreshLabel();
}

void FieldBase::setLabel(const QString& label) {
    _label = label;
    if (_editor != nullptr) {
        _editor->setAccessibleName(label);
    }
    updateMargins();
    update();
}

void FieldBase::setTrailing(QWidget* widget) {
    // Without this check, setting the same widget again would delete it and then use it.
    if (_trailing == widget) {
        return;
    }
    delete _trailing;
    _trailing = widget;
    if (widget != nullptr) {
        // Otherwise the widget would inherit the field's I-beam cursor.
        widget->setCursor(Qt::ArrowCursor);
        _row->addWidget(widget, 0, Qt::AlignVCenter);
    }
    updateMargins();
}

void FieldBase::updateMargins() {
    const int right = _trailing != nullptr ? 4 : kSide;
    // Only the editor moves down below the label: the trailing widget stays
    // centred on the whole box.
    if (_multiLine) {
        _row->setContentsMargins(kSide, 0, right, 0);
        _editorColumn->setContentsMargins(0, _label.isEmpty() ? 12 : kInputTop, 0, 10);
    } else if (_label.isEmpty()) {
        // The line edit adds 2 px itself, so a margin of 14 starts its text at 16, in line with
        // the painted label.
        _row->setContentsMargins(kSide - kLineEditInset, 0, right, 0);
        _editorColumn->setContentsMargins(0, 0, 0, 0);
    } else {
        // Push the single line below the floating label's place.
        _row->setContentsMargins(kSide - kLineEditInset, 0, right, 0);
        // Margins of 18 and 2 leave 36 of the 56 px, so the text is centred at 36 instead of 28.
        _editorColumn->setContentsMargins(0, kInputTop - 8, 0, 2);
    }
    if (!_multiLine) {
        setFixedHeight(56);
    }
}

void FieldBase::refreshLabel() {
    const bool floating = (_editor != nullptr && _editor->hasFocus()) || hasContent();
    if (floating == _floating) {
        return;
    }
    _floating = floating;
    // Has to be read before stop(). A change of direction midway starts from the present value: if
    // focus leaves at 0.4, the label goes back from 0.4 without a jump.
    const qreal now = _float.state() == QAbstractAnimation::Running ? _float.currentValue().toReal()
                                                                    : (floating ? 0.0 : 1.0);
    _float.stop();
    _float.setStartValue(now);
    _float.setEndValue(floating ? 1.0 : 0.0);
    if (isVisible()) {
        _float.start();
    } else {
        // A field that is not visible goes straight to the end state.
        _float.setCurrentTime(_float.duration());
    }
    update();
}

bool FieldBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _editor &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        refreshLabel();
        // Needed besides refreshLabel(), which returns early when a filled field gains or loses
        // focus, although the label's colour changes.
        update();
    }
    return QWidget::eventFilter(watched, event);
}

// Reached by clicks on the box outside the editor, such as on its margins.
void FieldBase::mousePressEvent(QMouseEvent* event) {
    if (_editor != nullptr) {
        _editor->setFocus(Qt::MouseFocusReason);
    }
    QWidget::mousePressEvent(event);
}

void FieldBase::paintEvent(QPaintEvent*) {
    const ColorScheme& c = Theme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), Theme::kFieldRadius, Theme::kFieldRadius);
    QColor fill = c.surfaceContainerHighest;
    if (underMouse()) {
        fill = Theme::blend(fill, c.onSurface, 0.08);
    }
    painter.fillPath(box, fill);

    if (_label.isEmpty()) {
        return;
    }
    const bool focused = _editor != nullptr && _editor->hasFocus();
    const qreal t = _float.state() == QAbstractAnimation::Running ? _float.currentValue().toReal()
                                                                  : (_floating ? 1.0 : 0.0);
    QFont font = this->font();
    font.setPixelSize(kRestingPx);
    const QFontMetricsF metrics(font);
    // Resting: where the first line of text sits. Floating: at the top.
    const qreal restingTop = _multiLine ? kInputTop : (height() - metrics.height()) / 2;
    // If the text is 20 px high in a single-line box, the label rests at (56 - 20) / 2 = 18.
    // Halfway, at t = 0.5, its top is at 13 and its scale is 0.875.
    const qreal top = restingTop + (kFloatTop - restingTop) * t;
    const qreal scale = 1.0 + (kFloatScale - 1.0) * t;
    const int right = _trailing != nullptr ? _trailing->width() + 8 : kSide;
    // The painter is scaled, so the width is divided by the scale. A field of 300 px without a
    // trailing widget has 268 px for a resting label and about 357 units for a floating one.
    const qreal available = (width() - kSide - right) / scale;

    painter.setFont(font);
    painter.setPen(focused ? c.primary : c.onSurfaceVariant);
    // Translating before scaling keeps this offset in unscaled pixels.
    painter.translate(kSide, top);
    painter.scale(scale, scale);
    painter.drawText(QRectF(0, 0, available, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                     metrics.elidedText(_label, Qt::ElideRight, available));
}

}  // namespace ixo::ui
