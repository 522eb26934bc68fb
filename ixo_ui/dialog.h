#pragma once

#include "button.h"

#include <QFrame>
#include <QPointer>

#include <any>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace ixo::ui {

// The frame of a Material dialog, to be shown with ModalHost::show: a
// title, a content column of fixed width that scrolls when the window is too
// short, and a row of actions at the bottom right. Subclasses fill
// contentLayout() and add their buttons with addButton(). A screen reader
// meets it as a dialog named by its title.
class Dialog : public QFrame {
    Q_OBJECT
public:
    explicit Dialog(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);  // an empty title hides the title line
    QString title() const;

    // A short text in red under the title (object name "ixoDialogNotice"),
    // such as why a form is shown again; an empty one hides it.
    void setNotice(const QString& notice);
    QString notice() const;

    QVBoxLayout* contentLayout() const { return _contentLayout; }
    void setContentWidth(int width);  // 360 px unless set

    // Appends an action to the bottom row (add "Cancelar" before "Salvar").
    // The filled action is the dialog's main one: Ctrl+Enter clicks it (Return
    // alone never does).
    Button* addButton(const QString& text, Button::Kind kind, const QString& objectName = {});

    // Close through the modal host: with a result, or without.
    void accept(std::any result);
    void reject();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* _title;
    QLabel* _notice;
    QScrollArea* _scroll;
    QVBoxLayout* _contentLayout;
    QHBoxLayout* _actions;
    QPointer<Button> _primary;
};

}  // namespace ixo::ui
