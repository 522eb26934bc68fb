#pragma once

#include <QFrame>

namespace ixo::ui {

// A rounded surface that groups content; give it a layout. A clickable card
// shows a hover layer and a hand cursor, takes keyboard focus, and emits
// clicked() on a mouse click on the card itself or on children that do not
// take the click (labels, icons), and on Space or Return while focused.
// A disabled card emits nothing. A screen reader meets a clickable card as
// a button it can press, named by its accessible name.
class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget* parent = nullptr);

    void setClickable(bool clickable);
    bool isClickable() const { return _clickable; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool _clickable = false;
    bool _pressed = false;
};

}  // namespace ixo::ui
