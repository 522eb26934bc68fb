#pragma once

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace ixo::ui {

// The filled, rounded, outline-free box shared by TextField and TextArea:
// it draws the background and the label, which rests inside the box like a
// placeholder and floats, smaller, to the top once the editor has focus or
// content; it holds the editor and an optional trailing widget. The box's
// focus proxy is its editor, and a click anywhere in it focuses the editor;
// the label is the editor's accessible name. Tests type into editor() (or
// the subclass's lineEdit()).
class FieldBase : public QWidget {
    Q_OBJECT
public:
    void setLabel(const QString& label);
    QString label() const { return _label; }
    // Where the label is heading (the animation may still run).
    bool isLabelFloating() const { return _floating; }

    // Shown inside the box at its right end; the box takes ownership and
    // deletes a previous one. Null removes it.
    void setTrailing(QWidget* widget);
    QWidget* trailing() const { return _trailing; }

    QWidget* editor() const { return _editor; }

protected:
    explicit FieldBase(const QString& label, QWidget* parent);
    // Called once by the subclass's constructor.
    void setEditor(QWidget* editor, bool multiLine);
    virtual bool hasContent() const = 0;
    // Subclasses call it when the content changes.
    void refreshLabel();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateMargins();

    QString _label;
    bool _floating = false;
    bool _multiLine = false;
    QVariantAnimation _float;
    QHBoxLayout* _row;           // the editor's column, then the trailing widget
    QVBoxLayout* _editorColumn;  // keeps the editor below the label's place
    QWidget* _editor = nullptr;
    QPointer<QWidget> _trailing;
};

}  // namespace ixo::ui
