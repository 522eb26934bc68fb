#pragma once

#include "client/network_error.h"

#include <QString>

#include <exception>
#include <optional>

namespace ixo {

// A server whose certificate could not be trusted. what() is TlsFailure's
// Portuguese text; the fingerprint lets a screen offer to trust exactly that
// certificate for the workspace.
class UntrustedCertificate : public NetworkError {
public:
    UntrustedCertificate(const QString& text, QString sha256, bool pinnable)
        : NetworkError(text.toStdString(), Reach::neverSent),
          _sha256(std::move(sha256)),
          _pinnable(pinnable) {}

    // "AB:CD:...", upper case, as the text shows it.
    const QString& sha256() const { return _sha256; }
    // Whether pinning the certificate would let the request through: only
    // when nothing is wrong with it but that nobody vouches for it (not when
    // it expired or names another host).
    bool pinnable() const { return _pinnable; }

    // The fingerprint a screen may offer to trust after `failure`: only that
    // of an untrusted certificate which pinning would let through.
    static std::optional<QString> pinnableSha256(std::exception_ptr failure) {
        try {
            if (failure) {
                std::rethrow_exception(failure);
            }
        } catch (const UntrustedCertificate& untrusted) {
            if (untrusted.pinnable() && !untrusted.sha256().isEmpty()) {
                return untrusted.sha256();
            }
        } catch (...) {
        }
        return std::nullopt;
    }

private:
    QString _sha256;
    bool _pinnable;
};

}  // namespace ixo
