#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"
#include "models/workspace.h"
#include "services/workspace_store.h"

#include "dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>
#include <variant>

class QLabel;

namespace ixo {

class IxoTextField;

// Signs in to one saved workspace: asks for e-mail and password and closes
// with a client that carries the new session. Writes nothing itself.
//
// Opened by signInOrOffline(), a sign-in that cannot reach the backend
// offers "Abrir offline (somente leitura)" when the workspace's history
// holds something; the dialog then closes with what was typed as e-mail.
class WorkspaceLoginDialog : public ui::Dialog {
    Q_OBJECT
public:
    using Result = std::pair<IxoClient, IxoSession>;
    // The user chose to read the workspace's history offline.
    struct Offline {
        QString email;  // as typed, trimmed
    };
    using Outcome = std::variant<Result, Offline>;

    // With a store, the sign-in uses the workspace's network settings, and a
    // server certificate nobody vouches for can be trusted from here.
    // `email`: the e-mail input's first text (signing in again, the session's).
    WorkspaceLoginDialog(QString accessKey, Workspace workspace,
                         std::optional<WorkspaceStore> store = std::nullopt, QString email = {},
                         bool offerOffline = false, QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the signed-in
    // client and its session, or nothing when the user cancelled.
    static QCoro::Task<std::optional<Result>> show(
        QWidget* context, QString accessKey, Workspace workspace,
        std::optional<WorkspaceStore> store = std::nullopt, QString email = {});
    // The same, offering to read the history offline when the backend cannot
    // be reached.
    static QCoro::Task<std::optional<Outcome>> signInOrOffline(QWidget* context, QString accessKey,
                                                               Workspace workspace,
                                                               WorkspaceStore store);

private:
    QCoro::Task<> _login();
    // Trusts the certificate the last sign-in failed on, for this workspace,
    // and signs in again.
    QCoro::Task<> _trustCertificate();
    QCoro::Task<> _editNetwork();
    void _render();

    const Workspace _workspace;
    const QString _accessKey;

    const std::optional<WorkspaceStore> _store;
    const bool _offerOffline;

    bool _passwordHidden = true;
    // The fingerprint of the server certificate the last sign-in could not
    // trust, when trusting it would let the sign-in through.
    std::optional<QString> _untrustedSha256;
    bool _busy = false;
    std::optional<QString> _error;
    // The last sign-in found the backend unreachable, and the history holds
    // something to read.
    bool _offlineOffered = false;

    IxoTextField* _emailField;
    IxoTextField* _passwordField;
    QLabel* _errorText;
    ui::Button* _cancelButton;
    ui::Button* _signInButton;
    ui::Button* _trustButton;
    ui::Button* _networkButton;
    ui::Button* _offlineButton;
};

}  // namespace ixo
