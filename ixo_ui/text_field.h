#pragma once

#include "field_base.h"

class QLineEdit;

namespace ixo::ui {

// A labelled single-line text input in the filled style of FieldBase.
//
// - One line: line breaks, typed or pasted, are dropped; nothing else is
//   filtered and there is no length limit. A text given by setText() comes
//   back from text() exactly as given (line breaks too) until the user
//   changes it.
// - Return and Enter do nothing: a form is submitted only by its buttons.
// - Obscure shows one "•" per character (copying out is not possible then)
//   and asks the platform for no text replacement or prediction.
// - The input kind only hints the platform's keyboard and text services;
//   it validates nothing.
// - Always enabled and editable.
class TextField : public FieldBase {
    Q_OBJECT
public:
    enum class InputKind { Text, Email, Number };

    explicit TextField(const QString& label = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // What the input draws: the text, or the bullets while obscure.
    QString displayText() const;

    void setObscure(bool obscure);
    bool isObscure() const { return _obscure; }

    void setInputKind(InputKind kind);
    InputKind inputKind() const { return _kind; }

    QLineEdit* lineEdit() const { return _edit; }

signals:
    void textChanged(const QString& text);

protected:
    bool hasContent() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHints();

    QLineEdit* _edit;
    // The text last given by setText(), and what the line edit made of it.
    QString _given;
    QString _givenShown;
    bool _obscure = false;
    InputKind _kind = InputKind::Text;
};

}  // namespace ixo::ui
