#pragma once

#include <QLabel>
#include <QTimer>

namespace ixo {

namespace ui {
class TextArea;
}  // namespace ui

// Under a JSON input: where and why its text, when meant as JSON (it opens
// an object or a list), does not parse. Checked once typing rests, so that
// a keystroke never waits for it; it only reads the input, never changes it
// nor stops the form from saving. Hidden while there is nothing to say.
class JsonMistakeLabel : public QLabel {
    Q_OBJECT
public:
    // How long typing rests before the text is checked.
    static constexpr int kRestMs = 150;
    // Longer texts are not checked (the line stays hidden): reading one
    // that is not JSON would stall the form.
    static constexpr qsizetype kMaxChecked = qsizetype(1) << 20;

    explicit JsonMistakeLabel(ui::TextArea* input, QWidget* parent = nullptr);

private:
    void check();

    ui::TextArea* _input;
    QTimer _rest;
};

}  // namespace ixo
