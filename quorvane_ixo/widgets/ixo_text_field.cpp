/*
 * Adds to the plain text field an optional eye button whose icon and label follow the hidden
 * state. The button does not act on a click by itself: the form connects it and calls
 * setTextHidden.
 */
#include "widgets/ixo_text_field.h"

#include "icon_button.h"

namespace ixo {

IxoTextField::IxoTextField(const QString& label, bool obscure, QWidget* trailing,
                           InputKind inputKind, QWidget* parent)
    : ui::TextField(label, parent) {
    setObscure(obscure);
    setInputKind(inputKind);
    if (trailing) {
        setTrailing(trailing);
    }
}

ui::IconButton* IxoTextField::addVisibilityToggle(const QString& objectName, const QString& what) {
    _toggle = new ui::IconButton(QStringLiteral("visibility_off"), QString());
    _toggleWhat = what;
    _toggle->setObjectName(objectName);
    setTrailing(_toggle);
    // Called once the button and its wording are stored, as it gives the button, created without a
    // tooltip, its first label and matching icon.
    setTextHidden(isObscure());
    return _toggle;
}

void IxoTextField::setTextHidden(bool hidden) {
    setObscure(hidden);
    if (_toggle) {
        _toggle->setIconName(hidden ? QStringLiteral("visibility_off")
                                    : QStringLiteral("visibility"));
        const QString action =
            (hidden ? QStringLiteral("Mostrar ") : QStringLiteral("Ocultar ")) + _toggleWhat;
        _toggle->setToolTip(action);
        _toggle->setAccessibleName(action);
    }
}

}  // namespace ixo
