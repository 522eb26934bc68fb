#pragma once

#include <QColor>
#include <QLabel>

namespace ixo::ui {

// A small tag: its text in small bold letters on a tinted background of the
// same hue (the text a light tone of `hue`, the background `hue` at 20 %).
class Badge : public QLabel {
    Q_OBJECT
public:
    static constexpr QRgb kTeal = 0xFF009688;
    static constexpr QRgb kBlue = 0xFF2196F3;

    Badge(const QString& text, QColor hue, QWidget* parent = nullptr);

    void setHue(QColor hue);
    QColor hue() const { return _hue; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _hue;
};

}  // namespace ixo::ui
