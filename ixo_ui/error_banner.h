#pragma once

#include <QFrame>

class QLabel;

namespace ixo::ui {

class Button;
class IconButton;

// A red strip across the full width: the error text, an optional action (a
// text button, object name "ixoErrorBannerAction", shown while it has a
// label) and, at its right end, a close button (object name
// "ixoErrorBannerClose"). The close button hides the banner and emits
// dismissed(); the owner clears its error there.
class ErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    // The action's label; an empty one hides the action.
    void setActionText(const QString& text);
    Button* actionButton() const { return _action; }
    IconButton* closeButton() const { return _close; }

signals:
    void dismissed();
    void actionTriggered();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _text;
    Button* _action;
    IconButton* _close;
};

}  // namespace ixo::ui
