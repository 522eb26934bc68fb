/*
 * Answers yes at once, without looking for a keychain first.
 */
#include "services/keychain_presence.h"

namespace ixo {

QCoro::Task<bool> KeychainPresence::canAnswer() {
    co_return true;
}

}  // namespace ixo
