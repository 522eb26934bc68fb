/*
 * Leads the user through two phases stacked in one widget: a sign-in form, then a list of project
 * cards. _login signs in and lists the projects, and only when both succeed does it store client,
 * session and projects, which turns _render to the second phase. _selectProject then saves a
 * workspace from the chosen project, the address and key still in the form's fields and the
 * session token, and finishes the screen with client and session. The handlers change _busy,
 * _error and the optionals, then call _render, which derives what is visible from them.
 */
#include "screens/add_workspace_vadro_view.h"

#include "app_settings.h"
#include "editor/action.h"
#include "models/workspace.h"
#include "screens/add_workspace_result.h"
#include "screens/sign_in_input.h"
#include "screens/sign_in_options.h"
#include "services/sign_in.h"
#include "widgets/ixo_text_field.h"

#include "announcement.h"
#include "button.h"
#include "card.h"
#include "icon_button.h"
#include "icons.h"
#include "navigator.h"
#include "spinner.h"
#include "text_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <any>

namespace ixo {

namespace {

// `name` says for a screen reader what it holds: it takes the focus.
QScrollArea* makeScrollArea(QWidget* content, const QString& objectName, const QString& name) {
    auto* scroll = new QScrollArea();
    scroll->setObjectName(objectName);
    scroll->setAccessibleName(name);
    // The content follows the viewport's width. As the horizontal bar is off, content that cannot
    // shrink enough would be cut off rather than scrolled to.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area becomes the owner of the content and deletes it with itself.
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

// Members are initialised in the order the class declares them: _projectList and its layout must
// come before _projectListScroll, because makeScrollArea puts the finished list into the scroll
// area. The widgets made here have no parent until the layouts below adopt them.
AddWorkspaceVadroView::AddWorkspaceVadroView(WorkspaceStore store, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _urlController(new IxoTextField(QStringLiteral("URL do quorvane_bff"), false)),
      _keyController(new IxoTextField(QStringLiteral("Quorvane Key"), true)),
      _emailController(new IxoTextField(QStringLiteral("E-mail"), false, nullptr,
                                        IxoTextField::InputKind::Email)),
      _passwordController(new IxoTextField(QStringLiteral("Senha"), true)),
      _phases(new QStackedWidget()),
      _formErrorText(ui::makeLabel(QString(), ui::TextStyle::Body, ui::TextTone::Error)),
      _loginButton(new ui::Button(QStringLiteral("Entrar e listar projetos"))),
      _picker(new QWidget()),
      _pickerErrorText(ui::makeLabel(QString(), ui::TextStyle::Body, ui::TextTone::Error)),
      _emptyProjectsText(
          ui::makeLabel(QStringLiteral("Nenhum projeto encontrado nesta corporação."),
                        ui::TextStyle::Body, ui::TextTone::Dim)),
      _projectList(new QWidget()),
      _projectListLayout(new QVBoxLayout(_projectList)),
      _projectListScroll(makeScrollArea(_projectList, QStringLiteral("projectListScroll"),
                                        QStringLiteral("Projetos"))),
      _pickerSpinner(new ui::Spinner(24, 3)) {
    setObjectName(QStringLiteral("addWorkspaceVadroView"));
    _urlController->setObjectName(QStringLiteral("backendUrlField"));
    // Only a starting value: _login reads whatever the field holds when the button is pressed.
    _urlController->setText(defaultBackendUrl());
    _keyController->setObjectName(QStringLiteral("quorvaneKeyField"));
    _emailController->setObjectName(QStringLiteral("emailField"));
    _passwordController->setObjectName(QStringLiteral("passwordField"));
    _formErrorText->setObjectName(QStringLiteral("errorText"));
    ui::makeAlert(_formErrorText);
    _loginButton->setObjectName(QStringLiteral("loginButton"));
    _phases->setObjectName(QStringLiteral("vadroPhases"));

    ui::IconButton* toggle = _keyController->addVisibilityToggle(
        QStringLiteral("quorvaneKeyVisibilityButton"), QStringLiteral("chave"));
    connect(toggle, &ui::IconButton::clicked, this, [this] {
        _keyHidden = !_keyHidden;
        _render();
    });
    // The returned task is dropped: a QCoro task starts at the call and runs on without its
    // handle.
    connect(_loginButton, &ui::Button::clicked, this, [this] { _login(); });

    // The project picker; its cards are added once the projects arrive.
    _picker->setObjectName(QStringLiteral("projectPicker"));
    _pickerErrorText->setObjectName(QStringLiteral("projectErrorText"));
    _emptyProjectsText->setObjectName(QStringLiteral("emptyProjectsText"));
    _emptyProjectsText->setAlignment(Qt::AlignCenter);
    _projectList->setObjectName(QStringLiteral("projectList"));
    _projectListLayout->setContentsMargins(0, 0, 0, 0);
    _projectListLayout->setSpacing(8);
    _projectListLayout->addStretch(1);
    _pickerSpinner->setObjectName(QStringLiteral("projectSpinner"));

    QLabel* prompt =
        ui::makeLabel(QStringLiteral("Escolha o projeto do Vadro para este workspace:"));
    prompt->setObjectName(QStringLiteral("projectPrompt"));
    auto* pickerLayout = new QVBoxLayout(_picker);
    pickerLayout->setContentsMargins(24, 16, 24, 24);
    pickerLayout->setSpacing(16);
    pickerLayout->addWidget(prompt);
    pickerLayout->addWidget(_pickerErrorText);
    // The empty text and the list have the same stretch, but _render shows at most one of them, so
    // that one gets all the height left over.
    pickerLayout->addWidget(_emptyProjectsText, 1);
    pickerLayout->addWidget(_projectListScroll, 1);
    pickerLayout->addWidget(_pickerSpinner, 0, Qt::AlignHCenter);

    // The order counts: _render picks the pages by index, 0 for the form and 1 for the picker.
    _phases->addWidget(_buildSignInForm());
    _phases->addWidget(_picker);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_phases);
    // Comes last because _render touches the widgets of both phases, which must all exist by then.
    _render();
}

// Arranges the fields the constructor has already made and configured. The scroll area returned
// has no parent until _phases takes it.
QWidget* AddWorkspaceVadroView::_buildSignInForm() {
    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("signInColumn"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 16, 24, 24);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(_urlController);
    columnLayout->addWidget(_keyController);
    columnLayout->addWidget(_emailController);
    columnLayout->addWidget(_passwordController);
    columnLayout->addWidget(_formErrorText);
    columnLayout->addWidget(_loginButton);
    // Takes up the spare height, so the fields stay together at the top of a tall window.
    columnLayout->addStretch(1);
    return makeScrollArea(column, QStringLiteral("signInScroll"),
                          QStringLiteral("Importar do Vadro"));
}

// Reads _projects without testing it, so _login must have set it before the call. An empty list
// adds no card, and _render then shows the empty text in place of the list.
void AddWorkspaceVadroView::_buildProjectPicker() {
    const QList<IxoProject>& projects = *_projects;

    // The index names the widgets and places the card. With three projects the cards take layout
    // positions 0 to 2, and the stretch moves from position 0 to 3.
    for (qsizetype index = 0; index < projects.size(); ++index) {
        const IxoProject& project = projects.at(index);
        auto* card = new ui::Card();
        card->setObjectName(QStringLiteral("projectCard%1").arg(index));
        card->setClickable(true);
        card->setAccessibleName(project.name);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 12, 12);
        row->setSpacing(12);
        QLabel* name = ui::makeLabel(project.name);
        name->setObjectName(QStringLiteral("projectName%1").arg(index));
        auto* chevron = new QLabel();
        chevron->setObjectName(QStringLiteral("projectChevron%1").arg(index));
        chevron->setPixmap(ui::icon(QStringLiteral("chevron_right")).pixmap(24, 24));
        chevron->setFixedSize(24, 24);
        QSizePolicy keepRoom = chevron->sizePolicy();
        // _render hides the chevrons while a choice is being saved. Keeping their room stops the
        // project names from changing width each time.
        keepRoom.setRetainSizeWhenHidden(true);
        chevron->setSizePolicy(keepRoom);
        row->addWidget(name, 1);
        row->addWidget(chevron);
        // The handler holds its own copy of the project, not the loop's reference.
        connect(card, &ui::Card::clicked, this, [this, project] { _selectProject(project); });
        // Before the stretch that keeps the cards at the top.
        _projectListLayout->insertWidget(int(index), card);
        _chevrons.append(chevron);
    }
}

// A failure of either step puts its text in _error and leaves _projects unset, so the form stays
// in front and the user can try again.
QCoro::Task<> AddWorkspaceVadroView::_login() {
    const SignInInput input = SignInInput::read(*_urlController, *_keyController, *_emailController,
                                                *_passwordController);
    // Tested before _busy is set, so incomplete input only shows a message and starts no request.
    if (!input.isComplete()) {
        _error = SignInInput::incompleteText();
        _render();
        co_return;
    }
    _busy = true;
    _error.reset();
    _render();

    // Nothing is written before a project is chosen; once the view is gone,
    // the project listing is spared.
    const StillWanted wanted(this);
    const auto failed = [this](QString failure) { _error = std::move(failure); };
    QCoro::Task<std::optional<SignedIn>> signingIn =
        signIn(wanted, {input.url, input.key, input.email, input.password, signInOptions(this)});
    QCoro::Task<std::optional<SignedIn>> attempted =
        attemptSteps(wanted, std::move(signingIn), failed);
    std::optional<SignedIn> signedIn = co_await attempted;
    if (signedIn) {
        // The listing is requested from the client inside signedIn, which is therefore moved from
        // only after this wait is over.
        QCoro::Task<std::optional<QList<IxoProject>>> listing =
            attempt(wanted, signedIn->client.getProjects(), failed);
        std::optional<QList<IxoProject>> projects = co_await listing;
        if (projects) {
            // No wait separates these assignments, so _render cannot run with only some of them
            // made. _projects must be set before the cards are built from it.
            _client = std::move(signedIn->client);
            _session = std::move(signedIn->session);
            _projects = std::move(*projects);
            _buildProjectPicker();
        }
    }
    if (!wanted()) {
        co_return;
    }
    // Reached after success and failure alike: _render goes to the picker if _projects was set,
    // otherwise back to the form with the error.
    _busy = false;
    _render();
}

// Takes the project by value, so that the coroutine owns it for as long as the saving lasts.
QCoro::Task<> AddWorkspaceVadroView::_selectProject(IxoProject project) {
    // A click while a choice is being saved is ignored. The other two tests protect the
    // dereferences below.
    if (_busy || !_client || !_session) {
        co_return;
    }
    const IxoClient client = *_client;
    const IxoSession session = *_session;
    // The inputs are hidden behind the picker and still hold what they held
    // when the sign-in finished.
    const QString url = _urlController->text().trimmed();
    const QString key = _keyController->text().trimmed();
    // The error of an earlier failed choice stays visible meanwhile.
    _busy = true;
    _render();

    // The writes run on copies: once started they complete even when the
    // view is discarded meanwhile.
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    // The workspace is named after the project, so this way never asks the user for a name.
    QCoro::Task<std::optional<Workspace>> adding =
        attempt(wanted,
                store.add(Workspace(QString(), project.name, url, WorkspaceSource::vadro,
                                    project.id, project.name),
                          key, session.token),
                [this](QString failure) { _error = std::move(failure); });
    const std::optional<Workspace> added = co_await adding;
    // finish is tried only after the workspace was added. If it returns false, the code goes on
    // below and makes the picker usable again.
    if (added && ui::Navigator::finish(this, std::any(AddWorkspaceResult{client, session}))) {
        co_return;  // delivered: nothing of this view is touched again
    }
    if (!wanted()) {
        co_return;
    }
    _busy = false;
    _render();
}

// _projects alone decides the phase. _error and _busy serve both phases and are routed to the
// widgets of the current one: after a failed listing the form's label shows the error, after a
// failed save the picker's label does.
void AddWorkspaceVadroView::_render() {
    const bool picking = _projects.has_value();
    _phases->setCurrentIndex(picking ? 1 : 0);

    _keyController->setTextHidden(_keyHidden);
    _formErrorText->setText(picking ? QString() : _error.value_or(QString()));
    _formErrorText->setVisible(!picking && _error.has_value());
    ui::announce(_formErrorText);
    _loginButton->setBusy(!picking && _busy);

    _pickerErrorText->setText(picking ? _error.value_or(QString()) : QString());
    _pickerErrorText->setVisible(picking && _error.has_value());
    // The test of picking must come first, as _projects may be dereferenced only when it holds a
    // list.
    const bool none = !picking || _projects->isEmpty();
    _emptyProjectsText->setVisible(picking && none);
    _projectListScroll->setVisible(!none);
    // Disabled as one list: card by card, the focus would walk down the list
    // and scroll it.
    _projectList->setEnabled(!_busy);
    for (QLabel* chevron : std::as_const(_chevrons)) {
        chevron->setVisible(!_busy);
    }
    // The form shows progress on its button, so this spinner is for the picker only.
    _pickerSpinner->setVisible(picking && _busy);
}

}  // namespace ixo
