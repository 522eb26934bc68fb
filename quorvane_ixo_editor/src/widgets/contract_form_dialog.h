#pragma once

#include "models/contract.h"
#include "models/ixo_project.h"

#include "widgets/form_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace ixo {

namespace ui {
class Dropdown;
class TextArea;
class TextField;
}  // namespace ui

// Writes a new contract or changes an existing one. Talks to no backend: it
// closes with the contract built from the input (the caller sends it), or
// with nothing when dismissed.
class ContractFormDialog : public FormDialog {
    Q_OBJECT
public:
    // A `draft` (what the form returned before, when its save failed) fills
    // the inputs instead of `existing`, which still gives what the input does
    // not hold (id, repository, source, active); `notice` says why it is back.
    ContractFormDialog(QList<IxoProject> projects, std::optional<Contract> existing,
                       std::optional<Contract> draft = std::nullopt, QString notice = {},
                       QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the contract
    // built by "Salvar", or nothing when the dialog was dismissed.
    static QCoro::Task<std::optional<Contract>> show(
        QWidget* context, QList<IxoProject> projects,
        std::optional<Contract> existing = std::nullopt,
        std::optional<Contract> draft = std::nullopt, QString notice = {});

private:
    void _submit() override;
    void _render();

    const std::optional<Contract> _existing;

    // The text inputs hold their own text for the dialog's whole life.
    ui::TextField* _nameController;
    ContractKind _kind;
    ui::TextField* _pathController;
    ui::TextArea* _requestShapeController;
    ui::TextArea* _responseShapeController;
    // A project id, or IxoProject::commonId for a contract common to all projects.
    QString _scope;

    ui::Dropdown* _kindSelector;
    ui::Dropdown* _scopeSelector;
};

}  // namespace ixo
