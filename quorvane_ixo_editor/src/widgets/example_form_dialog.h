#pragma once

#include "models/contract_example.h"

#include "widgets/form_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

namespace ixo {

namespace ui {
class TextArea;
class TextField;
}  // namespace ui

// The status code typed into the example form: the trimmed text read as an
// optional sign and decimal digits, or as hexadecimal digits after "0x".
// Anything else, and any number outside the signed 64-bit range, gives 200.
// No other range applies: 0, 999 and negative numbers stay as typed.
qint64 statusCodeFromText(const QString& text);

// Writes a new example of a contract or changes an existing one. Talks to no
// backend: it closes with the example built from the input (the caller sends
// it), or with nothing when dismissed.
class ExampleFormDialog : public FormDialog {
    Q_OBJECT
public:
    // A `draft` (what the form returned before, when its save failed) fills
    // the inputs instead of `existing`; `notice` says why it is back.
    ExampleFormDialog(QString contractId, std::optional<ContractExample> existing,
                      std::optional<ContractExample> draft = std::nullopt, QString notice = {},
                      QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the example
    // built by "Salvar", or nothing when the dialog was dismissed.
    static QCoro::Task<std::optional<ContractExample>> show(
        QWidget* context, QString contractId,
        std::optional<ContractExample> existing = std::nullopt,
        std::optional<ContractExample> draft = std::nullopt, QString notice = {});

private:
    void _submit() override;

    const QString _contractId;
    const std::optional<ContractExample> _existing;

    // The inputs hold their own text for the dialog's whole life.
    ui::TextField* _nameController;
    ui::TextField* _statusController;
    ui::TextArea* _requestController;
    ui::TextArea* _responseController;
};

}  // namespace ixo
