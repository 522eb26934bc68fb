#include "pending_result.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace ixo::ui::detail {

void ResultState::resolve(std::optional<std::any> value) {
    if (_resolved) {
        return;
    }
    _resolved = true;
    _value = std::move(value);
    // A coroutine that awaits only later finds the result ready and goes on
    // by itself; one already waiting is resumed from the event loop. The
    // queued call keeps the state alive until then.
    auto* app = QCoreApplication::instance();
    if (app == nullptr || !_waiter) {
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [self = shared_from_this()] {
            if (auto waiter = std::exchange(self->_waiter, {})) {
                waiter.resume();
            }
        },
        Qt::QueuedConnection);
}

PendingResult::PendingResult() : _state(std::make_shared<ResultState>()) {}

PendingResult& PendingResult::operator=(PendingResult&& other) noexcept {
    if (this != &other) {
        resolve(std::nullopt);
        _state = std::move(other._state);
    }
    return *this;
}

PendingResult::~PendingResult() {
    resolve(std::nullopt);
}

void PendingResult::resolve(std::optional<std::any> value) {
    if (_state) {
        _state->resolve(std::move(value));
    }
}

}  // namespace ixo::ui::detail
