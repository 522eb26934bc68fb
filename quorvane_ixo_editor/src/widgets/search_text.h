#pragma once

#include <QList>
#include <QString>

namespace ixo {

// Text as the contract filter compares it: case folded and without accents
// ("Domínios" -> "dominios").
QString foldForSearch(const QString& text);

// The same folding, keeping for each folded character the index of the
// character of `text` it came from (to highlight a match in the original).
struct FoldedText {
    QString folded;
    QList<int> origin;
};
FoldedText foldWithOrigins(const QString& text);

}  // namespace ixo
