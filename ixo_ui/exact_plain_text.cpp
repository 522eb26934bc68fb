/*
 * Keeps two copies in step with an editor's document: _raw mirrors the document character by
 * character, and _text holds the exact characters and line ends. setText() fills both. Later
 * change reports are cut down to the part that differs, and apply() writes that part into both
 * copies. _wide translates between them, so _text is always longer than _raw by the number of
 * entries in _wide.
 */
#include "exact_plain_text.h"

#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace ixo::ui {

namespace {

constexpr QChar kParagraph = QChar::ParagraphSeparator;

// A tie that includes "\n" goes to "\n", and one between "\r\n" and "\r" goes to "\r\n". So
// "a\r\nb\nc" gives "\n" and "a\r\nb\rc" gives "\r\n". A pair is counted once, since the loop
// steps over its "\n".
QString dominantLineEnd(const QString& text) {
    qsizetype lf = 0;
    qsizetype crlf = 0;
    qsizetype cr = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text[i] == u'\n') {
            ++lf;
        }
    }
    if (crlf > lf && crlf >= cr) {
        return QStringLiteral("\r\n");
    }
    if (cr > lf && cr > crlf) {
        return QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

}  // namespace

ExactPlainText::ExactPlainText(QPlainTextEdit* edit) : QObject(edit), _edit(edit) {
    _raw = _edit->document()->toRawText();
    _text = _raw;
    _text.replace(kParagraph, u'\n');
    // This follows the document the edit has now, so the edit has to keep that document.
    connect(_edit->document(), &QTextDocument::contentsChange, this,
            &ExactPlainText::onContentsChange);
}

void ExactPlainText::setText(const QString& text) {
    // setPlainText() reports changes while _raw still holds the former text. They are ignored,
    // because everything is rebuilt below.
    _setting = true;
    _edit->setPlainText(text);
    _setting = false;
    _raw = _edit->document()->toRawText();
    _text = text;
    _lineEnd = dominantLineEnd(text);
    _wide.clear();
    // Pair each paragraph break of the document with the characters of the
    // text that made it.
    qsizetype i = 0;
    qsizetype j = 0;
    // For "a\r\nb" the document holds three characters: the break at j = 1 goes into _wide, i
    // jumps from 1 to 3, and both indexes end at their sizes, 4 and 3.
    while (i < text.size() && j < _raw.size()) {
        if (text[i] == _raw[j]) {
            ++i;
        } else if (_raw[j] == kParagraph) {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                _wide.push_back(int(j));
                i += 2;
            } else {
                ++i;
            }
        } else {
            break;
        }
        ++j;
    }
    if (i != text.size() || j != _raw.size()) {
        // Not a change this class knows: keep what the document holds, so
        // that later edits still land in the right place.
        _text = _raw;
        _text.replace(kParagraph, _lineEnd);
        _wide.clear();
        // Each break was just written with _lineEnd, so when that is "\r\n" all of them count as
        // wide.
        if (_lineEnd.size() == 2) {
            for (qsizetype k = 0; k < _raw.size(); ++k) {
                if (_raw[k] == kParagraph) {
                    _wide.push_back(int(k));
                }
            }
        }
    }
}

QString ExactPlainText::slice(int from, int to) const {
    const int start = exactPosition(from);
    return _text.mid(start, exactPosition(to) - start);
}

// Adds one for each wide break before `position`; a position at such a break maps to its "\r".
// With "a\r\nb", 1 stays 1 and 2 becomes 3, so slice(1, 2) gives "\r\n".
int ExactPlainText::exactPosition(int position) const {
    return position + int(std::lower_bound(_wide.begin(), _wide.end(), position) - _wide.begin());
}

void ExactPlainText::onContentsChange(int position, int removed, int added) {
    if (_setting) {
        return;
    }
    QTextDocument* document = _edit->document();
    const int length = document->characterCount() - 1;  // without the closing break
    // A change that reaches the document's end counts its closing break,
    // which is in neither text.
    const int beyond = position + added - length;
    // For three characters replaced by five, a report of 4 removed and 6 added at 0 gives beyond =
    // 1, which corrects it to 3 and 5.
    if (beyond > 0) {
        added -= beyond;
        removed -= beyond;
    }
    // The report has to fit the kept text and lead to the document's present length; otherwise the
    // whole texts are compared.
    if (position < 0 || removed < 0 || added < 0 || position + removed > _raw.size() ||
        _raw.size() - removed + added != length) {
        resync(document->toRawText());
        return;
    }
    QTextCursor cursor(document);
    cursor.setPosition(position);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    const QString inserted = cursor.selectedText();
    if (inserted.size() != added) {
        resync(document->toRawText());
        return;
    }
    const QStringView before = QStringView(_raw).mid(position, removed);
    if (before == inserted) {
        return;  // only formats changed (a highlighter's repaint)
    }
    // A report may span more than what changed, and apply() writes breaks in the default style, so
    // equal ends are cut off first. If "ab\nc" becomes "ab\ndc" and is reported whole, head is 3
    // and tail is 1, leaving "d" to insert at 3. Limiting tail to common - head keeps the two from
    // overlapping.
    const int common = std::min(removed, added);
    int head = 0;
    while (head < common && before[head] == inserted[head]) {
        ++head;
    }
    int tail = 0;
    while (tail < common - head && before[removed - 1 - tail] == inserted[added - 1 - tail]) {
        ++tail;
    }
    apply(position + head, removed - head - tail,
          QStringView(inserted).mid(head, added - head - tail));
}

// Yields a single span from the first difference to the last; breaks within it are rewritten with
// _lineEnd.
void ExactPlainText::resync(const QString& raw) {
    const qsizetype common = std::min(raw.size(), _raw.size());
    qsizetype head = 0;
    while (head < common && raw[head] == _raw[head]) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < common - head && raw[raw.size() - 1 - tail] == _raw[_raw.size() - 1 - tail]) {
        ++tail;
    }
    apply(int(head), int(_raw.size() - head - tail),
          QStringView(raw).mid(head, raw.size() - head - tail));
}

void ExactPlainText::apply(int position, int length, QStringView inserted) {
    // Both offsets have to be taken before _text and _wide change.
    const int from = exactPosition(position);
    const int to = exactPosition(position + length);
    QString written;
    written.reserve(inserted.size());
    std::vector<int> wide;
    for (qsizetype k = 0; k < inserted.size(); ++k) {
        if (inserted[k] == kParagraph) {
            written += _lineEnd;
            if (_lineEnd.size() == 2) {
                wide.push_back(position + int(k));
            }
        } else {
            written += inserted[k];
        }
    }
    _text.replace(from, to - from, written);
    _raw.replace(position, length, inserted.data(), inserted.size());

    // Breaks in the replaced range are dropped, later ones shifted, and new ones put in between,
    // which keeps _wide ascending. With {1, 4}, replacing one character at 1 by "xy" drops 1 and
    // moves 4 to 5.
    const auto first = std::lower_bound(_wide.begin(), _wide.end(), position);
    const auto last = std::lower_bound(first, _wide.end(), position + length);
    const int shift = int(inserted.size()) - length;
    for (auto it = last; it != _wide.end(); ++it) {
        *it += shift;
    }
    const auto at = _wide.erase(first, last);
    _wide.insert(at, wide.begin(), wide.end());
}

}  // namespace ixo::ui
