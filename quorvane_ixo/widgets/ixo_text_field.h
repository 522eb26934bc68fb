#pragma once

#include "text_field.h"

namespace ixo::ui {
class IconButton;
}

namespace ixo {

// The labelled single-line input of the sign-in and workspace forms. The
// widget owns its text, and the form keeps the widget for as long as it is
// shown, so the text survives every state change of the form.
class IxoTextField : public ui::TextField {
    Q_OBJECT
public:
    IxoTextField(const QString& label, bool obscure, QWidget* trailing = nullptr,
                 InputKind inputKind = InputKind::Text, QWidget* parent = nullptr);

    // The show/hide button of a hidden input, placed as its trailing widget;
    // the form flips its own flag on click and calls setHidden(flag). It is
    // named by what a click does to `what`: "Mostrar senha", "Ocultar senha".
    ui::IconButton* addVisibilityToggle(const QString& objectName, const QString& what);
    // Shows bullets (and the struck-through eye) while hidden.
    void setTextHidden(bool hidden);

private:
    ui::IconButton* _toggle = nullptr;
    QString _toggleWhat;
};

}  // namespace ixo
