#pragma once

#include <QColor>
#include <QToolButton>

namespace ixo::ui {

// A round 40 px button holding one 24 px Material icon; the tool tip doubles
// as its accessible name. setColor gives it another colour (a red bin).
class IconButton : public QToolButton {
    Q_OBJECT
public:
    explicit IconButton(const QString& iconName, const QString& toolTip = {},
                        QWidget* parent = nullptr);

    void setIconName(const QString& name);
    QString iconName() const { return _iconName; }
    void setColor(QColor color);
    QColor color() const { return _color; }

private:
    void refreshIcon();

    QString _iconName;
    QColor _color;
};

}  // namespace ixo::ui
