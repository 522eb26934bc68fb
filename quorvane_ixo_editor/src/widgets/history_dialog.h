#pragma once

#include "history/contract_version.h"
#include "models/contract.h"

#include "dialog.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class QLabel;
class QListWidget;

namespace ixo {

class HistoryStore;
class ShapeDiffView;

// "Histórico": the versions of a contract the history keeps, newest first,
// with when and how each was seen. One chosen offers "Restaurar esta
// versão"; two chosen (with Ctrl or Shift) show what changed from the older
// to the newer: the shapes' diff and each change with what it does to
// clients.
class HistoryDialog : public ui::Dialog {
    Q_OBJECT
public:
    // `readOnly` (the editor offline): versions are read and compared, none
    // restored.
    HistoryDialog(HistoryStore* history, Contract contract, bool readOnly = false,
                  QWidget* parent = nullptr);

    // Opens the dialog over the context's window; completes with the version
    // to restore, or nothing when it was closed.
    static QCoro::Task<std::optional<ContractVersion>> show(QWidget* context, HistoryStore* history,
                                                            Contract contract,
                                                            bool readOnly = false);

    // "dd/MM/yyyy HH:mm · editado aqui", in local time.
    static QString entryText(const HistoryEntry& entry);

private:
    QCoro::Task<> _load();
    QCoro::Task<> _showChosen();
    // The version read once, or nothing when the history has it no more.
    QCoro::Task<std::optional<ContractVersion>> _read(qint64 versionId);
    QList<qint64> _chosen() const;

    QPointer<HistoryStore> _history;
    const Contract _contract;
    const bool _readOnly;
    QListWidget* _versions;
    QLabel* _status;
    ShapeDiffView* _diff;
    QLabel* _changes;
    ui::Button* _restore;
    QHash<qint64, ContractVersion> _readVersions;
    // Counts the choices, so that a late read shows nothing of an old one.
    quint64 _choice = 0;
};

}  // namespace ixo
