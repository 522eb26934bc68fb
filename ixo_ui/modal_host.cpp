/*
 * Keeps a stack of open dialogs, each wrapped in a Barrier that covers the window and catches the
 * mouse and keys the dialog leaves unhandled. open() records the focus, pushes an entry and
 * returns an awaiter that shares the entry's result. Escape, an outside click, finish() and
 * dismiss() all end in close(), which removes the entry, gives the focus back and resolves the
 * result. The window owns the host, and an event filter on the window keeps the barriers at its
 * size.
 */
#include "modal_host.h"

#include "theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace ixo::ui {

namespace {

// isVisibleTo(root) asks only about the widgets below root. A widget with a focus proxy is skipped
// because the proxy is a stop of its own: a FieldBase box would otherwise take a second Tab stop
// beside its editor.
bool takesTabFocus(const QWidget* w, const QWidget* root) {
    return w != root && root->isAncestorOf(w) && w->isVisibleTo(root) && w->isEnabled() &&
           (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr;
}

// The dimmed layer under one dialog: it dismisses on a click outside the
// dialog and on Escape, and keeps Tab inside the dialog.
class Barrier : public QWidget {
public:
    Barrier(QWidget* window, QWidget* dialog, std::function<void()> dismiss)
        : QWidget(window), _dialog(dialog), _dismiss(std::move(dismiss)) {
        setObjectName(QStringLiteral("ixoModalBarrier"));
        setAttribute(Qt::WA_NoMousePropagation);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        // Adding the dialog to the layout makes it a child of the barrier, so the two are deleted
        // together.
        layout->addWidget(dialog, 0, Qt::AlignCenter);
    }

    // The focus chain is a ring through the whole window, so the walk ends when it comes back to
    // the barrier.
    void focusFirst() {
        for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
            if (takesTabFocus(w, this)) {
                w->setFocus(Qt::PopupFocusReason);
                return;
            }
        }
        setFocus(Qt::PopupFocusReason);  // nothing focusable: keep the keys here
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::withAlpha(Theme::colors().scrim, 0.54));
    }

    void mousePressEvent(QMouseEvent* event) override {
        _pressedOutside = outsideDialog(event->position().toPoint());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Both press and release must lie outside, so dragging a text selection out of the dialog
        // doesn't close it. The flag is cleared before the dismissal runs.
        if (std::exchange(_pressedOutside, false) && outsideDialog(event->position().toPoint())) {
            _dismiss();
        }
    }

    void keyPressEvent(QKeyEvent* event) override {
        event->accept();  // keys never reach the screen below
        if (event->key() == Qt::Key_Escape) {
            _dismiss();
        }
    }

    // QWidget passes Tab up through the parents, so a Tab pressed in the dialog arrives here. The
    // walk starts at the focused widget, or at the barrier if the focus is elsewhere, and passes
    // over widgets outside the barrier. It returns true even when no stop is found, otherwise the
    // focus could leave the dialog.
    bool focusNextPrevChild(bool next) override {
        QWidget* start = window()->focusWidget();
        if (start == nullptr || !isAncestorOf(start)) {
            start = this;
        }
        QWidget* w = start;
        do {
            w = next ? w->nextInFocusChain() : w->previousInFocusChain();
            if (takesTabFocus(w, this)) {
                w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        } while (w != start);
        return true;
    }

private:
    bool outsideDialog(QPoint pos) const {
        return _dialog == nullptr || !_dialog->geometry().contains(pos);
    }

    QPointer<QWidget> _dialog;
    std::function<void()> _dismiss;
    bool _pressedOutside = false;
};

}  // namespace

ModalHost::ModalHost(QWidget* window) : QObject(window), _window(window) {
    setObjectName(QStringLiteral("ixoModalHost"));
    window->installEventFilter(this);
}

ModalHost* ModalHost::find(const QWidget* context) {
    if (context == nullptr) {
        return nullptr;
    }
    // The host is a direct child of the window, so a deeper search isn't needed.
    return context->window()->findChild<ModalHost*>(QString(), Qt::FindDirectChildrenOnly);
}

ModalHost* ModalHost::of(QWidget* context) {
    Q_ASSERT(context != nullptr);
    if (ModalHost* host = find(context)) {
        return host;
    }
    return new ModalHost(context->window());
}

bool ModalHost::finish(QWidget* widget, std::any result) {
    ModalHost* host = find(widget);
    return host != nullptr && host->close(widget, std::move(result));
}

bool ModalHost::dismiss(QWidget* widget) {
    ModalHost* host = find(widget);
    return host != nullptr && host->close(widget, std::nullopt);
}

QWidget* ModalHost::topDialog() const {
    return _entries.empty() ? nullptr : _entries.back().dialog;
}

QWidget* ModalHost::topBarrier() const {
    return _entries.empty() ? nullptr : _entries.back().barrier;
}

detail::ResultAwaiter ModalHost::open(QWidget* dialog) {
    Q_ASSERT(dialog != nullptr);
    // Must be read before the barrier takes the focus. For a dialog opened over another one this
    // is a widget in the lower dialog, which gets the focus back first.
    QWidget* previousFocus = _window->focusWidget();
    auto* barrier = new Barrier(_window, dialog, [this, dialog] { close(dialog, std::nullopt); });
    barrier->setGeometry(_window->rect());
    _entries.push_back(Entry{barrier, dialog, previousFocus, {}});
    // The awaiter shares the result's state, so it stays valid when the entry is moved or the
    // vector grows.
    detail::ResultAwaiter awaiter = _entries.back().result.awaiter();
    barrier->show();
    barrier->raise();
    barrier->focusFirst();
    return awaiter;
}

// Searches from the top down for the barrier that is `widget` or contains it. The entry is gone
// before the barrier is deleted, so a second close of the same dialog returns false.
bool ModalHost::close(const QWidget* widget, std::optional<std::any> result) {
    for (size_t i = _entries.size(); i-- > 0;) {
        QWidget* barrier = _entries[i].barrier;
        if (barrier == nullptr || (barrier != widget && !barrier->isAncestorOf(widget))) {
            continue;
        }
        // Only the top dialog gives the focus back. With two open, closing the lower one has i + 1
        // = 1 against a size of 2, and the focus stays in the upper one.
        const bool wasTop = i + 1 == _entries.size();
        Entry entry = std::move(_entries[i]);
        _entries.erase(_entries.begin() + ptrdiff_t(i));
        barrier->hide();
        // Deletion has to wait: close() may be running inside a handler of this barrier or of a
        // widget in its dialog.
        barrier->deleteLater();
        if (wasTop && entry.previousFocus != nullptr && entry.previousFocus->isVisible()) {
            entry.previousFocus->setFocus(Qt::PopupFocusReason);
        }
        entry.result.resolve(std::move(result));
        return true;
    }
    return false;
}

// The barriers lie in no layout of the window, so each one is resized by hand. The event itself
// still goes on to the window.
bool ModalHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) {
        for (const Entry& entry : _entries) {
            if (entry.barrier != nullptr) {
                entry.barrier->setGeometry(_window->rect());
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ixo::ui
