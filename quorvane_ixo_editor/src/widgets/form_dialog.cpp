/*
 * Gives form dialogs their common parts: a button row whose save button runs the subclass's
 * _submit, JSON inputs stacked over their mistake lines, and optional texts read without outer
 * blanks.
 */
#include "widgets/form_dialog.h"

#include "widgets/json_mistake_label.h"

#include "text_area.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace ixo {

FormDialog::FormDialog(const QString& title, QWidget* parent) : ui::Dialog(title, parent) {}

void FormDialog::addCancelAndSave() {
    ui::Button* cancel = addButton(QStringLiteral("Cancelar"), ui::Button::Kind::Text,
                                   QStringLiteral("cancelButton"));
    ui::Button* save =
        addButton(QStringLiteral("Salvar"), ui::Button::Kind::Filled, QStringLiteral("saveButton"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    // Leaves the dialog open by itself: whether saving closes it is up to the override of _submit.
    connect(save, &QAbstractButton::clicked, this, [this] { _submit(); });
}

ui::TextArea* FormDialog::makeJsonInput(const QString& label) {
    auto* area = new ui::TextArea(label);
    area->setLineCount(5);
    area->setMonospace(true);
    return area;
}

void FormDialog::addJsonInput(ui::TextArea* input) {
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(input);
    column->addWidget(new JsonMistakeLabel(input));
    contentLayout()->addLayout(column);
}

std::optional<QString> FormDialog::trimmedOrNone(const QString& text) {
    QString trimmed = text.trimmed();
    // A text of blanks alone counts as absent, like an empty one: "  a " gives "a", "   " gives
    // none.
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

}  // namespace ixo
