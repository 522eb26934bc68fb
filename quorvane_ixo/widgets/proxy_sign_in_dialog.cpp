/*
 * Answers a proxy's demand for a user and password, first from the keychain and otherwise by
 * asking in a dialog. asker() binds the window and the secret store into a function that starts
 * ask() for a challenge; ask() tries the stored item, falls back to show(), and writes the answer
 * back when the user ticked the box. Reading and writing share secretKey() and one JSON shape, so
 * changing either leaves items already stored unread. The dialog itself never touches the
 * keychain: it only closes with a Result.
 */
#include "widgets/proxy_sign_in_dialog.h"

#include "widgets/ixo_text_field.h"

#include "announcement.h"
#include "icon_button.h"
#include "modal_host.h"
#include "text_style.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

#include <any>

namespace ixo {

namespace {

// One keychain item holds both: {"user": ..., "password": ...}.
QString encode(const ProxyCredentials& credentials) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("user"), credentials.user},
                                  {QStringLiteral("password"), credentials.password}})
            .toJson(QJsonDocument::Compact));
}

// Gives nothing for a missing item, for text that is no JSON object and for a user or password
// that is no string, so ask() goes on to the dialog in all these cases. For example {"user":"ana"}
// lacks the password and is dropped, while empty strings pass.
std::optional<ProxyCredentials> decode(const std::optional<QString>& stored) {
    if (!stored) {
        return std::nullopt;
    }
    const QJsonObject object = QJsonDocument::fromJson(stored->toUtf8()).object();
    const QJsonValue user = object.value(QStringLiteral("user"));
    const QJsonValue password = object.value(QStringLiteral("password"));
    if (!user.isString() || !password.isString()) {
        return std::nullopt;
    }
    return ProxyCredentials{user.toString(), password.toString()};
}

// Takes its arguments by value because the coroutine outlives the call that starts it. The context
// is a QPointer since its widget may be destroyed while the keychain is being read.
QCoro::Task<std::optional<ProxyCredentials>> ask(QPointer<QWidget> context,
                                                 std::shared_ptr<SecretStore> secrets,
                                                 ProxyChallenge challenge) {
    const QString key = ProxySignInDialog::secretKey(challenge.host, challenge.port);
    // After a refusal the stored pair is not tried again: it could be the very one the proxy
    // turned down, and the user would never get to type another.
    if (!challenge.refused) {
        std::optional<QString> stored;
        try {
            stored = co_await secrets->read(key);
        } catch (...) {
            // A keychain that cannot be read: ask the user instead.
        }
        if (std::optional<ProxyCredentials> remembered = decode(stored)) {
            co_return remembered;
        }
    }
    // Checked only now, after the read has suspended: without a window there is nothing to open
    // the dialog over, though a remembered answer needed none.
    if (!context) {
        co_return std::nullopt;
    }
    const std::optional<ProxySignInDialog::Result> answer =
        co_await ProxySignInDialog::show(context, challenge);
    if (!answer) {
        co_return std::nullopt;
    }
    // With the box unticked nothing is written, and an item already stored stays as it is.
    if (answer->remember) {
        try {
            co_await secrets->write(key, encode(answer->credentials));
        } catch (...) {
            // Not remembered; the credentials still serve this time.
        }
    }
    co_return answer->credentials;
}

}  // namespace

ProxySignInDialog::ProxySignInDialog(ProxyChallenge challenge, QWidget* parent)
    : ui::Dialog(QStringLiteral("Entrar no proxy"), parent),
      _userField(new IxoTextField(QStringLiteral("Usuário do proxy"), false)),
      _passwordField(new IxoTextField(QStringLiteral("Senha do proxy"), true)),
      _rememberCheck(new QCheckBox(QStringLiteral("Lembrar no chaveiro"))) {
    setObjectName(QStringLiteral("proxySignInDialog"));

    auto* proxyText = ui::makeLabel(QStringLiteral("O proxy %1:%2 pede usuário e senha.")
                                        .arg(challenge.host)
                                        .arg(challenge.port),
                                    ui::TextStyle::Body, ui::TextTone::Normal);
    proxyText->setObjectName(QStringLiteral("proxyText"));
    proxyText->setWordWrap(true);
    _userField->setObjectName(QStringLiteral("proxyUserField"));
    _passwordField->setObjectName(QStringLiteral("proxyPasswordField"));
    ui::IconButton* toggle = _passwordField->addVisibilityToggle(
        QStringLiteral("proxyPasswordVisibilityToggle"), QStringLiteral("senha do proxy"));
    _rememberCheck->setObjectName(QStringLiteral("rememberCheck"));
    _rememberCheck->setAccessibleName(_rememberCheck->text());

    QVBoxLayout* content = contentLayout();
    content->addWidget(proxyText);
    if (challenge.refused) {
        auto* refusedText =
            ui::makeLabel(QStringLiteral("O proxy recusou o usuário e a senha dados."),
                          ui::TextStyle::Body, ui::TextTone::Error);
        refusedText->setObjectName(QStringLiteral("refusedText"));
        refusedText->setWordWrap(true);
        ui::makeAlert(refusedText);
        content->addWidget(refusedText);
        ui::announce(refusedText);
    }
    content->addSpacing(4);
    content->addWidget(_userField);
    content->addWidget(_passwordField);
    content->addWidget(_rememberCheck);

    ui::Button* cancel = addButton(QStringLiteral("Cancelar"), ui::Button::Kind::Text,
                                   QStringLiteral("proxyCancelButton"));
    ui::Button* signIn = addButton(QStringLiteral("Entrar"), ui::Button::Kind::Filled,
                                   QStringLiteral("proxySignInButton"));

    // The click only flips the flag; _render() is what applies it to the field.
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        _passwordHidden = !_passwordHidden;
        _render();
    });
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(signIn, &QAbstractButton::clicked, this, [this] { _signIn(); });

    _render();
}

QCoro::Task<std::optional<ProxySignInDialog::Result>> ProxySignInDialog::show(
    QWidget* context, ProxyChallenge challenge) {
    auto* dialog = new ProxySignInDialog(std::move(challenge));
    co_return co_await ui::ModalHost::show<Result>(context, dialog);
}

ProxySignIn::Ask ProxySignInDialog::asker(QPointer<QWidget> context,
                                          std::shared_ptr<SecretStore> secrets) {
    // A plain lambda, not a coroutine: it copies its captures into the parameters of ask(), which
    // live in that coroutine's frame. Were the lambda itself a coroutine, it would reach them
    // through the function object, which may be gone by the time it resumes.
    return [context, secrets](ProxyChallenge challenge) {
        return ask(context, secrets, std::move(challenge));
    };
}

QString ProxySignInDialog::secretKey(const QString& host, quint16 port) {
    // Host names ignore case, so the host is lowered to give a proxy one item: Proxy.Example with
    // port 3128 becomes "ixo_proxy_proxy.example:3128".
    return QStringLiteral("ixo_proxy_%1:%2").arg(host.toLower()).arg(port);
}

void ProxySignInDialog::_signIn() {
    // Sent and kept exactly as typed; only a blank user is no answer.
    const QString user = _userField->text();
    // Trimming serves this test alone: "  " keeps the dialog open, " ana " is passed on with its
    // spaces. An empty password is accepted.
    if (user.trimmed().isEmpty()) {
        return;
    }
    accept(std::any(Result{{user, _passwordField->text()}, _rememberCheck->isChecked()}));
}

void ProxySignInDialog::_render() {
    _passwordField->setTextHidden(_passwordHidden);
}

}  // namespace ixo
