/*
 * Signs in to a workspace from a modal dialog and offers ways on when that fails. _login() runs
 * the attempt and turns a failure into state: an error text, the fingerprint of a certificate that
 * could be trusted, and whether offline reading is possible. _render() shows that state, and
 * _trustCertificate() and _editNetwork() change the stored network settings through the workspace
 * store, the first then signing in again. _busy marks a step in progress. The dialog can disappear
 * during any wait, so the coroutines check that it is still there before touching its members
 * again.
 */
#include "widgets/workspace_login_dialog.h"

#include "client/failure_text.h"
#include "client/tls_trust.h"
#include "client/untrusted_certificate.h"
#include "history/history_store.h"
#include "screens/sign_in_options.h"
#include "services/sign_in.h"
#include "services/storage_error.h"
#include "widgets/ixo_text_field.h"
#include "widgets/network_settings_dialog.h"

#include "announcement.h"
#include "icon_button.h"
#include "modal_host.h"
#include "text_style.h"

#include <QCoroFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <any>
#include <exception>
#include <memory>

namespace ixo {

namespace {

// Whether the workspace's history holds anything to read offline; a
// workspace without one gets no file made for it here.
QCoro::Task<bool> historyHoldsSomething(WorkspaceStore store, QString workspaceId) {
    // A history folder that cannot be determined counts as no history: offline reading is an
    // extra, and the sign-in's own error stays the one shown.
    QString folder;
    try {
        folder = store.historyFolder();
    } catch (const StorageError&) {
        co_return false;
    }
    if (!HistoryStore::exists(folder, workspaceId)) {
        co_return false;
    }
    // Owned by the coroutine's frame, so the store stays alive until the awaited answer has
    // arrived.
    const auto history = std::make_unique<HistoryStore>(folder, workspaceId);
    QFuture<bool> asking = history->holdsAnything();
    const bool holds = co_await asking;
    co_return holds;
}

}  // namespace

// The base class reads workspace.name() before the member initializer moves the workspace away;
// the body therefore uses _workspace. _offerOffline tests the member _store, not the moved-from
// parameter, which works because _store is declared before it. Asking for the offline offer
// without a store has no effect, so a true _offerOffline guarantees a store.
WorkspaceLoginDialog::WorkspaceLoginDialog(QString accessKey, Workspace workspace,
                                           std::optional<WorkspaceStore> store, QString email,
                                           bool offerOffline, QWidget* parent)
    : ui::Dialog(workspace.name(), parent),
      _workspace(std::move(workspace)),
      _accessKey(std::move(accessKey)),
      _store(std::move(store)),
      _offerOffline(offerOffline && _store.has_value()),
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
    _trustButton =
        new ui::Button(QStringLiteral("Confiar neste certificado"), ui::Button::Kind::Tonal);
    _trustButton->setObjectName(QStringLiteral("trustCertificateButton"));
    _networkButton = new ui::Button(QStringLiteral("Rede e certificados"), ui::Button::Kind::Text);
    _networkButton->setObjectName(QStringLiteral("networkSettingsButton"));
    _networkButton->setIconName(QStringLiteral("security"));
    auto* networkRow = new QHBoxLayout();
    networkRow->setContentsMargins(0, 0, 0, 0);
    networkRow->addWidget(_trustButton);
    networkRow->addStretch(1);
    networkRow->addWidget(_networkButton);
    content->addLayout(networkRow);
    // Set once here and not in _render(), because _store is const: without one there are no saved
    // settings to edit.
    _networkButton->setVisible(_store.has_value());
    _offlineButton =
        new ui::Button(QStringLiteral("Abrir offline (somente leitura)"), ui::Button::Kind::Tonal);
    _offlineButton->setObjectName(QStringLiteral("openOfflineButton"));
    _offlineButton->setIconName(QStringLiteral("history"));
    content->addWidget(_offlineButton, 0, Qt::AlignLeft);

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
    connect(_trustButton, &QAbstractButton::clicked, this, [this] { _trustCertificate(); });
    connect(_networkButton, &QAbstractButton::clicked, this, [this] { _editNetwork(); });
    // Closes with the Offline alternative wrapped in an Outcome, the type both openers ask the
    // host for, and only while the offer stands and no step is running.
    connect(_offlineButton, &QAbstractButton::clicked, this, [this] {
        if (_offlineOffered && !_busy) {
            accept(std::any(Outcome(Offline{_emailField->text().trimmed()})));
        }
    });

    // Brings the widgets in line with the initial state: password hidden, and no error, trust
    // button or offline button.
    _render();
}

QCoro::Task<std::optional<WorkspaceLoginDialog::Result>> WorkspaceLoginDialog::show(
    QWidget* context, QString accessKey, Workspace workspace, std::optional<WorkspaceStore> store,
    QString email) {
    auto* dialog = new WorkspaceLoginDialog(std::move(accessKey), std::move(workspace),
                                            std::move(store), std::move(email));
    // Asks for an Outcome although callers want a Result, since that is what the dialog puts into
    // its std::any whichever way it closes.
    std::optional<Outcome> outcome = co_await ui::ModalHost::show<Outcome>(context, dialog);
    // This opener leaves offerOffline at false, so a closed dialog carries a Result; anything
    // else, cancelling included, becomes nothing.
    if (outcome && std::holds_alternative<Result>(*outcome)) {
        co_return std::get<Result>(std::move(*outcome));
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<WorkspaceLoginDialog::Outcome>> WorkspaceLoginDialog::signInOrOffline(
    QWidget* context, QString accessKey, Workspace workspace, WorkspaceStore store) {
    // Starts with an empty e-mail input, and the final true is what allows the offline offer.
    auto* dialog = new WorkspaceLoginDialog(std::move(accessKey), std::move(workspace),
                                            std::move(store), QString(), true);
    co_return co_await ui::ModalHost::show<Outcome>(context, dialog);
}

QCoro::Task<> WorkspaceLoginDialog::_login() {
    const QString email = _emailField->text().trimmed();
    const QString password = _passwordField->text();
    if (email.isEmpty() || password.isEmpty()) {
        co_return;
    }
    // What the last attempt left behind goes before the new one starts, so that an old fingerprint
    // or offline offer cannot be acted on for a failure that no longer applies.
    _busy = true;
    _error.reset();
    _untrustedSha256.reset();
    _offlineOffered = false;
    _render();

    // Tells after a wait whether this dialog still wants the answer; a no means returning without
    // touching any member.
    const StillWanted wanted(this);
    SignInRequest request{_workspace.base_url(), _accessKey, email, password, signInOptions(this)};
    // Names the saved workspace whose network settings apply, certificates pinned by
    // _trustCertificate() among them; this is how signing in again gets past the certificate just
    // trusted.
    if (_store) {
        request.trustOf = SavedWorkspace{*_store, _workspace.id()};
    }
    const bool canTrust = _store.has_value();
    bool unreachable = false;
    QCoro::Task<std::optional<SignedIn>> signingIn = signIn(wanted, std::move(request));
    // The handler translates a failure into the dialog's state. It writes the local `unreachable`
    // by reference, which holds because that variable lives in this coroutine's frame while the
    // attempt is awaited. Without a store no fingerprint is kept, as there would be nowhere to pin
    // it.
    QCoro::Task<std::optional<SignedIn>> attempted = attemptSteps(
        wanted, std::move(signingIn), [this, canTrust, &unreachable](std::exception_ptr failure) {
            _error = failureText(failure);
            unreachable = backendUnreachable(failure);
            if (canTrust) {
                _untrustedSha256 = UntrustedCertificate::pinnableSha256(failure);
            }
        });
    std::optional<SignedIn> signedIn = co_await attempted;
    if (!wanted()) {
        co_return;
    }
    if (signedIn) {
        // Once dismissed (backdrop, Escape) the host no longer knows the
        // dialog and this closes nothing: the caller already has its nothing.
        accept(
            std::any(Outcome(Result(std::move(signedIn->client), std::move(signedIn->session)))));
        co_return;  // the result is delivered: nothing of this view is touched again
    }
    // Only an unreachable backend leads to the offline offer; a rejected password, for instance,
    // shows its error alone. Dereferencing _store is valid here because _offerOffline implies it.
    if (unreachable && _offerOffline) {
        QCoro::Task<bool> asking = historyHoldsSomething(*_store, _workspace.id());
        const bool holds = co_await asking;
        if (!wanted()) {
            co_return;
        }
        _offlineOffered = holds;
    }
    // Busy ends only after the history has been asked, so the error and the offline button appear
    // together.
    _busy = false;
    _render();
}

// Needs a store and a fingerprint from the last failed sign-in. Adds the fingerprint to the saved
// settings, then repeats the sign-in with what the fields hold.
QCoro::Task<> WorkspaceLoginDialog::_trustCertificate() {
    if (!_store || !_untrustedSha256 || _busy) {
        co_return;
    }
    QPointer<WorkspaceLoginDialog> self(this);
    // Copies for use across the waits: the members die with the dialog, while the load and the
    // save carry on without it.
    const WorkspaceStore store = *_store;
    const QString id = _workspace.id();
    const QString sha256 = *_untrustedSha256;
    _busy = true;
    _render();
    try {
        // Loads the settings afresh and writes them back whole, so the other settings and earlier
        // pins survive. A fingerprint already listed is not added twice.
        NetworkSettings settings = co_await store.loadNetworkSettings(id);
        if (!settings.pinnedSha256.contains(sha256)) {
            settings.pinnedSha256.append(sha256);
        }
        co_await store.saveNetworkSettings(id, settings);
    } catch (...) {
        // The fingerprint is kept on failure, so the trust button stays and the user can try
        // again.
        if (self) {
            _busy = false;
            _error = failureText(std::current_exception());
            _render();
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    _busy = false;
    co_await _login();
}

// Holds this dialog busy while the settings dialog is open over it, so neither a sign-in nor a
// second settings dialog can be started from its buttons meanwhile.
QCoro::Task<> WorkspaceLoginDialog::_editNetwork() {
    if (!_store || _busy) {
        co_return;
    }
    QPointer<WorkspaceLoginDialog> self(this);
    _busy = true;
    _render();
    try {
        const bool saved =
            co_await NetworkSettingsDialog::editSaved(this, *_store, _workspace.id());
        if (!self) {
            co_return;
        }
        // The saved settings may have changed which certificates are trusted, so the old
        // fingerprint is withdrawn; the next failing sign-in supplies a new one if needed.
        // Cancelling keeps it.
        if (saved) {
            _untrustedSha256.reset();
        }
    } catch (...) {
        // A failure also arrives after a wait, so the dialog must be checked here as well before
        // the error is stored.
        if (!self) {
            co_return;
        }
        _error = failureText(std::current_exception());
    }
    _busy = false;
    _render();
}

// Derives the changing parts of the view from the members and changes none of them, so it can be
// called at any time; code that alters the state calls it afterwards to make the change visible.
void WorkspaceLoginDialog::_render() {
    _passwordField->setTextHidden(_passwordHidden);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    ui::announce(_errorText);
    // Disabling this button does not rule out dismissal by backdrop or Escape, hence the checks
    // after each wait in the coroutines.
    _cancelButton->setEnabled(!_busy);
    _signInButton->setBusy(_busy);
    _trustButton->setVisible(_untrustedSha256.has_value());
    _trustButton->setEnabled(!_busy);
    _networkButton->setEnabled(!_busy);
    _offlineButton->setVisible(_offlineOffered);
    _offlineButton->setEnabled(!_busy);
}

}  // namespace ixo
