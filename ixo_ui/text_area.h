#pragma once

#include "field_base.h"

class QPlainTextEdit;

namespace ixo::ui {

class ExactPlainText;

// A labelled multi-line text input in the filled style of FieldBase, a fixed
// number of lines tall (5 unless set); longer text scrolls inside it, Return
// inserts a line break and Tab moves the focus on. text() gives back exactly
// the text that was set, and after an edit keeps every character the user did
// not touch (line ends included, see ExactPlainText).
class TextArea : public FieldBase {
    Q_OBJECT
public:
    explicit TextArea(const QString& label = {}, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    void setLineCount(int lines);
    int lineCount() const { return _lines; }
    // The "monospace" font family for code-like text.
    void setMonospace(bool monospace);

    QPlainTextEdit* textEdit() const { return _edit; }

signals:
    void textChanged();

protected:
    bool hasContent() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateHeight();

    QPlainTextEdit* _edit;
    ExactPlainText* _exact;
    int _lines = 5;
};

}  // namespace ixo::ui
