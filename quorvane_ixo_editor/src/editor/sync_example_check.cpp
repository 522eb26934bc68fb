/*
 * Finds the examples that stopped fitting their contract because a sync run changed its shapes.
 * run() picks the updated contracts with changed shapes, reads their examples in small batches and
 * checks each example against both the old and the new shapes. The counts and misfits it gathers
 * are worded by text(), which serves both the linked and the plain form.
 */
#include "editor/sync_example_check.h"

#include "shapes/example_checker.h"

#include <QUrl>

#include <vector>

namespace ixo {

namespace {

// Examples named in the strip; the rest stand as "…".
constexpr qsizetype kNamesShown = 5;

// Leaves out updates that touch neither the request nor the response shape, such as a mere rename,
// so they cost no request.
bool shapesChanged(const Contract& before, const Contract& after) {
    return ExampleChecker::requestShape(before) != ExampleChecker::requestShape(after) ||
           ExampleChecker::responseShape(before) != ExampleChecker::responseShape(after);
}

QString text(const SyncExampleCheck& check, bool links) {
    QStringList sentences;
    const qsizetype count = check.misfits.size();
    if (count > 0) {
        QStringList names;
        for (qsizetype i = 0; i < count && i < kNamesShown; ++i) {
            const SyncExampleCheck::Misfit& misfit = check.misfits[i];
            const QString name =
                misfit.exampleName + QStringLiteral(" (") + misfit.contractName + QLatin1Char(')');
            names.append(
                links ? QStringLiteral("<a href=\"contract:%1\">%2</a>")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(misfit.contractId)),
                                 name.toHtmlEscaped())
                      : name);
        }
        if (count > kNamesShown) {
            names.append(QStringLiteral("\u2026"));
        }
        sentences.append((count == 1
                              ? QStringLiteral("1 exemplo não confere mais: ")
                              : QStringLiteral("%1 exemplos não conferem mais: ").arg(count)) +
                         names.join(QStringLiteral(", ")) + QLatin1Char('.'));
    } else if (check.checked > 0) {
        // Said only when at least one list was read; if none was, silence here avoids claiming
        // that the examples still fit.
        sentences.append(QStringLiteral("Os exemplos dos contratos atualizados ainda conferem."));
    }
    if (check.unread > 0) {
        sentences.append(check.unread == 1
                             ? QStringLiteral("Não foi possível ler os exemplos de 1 contrato.")
                             : QStringLiteral("Não foi possível ler os exemplos de %1 contratos.")
                                   .arg(check.unread));
    }
    return sentences.join(QLatin1Char(' '));
}

}  // namespace

// Client and changes are taken by value, so the coroutine owns them while it is suspended,
// whatever becomes of the caller's copies.
QCoro::Task<SyncExampleCheck> SyncExampleCheck::run(IxoClient client, SyncChanges changes) {
    SyncExampleCheck check;
    std::vector<std::pair<Contract, Contract>> changed;
    // The limit counts contracts with changed shapes, not the updates looked at: 100 unchanged
    // ones at the front use up none of it.
    for (qsizetype i = 0; i < changes.updated.size() && qsizetype(changed.size()) < kMostContracts;
         ++i) {
        const Contract& before = changes.updatedBefore.value(i);
        if (shapesChanged(before, changes.updated[i])) {
            changed.emplace_back(before, changes.updated[i]);
        }
    }
    // With 7 contracts and 3 at a time the batches are 0 to 2, 3 to 5 and 6 alone; the next batch
    // starts once the last list of the current one has been awaited.
    for (std::size_t from = 0; from < changed.size(); from += kAtATime) {
        const std::size_t to = std::min(changed.size(), from + kAtATime);
        // Started together; each is awaited in turn.
        std::vector<QCoro::Task<QList<ContractExample>>> lists;
        for (std::size_t i = from; i < to; ++i) {
            lists.push_back(client.getExamples(changed[i].second.id));
        }
        for (std::size_t i = from; i < to; ++i) {
            QList<ContractExample> examples;
            try {
                // The tasks of a batch are indexed from 0, hence i - from: contract 4 in the batch
                // starting at 3 is task 1.
                examples = co_await std::move(lists[i - from]);
            } catch (...) {
                // A failed read is counted and skipped, so the other contracts are still checked.
                ++check.unread;
                continue;
            }
            ++check.checked;
            const auto& [before, after] = changed[i];
            const ExampleChecker old(before);
            const ExampleChecker now(after);
            for (const ContractExample& example : std::as_const(examples)) {
                // An example that already differed from the old shapes is not reported, as this
                // run did not break it.
                if (now.check(example).differs() && !old.check(example).differs()) {
                    check.misfits.append(Misfit{after.id, after.name, example.name});
                }
            }
        }
    }
    co_return check;
}

QString SyncExampleCheck::richText() const {
    return text(*this, true);
}

QString SyncExampleCheck::plainText() const {
    return text(*this, false);
}

}  // namespace ixo
