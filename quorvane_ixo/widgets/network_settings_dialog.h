#pragma once

#include "models/network_settings.h"
#include "services/workspace_store.h"

#include "dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace ixo {

class IxoTextField;

namespace ui {
class Dropdown;
}

// Edits a workspace's network settings: the server certificates it trusts as
// they are (listed, each removable), an extra file of certificate
// authorities, and its client certificate with the passphrase, which goes to
// the keychain only. Validation is never turned off here: everything only
// adds trust. Writes nothing itself.
class NetworkSettingsDialog : public ui::Dialog {
    Q_OBJECT
public:
    using Result = NetworkChoice;

    // `passphraseStored`: the keychain holds one already (the field says so
    // instead of showing it).
    NetworkSettingsDialog(NetworkSettings settings, bool passphraseStored,
                          QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the edited
    // settings, or nothing when the user cancelled.
    static QCoro::Task<std::optional<Result>> show(QWidget* context, NetworkSettings settings,
                                                   bool passphraseStored);

    // Edits the settings of the saved workspace `id`: reads them and whether
    // a passphrase is stored, opens the dialog, and saves what it gives (the
    // settings to their file, the passphrase to the keychain; without a
    // client certificate the passphrase goes). Completes with whether
    // anything was saved; store failures reach the caller.
    static QCoro::Task<bool> editSaved(QWidget* context, WorkspaceStore store, QString id);

private:
    void _chooseFile(IxoTextField* field, const QString& title, const QString& filter);
    void _save();
    void _render();
    void _renderPins();

    NetworkSettings _settings;
    bool _passphraseHidden = true;
    std::optional<QString> _error;

    QVBoxLayout* _pinsLayout;
    QLabel* _noPinsText;
    QList<QWidget*> _pinRows;
    IxoTextField* _caFileField;
    ui::Dropdown* _clientKindDropdown;
    IxoTextField* _clientCertificateField;
    IxoTextField* _clientKeyField;
    IxoTextField* _passphraseField;
    QLabel* _errorText;
};

}  // namespace ixo
