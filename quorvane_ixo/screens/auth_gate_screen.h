#pragma once

#include "services/workspace_store.h"
#include "widgets/network_settings_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;

namespace ixo::ui {
class Button;
class CollapsibleSection;
class IconButton;
}  // namespace ixo::ui

namespace ixo {

class IxoTextField;

// The first screen. It looks in the local storage for a signed-in workspace
// and hands over to the workspace list when it finds one; otherwise it shows
// the sign-in form that creates the first workspace and then hands over.
class AuthGateScreen : public QWidget {
    Q_OBJECT
public:
    explicit AuthGateScreen(WorkspaceStore store, QWidget* parent = nullptr);

private:
    // The two pages, built once by the constructor: checking, and the form
    // (its column of fields, centred in a scroll area).
    void _buildCheckingPage();
    QWidget* _buildFormColumn();
    void _buildForm(QWidget* column);

    // Replaces this screen by the workspace list when the active workspace
    // has a cached token; otherwise (or when storage fails) shows the form.
    QCoro::Task<> _checkExistingSession();
    // Signs in, records the new workspace with its secrets, and hands over.
    QCoro::Task<> _signIn();
    // The network settings the first workspace is signed in and saved with.
    QCoro::Task<> _editNetwork();
    // Trusts the certificate the last sign-in failed on, then signs in again.
    void _trustCertificate();
    void _toggleKeyHidden();
    void _togglePasswordHidden();
    void _render();

    const WorkspaceStore _store;
    bool _checking = true;
    bool _keyHidden = true;
    bool _passwordHidden = true;
    bool _busy = false;
    std::optional<QString> _error;
    std::optional<NetworkSettingsDialog::Result> _network;
    bool _editingNetwork = false;
    // The fingerprint of the certificate the last sign-in could not trust,
    // when trusting it would let the sign-in through.
    std::optional<QString> _untrustedSha256;

    QStackedLayout* _pages;
    QWidget* _checkingPage;
    QScrollArea* _form;
    IxoTextField* _emailField;
    IxoTextField* _passwordField;
    ui::IconButton* _passwordToggle;
    QLabel* _errorText;
    ui::Button* _signInButton;
    ui::CollapsibleSection* _advancedSection;
    IxoTextField* _urlField;
    IxoTextField* _keyField;
    ui::IconButton* _keyToggle;
    ui::Button* _networkButton;
    ui::Button* _trustButton;
};

}  // namespace ixo
