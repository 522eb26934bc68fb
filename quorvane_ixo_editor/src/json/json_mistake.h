#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>

namespace ixo {

// The first thing wrong in a text meant as JSON, said for its user: where
// (a line and a column, counted in characters from 1, every line end of the
// text's inputs starting a line: "\n", "\r\n", a lone "\r", U+2028, U+2029)
// and what.
struct JsonMistake {
    qsizetype line = 1;
    qsizetype column = 1;
    // What is wrong, in a few words: "falta uma vírgula".
    QString what;
    // The text opens more lists and objects at once than the program reads;
    // nothing from there on is checked.
    bool tooDeep = false;

    // "JSON inválido na linha 3, coluna 5: falta uma vírgula".
    QString text() const;

    // Whether a text is meant as JSON: after blanks it opens an object or a
    // list.
    static bool meantAsJson(QStringView text);

    // The first mistake of a UTF-8 text, or none when it is one JSON value
    // nested at most maxDepth levels. An integer beyond 64 bits, a key given
    // twice and a byte order mark at the start are no mistakes; a number
    // beyond a double is one (the example check cannot read it either).
    static std::optional<JsonMistake> find(QByteArrayView utf8, std::size_t maxDepth = kMaxDepth);

    static constexpr std::size_t kMaxDepth = 1024;
};

}  // namespace ixo
