/*
 * Sorts whatever an operation threw into a text to show and three yes-or-no answers. An
 * exception_ptr can only be examined by rethrowing it, so each function does that and lets the
 * catch clauses pick the case. A null pointer throws nothing and falls through to the final
 * return.
 */
#include "client/failure_text.h"

#include "client/backend_error.h"
#include "client/network_error.h"

namespace ixo {

QString failureText(const std::exception& failure) {
    if (const auto* backend = dynamic_cast<const BackendError*>(&failure)) {
        return backend->text();
    }
    return QString::fromUtf8(failure.what());
}

QString failureText(std::exception_ptr failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const std::exception& e) {
        return failureText(e);
    } catch (...) {
    }
    return QStringLiteral("Unknown failure");
}

bool writeMayHaveLanded(std::exception_ptr failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const BackendError&) {
        return false;
    } catch (const NetworkError& e) {
        return !e.neverSent();
    } catch (...) {
    }
    // The cautious answer for a null or unrecognised failure, where the two tests below answer
    // false.
    return true;
}

const QStringList sessionEndedMessages = {
    QStringLiteral("Session expired or invalid: sign in again"),
    QStringLiteral("Sess\u00e3o inv\u00e1lida"),
};

bool sessionEnded(std::exception_ptr failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const BackendError& e) {
        // A code settles it alone: with any other code, even a message listed in
        // sessionEndedMessages does not count.
        if (e.code()) {
            return *e.code() == QLatin1String(sessionEndedCode);
        }
        return e.message() && sessionEndedMessages.contains(*e.message());
    } catch (...) {
    }
    return false;
}

bool backendUnreachable(std::exception_ptr failure) {
    try {
        if (failure) {
            std::rethrow_exception(failure);
        }
    } catch (const NetworkError& e) {
        return e.neverSent();
    } catch (...) {
    }
    return false;
}

}  // namespace ixo
