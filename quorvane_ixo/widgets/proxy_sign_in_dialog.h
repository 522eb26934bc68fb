#pragma once

#include "client/proxy_sign_in.h"
#include "services/secret_store.h"

#include "dialog.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;

namespace ixo {

class IxoTextField;

// Asks for the user and password of a proxy that answered 407, naming it,
// and whether to remember them in the keychain. After a refusal it says so in
// red.
class ProxySignInDialog : public ui::Dialog {
    Q_OBJECT
public:
    struct Result {
        ProxyCredentials credentials;
        bool remember = false;
    };

    explicit ProxySignInDialog(ProxyChallenge challenge, QWidget* parent = nullptr);

    // Opens the dialog over the context's window; nothing when cancelled.
    static QCoro::Task<std::optional<Result>> show(QWidget* context, ProxyChallenge challenge);

    // The application's way of answering a proxy: the credentials remembered
    // in the keychain for that proxy (one item per proxy, "ixo_proxy_" +
    // host:port), unless those were just refused; else this dialog over
    // `context`'s window, keeping the answer in the keychain when asked to.
    static ProxySignIn::Ask asker(QPointer<QWidget> context, std::shared_ptr<SecretStore> secrets);

    // The keychain item of a proxy.
    static QString secretKey(const QString& host, quint16 port);

private:
    void _signIn();
    void _render();

    bool _passwordHidden = true;

    IxoTextField* _userField;
    IxoTextField* _passwordField;
    QCheckBox* _rememberCheck;
};

}  // namespace ixo
