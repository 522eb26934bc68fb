#pragma once

#include <QPushButton>

namespace ixo::ui {

class Spinner;

// A Material button. Filled is the main action of a form, Tonal a secondary
// one, Text the quiet one ("Cancelar"). While busy it is disabled and shows
// a small spinner in place of its label; text() keeps the label.
class Button : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Filled, Tonal, Text };

    explicit Button(const QString& text, Kind kind = Kind::Filled, QWidget* parent = nullptr);

    Kind kind() const { return _kind; }
    void setKind(Kind kind);

    // A Material icon before the label, in the kind's content colour.
    void setIconName(const QString& name);
    QString iconName() const { return _iconName; }

    // Busy: disabled, spinner instead of label. Leaving busy enables it again.
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshIcon();

    Kind _kind;
    bool _busy = false;
    QString _iconName;
    Spinner* _spinner;
};

}  // namespace ixo::ui
