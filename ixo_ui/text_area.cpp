/*
 * Puts a multi-line edit into the field frame while keeping the exact characters of the text apart
 * from what the edit displays. Reading, setting and copying text all go through ExactPlainText,
 * and a change in the edit refreshes the label before textChanged is passed on. The height is
 * fixed from the font and the line count, so the setters that alter either of them end in
 * updateHeight().
 */
#include "text_area.h"

#include "exact_plain_text.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMimeData>
#include <QPlainTextEdit>

namespace ixo::ui {

namespace {

// Copies and drags give the selected part of the exact text, not the
// document's rendering of it (which turns U+00A0 into a space and every line
// end into "\n").
class ExactTextEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // Null until the TextArea constructor fills it in, because ExactPlainText is built from an
    // edit that already exists. Until then copying falls back to the base class.
    ExactPlainText* exact = nullptr;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        const QTextCursor cursor = textCursor();
        if (exact == nullptr || !cursor.hasSelection()) {
            return QPlainTextEdit::createMimeDataFromSelection();
        }
        auto* data = new QMimeData;
        data->setText(exact->slice(cursor.selectionStart(), cursor.selectionEnd()));
        return data;
    }
};

}  // namespace

TextArea::TextArea(const QString& label, QWidget* parent)
    : FieldBase(label, parent), _edit(new ExactTextEdit(this)) {
    setObjectName(QStringLiteral("ixoTextArea"));
    _edit->setObjectName(QStringLiteral("ixoTextAreaEdit"));
    _edit->setFrameShape(QFrame::NoFrame);
    // Tab leaves the field instead of inserting a tab character.
    _edit->setTabChangesFocus(true);
    _edit->document()->setDocumentMargin(0);
    _edit->viewport()->setAutoFillBackground(false);
    _exact = new ExactPlainText(_edit);
    static_cast<ExactTextEdit*>(_edit)->exact = _exact;
    connect(_edit, &QPlainTextEdit::textChanged, this, [this] {
        refreshLabel();
        emit textChanged();
    });
    setEditor(_edit, true);
    updateHeight();
}

QString TextArea::text() const {
    return _exact->text();
}

void TextArea::setText(const QString& text) {
    _exact->setText(text);
}

void TextArea::setLineCount(int lines) {
    // Zero or a negative count becomes one line.
    _lines = qMax(1, lines);
    updateHeight();
}

void TextArea::setMonospace(bool monospace) {
    QFont font = _edit->font();
    // A default-constructed QFont carries the application's font, so switching monospace off
    // returns to that family.
    font.setFamily(monospace ? QStringLiteral("monospace") : QFont().family());
    font.setStyleHint(monospace ? QFont::Monospace : QFont::AnyStyle);
    _edit->setFont(font);
    updateHeight();
}

void TextArea::updateHeight() {
    const int lineHeight = QFontMetrics(_edit->font()).lineSpacing();
    // Five lines with a spacing of 17 px give 5 * 17 + 4 = 89; the field itself adds its layout's
    // top and bottom margins.
    const int editHeight = lineHeight * _lines + 4;
    _edit->setFixedHeight(editHeight);
    const QMargins margins = layout()->contentsMargins();
    setFixedHeight(editHeight + margins.top() + margins.bottom());
}

bool TextArea::hasContent() const {
    return !_edit->document()->isEmpty();
}

bool TextArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::ShiftModifier) {
            // The edit would insert U+2028 here, which reads as a line break
            // but is another character: Shift+Return breaks the line as
            // Return does.
            _edit->insertPlainText(QStringLiteral("\n"));
            // Consuming the key keeps the edit from adding its own break as well.
            return true;
        }
    }
    return FieldBase::eventFilter(watched, event);
}

}  // namespace ixo::ui
