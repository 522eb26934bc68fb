#pragma once

#include <QByteArrayView>
#include <QPlainTextEdit>

namespace ixo {

// What a change did to a contract's two shapes, line by line: removed lines
// in red after "-", added ones in green after "+", a few kept lines around
// them, "…" for the kept lines left out. Read-only, in the shapes' monospace.
class ShapeDiffView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxHeight = 280;
    // Lines shown at most per shape; the rest are counted.
    static constexpr qsizetype kMaxLines = 1000;

    explicit ShapeDiffView(QWidget* parent = nullptr);

    // The shapes of the contract `name` before and after, in UTF-8.
    void setChange(const QString& name, QByteArrayView requestBefore, QByteArrayView requestAfter,
                   QByteArrayView responseBefore, QByteArrayView responseAfter);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ixo
