/*
 * Edits a workspace's network settings in a modal dialog: pinned server certificates, an
 * authorities file and a client certificate with its passphrase. The dialog works on its own copy
 * of the settings, so removed pins and typed paths reach the caller only through the Result that
 * _save passes to accept. _render brings the visible fields in line with the chosen certificate
 * kind, and _renderPins rebuilds the list of pins. editSaved wraps this in a full round trip: load
 * from the store, show, and save if a Result came back.
 */
#include "widgets/network_settings_dialog.h"

#include "widgets/ixo_text_field.h"

#include "announcement.h"
#include "dropdown.h"
#include "icon_button.h"
#include "modal_host.h"
#include "text_style.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <any>

namespace ixo {

namespace {

// Internal values of the dropdown entries, apart from their Portuguese labels. _save and _render
// test for the two certificate kinds, so whatever else the dropdown yields counts as no
// certificate.
const QString noCertificate = QStringLiteral("none");
const QString pkcs12Value = QStringLiteral("pkcs12");
const QString pemValue = QStringLiteral("pem");

// A path as typed; one made of blanks only counts as none.
QString pathOf(const IxoTextField& field) {
    // Blanks around a real path are kept, since a file name may contain them: " a.pem" comes back
    // as typed, while three spaces give an empty path.
    const QString text = field.text();
    return text.trimmed().isEmpty() ? QString() : text;
}

}  // namespace

NetworkSettingsDialog::NetworkSettingsDialog(NetworkSettings settings, bool passphraseStored,
                                             QWidget* parent)
    : ui::Dialog(QStringLiteral("Rede e certificados"), parent),
      _settings(std::move(settings)),
      _pinsLayout(new QVBoxLayout()),
      _noPinsText(ui::makeLabel(QStringLiteral("Nenhum certificado confiado."),
                                ui::TextStyle::BodySmall, ui::TextTone::Dim)),
      _caFileField(new IxoTextField(QStringLiteral("Arquivo de autoridades (PEM)"), false)),
      _clientKindDropdown(new ui::Dropdown(QStringLiteral("Certificado de cliente"))),
      _clientCertificateField(new IxoTextField(QStringLiteral("Arquivo do certificado"), false)),
      _clientKeyField(new IxoTextField(QStringLiteral("Arquivo da chave privada (PEM)"), false)),
      _passphraseField(new IxoTextField(QStringLiteral("Senha do certificado"), true)),
      _errorText(ui::makeLabel({}, ui::TextStyle::Body, ui::TextTone::Error)) {
    setObjectName(QStringLiteral("networkSettingsDialog"));
    setContentWidth(440);

    auto* pinsTitle =
        ui::makeLabel(QStringLiteral("Certificados de servidor confiados"), ui::TextStyle::Label);
    pinsTitle->setObjectName(QStringLiteral("pinsTitle"));
    _noPinsText->setObjectName(QStringLiteral("noPinsText"));
    _pinsLayout->setContentsMargins(0, 0, 0, 0);
    _pinsLayout->setSpacing(4);

    // Makes the folder button for a path field. The click handler copies the field pointer and the
    // texts, because it runs long after the constructor's arguments are gone. The object name
    // matters beyond styling or tests: _render finds two of these buttons by it.
    const auto browse = [this](IxoTextField* field, const QString& objectName, const QString& what,
                               const QString& filter) {
        auto* button =
            new ui::IconButton(QStringLiteral("folder_open"), QStringLiteral("Escolher ") + what);
        button->setObjectName(objectName);
        connect(button, &QAbstractButton::clicked, this,
                [this, field, what, filter] { _chooseFile(field, what, filter); });
        return button;
    };
    const QString pemFilter = QStringLiteral("PEM (*.pem *.crt *.cer *.key);;Todos (*)");
    _caFileField->setObjectName(QStringLiteral("caFileField"));
    _caFileField->setText(_settings.caFile);
    _clientKindDropdown->setObjectName(QStringLiteral("clientCertificateKindDropdown"));
    _clientKindDropdown->addEntry(QStringLiteral("Nenhum"), noCertificate);
    _clientKindDropdown->addEntry(QStringLiteral("Arquivo PKCS#12 (.p12, .pfx)"), pkcs12Value);
    _clientKindDropdown->addEntry(QStringLiteral("Certificado e chave PEM"), pemValue);
    // Whether a certificate is set is asked first, so settings without one show "Nenhum" whatever
    // kind they carry.
    _clientKindDropdown->setCurrentValue(
        !_settings.hasClientCertificate()                               ? noCertificate
        : _settings.clientCertificateKind == ClientCertificateKind::pem ? pemValue
                                                                        : pkcs12Value);
    _clientCertificateField->setObjectName(QStringLiteral("clientCertificateField"));
    _clientCertificateField->setText(_settings.clientCertificate);
    _clientKeyField->setObjectName(QStringLiteral("clientKeyField"));
    _clientKeyField->setText(_settings.clientKey);
    _passphraseField->setObjectName(QStringLiteral("passphraseField"));
    // The dialog learns that a passphrase is stored but not its text. The field therefore starts
    // empty, and leaving it so makes _save report no passphrase, which WorkspaceStore::saveNetwork
    // takes as keeping the stored one.
    if (passphraseStored) {
        _passphraseField->lineEdit()->setPlaceholderText(
            QStringLiteral("Guardada no chaveiro; digite para trocar"));
    }
    ui::IconButton* toggle = _passphraseField->addVisibilityToggle(
        QStringLiteral("passphraseVisibilityToggle"), QStringLiteral("senha do certificado"));
    auto* keychainNote =
        ui::makeLabel(QStringLiteral("A senha fica só no chaveiro; os arquivos ficam onde estão."),
                      ui::TextStyle::BodySmall, ui::TextTone::Dim);
    keychainNote->setObjectName(QStringLiteral("keychainNote"));
    keychainNote->setWordWrap(true);
    _errorText->setObjectName(QStringLiteral("networkSettingsError"));
    ui::makeAlert(_errorText);
    _errorText->setWordWrap(true);

    const auto withBrowse = [](IxoTextField* field, QWidget* button) {
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(field, 1);
        row->addWidget(button, 0, Qt::AlignVCenter);
        return row;
    };
    QVBoxLayout* content = contentLayout();
    content->addWidget(pinsTitle);
    content->addWidget(_noPinsText);
    content->addLayout(_pinsLayout);
    content->addSpacing(8);
    content->addLayout(
        withBrowse(_caFileField, browse(_caFileField, QStringLiteral("chooseCaFileButton"),
                                        QStringLiteral("arquivo de autoridades"), pemFilter)));
    content->addSpacing(8);
    content->addWidget(_clientKindDropdown);
    content->addLayout(withBrowse(
        _clientCertificateField,
        browse(_clientCertificateField, QStringLiteral("chooseClientCertificateButton"),
               QStringLiteral("arquivo do certificado"),
               QStringLiteral("Certificados (*.p12 *.pfx *.pem *.crt *.cer);;Todos (*)"))));
    content->addLayout(
        withBrowse(_clientKeyField, browse(_clientKeyField, QStringLiteral("chooseClientKeyButton"),
                                           QStringLiteral("arquivo da chave privada"), pemFilter)));
    content->addWidget(_passphraseField);
    content->addWidget(keychainNote);
    content->addWidget(_errorText);

    ui::Button* cancel = addButton(QStringLiteral("Cancelar"), ui::Button::Kind::Text,
                                   QStringLiteral("networkCancelButton"));
    ui::Button* save = addButton(QStringLiteral("Salvar"), ui::Button::Kind::Filled,
                                 QStringLiteral("networkSaveButton"));

    // The hidden state lives in the dialog, not in the button; _render passes it on to the field,
    // which updates bullets, icon and label together.
    connect(toggle, &QAbstractButton::clicked, this, [this] {
        _passphraseHidden = !_passphraseHidden;
        _render();
    });
    connect(_clientKindDropdown, &ui::Dropdown::valueChosen, this, [this] { _render(); });
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(save, &QAbstractButton::clicked, this, [this] { _save(); });

    // Both come last: they need the widgets built above, and _render searches the dialog's
    // children for the browse buttons, which become children once their rows are in the content
    // layout.
    _renderPins();
    _render();
}

QCoro::Task<std::optional<NetworkSettingsDialog::Result>> NetworkSettingsDialog::show(
    QWidget* context, NetworkSettings settings, bool passphraseStored) {
    auto* dialog = new NetworkSettingsDialog(std::move(settings), passphraseStored);
    // The type asked for here has to match the one _save wraps in std::any. A dialog that is
    // cancelled yields no Result.
    co_return co_await ui::ModalHost::show<Result>(context, dialog);
}

// The store and the identifier are taken by value because the coroutine suspends several times and
// may outlive the caller's own objects. An exception from the store passes to whoever awaits the
// task; when a read throws, the dialog is not opened.
QCoro::Task<bool> NetworkSettingsDialog::editSaved(QWidget* context, WorkspaceStore store,
                                                   QString id) {
    QPointer<QWidget> alive(context);
    const NetworkSettings settings = co_await store.loadNetworkSettings(id);
    const std::optional<QString> stored = co_await store.readClientKeyPassphrase(id);
    // The context widget may be destroyed while the two reads are pending, and the raw pointer
    // would then dangle; the QPointer turns null instead.
    if (!alive) {
        co_return false;
    }
    std::optional<Result> result = co_await show(context, settings, stored.has_value());
    if (!result) {
        // Cancelling leaves the file and the keychain as they were, since nothing has been written
        // up to this point.
        co_return false;
    }
    co_await store.saveNetwork(id, std::move(*result));
    co_return true;
}

// A file dialog of its own, without a nested event loop: the chosen path
// lands in the field when the user picks one.
void NetworkSettingsDialog::_chooseFile(IxoTextField* field, const QString& title,
                                        const QString& filter) {
    auto* chooser = new QFileDialog(window(), QStringLiteral("Escolher ") + title);
    chooser->setObjectName(QStringLiteral("fileChooser"));
    // The chooser is not deleted by this method, which returns while it is still open; closing it
    // frees it, with or without a chosen file.
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setNameFilter(filter);
    // The path arrives later through the signal, so the field is held weakly. The connection also
    // has the dialog as its context and ends with it.
    QPointer<IxoTextField> target(field);
    connect(chooser, &QFileDialog::fileSelected, this, [target](const QString& path) {
        if (target) {
            target->setText(path);
        }
    });
    chooser->open();
}

// Builds fresh settings from the fields relevant to the chosen kind, so texts left in hidden
// fields are dropped: going from PEM to PKCS#12 loses the key path, and "Nenhum" loses the
// certificate path as well. Paths are checked for being filled in, not for naming an existing
// file. A missing one sets the error and returns before accept, which keeps the dialog open.
void NetworkSettingsDialog::_save() {
    NetworkSettings settings;
    // The pins have no input field; the list in _settings already reflects the removals made by
    // the row buttons.
    settings.pinnedSha256 = _settings.pinnedSha256;
    settings.caFile = pathOf(*_caFileField);
    const QString kind = _clientKindDropdown->currentValue();
    if (kind == pkcs12Value || kind == pemValue) {
        settings.clientCertificateKind =
            kind == pemValue ? ClientCertificateKind::pem : ClientCertificateKind::pkcs12;
        settings.clientCertificate = pathOf(*_clientCertificateField);
        if (settings.clientCertificate.isEmpty()) {
            _error = QStringLiteral("Escolha o arquivo do certificado de cliente.");
            _render();
            return;
        }
        if (kind == pemValue) {
            settings.clientKey = pathOf(*_clientKeyField);
            if (settings.clientKey.isEmpty()) {
                _error = QStringLiteral("Escolha o arquivo da chave privada do certificado.");
                _render();
                return;
            }
        }
    }
    const QString passphrase = _passphraseField->text();
    // The passphrase is taken as typed, blanks included. With a certificate, "abc" gives "abc" and
    // an empty field gives no value; with "Nenhum" chosen, "abc" is discarded, and the store
    // removes the stored passphrase because the settings have no client certificate.
    accept(std::any(Result{settings, passphrase.isEmpty() || !settings.hasClientCertificate()
                                         ? std::nullopt
                                         : std::optional<QString>(passphrase)}));
}

// Discards the present rows and makes new ones from _settings, which keeps the display and the
// list in step after a removal.
void NetworkSettingsDialog::_renderPins() {
    for (QWidget* row : std::as_const(_pinRows)) {
        // This may run inside the click handler of a button in one of these rows. deleteLater
        // waits until that handler has returned; a plain delete would destroy the button and its
        // running lambda.
        row->deleteLater();
    }
    _pinRows.clear();
    for (const QString& pin : std::as_const(_settings.pinnedSha256)) {
        auto* row = new QWidget();
        row->setObjectName(QStringLiteral("pinRow"));
        row->setProperty("sha256", pin);
        auto* text = ui::makeLabel(QStringLiteral("SHA-256 ") + pin, ui::TextStyle::BodySmall);
        text->setObjectName(QStringLiteral("pinText"));
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* remove = new ui::IconButton(QStringLiteral("delete_outline"),
                                          QStringLiteral("Deixar de confiar"));
        remove->setObjectName(QStringLiteral("removePinButton"));
        remove->setAccessibleName(QStringLiteral("Deixar de confiar no certificado ") + pin);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(text, 1);
        layout->addWidget(remove, 0, Qt::AlignVCenter);
        // The pin is copied into the handler because the loop's reference does not outlast the
        // loop and the list itself changes here. removeAll takes out equal entries together, so a
        // pin listed twice disappears with one click.
        connect(remove, &QAbstractButton::clicked, this, [this, pin] {
            _settings.pinnedSha256.removeAll(pin);
            _renderPins();
        });
        _pinsLayout->addWidget(row);
        _pinRows.append(row);
    }
    _noPinsText->setVisible(_settings.pinnedSha256.isEmpty());
}

// Derives what is visible from the dropdown, _passphraseHidden and _error, and can be called again
// after a change to one of them. Path texts are left untouched, so switching the kind away and
// back brings the typed paths up again.
void NetworkSettingsDialog::_render() {
    const QString kind = _clientKindDropdown->currentValue();
    const bool certificate = kind == pkcs12Value || kind == pemValue;
    _clientCertificateField->setVisible(certificate);
    // The buttons are not kept as members, hence the search by name. With PKCS#12 the certificate
    // button shows and the key button does not, as that format holds the key in the same file;
    // with PEM both show, and with "Nenhum" neither.
    for (const char* name : {"chooseClientCertificateButton", "chooseClientKeyButton"}) {
        if (auto* button = findChild<QWidget*>(QString::fromLatin1(name))) {
            button->setVisible(certificate &&
                               (kind == pemValue || qstrcmp(name, "chooseClientKeyButton") != 0));
        }
    }
    _clientKeyField->setVisible(kind == pemValue);
    // Shown for both kinds, since a PEM private key can be encrypted just as a PKCS#12 file can.
    _passphraseField->setVisible(certificate);
    _passphraseField->setTextHidden(_passphraseHidden);
    _errorText->setText(_error.value_or(QString()));
    _errorText->setVisible(_error.has_value());
    ui::announce(_errorText);
}

}  // namespace ixo
