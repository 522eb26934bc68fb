/*
 * Checks a JSON input shortly after its text last changed and shows the mistake found, or hides
 * itself when there is none.
 */
#include "widgets/json_mistake_label.h"

#include "json/json_mistake.h"

#include "announcement.h"
#include "text_area.h"
#include "text_style.h"

namespace ixo {

JsonMistakeLabel::JsonMistakeLabel(ui::TextArea* input, QWidget* parent)
    : QLabel(parent), _input(input) {
    setObjectName(input->objectName() + QStringLiteral("JsonError"));
    ui::setTextStyle(this, ui::TextStyle::BodySmall, ui::TextTone::Error);
    // Dim: a hint beside the input, not an error of the form.
    QPalette palette = this->palette();
    QColor red = ui::toneColor(ui::TextTone::Error);
    red.setAlphaF(0.8F);
    palette.setColor(QPalette::WindowText, red);
    setPalette(palette);
    setWordWrap(true);
    setContentsMargins(12, 0, 12, 0);
    ui::makeAlert(this);
    hide();
    _rest.setSingleShot(true);
    _rest.setInterval(kRestMs);
    connect(&_rest, &QTimer::timeout, this, &JsonMistakeLabel::check);
    // Starting a running timer restarts it: with changes at 0 and 100 ms, the check runs at about
    // 250 ms, once.
    connect(input, &ui::TextArea::textChanged, this, [this] { _rest.start(); });
    // The text it starts with is checked too.
    _rest.start();
}

void JsonMistakeLabel::check() {
    const QString text = _input->text();
    std::optional<JsonMistake> mistake;
    // The length is tested first, so a text over kMaxChecked is not looked at and counts as having
    // no mistake.
    if (text.size() <= kMaxChecked && JsonMistake::meantAsJson(text)) {
        mistake = JsonMistake::find(text.toUtf8());
    }
    if (!mistake) {
        hide();
        setText(QString());
        return;
    }
    setText(mistake->text());
    show();
    ui::announce(this);
}

}  // namespace ixo
