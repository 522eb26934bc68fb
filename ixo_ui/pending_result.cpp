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
    if (auto waiter = std::exchange(_waiter, {})) {
        waiter.resume();
    }
}

PendingResult::PendingResult() : _state(std::make_shared<ResultState>()) {}

PendingResult& PendingResult::operator=(PendingResult&& other) noexcept {
    if (this != &other) {
        resolveLater();
        _state = std::move(other._state);
    }
    return *this;
}

PendingResult::~PendingResult() {
    resolveLater();
}

void PendingResult::resolve(std::optional<std::any> value) {
    if (_state) {
        // Keep the state alive while the waiter runs: it may drop its owner.
        auto state = _state;
        state->resolve(std::move(value));
    }
}

void PendingResult::resolveLater() {
    if (!_state || _state->isResolved()) {
        return;
    }
    if (auto* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [state = _state] { state->resolve(std::nullopt); }, Qt::QueuedConnection);
    }
    _state.reset();
}

}  // namespace ixo::ui::detail
