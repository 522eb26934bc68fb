#pragma once

#include "client/ixo_client.h"
#include "editor/action.h"
#include "models/ixo_session.h"
#include "models/workspace.h"
#include "services/workspace_store.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace ixo {

// A workspace already saved, whose network settings a sign-in's client uses.
struct SavedWorkspace {
    WorkspaceStore store;
    QString id;
};

// What a sign-in form sends: the backend's URL and access key, the e-mail,
// the password exactly as typed, and the options of the client it makes.
// With `trustOf`, the client trusts and shows what that workspace's network
// settings say, read just before the login, instead of the options' own.
struct SignInRequest {
    QString url;
    QString key;
    QString email;
    QString password;
    IxoClientOptions options;
    std::optional<SavedWorkspace> trustOf = std::nullopt;
};

// Where a sign-in records the workspace it creates: the store, the
// workspace made of the session (its id is drawn anew by the store), and the
// network settings edited for it before it existed, if any.
struct SignInSaving {
    WorkspaceStore store;
    std::function<Workspace(const IxoSession&)> workspaceOf;
    std::optional<NetworkChoice> network = std::nullopt;
};

// A client that carries a session, made by withSession, and that session.
struct SignedIn {
    IxoClient client;
    IxoSession session;
};

// The sign-in of the auth gate, the import view and the login dialog: a new
// client without session logs in with the e-mail and the password; with
// `saving`, the workspace is then recorded with the key, the session's token
// and its network settings (see WorkspaceStore::add). Gives the signed-in
// copy of the client with its session.
//
// Gives nothing once `wanted` no longer holds after the login: nothing more
// is sent or written then. A save once started completes even if its answer
// is no longer wanted, so that no key is left without its workspace. Failures
// are thrown as they come; a screen runs this through attemptSteps().
QCoro::Task<std::optional<SignedIn>> signIn(StillWanted wanted, SignInRequest request,
                                            std::optional<SignInSaving> saving = std::nullopt);

}  // namespace ixo
