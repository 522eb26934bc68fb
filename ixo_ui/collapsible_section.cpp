/*
 * Builds a header button above a body widget and keeps the two in step. A click on the header, by
 * mouse or key, runs toggle() and so setExpanded(), which updates the chevron, the body's
 * visibility and the signal together. The section holds the true state; the header only keeps a
 * copy for painting. Content goes into the body's own layout.
 */
#include "collapsible_section.h"

#include "icons.h"
#include "text_style.h"
#include "theme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ixo::ui {

namespace {

class SectionHeader : public QAbstractButton {
public:
    explicit SectionHeader(const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("ixoSectionHeader"));
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
        setFont(textFont(TextStyle::TitleMedium));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    void setExpanded(bool expanded) {
        _expanded = expanded;
        update();
    }

    // 64 is the text's margins in paintEvent(), 16 on the left and 48 on the right, so the title
    // fits without clipping at this width.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 64, 48}; }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The base class handles Space; Return and Enter are added here, and click() takes them
        // through the same clicked signal.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            click();
            return;
        }
        QAbstractButton::keyPressEvent(event);
    }

    void paintEvent(QPaintEvent*) override {
        const ColorScheme& c = Theme::colors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus() || isDown()) {
            QPainterPath path;
            path.addRoundedRect(QRectF(rect()), 8, 8);
            painter.fillPath(path,
                             Theme::withAlpha(c.onSurface, isDown() || hasFocus() ? 0.10 : 0.08));
        }
        painter.setPen(c.onSurface);
        painter.drawText(rect().adjusted(16, 0, -48, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        // The 24-pixel chevron ends 16 pixels from the right edge. In a header 300 by 48 it spans
        // 260 to 284 across and starts at 12 down, while the text stops at 252.
        const QRect chevron(width() - 40, (height() - 24) / 2, 24, 24);
        ui::icon(_expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                 c.onSurfaceVariant)
            .paint(&painter, chevron);
    }

private:
    bool _expanded = false;
};

}  // namespace

// _bodyLayout is built on _body, so _body must stay declared before it.
CollapsibleSection::CollapsibleSection(const QString& title, QWidget* parent)
    : QWidget(parent),
      _header(new SectionHeader(title, this)),
      _body(new QWidget(this)),
      _bodyLayout(new QVBoxLayout(_body)) {
    _bodyLayout->setContentsMargins(0, 8, 0, 0);
    _bodyLayout->setSpacing(12);
    // Matches the initial _expanded of false; setExpanded(false) would return early and never hide
    // it.
    _body->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_header);
    layout->addWidget(_body);
    connect(_header, &QAbstractButton::clicked, this, &CollapsibleSection::toggle);
}

QAbstractButton* CollapsibleSection::header() const {
    return _header;
}

void CollapsibleSection::setTitle(const QString& title) {
    _header->setText(title);
}

QString CollapsibleSection::title() const {
    return _header->text();
}

void CollapsibleSection::setExpanded(bool expanded) {
    // Without a real change no signal goes out, so a slot that sets the same state again does not
    // loop.
    if (_expanded == expanded) {
        return;
    }
    _expanded = expanded;
    // The constructor always stores a SectionHeader here, which makes the cast valid.
    static_cast<SectionHeader*>(_header)->setExpanded(expanded);
    _body->setVisible(expanded);
    emit expandedChanged(expanded);
}

}  // namespace ixo::ui
