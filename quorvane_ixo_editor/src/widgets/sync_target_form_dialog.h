#pragma once

#include "editor/sync_target_form_result.h"
#include "models/sync_target.h"
#include "widgets/form_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace ixo {

namespace ui {
class TextField;
}  // namespace ui

// Configures a new sync target of a project (there is no edit mode). Talks to
// no backend: it closes with the target and header built from the input (the
// caller sends them), or with nothing when dismissed.
class SyncTargetFormDialog : public FormDialog {
    Q_OBJECT
public:
    // A `draft` (what the form returned before, when its save failed) fills
    // the inputs, the header value included; `notice` says why it is back.
    explicit SyncTargetFormDialog(QString projectId,
                                  std::optional<SyncTargetFormResult> draft = std::nullopt,
                                  QString notice = {}, QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the result
    // built by "Salvar", or nothing when the dialog was dismissed.
    static QCoro::Task<std::optional<SyncTargetFormResult>> show(
        QWidget* context, QString projectId,
        std::optional<SyncTargetFormResult> draft = std::nullopt, QString notice = {});

private:
    void _submit() override;

    const QString _projectId;

    // The inputs hold their own text for the dialog's whole life; the header
    // value lives only in its input until the dialog closes.
    ui::TextField* _nameController;
    ui::TextField* _baseUrlController;
    ui::TextField* _graphqlPathController;
    ui::TextField* _authHeaderNameController;
    ui::TextField* _authHeaderValueController;
};

}  // namespace ixo
