#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace ixo::ui {

// An indeterminate circular progress indicator, painted with QPainter. It
// animates only while it is visible. Default: 36 px, 4 px stroke, primary.
// A screen reader hears a busy progress indicator named "Carregando".
class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(QWidget* parent = nullptr);
    Spinner(int diameter, qreal strokeWidth, QWidget* parent = nullptr);

    void setDiameter(int diameter);  // also fixes the widget's size
    int diameter() const { return _diameter; }
    void setStrokeWidth(qreal width);
    void setColor(QColor color);
    QColor color() const { return _color; }
    bool isAnimating() const { return _timer.isActive(); }

    QSize sizeHint() const override { return {_diameter, _diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int _diameter;
    qreal _strokeWidth;
    QColor _color;
    QTimer _timer;
    QElapsedTimer _clock;
};

}  // namespace ixo::ui
