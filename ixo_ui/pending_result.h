#pragma once

#include <QtGlobal>

#include <any>
#include <coroutine>
#include <memory>
#include <optional>

namespace ixo::ui::detail {

// The result a screen or a dialog will be closed with, shared between the
// side that closes it (PendingResult) and the coroutine that waits for it
// (ResultAwaiter). Used by Navigator and ModalHost; not meant for screens.
class ResultState : public std::enable_shared_from_this<ResultState> {
public:
    bool isResolved() const { return _resolved; }
    // The first call wins. The waiting coroutine never resumes inside this
    // call: it resumes from the event loop, once, on a later turn.
    void resolve(std::optional<std::any> value);
    void setWaiter(std::coroutine_handle<> waiter) { _waiter = waiter; }
    std::optional<std::any> take() { return std::move(_value); }

private:
    bool _resolved = false;
    std::optional<std::any> _value;
    std::coroutine_handle<> _waiter;
};

class ResultAwaiter {
public:
    explicit ResultAwaiter(std::shared_ptr<ResultState> state) : _state(std::move(state)) {}
    bool await_ready() const noexcept { return _state->isResolved(); }
    void await_suspend(std::coroutine_handle<> waiter) { _state->setWaiter(waiter); }
    std::optional<std::any> await_resume() { return _state->take(); }

private:
    std::shared_ptr<ResultState> _state;
};

// The closing side. Dropped without a result (its owner is destroyed), it
// resolves with nothing. Either way the waiting coroutine resumes from the
// event loop, never inside the call that delivered the result.
class PendingResult {
public:
    PendingResult();
    PendingResult(PendingResult&&) noexcept = default;
    PendingResult& operator=(PendingResult&&) noexcept;
    PendingResult(const PendingResult&) = delete;
    PendingResult& operator=(const PendingResult&) = delete;
    ~PendingResult();

    ResultAwaiter awaiter() const { return ResultAwaiter(_state); }
    void resolve(std::optional<std::any> value);

private:
    std::shared_ptr<ResultState> _state;
};

// The value as T; nothing when there is none (and, in release builds, when it
// holds another type, which is a programming error).
template <typename T>
std::optional<T> resultAs(std::optional<std::any> value) {
    if (!value || !value->has_value()) {
        return std::nullopt;
    }
    if (T* typed = std::any_cast<T>(&*value)) {
        return std::optional<T>(std::move(*typed));
    }
    Q_ASSERT_X(false, "ixo::ui", "closed with a result of another type than awaited");
    return std::nullopt;
}

}  // namespace ixo::ui::detail
