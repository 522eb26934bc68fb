#pragma once

#include <QComboBox>
#include <QPointer>

class QLabel;

namespace ixo::ui {

// A drop-down selector in the filled field style, with an optional label
// that rests inside the box while nothing is chosen and floats above the
// chosen entry. Entries carry a text value; with no entry chosen (index -1,
// also when setCurrentValue finds no entry) the box shows no text. It sizes
// itself to its widest entry. The label is its accessible name (a box
// without a label on screen is given one with setAccessibleName before it
// shows). That name is also the text of a hidden label beside the box that
// names it as its buddy: where Qt names a combo box by its chosen entry,
// screen readers take the label from there.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    explicit Dropdown(const QString& label = {}, QWidget* parent = nullptr);
    ~Dropdown() override;

    void setLabel(const QString& label);
    QString label() const { return _label; }

    // Adding entries never chooses one (unlike QComboBox::addItem).
    void addEntry(const QString& text, const QString& value);
    // Index -1 (no entry shown) when no entry has that value.
    void setCurrentValue(const QString& value);
    QString currentValue() const;
    QString valueAt(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The list that opens is named as the box.
    void showPopup() override;

signals:
    // The user chose an entry (also the one already shown).
    void valueChosen(const QString& value);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _placeSpokenLabel();

    QString _label;
    QPointer<QLabel> _spokenLabel;
};

}  // namespace ixo::ui
