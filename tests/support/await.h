#pragma once

// Waiting for a task in a test. QCoro::waitFor (0.8) never returns when the
// task throws; this one rethrows what the task threw, and throws when the task
// does not complete in time.

#include <QCoroTask>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace ixo::test {

struct Pending {
    bool done = false;
    std::exception_ptr error;
    QEventLoop* loop = nullptr;
};

inline QCoro::Task<> settle(QCoro::Task<> task, std::shared_ptr<Pending> pending) {
    try {
        co_await std::move(task);
    } catch (...) {
        pending->error = std::current_exception();
    }
    pending->done = true;
    if (pending->loop) {
        pending->loop->quit();
    }
}

template <typename T>
QCoro::Task<> keep(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> value) {
    value->emplace(co_await std::move(task));
}

inline void await(QCoro::Task<> task,
                  std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    auto pending = std::make_shared<Pending>();
    auto running = settle(std::move(task), pending);
    if (!pending->done) {
        QEventLoop loop;
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        pending->loop = &loop;
        loop.exec();
        pending->loop = nullptr;
    }
    if (!pending->done) {
        throw std::runtime_error("The operation did not complete in time");
    }
    if (pending->error) {
        std::rethrow_exception(pending->error);
    }
}

template <typename T>
T await(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::milliseconds(30000)) {
    auto value = std::make_shared<std::optional<T>>();
    await(keep(std::move(task), value), limit);
    return std::move(**value);
}

// The text of what the task threw, or nothing when it completed.
template <typename T>
std::optional<QString> failureOf(QCoro::Task<T> task) {
    try {
        await(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

}  // namespace ixo::test
