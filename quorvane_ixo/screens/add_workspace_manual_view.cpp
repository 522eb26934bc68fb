/*
 * Shows a form for a workspace's name, URL and key, with optional network settings, and saves the
 * result to the store. The handlers change the flags and the error text, then call _render() to
 * bring the widgets in line. Network settings are held in _network until _save() passes them on
 * with the workspace. Both _save() and _editNetwork() are coroutines that suspend, so each checks
 * that the view still exists before touching it again.
 */
#include "screens/add_workspace_manual_view.h"

#include "app_settings.h"
#include "editor/action.h"
#include "screens/add_workspace_result.h"
#include "widgets/ixo_text_field.h"

#include "announcement.h"
#include "button.h"
#include "icon_button.h"
#include "navigator.h"
#include "text_style.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <any>

namespace ixo {

AddWorkspaceManualView::AddWorkspaceManualView(WorkspaceStore store, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _nameController(new IxoTextField(QStringLiteral("Nome do workspace"), false)),
      _urlController(new IxoTextField(QStringLiteral("URL do quorvane_bff"), false)),
      _keyController(new IxoTextField(QStringLiteral("Quorvane Key"), true)),
      _errorText(ui::makeLabel(QString(), ui::TextStyle::Body, ui::TextTone::Error)),
      _networkButton(new ui::Button(QStringLiteral("Rede e certificados"), ui::Button::Kind::Text)),
      _saveButton(new ui::Button(QStringLiteral("Salvar workspace"))) {
    setObjectName(QStringLiteral("addWorkspaceManualView"));
    _nameController->setObjectName(QStringLiteral("workspaceNameField"));
    _urlController->setObjectName(QStringLiteral("backendUrlField"));
    _urlController->setText(defaultBackendUrl());
    _keyController->setObjectName(QStringLiteral("quorvaneKeyField"));
    _errorText->setObjectName(QStringLiteral("errorText"));
    ui::makeAlert(_errorText);
    _saveButton->setObjectName(QStringLiteral("saveWorkspaceButton"));

    ui::IconButton* toggle = _keyController->addVisibilityToggle(
        QStringLiteral("quorvaneKeyVisibilityButton"), QStringLiteral("chave"));
    connect(toggle, &ui::IconButton::clicked, this, [this] {
        // The flag is the single source for the key's visibility; _render() applies it to the
        // field.
        _keyHidden = !_keyHidden;
        _render();
    });
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(_saveButton, &ui::Button::clicked, this, [this] { _save(); });
    _networkButton->setObjectName(QStringLiteral("networkSettingsButton"));
    _networkButton->setIconName(QStringLiteral("security"));
    connect(_networkButton, &ui::Button::clicked, this, [this] { _editNetwork(); });

    auto* column = new QWidget();
    column->setObjectName(QStringLiteral("manualColumn"));
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(24, 16, 24, 24);
    columnLayout->setSpacing(16);
    columnLayout->addWidget(_nameController);
    columnLayout->addWidget(_urlController);
    columnLayout->addWidget(_keyController);
    columnLayout->addWidget(_networkButton, 0, Qt::AlignLeft);
    columnLayout->addWidget(_errorText);
    columnLayout->addWidget(_saveButton);
    // Takes up the spare height, so the fields stay together at the top of a tall window.
    columnLayout->addStretch(1);

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("manualScroll"));
    scroll->setAccessibleName(QStringLiteral("Manual"));
    // Lets the column follow the viewport's width, which matters because the horizontal scroll bar
    // is switched off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(column);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    // Brings the widgets to the initial state, with the error label hidden as long as there is no
    // error.
    _render();
}

QCoro::Task<> AddWorkspaceManualView::_save() {
    const QString name = _nameController->text().trimmed();
    const QString url = _urlController->text().trimmed();
    const QString key = _keyController->text().trimmed();
    // The texts are already trimmed, so a field holding only spaces counts as empty. Returning
    // here leaves _busy unset and the form usable.
    if (name.isEmpty() || url.isEmpty() || key.isEmpty()) {
        _error = QStringLiteral("Preencha nome, URL e chave.");
        _render();
        co_return;
    }
    // Set and rendered before the first suspension, so the form shows as busy while the store
    // works; the error of an earlier attempt disappears at the same time.
    _busy = true;
    _error.reset();
    _render();

    // The writes run on copies: once started they complete even when the
    // view is discarded meanwhile.
    const StillWanted wanted(this);
    const WorkspaceStore store = _store;
    QCoro::Task<Workspace> adding = store.add(
        Workspace(QString(), name, url, WorkspaceSource::manual), key, std::nullopt, _network);
    QCoro::Task<std::optional<Workspace>> attempted = attempt(
        wanted, std::move(adding), [this](QString failure) { _error = std::move(failure); });
    const std::optional<Workspace> added = co_await attempted;
    if (added && ui::Navigator::finish(this, std::any(AddWorkspaceResult{}))) {
        co_return;  // delivered: nothing of this view is touched again
    }
    // The view may have been discarded during the wait, so members must not be used past this
    // point without the check.
    if (!wanted()) {
        co_return;
    }
    // Reached when the save failed, with _error then holding the message, or when the result could
    // not be delivered. Either way the form becomes usable again.
    _busy = false;
    _render();
}

QCoro::Task<> AddWorkspaceManualView::_editNetwork() {
    // Allows one dialog at a time and none during a save. The flag is set before the wait, so a
    // second click while the dialog is open ends here.
    if (_editingNetwork || _busy) {
        co_return;
    }
    // Becomes null if the view is destroyed while the dialog is open; a plain this would dangle
    // after the wait.
    QPointer<AddWorkspaceManualView> self(this);
    _editingNetwork = true;
    const NetworkSettings current = _network ? _network->settings : NetworkSettings{};
    // The dialog learns only that a passphrase is held, not its text.
    const bool passphrase = _network && _network->passphrase;
    std::optional<NetworkSettingsDialog::Result> result =
        co_await NetworkSettingsDialog::show(this, current, passphrase);
    if (!self) {
        co_return;
    }
    _editingNetwork = false;
    // Without a result the earlier choice stays as it was.
    if (result) {
        // The dialog returns no passphrase when its field was left empty. If the user reopens it
        // just to change the CA file, the passphrase typed before is carried over; if the client
        // certificate was removed, it is dropped with it.
        if (!result->passphrase && passphrase && result->settings.hasClientCertificate()) {
            result->passphrase = _network->passphrase;  // left as it was
        }
        _network = std::move(result);
    }
}

// Derives the widgets from _keyHidden, _error and _busy alone, so it can be called after any
// change, in any order.
void AddWorkspaceManualView::_render() {
    _keyController->setTextHidden(_keyHidden);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    ui::announce(_errorText);
    _saveButton->setBusy(_busy);
    _networkButton->setEnabled(!_busy);
}

}  // namespace ixo
