#pragma once

#include "pending_result.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <optional>
#include <vector>

class QStackedLayout;

namespace ixo::ui {

// The window's stack of screens; only the top one is shown. The navigator
// owns its screens: a screen that leaves the stack is hidden and deleted
// (later, so a screen may remove itself from inside its own handlers).
//
// A screen pushed with pushForResult<T>() hands its caller a result when it
// leaves: the value given to pop(result), or nothing when it is popped
// without one (its back control), replaced, or removed by replaceAll. The
// key sequence QKeySequence::Back (Alt+Left) does what the back control does
// while no dialog is open.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator whose stack holds the screen that contains `widget`,
    // or, for a widget outside any navigator (a dialog), the first navigator
    // of its window. Null when there is none, or when that screen has
    // already left the stack.
    static Navigator* of(const QWidget* widget);

    void push(QWidget* screen);

    // Pushes `screen` and completes when it leaves the stack, with the result
    // it was popped with, or nothing. Awaiting the wrong T is a programming
    // error (asserted; nothing in release builds).
    template <typename T>
    QCoro::Task<std::optional<T>> pushForResult(QWidget* screen) {
        detail::ResultAwaiter awaiter = pushAwaiting(screen);
        std::optional<std::any> value = co_await awaiter;
        co_return detail::resultAs<T>(std::move(value));
    }

    // Removes the top screen. The root screen is never popped: false then.
    bool pop();
    bool popWithResult(std::any result);
    template <typename T>
    bool pop(T&& result) {
        return popWithResult(std::any(std::forward<T>(result)));
    }

    // `screen` takes the place of the top screen, which leaves without result.
    void replace(QWidget* screen);
    // `screen` becomes the only screen; every other leaves without result.
    void replaceAll(QWidget* screen);

    // Closes the screen containing `widget` with `result` (an empty std::any
    // counts as none), but only while it is the top screen of its navigator:
    // false when it has already left or another screen lies above it. The
    // safe way for a screen, or a view inside it, to close itself.
    static bool finish(const QWidget* widget, std::any result);

    // What the back control does: pop() without result.
    bool back();

    bool canPop() const { return depth() > 1; }
    int depth() const { return int(_entries.size()); }
    QWidget* current() const;
    QWidget* screenAt(int index) const;
    // Stack index of the screen containing `widget` (0 is the root), or -1.
    int indexOf(const QWidget* widget) const;

signals:
    // After every change of the stack, once the new top screen is shown.
    void stackChanged();

private:
    struct Entry {
        QPointer<QWidget> screen;
        detail::PendingResult result;
    };

    detail::ResultAwaiter pushAwaiting(QWidget* screen);
    Entry& add(QWidget* screen);
    // Takes the entries from `from` up out of the stack and deletes their screens.
    std::vector<Entry> removeFrom(int from, const QWidget* keep);
    void settle(std::vector<Entry> removed, std::optional<std::any> topResult);

    QStackedLayout* _layout;
    std::vector<Entry> _entries;
};

}  // namespace ixo::ui
