/*
 * Gives chosen labels the alert role for screen readers and raises an alert event when their text
 * appears. makeAlert() marks a label with a property, which the accessibility factory looks for,
 * and attaches a watch that calls announce() on show. The last announced text is kept in a second
 * property on the label, so repeats are skipped until the label is hidden.
 */
#include "announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>
#include <QTextDocumentFragment>

namespace ixo::ui {

namespace {

constexpr char kAlertProperty[] = "_ixo_alert";
constexpr char kAnnouncedProperty[] = "_ixo_announced";

// What a screen reader says of the label: its text as read, without markup.
QString spokenText(const QLabel* label) {
    const QString text = label->text();
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    }
    return text;
}

class AlertLabel : public QAccessibleWidget {
public:
    explicit AlertLabel(QLabel* label) : QAccessibleWidget(label, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text kind) const override {
        // An accessible name set on the widget wins over the label's own text.
        if (kind == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            return spokenText(static_cast<const QLabel*>(widget()));
        }
        return QAccessibleWidget::text(kind);
    }
};

// Returning null leaves other objects, and labels not marked, to Qt's remaining factories.
QAccessibleInterface* alertLabels(const QString&, QObject* object) {
    if (auto* label = qobject_cast<QLabel*>(object);
        label != nullptr && label->property(kAlertProperty).toBool()) {
        return new AlertLabel(label);
    }
    return nullptr;
}

// Announces the label when it appears; forgets what it announced when it
// goes, so that the same words shown again are said again.
class ShownWatch : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* label = static_cast<QLabel*>(watched);
        if (event->type() == QEvent::Show) {
            announce(label);
        } else if (event->type() == QEvent::Hide) {
            label->setProperty(kAnnouncedProperty, QVariant());
        }
        // The event is only observed; the label still handles it.
        return false;
    }
};

}  // namespace

void makeAlert(QLabel* label) {
    // The static initializer runs once, so the factory is installed once however many labels are
    // marked.
    static const bool installed = [] {
        QAccessible::installFactory(alertLabels);
        return true;
    }();
    Q_UNUSED(installed);
    label->setProperty(kAlertProperty, true);
    // The label owns its watch, so both end together.
    label->installEventFilter(new ShownWatch(label));
}

void announce(QLabel* label, bool again) {
    const QString text = spokenText(label);
    if (!label->isVisible() || text.isEmpty() ||
        (!again && label->property(kAnnouncedProperty).toString() == text)) {
        return;
    }
    label->setProperty(kAnnouncedProperty, text);
    QAccessibleEvent event(label, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

}  // namespace ixo::ui
