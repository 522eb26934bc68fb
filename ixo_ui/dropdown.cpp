/*
 * Replaces the look of a combo box with its own painting, label included, and gives each entry a
 * string value kept as item data. A choice by the user runs from QComboBox::activated through
 * valueAt() to valueChosen(). A hidden label beside the box carries its name for screen readers;
 * it is brought up to date on construction, on a new label, on a change of parent and on show.
 * sizeHint() and paintEvent() share one horizontal geometry and have to change together.
 */
#include "dropdown.h"

#include "icons.h"
#include "theme.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

namespace ixo::ui {

namespace {
// From left to right the box holds kSide, the text, the arrow's square of kArrow and a margin of
// 12.
constexpr int kSide = 16;
constexpr int kArrow = 24;
constexpr int kTextPx = 16;
}  // namespace

Dropdown::Dropdown(const QString& label, QWidget* parent) : QComboBox(parent), _label(label) {
    setAttribute(Qt::WA_Hover);
    setObjectName(QStringLiteral("ixoDropdown"));
    // The label is painted, so a screen reader learns it from here.
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    QFont font = this->font();
    font.setPixelSize(kTextPx);
    setFont(font);
    // activated comes from user interaction alone, so setCurrentValue() does not emit
    // valueChosen().
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit valueChosen(valueAt(index)); });
    _placeSpokenLabel();
}

// The hidden label is a child of the box's parent, so it would outlive the box. If the parent has
// already deleted it, the QPointer is null and the delete does nothing.
Dropdown::~Dropdown() {
    delete _spokenLabel;
}

void Dropdown::setLabel(const QString& label) {
    _label = label;
    setAccessibleName(label);
    _placeSpokenLabel();
    updateGeometry();
    update();
}

bool Dropdown::event(QEvent* event) {
    // Show is included because setAccessibleName() may have been called directly since the last
    // update, without setLabel().
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        _placeSpokenLabel();
    }
    return QComboBox::event(event);
}

// On Linux and the other Unix systems Qt gives a combo box's chosen entry as
// its accessible name, and a screen reader learns its label from a label
// beside it that names the box as its buddy. That label is never shown: the
// box paints its own label, or has none on screen and only a name.
void Dropdown::_placeSpokenLabel() {
    QWidget* parent = parentWidget();
    const QString name = accessibleName();
    // Without a parent the label would be a top-level widget, so none is kept. The QPointer is
    // null after the delete, and a later call makes a new label.
    if (name.isEmpty() || parent == nullptr) {
        delete _spokenLabel;
        return;
    }
    if (_spokenLabel == nullptr) {
        _spokenLabel = new QLabel;
        _spokenLabel->setObjectName(QStringLiteral("ixoDropdownLabel"));
        _spokenLabel->setBuddy(this);
    }
    if (_spokenLabel->parentWidget() != parent) {
        _spokenLabel->setParent(parent);
    }
    // An explicit hide() is needed: a child that was merely never shown would appear together with
    // its parent.
    _spokenLabel->hide();
    _spokenLabel->setText(name);
}

void Dropdown::addEntry(const QString& text, const QString& value) {
    // QComboBox makes the first entry current; here "nothing chosen" stays.
    const bool noneChosen = currentIndex() < 0;
    // Covers both the jump to the first entry and the return to -1, so listeners of the box see
    // neither.
    const QSignalBlocker blocker(this);
    addItem(text, value);
    if (noneChosen) {
        setCurrentIndex(-1);
    }
}

void Dropdown::setCurrentValue(const QString& value) {
    setCurrentIndex(findData(value));
}

QString Dropdown::currentValue() const {
    return valueAt(currentIndex());
}

// With nothing chosen this gives an empty string, just as an entry with an empty value would;
// currentIndex() tells the two apart.
QString Dropdown::valueAt(int index) const {
    return index >= 0 ? itemData(index).toString() : QString();
}

void Dropdown::showPopup() {
    view()->setAccessibleName(accessibleName());
    QComboBox::showPopup();
}

QSize Dropdown::sizeHint() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        widest = qMax(widest, metrics.horizontalAdvance(itemText(i)));
    }
    QFont labelFont = font();
    labelFont.setPixelSize(kTextPx);
    // The label is measured at its resting size, the larger of its two, so it fits in both places.
    // If the widest text takes 100 px, the hint is 16 + 100 + 8 + 24 + 12 = 160 px wide.
    widest = qMax(widest, QFontMetrics(labelFont).horizontalAdvance(_label));
    return {kSide + widest + 8 + kArrow + 12, _label.isEmpty() ? 48 : 56};
}

QSize Dropdown::minimumSizeHint() const {
    // Leaves 32 px for text, 84 px in all; paintEvent() elides what does not fit.
    return {kSide + kArrow + 12 + 32, sizeHint().height()};
}

void Dropdown::paintEvent(QPaintEvent*) {
    const ColorScheme& c = Theme::colors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), Theme::kFieldRadius, Theme::kFieldRadius);
    QColor fill = c.surfaceContainerHighest;
    if (!isEnabled()) {
        fill = Theme::withAlpha(c.onSurface, 0.04);
    } else if (underMouse() || hasFocus()) {
        // Focus outranks hover: a box with both gets the 10 % tint.
        fill = Theme::blend(fill, c.onSurface, hasFocus() ? 0.10 : 0.08);
    }
    painter.fillPath(box, fill);

    const bool chosen = currentIndex() >= 0;
    const QRect inner = rect().adjusted(kSide, 0, -(kArrow + 12), 0);
    const QColor textColor = isEnabled() ? c.onSurface : Theme::withAlpha(c.onSurface, 0.38);
    if (!_label.isEmpty()) {
        QFont labelFont = font();
        labelFont.setPixelSize(chosen ? 12 : kTextPx);
        painter.setFont(labelFont);
        painter.setPen(hasFocus() ? c.primary : c.onSurfaceVariant);
        // With an entry chosen, the label takes the strip from 8 to 24 px. In a box 56 px high the
        // entry below is centred in the 26 px from 24 to 50.
        const QRect labelRect = chosen ? QRect(inner.left(), 8, inner.width(), 16) : inner;
        painter.drawText(labelRect, Qt::AlignLeft | (chosen ? Qt::AlignTop : Qt::AlignVCenter),
                         QFontMetrics(labelFont).elidedText(_label, Qt::ElideRight, inner.width()));
    }
    if (chosen) {
        painter.setFont(font());
        painter.setPen(textColor);
        const QRect textRect = _label.isEmpty() ? inner : inner.adjusted(0, 24, 0, -6);
        painter.drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(font()).elidedText(currentText(), Qt::ElideRight, inner.width()));
    }
    const QRect arrow(width() - kArrow - 12, (height() - kArrow) / 2, kArrow, kArrow);
    ui::icon(QStringLiteral("arrow_drop_down"), c.onSurfaceVariant)
        .paint(&painter, arrow, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}

}  // namespace ixo::ui
