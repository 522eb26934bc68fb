/*
 * Shows a progress page while it looks for an active workspace with a stored token, and replaces
 * itself with the workspace list if it finds one. Otherwise it shows a sign-in form, and a
 * successful sign-in leads to the same list. Network settings, edited in a dialog or extended by
 * trusting a certificate that a failed attempt reported, are kept in _network and used both for
 * the next attempt and for the workspace it saves. Handlers change the state members and call
 * _render, which sets the widgets from them. The coroutines can outlive the screen, so after a
 * wait they check that it still exists.
 */
#include "screens/auth_gate_screen.h"

#include "app_settings.h"
#include "client/failure_text.h"
#include "client/ixo_client.h"
#include "client/tls_trust.h"
#include "client/untrusted_certificate.h"
#include "models/ixo_session.h"
#include "screens/sign_in_input.h"
#include "screens/sign_in_options.h"
#include "screens/workspace_list_screen.h"
#include "services/sign_in.h"
#include "widgets/ixo_text_field.h"

#include "announcement.h"
#include "button.h"
#include "collapsible_section.h"
#include "icon_button.h"
#include "navigator.h"
#include "spinner.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace ixo {

namespace {

constexpr int kColumnWidth = 400;
constexpr int kSymbolSize = 72;

// The outlined eye of the sign-in page, in the accent colour. The bundled
// icon font has only the filled glyph, so the outline is drawn here.
class VisibilitySymbol : public QWidget {
public:
    explicit VisibilitySymbol(int size, QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn on a 24-unit grid, like the icon set's glyphs.
        painter.scale(width() / 24.0, height() / 24.0);
        // The pen is scaled with the grid: at the gate's 72 pixels the scale is 3, so a width of 2
        // units is drawn 6 pixels wide.
        painter.setPen(
            QPen(ui::Theme::colors().primary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath eye;
        // Two curves run from the left corner (2, 12) over the top at (12, 5) to the right corner
        // (22, 12), and two more return through (12, 19) to the start, which closes the outline.
        eye.moveTo(2.0, 12.0);
        eye.cubicTo(4.0, 7.6, 7.8, 5.0, 12.0, 5.0);
        eye.cubicTo(16.2, 5.0, 20.0, 7.6, 22.0, 12.0);
        eye.cubicTo(20.0, 16.4, 16.2, 19.0, 12.0, 19.0);
        eye.cubicTo(7.8, 19.0, 4.0, 16.4, 2.0, 12.0);
        painter.drawPath(eye);
        painter.drawEllipse(QPointF(12.0, 12.0), 3.5, 3.5);
    }
};

}  // namespace

// Each visibility toggle is created by its field, so _passwordField and _keyField must be
// initialised before _passwordToggle and _keyToggle.
AuthGateScreen::AuthGateScreen(WorkspaceStore store, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _pages(new QStackedLayout(this)),
      _checkingPage(new QWidget()),
      _form(new QScrollArea()),
      _emailField(new IxoTextField(QStringLiteral("E-mail"), false, nullptr,
                                   IxoTextField::InputKind::Email)),
      _passwordField(new IxoTextField(QStringLiteral("Senha"), true)),
      _passwordToggle(_passwordField->addVisibilityToggle(
          QStringLiteral("passwordVisibilityToggle"), QStringLiteral("senha"))),
      _errorText(ui::makeLabel(QString(), ui::TextStyle::Body, ui::TextTone::Error)),
      _signInButton(new ui::Button(QStringLiteral("Entrar"))),
      _advancedSection(new ui::CollapsibleSection(QStringLiteral("Avançado"))),
      _urlField(new IxoTextField(QStringLiteral("URL do quorvane_bff"), false)),
      _keyField(new IxoTextField(QStringLiteral("Quorvane Key"), true)),
      _keyToggle(_keyField->addVisibilityToggle(QStringLiteral("keyVisibilityToggle"),
                                                QStringLiteral("chave"))),
      _networkButton(new ui::Button(QStringLiteral("Rede e certificados"), ui::Button::Kind::Text)),
      _trustButton(
          new ui::Button(QStringLiteral("Confiar neste certificado"), ui::Button::Kind::Tonal)) {
    setObjectName(QStringLiteral("authGateScreen"));
    _buildCheckingPage();
    _buildForm(_buildFormColumn());
    _pages->addWidget(_checkingPage);
    _pages->addWidget(_form);

    connect(_passwordToggle, &QAbstractButton::clicked, this,
            &AuthGateScreen::_togglePasswordHidden);
    connect(_keyToggle, &QAbstractButton::clicked, this, &AuthGateScreen::_toggleKeyHidden);
    // Lambdas drop the task these three could return; the coroutines run on without it.
    connect(_signInButton, &QAbstractButton::clicked, this, [this] { _signIn(); });
    connect(_networkButton, &QAbstractButton::clicked, this, [this] { _editNetwork(); });
    connect(_trustButton, &QAbstractButton::clicked, this, [this] { _trustCertificate(); });

    _render();
    // Once the screen stands in its navigator, so that it can hand over.
    QTimer::singleShot(0, this, [this] { _checkExistingSession(); });
}

// Checking: only the progress indicator, in the middle.
void AuthGateScreen::_buildCheckingPage() {
    _checkingPage->setObjectName(QStringLiteral("checkingPage"));
    auto* checkingSpinner = new ui::Spinner();
    checkingSpinner->setObjectName(QStringLiteral("checkingSpinner"));
    auto* checkingLayout = new QVBoxLayout(_checkingPage);
    checkingLayout->addWidget(checkingSpinner, 0, Qt::AlignCenter);
}

// The symbol, the title and the fields, one under the other.
QWidget* AuthGateScreen::_buildFormColumn() {
    auto* symbol = new VisibilitySymbol(kSymbolSize);
    symbol->setObjectName(QStringLiteral("gateSymbol"));
    QLabel* title = ui::makeLabel(QStringLiteral("Quorvane Ixo"), ui::TextStyle::Display);
    title->setObjectName(QStringLiteral("titleText"));
    title->setAlignment(Qt::AlignCenter);
    QLabel* line =
        ui::makeLabel(QStringLiteral("Entre com sua conta Quorvane Platform para continuar."),
                      ui::TextStyle::Body, ui::TextTone::Dim);
    line->setObjectName(QStringLiteral("subtitleText"));
    line->setAlignment(Qt::AlignCenter);

    _emailField->setObjectName(QStringLiteral("emailField"));
    _passwordField->setObjectName(QStringLiteral("passwordField"));
    _errorText->setObjectName(QStringLiteral("errorText"));
    ui::makeAlert(_errorText);
    // Lets the user select the failure text with the mouse and copy it.
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _signInButton->setObjectName(QStringLiteral("signInButton"));
    _signInButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _signInButton->setMinimumHeight(48);
    _advancedSection->setObjectName(QStringLiteral("advancedSection"));
    _urlField->setObjectName(QStringLiteral("urlField"));
    _urlField->setText(defaultBackendUrl());
    _keyField->setObjectName(QStringLiteral("keyField"));
    // Both fields are read by _signIn whether the section is open or closed.
    _advancedSection->bodyLayout()->addWidget(_urlField);
    _advancedSection->bodyLayout()->addWidget(_keyField);
    _networkButton->setObjectName(QStringLiteral("networkSettingsButton"));
    _networkButton->setIconName(QStringLiteral("security"));
    _advancedSection->bodyLayout()->addWidget(_networkButton, 0, Qt::AlignLeft);
    _trustButton->setObjectName(QStringLiteral("trustCertificateButton"));

    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("signInColumn"));
    column->setMaximumWidth(kColumnWidth);
    // The fixed vertical policy holds the column at its natural height, leaving the spare height
    // to the stretches that _buildForm puts above and below it.
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    columnLayout->addSpacing(8);
    columnLayout->addWidget(title);
    columnLayout->addWidget(line);
    columnLayout->addSpacing(16);
    columnLayout->addWidget(_emailField);
    columnLayout->addWidget(_passwordField);
    columnLayout->addWidget(_errorText);
    columnLayout->addWidget(_trustButton, 0, Qt::AlignLeft);
    columnLayout->addSpacing(8);
    columnLayout->addWidget(_signInButton);
    columnLayout->addWidget(_advancedSection);
    return column;
}

// The form: the column in the middle of the window, scrolling when the
// window is too short.
void AuthGateScreen::_buildForm(QWidget* column) {
    // The column takes its whole width when the window allows it and the
    // margins share the rest; in a narrow window it narrows down.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // The factor of 1000 against 1 and 1 gives the column nearly all the width until its maximum
    // stops it. In a window 1000 wide the margins leave 952: the column takes 400 and each side
    // about 276. In one 300 wide, 252 are left and the column gets almost all of them.
    row->addWidget(column, 1000);
    row->addStretch(1);
    auto* content = new QWidget();
    auto* centring = new QVBoxLayout(content);
    centring->setContentsMargins(24, 32, 24, 32);
    // The equal stretches centre the column vertically. In a short window they shrink to nothing,
    // and the scroll area takes over.
    centring->addStretch(1);
    centring->addLayout(row);
    centring->addStretch(1);

    _form->setObjectName(QStringLiteral("signInForm"));
    _form->setAccessibleName(QStringLiteral("Entrar"));
    _form->setWidgetResizable(true);
    _form->setFrameShape(QFrame::NoFrame);
    _form->setWidget(content);
}

// A non-empty stored token of the active workspace is enough to go on to the list; it is not tried
// against the backend here. With no active workspace, or no token for it, the form appears.
QCoro::Task<> AuthGateScreen::_checkExistingSession() {
    // Becomes null when the screen is deleted during a wait. The copy of the store belongs to the
    // coroutine, so it can still be used then.
    QPointer<AuthGateScreen> self(this);
    const WorkspaceStore store = _store;
    try {
        const WorkspaceLoadResult loaded = co_await store.loadAll();
        if (!self) {
            co_return;
        }
        if (const std::optional<QString> active = loaded.active_workspace_id()) {
            const std::optional<QString> token = co_await store.readCachedToken(*active);
            if (!self) {
                co_return;
            }
            if (token && !token->isEmpty()) {
                // Checking stays on: the screen is leaving.
                if (ui::Navigator* navigator = ui::Navigator::of(this)) {
                    navigator->replace(new WorkspaceListScreen(_store));
                }
                co_return;
            }
        }
    } catch (...) {
        // The failure may also arrive after the screen has gone, so the test is needed here before
        // _error is written.
        if (!self) {
            co_return;
        }
        // The failure does not end the check: the form opens with this text, and the user can
        // still sign in.
        _error = failureText(std::current_exception());
    }
    // Clearing this flag is what makes _render change from the progress page to the form.
    _checking = false;
    _render();
}

// Runs from the sign-in button and again from _trustCertificate. Each run reads the fields and
// _network afresh, so a changed setting takes effect at the next attempt.
QCoro::Task<> AuthGateScreen::_signIn() {
    const SignInInput input =
        SignInInput::read(*_urlField, *_keyField, *_emailField, *_passwordField);
    if (!input.isComplete()) {
        _error = SignInInput::incompleteText();
        _render();
        co_return;
    }
    // These names refer to parts of input, which lives in the coroutine and so stays valid across
    // the wait.
    const auto& [url, key, email, password] = input;
    _busy = true;
    _error.reset();
    // Forgets the certificate of the previous attempt, which hides the trust button unless this
    // attempt reports one again.
    _untrustedSha256.reset();
    _render();

    // Once the first write has started, the others follow even if the
    // screen goes away meanwhile: no key is left without its workspace.
    const StillWanted wanted(this);
    IxoClientOptions options = signInOptions(this);
    // Without settings of its own the screen leaves the options as signInOptions gave them.
    if (_network) {
        options.tlsTrust = std::make_shared<const TlsTrust>(
            WorkspaceStore::trustOf(_network->settings, _network->passphrase));
    }
    // Carries the same _network the attempt itself uses, so that the saved workspace goes with the
    // settings that worked for signing in.
    SignInSaving saving{_store,
                        [url = input.url](const IxoSession& session) {
                            // The workspace is built from the session, since its name is known
                            // only after the sign-in: the session's name or, if there is none, its
                            // e-mail.
                            return Workspace(QString(), session.name.value_or(session.email), url,
                                             WorkspaceSource::manual);
                        },
                        _network};
    QCoro::Task<std::optional<SignedIn>> signingIn =
        signIn(wanted, {url, key, email, password, std::move(options)}, std::move(saving));
    QCoro::Task<std::optional<SignedIn>> attempted =
        attemptSteps(wanted, std::move(signingIn), [this](std::exception_ptr failure) {
            // One failure yields two things: the text to show and, if the certificate can be
            // pinned, the fingerprint that makes _render offer the trust button.
            _error = failureText(failure);
            _untrustedSha256 = UntrustedCertificate::pinnableSha256(failure);
        });
    const std::optional<SignedIn> signedIn = co_await attempted;
    if (!wanted()) {
        co_return;
    }
    if (signedIn) {
        // Returning here leaves the button busy while the screen is replaced. Without a navigator
        // the code goes on and makes the form usable again.
        if (ui::Navigator* navigator = ui::Navigator::of(this)) {
            navigator->replace(new WorkspaceListScreen(_store));
            co_return;
        }
    }
    _busy = false;
    _render();
}

// Does nothing while a dialog is already open, so a second one cannot appear, or while a sign-in
// is running with the current settings.
QCoro::Task<> AuthGateScreen::_editNetwork() {
    if (_editingNetwork || _busy) {
        co_return;
    }
    QPointer<AuthGateScreen> self(this);
    _editingNetwork = true;
    const NetworkSettings current = _network ? _network->settings : NetworkSettings{};
    // The dialog is told only that a passphrase is held, not what it is.
    const bool passphrase = _network && _network->passphrase;
    std::optional<NetworkSettingsDialog::Result> result =
        co_await NetworkSettingsDialog::show(this, current, passphrase);
    if (!self) {
        co_return;
    }
    _editingNetwork = false;
    // No result means the settings stay as they were.
    if (result) {
        // A result without a passphrase keeps the old one, provided a client certificate is still
        // set. If only another setting was changed, the old passphrase moves into the result; if
        // the certificate was removed, it is dropped with the old _network. When passphrase is
        // true, _network was set before the dialog opened.
        if (!result->passphrase && passphrase && result->settings.hasClientCertificate()) {
            result->passphrase = _network->passphrase;  // left as it was
        }
        _network = std::move(result);
        // The reported certificate belongs to an attempt made with the old settings, so the offer
        // to trust it is withdrawn.
        _untrustedSha256.reset();
        _render();
    }
}

// Adds the fingerprint reported by the last failed attempt to the pinned ones in _network and
// signs in again at once, so the user need not press the button.
void AuthGateScreen::_trustCertificate() {
    if (!_untrustedSha256 || _busy) {
        return;
    }
    if (!_network) {
        _network = NetworkSettingsDialog::Result{};
    }
    // Keeps the list free of duplicates: a fingerprint already in it is not added again.
    if (!_network->settings.pinnedSha256.contains(*_untrustedSha256)) {
        _network->settings.pinnedSha256.append(*_untrustedSha256);
    }
    // Needed although _signIn resets it too: with incomplete fields _signIn returns before its own
    // reset, and the trust button would stay.
    _untrustedSha256.reset();
    _signIn();
}

void AuthGateScreen::_toggleKeyHidden() {
    _keyHidden = !_keyHidden;
    _render();
}

void AuthGateScreen::_togglePasswordHidden() {
    _passwordHidden = !_passwordHidden;
    _render();
}

void AuthGateScreen::_render() {
    // The widgets of the form are set even while the progress page is in front, so the form is up
    // to date when it appears.
    _pages->setCurrentWidget(_checking ? _checkingPage : _form);
    _passwordField->setTextHidden(_passwordHidden);
    _keyField->setTextHidden(_keyHidden);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    ui::announce(_errorText);
    _signInButton->setBusy(_busy);
    _trustButton->setVisible(_untrustedSha256.has_value());
    _trustButton->setEnabled(!_busy);
    // Matches the test in _editNetwork, which ignores the request during a sign-in.
    _networkButton->setEnabled(!_busy);
}

}  // namespace ixo
