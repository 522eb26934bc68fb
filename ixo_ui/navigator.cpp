/*
 * Keeps the stack of screens in _entries, with a QStackedLayout showing the last one. Additions go
 * through add(); removals go through removeFrom(), which takes entries out and schedules their
 * screens for deletion, and then settle(), which shows the new top, emits stackChanged and only
 * then resolves the results of the removed entries. That order lets slots and waiting callers see
 * the finished stack.
 */
#include "navigator.h"

#include "modal_host.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStackedLayout>

namespace ixo::ui {

Navigator::Navigator(QWidget* parent) : QWidget(parent), _layout(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("ixoNavigator"));
    auto* backShortcut = new QShortcut(QKeySequence::Back, this);
    backShortcut->setContext(Qt::WindowShortcut);
    connect(backShortcut, &QShortcut::activated, this, [this] {
        // find() is used rather than of(), so the shortcut doesn't create a host just to learn
        // that no dialog is open.
        const ModalHost* host = ModalHost::find(this);
        if (host == nullptr || host->count() == 0) {
            back();
        }
    });
}

// Screens still on the stack are deleted as children; their waiting callers
// receive nothing on the next turn of the event loop (PendingResult).
Navigator::~Navigator() = default;

// Walks up the parents to the nearest navigator. A removed screen remains its child until it is
// deleted, so reaching the navigator isn't enough and indexOf() has to confirm that the screen is
// still on the stack.
Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) {
            if (w == widget || navigator->indexOf(widget) >= 0) {
                return navigator;
            }
            return nullptr;  // the screen holding `widget` has left the stack
        }
    }
    if (widget == nullptr) {
        return nullptr;
    }
    return widget->window()->findChild<Navigator*>();
}

QWidget* Navigator::current() const {
    return _entries.empty() ? nullptr : _entries.back().screen;
}

QWidget* Navigator::screenAt(int index) const {
    return index >= 0 && index < depth() ? _entries[size_t(index)].screen.data() : nullptr;
}

int Navigator::indexOf(const QWidget* widget) const {
    for (int i = 0; i < depth(); ++i) {
        const QWidget* screen = _entries[size_t(i)].screen;
        if (screen != nullptr && (screen == widget || screen->isAncestorOf(widget))) {
            return i;
        }
    }
    return -1;
}

// The screen must not be on the stack already. The returned reference holds only until _entries
// changes again.
Navigator::Entry& Navigator::add(QWidget* screen) {
    Q_ASSERT(screen != nullptr && indexOf(screen) < 0);
    _layout->addWidget(screen);
    _entries.push_back(Entry{screen, {}});
    _layout->setCurrentWidget(screen);
    return _entries.back();
}

void Navigator::push(QWidget* screen) {
    add(screen);
    emit stackChanged();
}

detail::ResultAwaiter Navigator::pushAwaiting(QWidget* screen) {
    // The awaiter is taken before the signal, since a slot may change the stack and invalidate the
    // entry's reference.
    detail::ResultAwaiter awaiter = add(screen).result.awaiter();
    emit stackChanged();
    return awaiter;
}

// Runs from the top down so that erasing an entry doesn't shift the indexes still to be visited.
std::vector<Navigator::Entry> Navigator::removeFrom(int from, const QWidget* keep) {
    std::vector<Entry> removed;
    for (int i = depth() - 1; i >= from; --i) {
        Entry& entry = _entries[size_t(i)];
        if (entry.screen == keep) {
            continue;
        }
        if (QWidget* screen = entry.screen) {
            _layout->removeWidget(screen);
            screen->hide();
            screen->deleteLater();
        }
        // The move leaves an empty result behind, so the erase below doesn't resolve it early with
        // nothing.
        removed.push_back(std::move(entry));
        _entries.erase(_entries.begin() + i);
    }
    return removed;  // top first
}

void Navigator::settle(std::vector<Entry> removed, std::optional<std::any> topResult) {
    if (QWidget* top = current()) {
        _layout->setCurrentWidget(top);
    }
    emit stackChanged();
    // Waiting callers resume from the event loop, with the stack in its new state.
    for (size_t i = 0; i < removed.size(); ++i) {
        // Index 0 is the former top, the only entry that can receive topResult; the ones below it
        // get nothing.
        removed[i].result.resolve(i == 0 ? std::move(topResult) : std::nullopt);
    }
}

bool Navigator::pop() {
    if (!canPop()) {
        return false;
    }
    settle(removeFrom(depth() - 1, nullptr), std::nullopt);
    return true;
}

bool Navigator::popWithResult(std::any result) {
    if (!canPop()) {
        return false;
    }
    settle(removeFrom(depth() - 1, nullptr), std::move(result));
    return true;
}

bool Navigator::back() {
    return pop();
}

bool Navigator::finish(const QWidget* widget, std::any result) {
    Navigator* navigator = of(widget);
    // A widget in a covered screen has an index below depth() - 1 and is refused. The root passes
    // this test when it is alone, but the pop then returns false.
    if (navigator == nullptr || navigator->indexOf(widget) != navigator->depth() - 1) {
        return false;
    }
    return result.has_value() ? navigator->popWithResult(std::move(result)) : navigator->pop();
}

void Navigator::replace(QWidget* screen) {
    add(screen);
    // The new screen is added first and then kept. With two screens, depth() is now 3 and removal
    // starts at 1: index 2 is kept and index 1, the old top, leaves. On an empty stack depth() is
    // 1, so the start is held at 0 and nothing is removed.
    settle(removeFrom(depth() - 2 < 0 ? 0 : depth() - 2, screen), std::nullopt);
}

void Navigator::replaceAll(QWidget* screen) {
    add(screen);
    settle(removeFrom(0, screen), std::nullopt);
}

}  // namespace ixo::ui
