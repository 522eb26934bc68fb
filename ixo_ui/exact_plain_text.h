#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QPlainTextEdit;

namespace ixo::ui {

// The exact text of a QPlainTextEdit. The edit's document turns "\r\n", a
// lone "\r", U+2029 and "\n" alike into paragraph breaks, and toPlainText()
// gives U+00A0 back as a space and U+2028 as "\n"; a text given here comes
// back exactly as given. Every later change of the document is applied to it
// as the part that changed, so what the user did not touch keeps its
// characters and its line ends, and a line break the user adds is written in
// the text's own line-end style: the one it uses most ("\n" when it has none
// or when "\n" is among the most used).
class ExactPlainText : public QObject {
    Q_OBJECT
public:
    explicit ExactPlainText(QPlainTextEdit* edit);

    // Shows `text` in the edit (through setPlainText) and keeps it.
    void setText(const QString& text);
    const QString& text() const { return _text; }

    // The exact text of the document's positions [from, to), as a copy of a
    // selection should give it.
    QString slice(int from, int to) const;

    // The line end that new line breaks get.
    const QString& lineEnd() const { return _lineEnd; }

private:
    void onContentsChange(int position, int removed, int added);
    // Compares the whole document with what was kept, when a change cannot
    // be placed from its report.
    void resync(const QString& raw);
    // Replaces `length` characters of the document's text at `position` with
    // `inserted` (paragraph breaks as U+2029) in the kept text.
    void apply(int position, int length, QStringView inserted);
    int exactPosition(int position) const;

    QPlainTextEdit* _edit;
    QString _text;
    // The document's text as it was after the last change seen, paragraph
    // breaks as U+2029: its positions are the document's positions.
    QString _raw;
    // Positions in _raw of the paragraph breaks written as two characters
    // ("\r\n") in _text, ascending.
    std::vector<int> _wide;
    QString _lineEnd = QStringLiteral("\n");
    bool _setting = false;
};

}  // namespace ixo::ui
