#pragma once

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;

namespace ixo::ui {

class IconButton;
class Navigator;

// The bar at the top of a screen: a back control, shown only while a screen
// lies below this one on its navigator's stack, the title, and trailing
// actions at the right. The back control (object name "ixoBack", tool tip
// "Back") calls Navigator::back().
class TopBar : public QWidget {
    Q_OBJECT
public:
    explicit TopBar(const QString& title = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;

    // Appends a widget (a label, a button) to the trailing actions.
    void addAction(QWidget* widget);
    // Appends an icon button to the trailing actions.
    IconButton* addIconAction(const QString& iconName, const QString& toolTip,
                              const QString& objectName = {});

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void attach();
    void refreshBack();

    IconButton* _back;
    QLabel* _title;
    QHBoxLayout* _actions;
    QPointer<Navigator> _navigator;
};

}  // namespace ixo::ui
