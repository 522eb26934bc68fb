/*
 * Builds a framed panel from a title, a notice, a scrolling content column and a row of buttons,
 * and paints its rounded background. The constructor creates and lays out the fixed parts; the
 * setters then change texts, visibility and widths in place. addButton() remembers the filled
 * button added last, and the Ctrl+Enter shortcuts click that one. Closing is handed to ModalHost,
 * which gets the dialog itself and, from accept(), a result.
 */
#include "dialog.h"

#include "announcement.h"
#include "modal_host.h"
#include "text_style.h"
#include "theme.h"

#include <QAccessibleWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace ixo::ui {

namespace {

// Asks for the whole content's height, so the dialog only scrolls when the
// window is really too short (QScrollArea caps its hint otherwise).
class ContentScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const QSize content = widget() != nullptr ? widget()->sizeHint() : QSize();
        return {width(), content.height() + 2 * frameWidth()};
    }

protected:
    // Content shown or hidden later changes that hint: let the dialog follow.
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea installs itself as an event filter on its widget in setWidget(), so the
        // content's layout requests arrive here without further setup. updateGeometry() makes the
        // dialog's layout ask for sizeHint() again.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

// A dialog is a frame inside the window; a screen reader is told that it is
// a dialog, named by its title.
QAccessibleInterface* accessibleDialog(const QString& className, QObject* object) {
    // Qt calls a factory with the name of each class up the inheritance chain, so a subclass with
    // its own Q_OBJECT is still matched when the search reaches Dialog.
    if (className == QLatin1String("ixo::ui::Dialog") && object != nullptr &&
        object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
    // Null lets Qt go on to the other factories.
    return nullptr;
}

}  // namespace

Dialog::Dialog(const QString& title, QWidget* parent)
    : QFrame(parent),
      _title(makeLabel(title, TextStyle::Headline)),
      _notice(makeLabel({}, TextStyle::BodySmall, TextTone::Error)),
      _scroll(new ContentScroll),
      _contentLayout(nullptr),
      _actions(new QHBoxLayout) {
    // The initialiser of a function-level static runs once, when the first dialog is constructed,
    // so the factory is in place before a dialog can be asked about.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleDialog);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("ixoDialog"));
    setAccessibleName(title);
    // Mouse events that nothing in the dialog accepts end here instead of travelling on to the
    // parent widget.
    setAttribute(Qt::WA_NoMousePropagation);
    _title->setObjectName(QStringLiteral("ixoDialogTitle"));
    _title->setWordWrap(true);
    _title->setVisible(!title.isEmpty());
    _notice->setObjectName(QStringLiteral("ixoDialogNotice"));
    makeAlert(_notice);
    _notice->setWordWrap(true);
    _notice->setMaximumWidth(360);
    _notice->hide();

    auto* content = new QWidget;
    _contentLayout = new QVBoxLayout(content);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _contentLayout->setSpacing(12);
    _scroll->setWidget(content);
    // The column is still empty at this point; without this it would keep the size it has now
    // instead of following the viewport as widgets are added.
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setFixedWidth(360);

    _actions->setSpacing(8);
    // The stretch comes first, so the buttons appended after it are pushed to the right.
    _actions->addStretch(1);

    // Qt has separate key codes for Return on the main keyboard and Enter on the keypad.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* save = new QShortcut(keys, this);
        save->setContext(Qt::WidgetWithChildrenShortcut);
        connect(save, &QShortcut::activated, this, [this] {
            // Covers a dialog without a filled button, one whose button was deleted (the QPointer
            // turns null) and a hidden button, which click() would otherwise still trigger.
            if (_primary && _primary->isVisible() && _primary->isEnabled()) {
                _primary->click();
            }
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    layout->addWidget(_title);
    layout->addWidget(_notice);
    layout->addWidget(_scroll, 1);
    layout->addLayout(_actions);
}

void Dialog::setTitle(const QString& title) {
    _title->setText(title);
    _title->setVisible(!title.isEmpty());
    setAccessibleName(title);
}

QString Dialog::title() const {
    return _title->text();
}

void Dialog::setNotice(const QString& notice) {
    _notice->setText(notice);
    _notice->setVisible(!notice.isEmpty());
    announce(_notice);
}

QString Dialog::notice() const {
    return _notice->text();
}

// Title and notice get a maximum, so long texts wrap at the content's edge. With the side margins,
// a width of 360 makes a dialog of 24 + 360 + 24 = 408 px, unless the buttons need more.
void Dialog::setContentWidth(int width) {
    _scroll->setFixedWidth(width);
    _title->setMaximumWidth(width);
    _notice->setMaximumWidth(width);
}

Button* Dialog::addButton(const QString& text, Button::Kind kind, const QString& objectName) {
    auto* button = new Button(text, kind, this);
    if (!objectName.isEmpty()) {
        button->setObjectName(objectName);
    }
    _actions->addWidget(button);
    if (kind == Button::Kind::Filled) {
        _primary = button;
        button->setToolTip(QStringLiteral("Ctrl+Enter"));
    }
    return button;
}

void Dialog::accept(std::any result) {
    ModalHost::finish(this, std::move(result));
}

void Dialog::reject() {
    ModalHost::dismiss(this);
}

void Dialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The corners outside this path stay unpainted, so what lies behind the dialog shows there.
    path.addRoundedRect(QRectF(rect()), Theme::kDialogRadius, Theme::kDialogRadius);
    painter.fillPath(path, Theme::colors().surfaceContainerHigh);
}

}  // namespace ixo::ui
