#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"
#include "models/workspace.h"

#include "dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class QLabel;

namespace ixo {

class IxoTextField;

// Signs in to one saved workspace: asks for e-mail and password and closes
// with a client that carries the new session. Writes nothing itself.
class WorkspaceLoginDialog : public ui::Dialog {
    Q_OBJECT
public:
    using Result = std::pair<IxoClient, IxoSession>;

    // `email`: the e-mail input's first text (signing in again, the session's).
    WorkspaceLoginDialog(QString accessKey, Workspace workspace, QString email = {},
                         QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the signed-in
    // client and its session, or nothing when the user cancelled.
    static QCoro::Task<std::optional<Result>> show(QWidget* context, QString accessKey,
                                                   Workspace workspace, QString email = {});

private:
    QCoro::Task<> _login();
    void _render();

    const Workspace _workspace;
    const QString _accessKey;

    bool _passwordHidden = true;
    bool _busy = false;
    std::optional<QString> _error;

    IxoTextField* _emailField;
    IxoTextField* _passwordField;
    QLabel* _errorText;
    ui::Button* _cancelButton;
    ui::Button* _signInButton;
};

}  // namespace ixo
