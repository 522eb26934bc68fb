#pragma once

#include <QFrame>
#include <QTimer>

#include <chrono>

class QLabel;

namespace ixo::ui {

// A short message at the bottom of the window, over the screens and any
// dialog open at that moment, for a given time. One per window: a new message replaces the one
// shown. It takes neither focus nor clicks outside its own box.
class Snackbar : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    // Shows `text` at the bottom of `context`'s window for `duration`.
    static Snackbar* show(QWidget* context, const QString& text,
                          std::chrono::milliseconds duration = kDefaultDuration);
    // The snackbar of `context`'s window, shown or not; null before the first.
    static Snackbar* find(const QWidget* context);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit Snackbar(QWidget* window);
    void place();

    QLabel* _label;
    QTimer _timer;
};

}  // namespace ixo::ui
