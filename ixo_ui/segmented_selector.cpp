/*
 * Draws a row of buttons as one pill and lets one of them be chosen. Each button keeps its index
 * and a pointer to the selector, and asks it while painting whether it is selected, first or last,
 * so the selector only has to repaint the buttons when the choice or the count changes. Clicks
 * reach setCurrentIndex() through the clicked signal. The arrow, Home and End keys go through
 * moveSelection(), which moves the focus and then calls the same setCurrentIndex(), where
 * unchanged and out-of-range indexes are dropped and currentChanged is emitted.
 */
#include "segmented_selector.h"

#include "icons.h"
#include "theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace ixo::ui {

class SegmentButton : public QAbstractButton {
public:
    SegmentButton(SegmentedSelector* selector, int index, const QString& text,
                  const QString& iconName)
        : QAbstractButton(selector), _selector(selector), _index(index), _iconName(iconName) {
        setText(text);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(text);
    }

    QSize sizeHint() const override {
        // Room for the icon is reserved even without one, because the check mark appears there
        // once the segment is selected. A text 60 px wide gives 24 + 60 + 18 + 8 + 24 = 134.
        return {fontMetrics().horizontalAdvance(text()) + 24 + 18 + 8 + 24, 40};
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int last = _selector->count() - 1;
        switch (event->key()) {
            case Qt::Key_Left:
            case Qt::Key_Up:
                // The target is clamped, not wrapped: on segment 0 it is 0 again, and
                // moveSelection() then does nothing.
                _selector->moveSelection(_index, qMax(0, _index - 1));
                return;
            case Qt::Key_Right:
            case Qt::Key_Down:
                _selector->moveSelection(_index, qMin(last, _index + 1));
                return;
            case Qt::Key_Home:
                _selector->moveSelection(_index, 0);
                return;
            case Qt::Key_End:
                _selector->moveSelection(_index, last);
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                click();
                return;
            default:
                // Space is handled by the base class, which ends in the same clicked signal.
                QAbstractButton::keyPressEvent(event);
        }
    }

    void paintEvent(QPaintEvent*) override {
        const ColorScheme& c = Theme::colors();
        const bool selected = _selector->currentIndex() == _index;
        const bool first = _index == 0;
        const bool last = _index == _selector->count() - 1;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);

        // This segment's part of the pill: rounded only at the pill's ends.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // The half-pixel inset centres the 1 px outline on whole pixels. A button 40 px tall
        // leaves 39, so the radius is 19.5 and the end is a half circle.
        const qreal radius = r.height() / 2;
        QPainterPath path;
        path.moveTo(r.left() + (first ? radius : 0), r.top());
        path.lineTo(r.right() - (last ? radius : 0), r.top());
        if (last) {
            // Starts at the top (90 degrees) and sweeps clockwise to the bottom, where the lower
            // edge goes on to the left.
            path.arcTo(QRectF(r.right() - 2 * radius, r.top(), 2 * radius, r.height()), 90, -180);
        } else {
            path.lineTo(r.right(), r.bottom());
        }
        path.lineTo(r.left() + (first ? radius : 0), r.bottom());
        if (first) {
            path.arcTo(QRectF(r.left(), r.top(), 2 * radius, r.height()), 270, -180);
        } else {
            path.lineTo(r.left(), r.top());
        }
        path.closeSubpath();

        QColor fill = selected ? c.secondaryContainer : QColor(Qt::transparent);
        const QColor content = selected ? c.onSecondaryContainer : c.onSurface;
        // Focus and press win over hover. An unselected segment gets a translucent tint, since
        // blend() ignores alpha and would make its transparent fill opaque.
        if (isDown() || hasFocus()) {
            fill = selected ? Theme::blend(fill, content, 0.10) : Theme::withAlpha(content, 0.10);
        } else if (underMouse()) {
            fill = selected ? Theme::blend(fill, content, 0.08) : Theme::withAlpha(content, 0.08);
        }
        painter.fillPath(path, fill);
        painter.setPen(QPen(c.outline, 1));
        painter.drawPath(path);

        const QString iconName = selected ? QStringLiteral("check") : _iconName;
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int iconWidth = iconName.isEmpty() ? 0 : 18 + 8;
        // Icon and text are centred as one group: with a width of 120, text of 50 and 26 for icon
        // and gap, the icon starts at 22 and the text at 48.
        int x = (width() - textWidth - iconWidth) / 2;
        if (!iconName.isEmpty()) {
            ui::icon(iconName, content).paint(&painter, QRect(x, (height() - 18) / 2, 18, 18));
            x += iconWidth;
        }
        painter.setPen(content);
        painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }

private:
    SegmentedSelector* _selector;
    int _index;
    QString _iconName;
};

SegmentedSelector::SegmentedSelector(QWidget* parent)
    : QWidget(parent), _row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("ixoSegmentedSelector"));
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
}

int SegmentedSelector::addSegment(const QString& text, const QString& iconName,
                                  const QString& objectName) {
    const int index = count();
    auto* button = new SegmentButton(this, index, text, iconName);
    button->setObjectName(objectName.isEmpty() ? QStringLiteral("ixoSegment%1").arg(index)
                                               : objectName);
    connect(button, &QAbstractButton::clicked, this, [this, index] { setCurrentIndex(index); });
    _segments.push_back(button);
    _row->addWidget(button, 1);
    for (QAbstractButton* segment : _segments) {
        segment->update();  // the former last segment loses its rounded end
    }
    // The first segment becomes current without currentChanged being emitted. The repaints
    // requested above run later, so they already see this value.
    if (_current < 0) {
        _current = 0;
    }
    return index;
}

QAbstractButton* SegmentedSelector::segment(int index) const {
    return index >= 0 && index < count() ? _segments[size_t(index)] : nullptr;
}

void SegmentedSelector::setCurrentIndex(int index) {
    if (index < 0 || index >= count() || index == _current) {
        return;
    }
    // Stored before the signal goes out, so a slot that asks for currentIndex() gets the new
    // value.
    _current = index;
    for (QAbstractButton* segment : _segments) {
        segment->update();
    }
    emit currentChanged(index);
}

void SegmentedSelector::moveSelection(int from, int to) {
    if (from == to) {
        return;
    }
    // The index is not checked here; the key handler has to pass one in range. The focus moves
    // first, so it is already requested for the new segment when currentChanged is emitted.
    _segments[size_t(to)]->setFocus(Qt::TabFocusReason);
    setCurrentIndex(to);
}

}  // namespace ixo::ui
