#pragma once

#include <QComboBox>

namespace ixo::ui {

// A drop-down selector in the filled field style, with an optional label
// that rests inside the box while nothing is chosen and floats above the
// chosen entry. Entries carry a text value; with no entry chosen (index -1,
// also when setCurrentValue finds no entry) the box shows no text. It sizes
// itself to its widest entry. The label is its accessible name.
class Dropdown : public QComboBox {
    Q_OBJECT
public:
    explicit Dropdown(const QString& label = {}, QWidget* parent = nullptr);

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
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
};

}  // namespace ixo::ui
