#include "widgets/workspace_login_dialog.h"

#include "client/failure_text.h"
#include "screens/sign_in_options.h"
#include "widgets/ixo_text_field.h"

#include "announcement.h"
#include "icon_button.h"
#include "modal_host.h"
#include "text_style.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <any>
#include <exception>

namespace ixo {

WorkspaceLoginDialog::WorkspaceLoginDialog(QString accessKey, Workspace workspace, QString email,
                                           QWidget* parent)
    : ui::Dialog(workspace.name(), parent),
      _workspace(std::move(workspace)),
      _accessKey(std::move(accessKey)),
      _emailField(new IxoTextField(QStringLiteral("E-mail"), false, nullptr,
                                   IxoTextField::InputKind::Email)),
      _passwordField(new IxoTextField(QStringLiteral("Senha"), true)),
      _errorText(ui::makeLabel({}, ui::TextStyle::Body, ui::TextTone::Error)) {
    setObjectName(QStringLiteral("workspaceLoginDialog"));

    auto* baseUrl =
        ui::makeLabel(_workspace.base_url(), ui::TextStyle::BodySmall, ui::TextTone::Dim);
    baseUrl->setObjectName(QStringLiteral("baseUrlText"));
    _emailField->setObjectName(QStringLiteral("emailField"));
    _emailField->setText(email);
    _passwordField->setObjectName(QStringLiteral("passwordField"));
    ui::IconButton* toggle = _passwordField->addVisibilityToggle(
        QStringLiteral("passwordVisibilityToggle"), QStringLiteral("senha"));
    _errorText->setObjectName(QStringLiteral("errorText"));
    ui::makeAlert(_errorText);
    _errorText->setWordWrap(true);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QVBoxLayout* content = contentLayout();
    content->addWidget(baseUrl);
    content->addSpacing(4);
    content->addWidget(_emailField);
    content->addWidget(_passwordField);
    content->addWidget(_errorText);

    _cancelButton = addButton(QStringLiteral("Cancelar"), ui::Button::Kind::Text,
                              QStringLiteral("cancelButton"));
    _signInButton = addButton(QStringLiteral("Entrar"), ui::Button::Kind::Filled,
                              QStringLiteral("signInButton"));

    connect(toggle, &QAbstractButton::clicked, this, [this] {
        _passwordHidden = !_passwordHidden;
        _render();
    });
    connect(_cancelButton, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(_signInButton, &QAbstractButton::clicked, this, [this] { _login(); });

    _render();
}

QCoro::Task<std::optional<WorkspaceLoginDialog::Result>> WorkspaceLoginDialog::show(
    QWidget* context, QString accessKey, Workspace workspace, QString email) {
    auto* dialog =
        new WorkspaceLoginDialog(std::move(accessKey), std::move(workspace), std::move(email));
    co_return co_await ui::ModalHost::show<Result>(context, dialog);
}

QCoro::Task<> WorkspaceLoginDialog::_login() {
    const QString email = _emailField->text().trimmed();
    const QString password = _passwordField->text();
    if (email.isEmpty() || password.isEmpty()) {
        co_return;
    }
    _busy = true;
    _error.reset();
    _render();

    QPointer<WorkspaceLoginDialog> self(this);
    const IxoClient client(_workspace.base_url(), _accessKey, signInOptions(this));
    try {
        IxoSession session = co_await client.login(email, password);
        if (!self) {
            co_return;
        }
        IxoClient signedIn = client.withSession(session);
        // Once dismissed (backdrop, Escape) the host no longer knows the
        // dialog and this closes nothing: the caller already has its nothing.
        accept(std::any(Result(std::move(signedIn), std::move(session))));
        co_return;  // the result is delivered: nothing of this view is touched again
    } catch (...) {
        if (!self) {
            co_return;
        }
        _error = failureText(std::current_exception());
    }
    _busy = false;
    _render();
}

void WorkspaceLoginDialog::_render() {
    _passwordField->setTextHidden(_passwordHidden);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    ui::announce(_errorText);
    _cancelButton->setEnabled(!_busy);
    _signInButton->setBusy(_busy);
}

}  // namespace ixo
