/*
 * Turns the exception of a failed write into the Portuguese text shown to the user. If the list
 * was read again because the write may have landed, the text says the outcome is unknown instead
 * of claiming that nothing was saved.
 */
#include "editor/failed_save.h"

#include "client/failure_text.h"

namespace ixo {

FailedSave FailedSave::of(std::exception_ptr failure, bool reloaded) {
    const QString text = failureText(failure);
    if (!reloaded) {
        return {text, QStringLiteral("Não foi salvo: ") + text};
    }
    return {text + QStringLiteral(" — não se sabe se foi salvo; a lista foi recarregada."),
            QStringLiteral("Não se sabe se o quorvane_bff salvou este formulário: a lista foi "
                           "recarregada. Confira-a antes de salvar de novo.")};
}

namespace {

// Appends the fate only after a reload; otherwise the failure text stands alone, with no doubt
// expressed about the outcome.
QString withFate(std::exception_ptr failure, bool reloaded, const QString& fate) {
    const QString text = failureText(failure);
    return reloaded ? text + fate : text;
}

}  // namespace

QString FailedSave::ofDelete(std::exception_ptr failure, bool reloaded) {
    return withFate(failure, reloaded,
                    QStringLiteral(" — não se sabe se foi excluído; a lista foi recarregada."));
}

QString FailedSave::ofRun(std::exception_ptr failure, bool reloaded) {
    return withFate(failure, reloaded,
                    QStringLiteral(" — não se sabe se a sincronização rodou; as listas "
                                   "foram recarregadas."));
}

}  // namespace ixo
