#pragma once

#include <QFrame>

class QLabel;

namespace ixo::ui {

class IconButton;

// A red strip across the full width: the error text and, at its right end,
// a close button (object name "ixoErrorBannerClose"). The close button hides
// the banner and emits dismissed(); the owner clears its error there.
class ErrorBanner : public QFrame {
    Q_OBJECT
public:
    explicit ErrorBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    IconButton* closeButton() const { return _close; }

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _text;
    IconButton* _close;
};

}  // namespace ixo::ui
