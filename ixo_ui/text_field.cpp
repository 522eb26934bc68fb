/*
 * Narrows a QLineEdit to a plain one-line input inside the field frame. A validator strips line
 * breaks from the text and the event filter swallows Return and Enter. setText() remembers both
 * the text it was given and what the edit made of it, and text() compares the edit with the second
 * to decide which one to return. The input kind and the obscure flag both feed applyHints().
 */
#include "text_field.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <limits>

namespace ixo::ui {

namespace {

// Drops line breaks from typed, pasted and programmatically set text.
class SingleLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        // Runs from the end so that a removal does not shift characters still to be checked. For
        // "a", a line feed and "b" with the cursor at 3, index 1 goes and the cursor becomes 2.
        for (qsizetype i = input.size(); i-- > 0;) {
            const QChar ch = input.at(i);
            if (ch == u'\n' || ch == u'\r' || ch == QChar::LineSeparator ||
                ch == QChar::ParagraphSeparator) {
                input.remove(i, 1);
                if (i < pos) {
                    --pos;
                }
            }
        }
        // Input is cleaned but never refused.
        return Acceptable;
    }
};

}  // namespace

TextField::TextField(const QString& label, QWidget* parent)
    : FieldBase(label, parent), _edit(new QLineEdit(this)) {
    setObjectName(QStringLiteral("ixoTextField"));
    _edit->setObjectName(QStringLiteral("ixoTextFieldEdit"));
    _edit->setFrame(false);
    _edit->setValidator(new SingleLineValidator(_edit));
    // Lifts QLineEdit's default limit of 32767 characters, which would cut longer text.
    _edit->setMaxLength(std::numeric_limits<int>::max());
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        refreshLabel();
        emit textChanged(text);
    });
    setEditor(_edit, false);
    applyHints();
}

QString TextField::text() const {
    // Unchanged by the user (or changed back): the text as it was given,
    // with anything the line edit would not hold.
    const QString shown = _edit->text();
    return shown == _givenShown ? _given : shown;
}

void TextField::setText(const QString& text) {
    _edit->setText(text);
    _given = text;
    // Read back from the edit, so it holds the text after the validator's changes.
    _givenShown = _edit->text();
}

QString TextField::displayText() const {
    return _edit->displayText();
}

void TextField::setObscure(bool obscure) {
    if (_obscure == obscure) {
        return;
    }
    _obscure = obscure;
    _edit->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    applyHints();
}

void TextField::setInputKind(InputKind kind) {
    _kind = kind;
    applyHints();
}

void TextField::applyHints() {
    // Rebuilt from nothing on each call, so hints of an earlier kind or of obscure mode do not
    // linger. An obscured Email field gets both sets.
    Qt::InputMethodHints hints = Qt::ImhNone;
    if (_kind == InputKind::Email) {
        hints |= Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    } else if (_kind == InputKind::Number) {
        hints |= Qt::ImhPreferNumbers;
    }
    if (_obscure) {
        hints |= Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                 Qt::ImhNoAutoUppercase;
    }
    _edit->setInputMethodHints(hints);
}

bool TextField::hasContent() const {
    // Asks the edit, not text(): a given text of nothing but line breaks shows nothing and counts
    // as empty.
    return !_edit->text().isEmpty();
}

bool TextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            return true;  // no submit, and nothing around the field sees it
        }
    }
    return FieldBase::eventFilter(watched, event);
}

}  // namespace ixo::ui
