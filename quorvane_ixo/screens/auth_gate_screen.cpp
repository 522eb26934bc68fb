#include "screens/auth_gate_screen.h"

#include "app_settings.h"
#include "client/ixo_client.h"
#include "editor/action.h"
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
        painter.setPen(
            QPen(ui::Theme::colors().primary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath eye;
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
                                                QStringLiteral("chave"))) {
    setObjectName(QStringLiteral("authGateScreen"));
    _buildCheckingPage();
    _buildForm(_buildFormColumn());
    _pages->addWidget(_checkingPage);
    _pages->addWidget(_form);

    connect(_passwordToggle, &QAbstractButton::clicked, this,
            &AuthGateScreen::_togglePasswordHidden);
    connect(_keyToggle, &QAbstractButton::clicked, this, &AuthGateScreen::_toggleKeyHidden);
    connect(_signInButton, &QAbstractButton::clicked, this, [this] { _signIn(); });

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
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _signInButton->setObjectName(QStringLiteral("signInButton"));
    _signInButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    _signInButton->setMinimumHeight(48);
    _advancedSection->setObjectName(QStringLiteral("advancedSection"));
    _urlField->setObjectName(QStringLiteral("urlField"));
    _urlField->setText(defaultBackendUrl());
    _keyField->setObjectName(QStringLiteral("keyField"));
    _advancedSection->bodyLayout()->addWidget(_urlField);
    _advancedSection->bodyLayout()->addWidget(_keyField);

    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("signInColumn"));
    column->setMaximumWidth(kColumnWidth);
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
    row->addWidget(column, 1000);
    row->addStretch(1);
    auto* content = new QWidget();
    auto* centring = new QVBoxLayout(content);
    centring->setContentsMargins(24, 32, 24, 32);
    centring->addStretch(1);
    centring->addLayout(row);
    centring->addStretch(1);

    _form->setObjectName(QStringLiteral("signInForm"));
    _form->setAccessibleName(QStringLiteral("Entrar"));
    _form->setWidgetResizable(true);
    _form->setFrameShape(QFrame::NoFrame);
    _form->setWidget(content);
}

QCoro::Task<> AuthGateScreen::_checkExistingSession() {
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    const auto failed = [this](QString failure) { _error = std::move(failure); };
    QCoro::Task<std::optional<WorkspaceLoadResult>> loading =
        attempt(wanted, store.loadAll(), failed);
    const std::optional<WorkspaceLoadResult> loaded = co_await loading;
    const std::optional<QString> active =
        loaded ? loaded->active_workspace_id() : std::optional<QString>();
    if (active) {
        QCoro::Task<std::optional<std::optional<QString>>> reading =
            attempt(wanted, store.readCachedToken(*active), failed);
        const std::optional<std::optional<QString>> token = co_await reading;
        if (token && *token && !(*token)->isEmpty()) {
            // Checking stays on: the screen is leaving.
            if (ui::Navigator* navigator = ui::Navigator::of(this)) {
                navigator->replace(new WorkspaceListScreen(_store));
            }
            co_return;
        }
    }
    if (!wanted()) {
        co_return;
    }
    _checking = false;
    _render();
}

QCoro::Task<> AuthGateScreen::_signIn() {
    const SignInInput input =
        SignInInput::read(*_urlField, *_keyField, *_emailField, *_passwordField);
    if (!input.isComplete()) {
        _error = SignInInput::incompleteText();
        _render();
        co_return;
    }
    _busy = true;
    _error.reset();
    _render();

    const StillWanted wanted(this);
    const QString url = input.url;
    // The first workspace, named after the signed-in user.
    const SignInSaving saving{_store, [url](const IxoSession& session) {
                                  return Workspace(QString(), session.name.value_or(session.email),
                                                   url, WorkspaceSource::manual);
                              }};
    QCoro::Task<std::optional<SignedIn>> signingIn = signIn(
        wanted, {input.url, input.key, input.email, input.password, signInOptions(this)}, saving);
    QCoro::Task<std::optional<SignedIn>> attempted = attemptSteps(
        wanted, std::move(signingIn), [this](QString failure) { _error = std::move(failure); });
    const std::optional<SignedIn> signedIn = co_await attempted;
    if (!wanted()) {
        co_return;
    }
    if (signedIn) {
        if (ui::Navigator* navigator = ui::Navigator::of(this)) {
            navigator->replace(new WorkspaceListScreen(_store));
        }
    }
    _busy = false;
    _render();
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
    _pages->setCurrentWidget(_checking ? _checkingPage : _form);
    _passwordField->setTextHidden(_passwordHidden);
    _keyField->setTextHidden(_keyHidden);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    ui::announce(_errorText);
    _signInButton->setBusy(_busy);
}

}  // namespace ixo
