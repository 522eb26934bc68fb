#include "services/sign_in.h"

#include <utility>

namespace ixo {

QCoro::Task<std::optional<SignedIn>> signIn(StillWanted wanted, SignInRequest request,
                                            std::optional<SignInSaving> saving) {
    const IxoClient client(request.url, request.key, std::move(request.options));
    QCoro::Task<IxoSession> login = client.login(request.email, request.password);
    IxoSession session = co_await login;
    if (!wanted()) {
        co_return std::nullopt;
    }
    if (saving) {
        QCoro::Task<Workspace> adding =
            saving->store.add(saving->workspaceOf(session), request.key, session.token);
        co_await adding;
        if (!wanted()) {
            co_return std::nullopt;
        }
    }
    IxoClient signedIn = client.withSession(session);
    co_return SignedIn{std::move(signedIn), std::move(session)};
}

}  // namespace ixo
