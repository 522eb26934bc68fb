/*
 * Collects the data of a new sync target and closes with it, sending nothing itself. show opens
 * the dialog through the modal host and waits; _submit checks the inputs, builds a
 * SyncTargetFormResult and passes it to accept inside a std::any, the same type that show asks the
 * host for. After a failed save the caller can open the form again with that result as the draft,
 * and the constructor spreads it back over the inputs.
 */
#include "widgets/sync_target_form_dialog.h"

#include "app_settings.h"

#include "modal_host.h"
#include "text_field.h"
#include "text_style.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <any>
#include <utility>

namespace ixo {

SyncTargetFormDialog::SyncTargetFormDialog(QString projectId,
                                           std::optional<SyncTargetFormResult> draft,
                                           QString notice, QWidget* parent)
    : FormDialog(QStringLiteral("Novo Alvo de Sincronização"), parent),
      _projectId(std::move(projectId)),
      _nameController(new ui::TextField(QStringLiteral("Nome (ex: plimtor_bff)"))),
      _baseUrlController(new ui::TextField(QStringLiteral("URL base (ex: ") + defaultBackendUrl() +
                                           QStringLiteral(")"))),
      _graphqlPathController(new ui::TextField(QStringLiteral("Caminho do GraphQL"))),
      _authHeaderNameController(
          new ui::TextField(QStringLiteral("Nome do header de autenticação (ex: X-Quorvane-Key)"))),
      _authHeaderValueController(new ui::TextField(QStringLiteral("Valor do header"))) {
    setObjectName(QStringLiteral("syncTargetFormDialog"));

    _nameController->setObjectName(QStringLiteral("syncTargetNameField"));
    _baseUrlController->setObjectName(QStringLiteral("syncTargetBaseUrlField"));
    _graphqlPathController->setObjectName(QStringLiteral("syncTargetGraphqlPathField"));
    _authHeaderNameController->setObjectName(QStringLiteral("syncTargetHeaderNameField"));
    _authHeaderValueController->setObjectName(QStringLiteral("syncTargetHeaderValueField"));

    setNotice(notice);
    // The draft is the constructor's own copy, which is why its header value can be moved out
    // below. Optional parts that are absent become empty inputs: a draft without a GraphQL path
    // leaves that input blank and does not bring the default back.
    if (draft) {
        _nameController->setText(draft->target.name);
        _baseUrlController->setText(draft->target.baseUrl);
        _graphqlPathController->setText(draft->target.graphqlPath.value_or(QString()));
        _authHeaderNameController->setText(draft->authHeaderName.value_or(QString()));
        // The value goes from the draft into its input only.
        _authHeaderValueController->setText(
            std::exchange(draft->authHeaderValue, std::nullopt).value_or(QString()));
    } else {
        // Only a fresh form gets the default path, so a path the user had cleared before a failed
        // save stays cleared.
        _graphqlPathController->setText(QStringLiteral("/graphql"));
    }

    // One "•" per character and no control to reveal them. The platform is
    // asked for no prediction, capitalisation or other replacement, so the
    // value stays exactly as typed.
    _authHeaderValueController->setObscure(true);
    QLineEdit* valueEdit = _authHeaderValueController->lineEdit();
    // Added to the hints the input already has, which setting the new ones alone would drop.
    valueEdit->setInputMethodHints(valueEdit->inputMethodHints() | Qt::ImhNoPredictiveText |
                                   Qt::ImhNoAutoUppercase | Qt::ImhSensitiveData);

    QLabel* phaseNotice = ui::makeLabel(
        QStringLiteral(
            "Somente introspecção GraphQL por enquanto — REST/OpenAPI chega na Fase 4b."),
        ui::TextStyle::BodySmall, ui::TextTone::Dim);
    phaseNotice->setObjectName(QStringLiteral("syncTargetNotice"));

    QVBoxLayout* content = contentLayout();
    content->addWidget(_nameController);
    content->addWidget(_baseUrlController);
    content->addWidget(_graphqlPathController);
    content->addWidget(phaseNotice);
    content->addWidget(_authHeaderNameController);
    content->addWidget(_authHeaderValueController);
    addCancelAndSave();
}

QCoro::Task<std::optional<SyncTargetFormResult>> SyncTargetFormDialog::show(
    QWidget* context, QString projectId, std::optional<SyncTargetFormResult> draft,
    QString notice) {
    // The arguments are taken by value, so the coroutine keeps its own copies and can move them
    // into the dialog; `context` is only a pointer, which the caller must keep valid.
    co_return co_await ui::ModalHost::show<SyncTargetFormResult>(
        context,
        new SyncTargetFormDialog(std::move(projectId), std::move(draft), std::move(notice)));
}

// Name and base URL are required. When either is empty after trimming, such as a name of two
// blanks, the method returns without calling accept: the dialog stays open with its inputs as they
// were.
void SyncTargetFormDialog::_submit() {
    const QString name = _nameController->text().trimmed();
    if (name.isEmpty()) {
        return;
    }
    const QString baseUrl = _baseUrlController->text().trimmed();
    if (baseUrl.isEmpty()) {
        return;
    }
    SyncTargetFormResult result;
    SyncTarget& target = result.target;
    // The form knows only the project and what was typed. The id stays empty and the sync fields
    // stay unset, which SyncTargetPanel shows as "Nunca sincronizado".
    target.id = QString();
    target.projectId = _projectId;
    target.repositoryId = std::nullopt;
    target.name = name;
    target.kind = SyncTargetKind::graphql;
    target.baseUrl = baseUrl;
    target.graphqlPath = trimmedOrNone(_graphqlPathController->text());
    target.openapiPath = std::nullopt;
    target.lastSyncedAt = std::nullopt;
    target.lastSyncStatus = std::nullopt;
    target.lastSyncError = std::nullopt;
    target.active = true;
    result.authHeaderName = trimmedOrNone(_authHeaderNameController->text());
    // Exactly as typed: blanks are part of a secret.
    const QString value = _authHeaderValueController->text();
    // An untouched input leaves the value unset instead of passing on an empty string. The test is
    // made on the untrimmed text, so a value of blanks alone still counts as one.
    if (!value.isEmpty()) {
        result.authHeaderValue = value;
    }
    accept(std::any(std::move(result)));
}

}  // namespace ixo
