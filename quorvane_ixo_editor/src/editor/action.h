#pragma once

#include "client/failure_text.h"
#include "editor/failed_save.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace ixo {

// Whether the answer an action awaited may still change its owner: not once
// the owner is gone, nor, when the action counts its kind (a load, a
// selection), once a newer one has started. Taken before the action's first
// co_await and asked after each. A request already sent is never withdrawn;
// only what the owner would do with its answer is skipped.
class StillWanted {
public:
    explicit StillWanted(QObject* owner) : _owner(owner) {}
    // Starts an action of a counted kind: counts `counter` (a member of the
    // owner) up, and holds only until it is counted up again.
    StillWanted(QObject* owner, quint64& counter)
        : _owner(owner), _counter(&counter), _started(++counter) {}

    bool operator()() const { return _owner && (_counter == nullptr || *_counter == _started); }

private:
    QPointer<QObject> _owner;
    const quint64* _counter = nullptr;  // read only while the owner lives
    quint64 _started = 0;
};

// Awaits one request of an action. (Callers keep the task this returns in a
// variable and await that: GCC 12 destroys some temporaries of a co_await
// expression twice, such as the StillWanted and the function given here.) Gives its value when it
// answered and the answer is still wanted. Gives nothing when it is no longer wanted, or when it
// failed: then, if still wanted, `failed` receives what a screen says of the failure.
template <typename T>
QCoro::Task<std::optional<T>> attempt(StillWanted wanted, QCoro::Task<T> request,
                                      std::function<void(QString)> failed) {
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return std::nullopt;
    }
    if (failure) {
        failed(failureText(failure));
    }
    co_return value;
}

// The same for a request that answers with nothing: true when it succeeded
// and the answer is still wanted.
QCoro::Task<bool> attempt(StillWanted wanted, QCoro::Task<> request,
                          std::function<void(QString)> failed);

// The same for an action of several requests that asks `wanted` itself
// between them and gives nothing once it is no longer wanted (a sign-in).
// `failed` receives the failure itself, for a screen that reads more of it
// than its words (a certificate it may offer to trust).
template <typename T>
QCoro::Task<std::optional<T>> attemptSteps(StillWanted wanted, QCoro::Task<std::optional<T>> steps,
                                           std::function<void(std::exception_ptr)> failed) {
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        value = co_await std::move(steps);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return std::nullopt;
    }
    if (failure) {
        failed(failure);
    }
    co_return value;
}

// The same, telling `failed` what a screen says of the failure.
template <typename T>
QCoro::Task<std::optional<T>> attemptSteps(StillWanted wanted, QCoro::Task<std::optional<T>> steps,
                                           std::function<void(QString)> failed) {
    std::function<void(std::exception_ptr)> told =
        [failed = std::move(failed)](std::exception_ptr failure) { failed(failureText(failure)); };
    QCoro::Task<std::optional<T>> attempted =
        attemptSteps(std::move(wanted), std::move(steps), std::move(told));
    std::optional<T> value = co_await attempted;
    co_return value;
}

// The words for a save that failed. When the write may have landed (the
// connection broke after it was sent, the answer could not be read),
// `reload` reads the list it went to first, so that the form comes back only
// once that list tells whether it landed: a second save then makes no unseen
// copy. Nothing when the owner no longer wants it after the reload.
QCoro::Task<std::optional<FailedSave>> explainFailedSave(StillWanted wanted,
                                                         std::exception_ptr failure,
                                                         std::function<QCoro::Task<>()> reload);

// The same for a write that keeps no form (a delete, a sync run): the text
// a screen shows, after `reload` when it may have been carried out. `said`
// is FailedSave::ofDelete or FailedSave::ofRun.
QCoro::Task<std::optional<QString>> explainFailedWrite(StillWanted wanted,
                                                       std::exception_ptr failure,
                                                       std::function<QCoro::Task<>()> reload,
                                                       QString (*said)(std::exception_ptr, bool));

}  // namespace ixo
