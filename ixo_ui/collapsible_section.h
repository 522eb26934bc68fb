#pragma once

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace ixo::ui {

// A header row with a title and a chevron that shows or hides the body
// below it. Collapsed unless set. The header (object name
// "ixoSectionHeader") is a button: a click, Space or Return toggles.
class CollapsibleSection : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleSection(const QString& title = {}, QWidget* parent = nullptr);

    QVBoxLayout* bodyLayout() const { return _bodyLayout; }
    QWidget* body() const { return _body; }
    QAbstractButton* header() const;

    void setTitle(const QString& title);
    QString title() const;

    bool isExpanded() const { return _expanded; }
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!_expanded); }

signals:
    void expandedChanged(bool expanded);

private:
    QAbstractButton* _header;
    QWidget* _body;
    QVBoxLayout* _bodyLayout;
    bool _expanded = false;
};

}  // namespace ixo::ui
