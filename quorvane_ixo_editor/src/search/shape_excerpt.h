#pragma once

#include <QByteArrayView>
#include <QString>

namespace ixo {

// The line under the path of a contract found only in a shape: the shape's
// name, then its text around the first match of the folded `needle` (line
// ends and indents as single blanks), with where the match lies in it.
struct ShapeExcerpt {
    QString text;
    int matchStart = 0;
    int matchLength = 0;
    int contextStart = 0;  // where the text before the match starts
};

// No text when the shape does not hold the needle.
ShapeExcerpt shapeExcerpt(const QString& shapeName, QByteArrayView shape, const QString& needle);

}  // namespace ixo
