/*
 * Compares two readings of a contract list by id and words the differences for the sync strip.
 * between() sorts the contracts into groups, which ids() and update() look up and both text
 * methods pass to group(), with or without links. The updated contracts and their earlier states
 * are parallel lists, so the same index must mean the same contract in both.
 */
#include "editor/sync_changes.h"

#include "shapes/contract_changes.h"

#include <QHash>
#include <QUrl>

namespace ixo {

namespace {

// Names listed per group; the rest stand as "…".
constexpr int kNamesShown = 5;

// " (2 quebram clientes)" after the name of an updated contract whose
// shapes changed so; nothing when no change breaks clients.
QString breakingNote(const Contract& before, const Contract& after) {
    const qsizetype breaking = ContractChanges::between(before, after).breaking();
    if (breaking == 0) {
        return {};
    }
    return QStringLiteral(" (%1 %2 clientes)")
        .arg(breaking)
        .arg(breaking == 1 ? QStringLiteral("quebra") : QStringLiteral("quebram"));
}

// `before`: for the updated group, each contract as it was, to say how many
// of its changes break clients (only for the names shown).
QString group(const QList<Contract>& contracts, const char* one, const char* many, bool links,
              const QList<Contract>* before = nullptr) {
    QString text = QString::number(contracts.size()) + QLatin1Char(' ') +
                   QString::fromUtf8(contracts.size() == 1 ? one : many);
    // An empty group keeps its count but gets no colon, as in "0 criados".
    if (contracts.isEmpty()) {
        return text;
    }
    QStringList names;
    // With 7 contracts the count says 7, five names follow and "…" ends the list.
    for (qsizetype i = 0; i < contracts.size() && i < kNamesShown; ++i) {
        const Contract& c = contracts[i];
        // Both values go into a single arg() call, because a percent-encoded id can look like a
        // place marker: "a/b" becomes "a%2Fb", and a second arg() would put the name in place of
        // its "%2".
        names.append(links ? QStringLiteral("<a href=\"contract:%1\">%2</a>")
                                 .arg(QString::fromLatin1(QUrl::toPercentEncoding(c.id)),
                                      c.name.toHtmlEscaped())
                           : c.name);
        if (before != nullptr && i < before->size()) {
            names.last() += breakingNote((*before)[i], c);
        }
    }
    if (contracts.size() > kNamesShown) {
        names.append(QStringLiteral("\u2026"));
    }
    return text + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

}  // namespace

SyncChanges SyncChanges::between(const QList<Contract>& before, const QList<Contract>& after) {
    QHash<QString, const Contract*> old;
    old.reserve(before.size());
    for (const Contract& c : before) {
        // Points into the caller's list, which stays unchanged during the comparison. If an id
        // occurs twice, the later contract replaces the earlier one.
        old.insert(c.id, &c);
    }
    SyncChanges changes;
    for (const Contract& c : after) {
        const Contract* was = old.value(c.id);
        if (was == nullptr) {
            // The loop runs over the new list, so a contract missing from it lands in no group.
            changes.created.append(c);
        } else if (was->active && !c.active) {
            // Tested before the general comparison, so a contract both renamed and deactivated in
            // one run counts once, as deactivated.
            changes.deactivated.append(c);
        } else if (!(*was == c)) {
            changes.updated.append(c);
            changes.updatedBefore.append(*was);
        }
    }
    return changes;
}

QSet<QString> SyncChanges::ids() const {
    QSet<QString> ids;
    for (const QList<Contract>* list : {&created, &updated, &deactivated}) {
        for (const Contract& c : *list) {
            ids.insert(c.id);
        }
    }
    return ids;
}

std::optional<std::pair<Contract, Contract>> SyncChanges::update(const QString& id) const {
    for (qsizetype i = 0; i < updated.size(); ++i) {
        if (updated[i].id == id) {
            return std::pair(updatedBefore.value(i), updated[i]);
        }
    }
    return std::nullopt;
}

QString SyncChanges::richText() const {
    return group(created, "criado", "criados", true) + QStringLiteral("; ") +
           group(updated, "atualizado", "atualizados", true, &updatedBefore) +
           QStringLiteral("; ") + group(deactivated, "desativado", "desativados", true);
}

QString SyncChanges::plainText() const {
    return group(created, "criado", "criados", false) + QStringLiteral("; ") +
           group(updated, "atualizado", "atualizados", false, &updatedBefore) +
           QStringLiteral("; ") + group(deactivated, "desativado", "desativados", false);
}

}  // namespace ixo
