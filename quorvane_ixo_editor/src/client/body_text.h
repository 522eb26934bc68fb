#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ixo {

// The text of an answer body, read with the charset that its Content-Type
// names: the charset parameter when it names UTF-8, ISO-8859-1 or US-ASCII
// (or one of their registered aliases); else UTF-8 for "application/json"
// without a charset; else ISO-8859-1. Reading is strict: a byte that is not
// valid in that charset throws TextFormatError.
class BodyText {
public:
    enum class Charset { utf8, latin1, ascii };

    static Charset charsetFor(QByteArrayView contentType);

    // The body as UTF-8 bytes; shares the input when it already is UTF-8.
    static QByteArray toUtf8(const QByteArray& body, Charset charset);
    static QString toString(const QByteArray& body, Charset charset);
};

}  // namespace ixo
