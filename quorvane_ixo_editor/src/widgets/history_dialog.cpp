/*
 * Lists the stored versions of one contract and lets the user pick one to restore or two to
 * compare. _load fills the list asynchronously and selects its first entry; each change of
 * selection then runs _showChosen, which reads the versions through _read and either enables the
 * restore button or fills the diff and the list of changes. _readVersions keeps what was read, and
 * the restore button takes its result from there. Since the selection can change during a wait,
 * _load and _showChosen check a StillWanted guard before they touch the widgets again.
 */
#include "widgets/history_dialog.h"

#include "editor/action.h"
#include "history/history_store.h"
#include "shapes/contract_changes.h"
#include "shapes/example_checker.h"
#include "widgets/shape_diff_view.h"

#include "modal_host.h"
#include "text_style.h"

#include <QCoroFuture>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <any>
#include <utility>

namespace ixo {

// The base class is built before the members, so the title reads contract.name before contract is
// moved into _contract. The body must use _contract, as the parameter has been moved from.
HistoryDialog::HistoryDialog(HistoryStore* history, Contract contract, bool readOnly,
                             QWidget* parent)
    : ui::Dialog(QStringLiteral("Histórico de ") + contract.name, parent),
      _history(history),
      _contract(std::move(contract)),
      _readOnly(readOnly),
      _versions(new QListWidget),
      _status(ui::makeLabel(QStringLiteral("Lendo o histórico\u2026"), ui::TextStyle::BodySmall,
                            ui::TextTone::Dim)),
      _diff(new ShapeDiffView),
      _changes(ui::makeLabel({}, ui::TextStyle::BodySmall)) {
    setObjectName(QStringLiteral("historyDialog"));
    setContentWidth(560);
    _versions->setObjectName(QStringLiteral("historyVersionList"));
    _versions->setAccessibleName(QStringLiteral("Versões"));
    _versions->setAccessibleDescription(
        QStringLiteral("Escolha uma versão para restaurá-la, ou duas para compará-las"));
    _versions->setSelectionMode(QAbstractItemView::ExtendedSelection);
    _versions->setMinimumHeight(160);
    _status->setObjectName(QStringLiteral("historyStatusText"));
    _status->setWordWrap(true);
    _diff->hide();
    _changes->setObjectName(QStringLiteral("historyChangesText"));
    _changes->setTextFormat(Qt::PlainText);
    _changes->setWordWrap(true);
    _changes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _changes->hide();

    QVBoxLayout* content = contentLayout();
    content->addWidget(_status);
    content->addWidget(_versions);
    content->addWidget(_diff);
    content->addWidget(_changes);

    ui::Button* close =
        addButton(QStringLiteral("Fechar"), ui::Button::Kind::Text, QStringLiteral("closeButton"));
    _restore = addButton(QStringLiteral("Restaurar esta versão"), ui::Button::Kind::Filled,
                         QStringLiteral("restoreVersionButton"));
    _restore->setEnabled(false);
    if (_readOnly) {
        _restore->setToolTip(QStringLiteral("Offline: nada pode ser alterado"));
        _versions->setAccessibleDescription(
            QStringLiteral("Escolha duas versões para compará-las"));
    }
    connect(close, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(_restore, &QAbstractButton::clicked, this, [this] {
        const QList<qint64> chosen = _chosen();
        // Repeats the conditions behind the enabled state and takes the version from
        // _readVersions, as the list items hold just an id. The std::any must hold a
        // ContractVersion, the type that show asks ModalHost for.
        if (!_readOnly && chosen.size() == 1 && _readVersions.contains(chosen.first())) {
            accept(std::any(_readVersions.value(chosen.first())));
        }
    });
    connect(_versions, &QListWidget::itemSelectionChanged, this, [this] { _showChosen(); });
    // Comes last: the task starts running within this call, and both _restore and the selection
    // connection must exist by the time an entry is selected.
    _load();
}

QCoro::Task<std::optional<ContractVersion>> HistoryDialog::show(QWidget* context,
                                                                HistoryStore* history,
                                                                Contract contract, bool readOnly) {
    auto* dialog = new HistoryDialog(history, std::move(contract), readOnly);
    co_return co_await ui::ModalHost::show<ContractVersion>(context, dialog);
}

QString HistoryDialog::entryText(const HistoryEntry& entry) {
    return entry.seenAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) +
           QStringLiteral(" \u00b7 ") + entry.howText();
}

QCoro::Task<> HistoryDialog::_load() {
    if (!_history) {
        _status->setText(QStringLiteral("Sem histórico neste workspace."));
        co_return;
    }
    const StillWanted wanted(this);
    QFuture<QList<HistoryEntry>> reading = _history->versions(_contract.id);
    const QList<HistoryEntry> entries = co_await reading;
    if (!wanted()) {
        co_return;
    }
    for (const HistoryEntry& entry : entries) {
        auto* item = new QListWidgetItem(entryText(entry), _versions);
        // _chosen reads this id back, so the row's place in the list carries no meaning.
        item->setData(Qt::UserRole, entry.versionId);
    }
    _status->setText(entries.isEmpty() ? QStringLiteral("Nenhuma versão guardada deste contrato.")
                     : _readOnly
                         ? QStringLiteral("%1 versões, a mais nova primeiro. Escolha duas para "
                                          "compará-las; offline, nenhuma pode ser restaurada.")
                               .arg(entries.size())
                         : QStringLiteral("%1 versões, a mais nova primeiro. Escolha uma para "
                                          "restaurá-la, ou duas para compará-las.")
                               .arg(entries.size()));
    if (!entries.isEmpty()) {
        // In this selection mode the current row is also selected, so this emits
        // itemSelectionChanged and _showChosen reads the first entry at once.
        _versions->setCurrentRow(0);
    }
}

QList<qint64> HistoryDialog::_chosen() const {
    QList<qint64> ids;
    for (const QListWidgetItem* item : _versions->selectedItems()) {
        ids.append(item->data(Qt::UserRole).toLongLong());
    }
    // Older first: ids grow with time.
    std::sort(ids.begin(), ids.end());
    return ids;
}

QCoro::Task<std::optional<ContractVersion>> HistoryDialog::_read(qint64 versionId) {
    // A version read before is answered without the store. A failed read is not kept, so choosing
    // that entry again asks the store again.
    if (_readVersions.contains(versionId)) {
        co_return _readVersions.value(versionId);
    }
    // The QPointer turns null when the store is destroyed while the dialog is open; versions
    // already read are still served above.
    if (!_history) {
        co_return std::nullopt;
    }
    QFuture<std::optional<ContractVersion>> reading = _history->version(versionId);
    std::optional<ContractVersion> version = co_await reading;
    if (version) {
        _readVersions.insert(versionId, *version);
    }
    co_return version;
}

QCoro::Task<> HistoryDialog::_showChosen() {
    const StillWanted wanted(this, _choice);
    const QList<qint64> chosen = _chosen();
    // Turned off before the first wait, so that the button cannot act for an earlier choice while
    // the new one is being read.
    _restore->setEnabled(false);
    if (chosen.isEmpty() || chosen.size() > 2) {
        _diff->hide();
        _changes->hide();
        co_return;
    }
    QList<ContractVersion> versions;
    // Reads in the order of _chosen, so versions[0] is the older one: picking 12 and then 7 gives
    // the ids 7, 12 and shows the change from 7 to 12.
    for (const qint64 id : chosen) {
        QCoro::Task<std::optional<ContractVersion>> reading = _read(id);
        std::optional<ContractVersion> version = co_await reading;
        // Another choice may have been made during the wait; its own run fills the widgets, and
        // this one must leave them alone.
        if (!wanted()) {
            co_return;
        }
        if (!version) {
            _status->setText(QStringLiteral("Esta versão não pôde ser lida do histórico."));
            co_return;
        }
        versions.append(std::move(*version));
    }
    if (versions.size() == 1) {
        _restore->setEnabled(!_readOnly);
        _diff->hide();
        _changes->hide();
        co_return;
    }
    const Contract& older = versions[0].contract;
    const Contract& newer = versions[1].contract;
    _diff->setChange(newer.name, ExampleChecker::requestShape(older),
                     ExampleChecker::requestShape(newer), ExampleChecker::responseShape(older),
                     ExampleChecker::responseShape(newer));
    _diff->show();
    QStringList lines;
    if (older.name != newer.name) {
        lines.append(QStringLiteral("Nome: %1 \u2192 %2").arg(older.name, newer.name));
    }
    // Compares the optionals themselves, so a path gained or lost is listed too, with a dash on
    // the side that has none.
    if (older.pathOrOperation != newer.pathOrOperation) {
        lines.append(QStringLiteral("Caminho: %1 \u2192 %2")
                         .arg(older.pathOrOperation.value_or(QStringLiteral("\u2014")),
                              newer.pathOrOperation.value_or(QStringLiteral("\u2014"))));
    }
    const QString listed = ContractChanges::between(older, newer).listText();
    lines.append(listed.isEmpty() ? QStringLiteral("Nenhuma mudança nos shapes.") : listed);
    _changes->setText(lines.join(QLatin1Char('\n')));
    _changes->show();
}

}  // namespace ixo
