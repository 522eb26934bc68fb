#pragma once

#include "pending_result.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <any>
#include <optional>
#include <vector>

namespace ixo::ui {

// Modal dialogs drawn inside the window: each open dialog lies centred on its
// own barrier, a dimmed layer over the whole window (and over any dialog
// opened before it). A click on the barrier outside the dialog, or Escape,
// dismisses the dialog with no result. While it is open the keyboard focus
// is in the dialog and Tab cycles inside it; after it closes the focus goes
// back to where it was. One host per window, created on first use.
//
//     std::optional<Pair> r = co_await ModalHost::show<Pair>(this, new LoginDialog(...));
//
// Inside the dialog: ModalHost::finish(this, value) closes it with a result,
// ModalHost::dismiss(this) without (see also Dialog::accept and reject).
// A closed dialog is deleted later, together with its barrier; a dialog is
// closed through the host, never deleted by hand while open.
class ModalHost : public QObject {
    Q_OBJECT
public:
    // The host of `context`'s window, created when there is none yet.
    static ModalHost* of(QWidget* context);
    // The host of `context`'s window, or null.
    static ModalHost* find(const QWidget* context);

    // Opens `dialog` (the host takes ownership) over `context`'s window and
    // completes when it closes, with its result or nothing.
    template <typename T>
    static QCoro::Task<std::optional<T>> show(QWidget* context, QWidget* dialog) {
        detail::ResultAwaiter awaiter = of(context)->open(dialog);
        std::optional<std::any> value = co_await awaiter;
        co_return detail::resultAs<T>(std::move(value));
    }

    // Close the open dialog that contains `widget`; false when there is none.
    static bool finish(QWidget* widget, std::any result);
    static bool dismiss(QWidget* widget);

    detail::ResultAwaiter open(QWidget* dialog);
    bool close(const QWidget* widget, std::optional<std::any> result);

    int count() const { return int(_entries.size()); }
    QWidget* topDialog() const;
    // The barrier (dimmed layer) of the topmost dialog; tests click on it.
    QWidget* topBarrier() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ModalHost(QWidget* window);

    struct Entry {
        QPointer<QWidget> barrier;
        QPointer<QWidget> dialog;
        QPointer<QWidget> previousFocus;
        detail::PendingResult result;
    };

    QWidget* _window;
    std::vector<Entry> _entries;
};

}  // namespace ixo::ui
