#pragma once

#include <QString>

namespace ixo {

class IxoTextField;

// What a sign-in form (the auth gate's, the import view's) holds: URL, key
// and e-mail trimmed, the password exactly as typed.
struct SignInInput {
    QString url;
    QString key;
    QString email;
    QString password;

    static SignInInput read(const IxoTextField& url, const IxoTextField& key,
                            const IxoTextField& email, const IxoTextField& password);

    bool isComplete() const;
    // What the form says while an input is empty.
    static QString incompleteText();
};

}  // namespace ixo
