/*
 * Gathers the four sign-in fields into one value and tells whether it can be submitted.
 */
#include "screens/sign_in_input.h"

#include "widgets/ixo_text_field.h"

namespace ixo {

SignInInput SignInInput::read(const IxoTextField& url, const IxoTextField& key,
                              const IxoTextField& email, const IxoTextField& password) {
    return {url.text().trimmed(), key.text().trimmed(), email.text().trimmed(), password.text()};
}

// A URL of two spaces was trimmed to empty and fails; a password of two spaces passes.
bool SignInInput::isComplete() const {
    return !url.isEmpty() && !key.isEmpty() && !email.isEmpty() && !password.isEmpty();
}

QString SignInInput::incompleteText() {
    return QStringLiteral("Preencha URL, chave, e-mail e senha.");
}

}  // namespace ixo
