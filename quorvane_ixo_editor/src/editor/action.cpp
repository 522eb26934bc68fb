/*
 * Runs a request for an owner that may vanish or lose interest before the answer comes. attempt()
 * holds a failure back until `wanted` has been asked, so an owner that is gone is told nothing.
 * The two explain functions share reloadIfItMayHaveLanded(), whose result has three cases: no
 * longer wanted, not landed, or perhaps landed.
 */
#include "editor/action.h"

namespace ixo {

QCoro::Task<bool> attempt(StillWanted wanted, QCoro::Task<> request,
                          std::function<void(QString)> failed) {
    std::exception_ptr failure;
    try {
        co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!wanted()) {
        co_return false;
    }
    if (failure) {
        failed(failureText(failure));
    }
    // An unset exception_ptr tests false, so this is true just when the request answered.
    co_return !failure;
}

namespace {

// Reads the list a failed write went to again when the write may have
// landed. Nothing when the owner no longer wants the answer; else whether
// the write may have landed.
QCoro::Task<std::optional<bool>> reloadIfItMayHaveLanded(StillWanted wanted,
                                                         std::exception_ptr failure,
                                                         std::function<QCoro::Task<>()> reload) {
    const bool mayHaveLanded = writeMayHaveLanded(failure);
    // Asked before the reload because `reload` may use the owner, and again below because the
    // owner can go while the list is being read.
    if (mayHaveLanded && wanted()) {
        QCoro::Task<> reloading = reload();
        co_await reloading;
    }
    if (!wanted()) {
        co_return std::nullopt;
    }
    co_return mayHaveLanded;
}

}  // namespace

QCoro::Task<std::optional<FailedSave>> explainFailedSave(StillWanted wanted,
                                                         std::exception_ptr failure,
                                                         std::function<QCoro::Task<>()> reload) {
    QCoro::Task<std::optional<bool>> reloading =
        reloadIfItMayHaveLanded(wanted, failure, std::move(reload));
    const std::optional<bool> mayHaveLanded = co_await reloading;
    // Tests whether there is an answer, not what it says: an optional that holds false passes and
    // goes on as "not landed".
    if (!mayHaveLanded) {
        co_return std::nullopt;
    }
    co_return FailedSave::of(failure, *mayHaveLanded);
}

QCoro::Task<std::optional<QString>> explainFailedWrite(StillWanted wanted,
                                                       std::exception_ptr failure,
                                                       std::function<QCoro::Task<>()> reload,
                                                       QString (*said)(std::exception_ptr, bool)) {
    QCoro::Task<std::optional<bool>> reloading =
        reloadIfItMayHaveLanded(wanted, failure, std::move(reload));
    const std::optional<bool> mayHaveLanded = co_await reloading;
    if (!mayHaveLanded) {
        co_return std::nullopt;
    }
    co_return said(failure, *mayHaveLanded);
}

}  // namespace ixo
