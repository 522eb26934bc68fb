#pragma once

class QLabel;

namespace ixo::ui {

// Messages that appear by themselves (a bottom message, a banner, an error
// under a form) are alerts for screen readers: their label takes the alert
// role, and each new text it shows raises an alert event, once per text.

// Makes `label` such a message: it is announced whenever it is shown with a
// text, and again by announce() when its text changes while it shows.
void makeAlert(QLabel* label);

// Announces the text `label` now shows, unless it is hidden, empty, or the
// text it last announced while shown. `again` announces it even then (a
// message given anew with the same words).
void announce(QLabel* label, bool again = false);

}  // namespace ixo::ui
