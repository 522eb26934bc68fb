#pragma once

#include <QList>
#include <QPlainTextEdit>

#include <optional>
#include <utility>

namespace ixo {

class JsonHighlighter;

// A shaded box showing a shape's text exactly as stored, in monospace,
// wrapped at the box's width. It is a read-only plain-text view, which lays
// out only what it shows, so a text of hundreds of kilobytes opens at once.
// Short texts get the box's height fitted to them; long ones scroll inside
// a box of at most kMaxHeight pixels.
class ShapeBox : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 360;

    explicit ShapeBox(QWidget* parent = nullptr);

    // The text shown: the shape, or "—" when it is absent or empty.
    void setShape(const std::optional<QString>& shape);
    QString shownText() const { return _shown; }
    // Whether the text is shown with the colours of its JSON tokens.
    bool isColoured() const;

    // Shades every match of a folded filter text (foldForSearch's) in the
    // shape, over its colours and without touching its text; "" shades none.
    void setNeedle(const QString& needle);
    int matchCount() const { return int(_matches.size()); }
    // Shades match `index` stronger and scrolls to it; -1 makes none current.
    void setCurrentMatch(int index);
    int currentMatch() const { return _current; }
    // Where each match lies in the text shown: start and length.
    QList<std::pair<int, int>> matches() const { return _matches; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight();
    void findMatches();
    void shadeMatches();
    int documentPosition(int index) const;

    JsonHighlighter* _highlighter;
    QString _shown;
    bool _set = false;
    bool _hasShape = false;
    QString _needle;
    // Where the text has "\r\n", in its positions, ascending.
    QList<int> _crlfAt;
    QList<std::pair<int, int>> _matches;
    int _current = -1;
};

// The rounded, raised ground a shape's text is drawn on (the shape box and
// the diff of shapes share it).
void paintShapeBackground(QWidget* viewport);

}  // namespace ixo
