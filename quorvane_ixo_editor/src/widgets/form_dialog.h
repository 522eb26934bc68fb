#pragma once

#include "dialog.h"

#include <QString>

#include <optional>

namespace ixo {

namespace ui {
class TextArea;
}  // namespace ui

// What the editor's three form dialogs share: the "Cancelar" and "Salvar"
// row ("Cancelar" dismisses, "Salvar" runs _submit), the five-line monospace
// input for a JSON text with its line of JSON mistakes, and the reading of an
// optional text.
class FormDialog : public ui::Dialog {
    Q_OBJECT
public:
    explicit FormDialog(const QString& title, QWidget* parent = nullptr);

protected:
    // Appends "Cancelar" and "Salvar" below the inputs; called last, so that
    // Tab reaches them after the inputs.
    void addCancelAndSave();

    // Closes the dialog with its result, or does nothing when a required
    // input is empty.
    virtual void _submit() = 0;

    // A labelled input of five lines in the "monospace" family.
    static ui::TextArea* makeJsonInput(const QString& label);
    // Adds a JSON input to the content, with the line under it that says
    // where its text, when meant as JSON, does not parse. Give the input
    // its object name first: the line's is made from it.
    void addJsonInput(ui::TextArea* input);
    // The text trimmed at both ends; none when nothing is left.
    static std::optional<QString> trimmedOrNone(const QString& text);
};

}  // namespace ixo
