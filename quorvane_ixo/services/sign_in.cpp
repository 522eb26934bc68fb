/*
 * Runs a sign-in as one chain of awaited steps: read the saved trust settings if asked, log in,
 * record the workspace if asked, then hand back a client carrying the session. After each wait it
 * asks again whether the result is still wanted.
 */
#include "services/sign_in.h"

#include <memory>
#include <utility>

namespace ixo {

QCoro::Task<std::optional<SignedIn>> signIn(StillWanted wanted, SignInRequest request,
                                            std::optional<SignInSaving> saving) {
    if (request.trustOf) {
        // An unreadable settings file reads as nothing set; only a keychain
        // that cannot answer stops the sign-in here.
        QCoro::Task<TlsTrust> reading = request.trustOf->store.tlsTrust(request.trustOf->id);
        TlsTrust trust = co_await reading;
        if (!wanted()) {
            co_return std::nullopt;
        }
        // Must precede the client's construction, which takes the options over.
        request.options.tlsTrust = std::make_shared<const TlsTrust>(std::move(trust));
    }
    const IxoClient client(request.url, request.key, std::move(request.options));
    QCoro::Task<IxoSession> login = client.login(request.email, request.password);
    IxoSession session = co_await login;
    if (!wanted()) {
        co_return std::nullopt;
    }
    if (saving) {
        QCoro::Task<Workspace> adding = saving->store.add(
            saving->workspaceOf(session), request.key, session.token, std::move(saving->network));
        co_await adding;
        // Stopping here drops only the result; the workspace just added stays saved.
        if (!wanted()) {
            co_return std::nullopt;
        }
    }
    IxoClient signedIn = client.withSession(session);
    co_return SignedIn{std::move(signedIn), std::move(session)};
}

}  // namespace ixo
