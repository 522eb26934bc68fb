#include "text_area.h"

#include <QLayout>
#include <QPlainTextEdit>

namespace ixo::ui {

TextArea::TextArea(const QString& label, QWidget* parent)
    : FieldBase(label, parent), _edit(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("ixoTextArea"));
    _edit->setObjectName(QStringLiteral("ixoTextAreaEdit"));
    _edit->setFrameShape(QFrame::NoFrame);
    _edit->setTabChangesFocus(true);
    _edit->document()->setDocumentMargin(0);
    _edit->viewport()->setAutoFillBackground(false);
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        refreshLabel();
        emit textChanged();
    });
    setEditor(_edit, true);
    updateHeight();
}

QString TextArea::text() const {
    return _edit->toPlainText();
}

void TextArea::setText(const QString& text) {
    _edit->setPlainText(text);
}

void TextArea::setLineCount(int lines) {
    _lines = qMax(1, lines);
    updateHeight();
}

void TextArea::setMonospace(bool monospace) {
    QFont font = _edit->font();
    font.setFamily(monospace ? QStringLiteral("monospace") : QFont().family());
    font.setStyleHint(monospace ? QFont::Monospace : QFont::AnyStyle);
    _edit->setFont(font);
    updateHeight();
}

void TextArea::updateHeight() {
    const int lineHeight = QFontMetrics(_edit->font()).lineSpacing();
    const int editHeight = lineHeight * _lines + 4;
    _edit->setFixedHeight(editHeight);
    const QMargins margins = layout()->contentsMargins();
    setFixedHeight(editHeight + margins.top() + margins.bottom());
}

bool TextArea::hasContent() const {
    return !_edit->document()->isEmpty();
}

}  // namespace ixo::ui
