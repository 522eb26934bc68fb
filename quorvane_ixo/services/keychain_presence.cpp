/*
 * Keeps the user's message for a false canAnswer() apart from the D-Bus code that finds it out.
 */
#include "services/keychain_presence.h"

namespace ixo {

QString KeychainPresence::absentText() {
    return QStringLiteral(
        "Nenhum chaveiro do sistema está disponível para guardar a chave e a sessão. Inicie ou "
        "desbloqueie o chaveiro da sua sessão (como o GNOME Keyring ou o KWallet) e tente de "
        "novo.");
}

}  // namespace ixo
