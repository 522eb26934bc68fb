#pragma once

#include <QWidget>

#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace ixo::ui {

// Segments side by side, exactly one of them selected (the first one added,
// until another is chosen). A click, Space or Return on a segment selects
// it; Left/Right (and Home/End) move the selection and the focus. The
// selected segment shows a check mark in place of its icon.
class SegmentedSelector : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedSelector(QWidget* parent = nullptr);

    // Returns the new segment's index; `objectName` names its button.
    int addSegment(const QString& text, const QString& iconName = {},
                   const QString& objectName = {});
    QAbstractButton* segment(int index) const;
    int count() const { return int(_segments.size()); }

    int currentIndex() const { return _current; }
    // Emits currentChanged when the index changes.
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    friend class SegmentButton;
    void moveSelection(int from, int to);

    QHBoxLayout* _row;
    std::vector<QAbstractButton*> _segments;
    int _current = -1;
};

}  // namespace ixo::ui
