#pragma once

#include "client/ixo_client.h"
#include "editor/sync_changes.h"
#include "editor/sync_example_check.h"
#include "models/contract.h"
#include "models/contract_example.h"
#include "models/ixo_project.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

namespace ixo {

class HistoryStore;
class SignedInClient;
class SyncTargetsState;

// What the contract editor holds, without a widget: the projects and the
// chosen entry, the contracts and the selected one with its examples, the
// loading and failure state, a form kept after a failed save, what the last
// sync run changed, and per project its sync targets. Its actions run on the
// signed-in client; every change is told by a signal of its own, so views
// follow it and a view made again loses nothing.
//
// Every request remembers what it was asked for (the list's generation, the
// selected contract); a result that arrives after that has moved on is
// dropped, so what is held always belongs to the current choice. A write is
// sent also when the state is gone by the time its form completes.
//
// When the backend no longer accepts the session, session() asks for a new
// one; the state goes on with the new client, its reads sent again, its
// writes not (a failed save keeps its form as ever).
//
// When the backend cannot be reached (a read that never got to it) and the
// history has something, reading offline is offered: the projects as last
// listed and the last version seen of each contract, read-only. Offline,
// nothing is sent (no form opens, no write, no read of examples or sync
// targets) until reload() finds the backend again; then the state is live.
class EditorState : public QObject {
    Q_OBJECT
public:
    // A form whose save failed: what it returned and what it was opened for,
    // kept in memory until it is brought back or the failure is dismissed.
    struct FailedForm {
        std::optional<Contract> contract;               // a contract form's result ...
        std::optional<Contract> editing;                // ... and the contract it edited
        std::optional<ContractExample> example;         // an example form's result ...
        std::optional<ContractExample> editingExample;  // ... the example it edited
        QString contractId;                             // ... and its contract
        QString notice;                                 // why the form is shown again
    };

    explicit EditorState(IxoClient client, QObject* parent = nullptr);
    ~EditorState() override;

    const IxoClient& client() const;
    // Where the contracts seen are recorded: each list read, the answer to
    // each save and deletion made here, and what a sync run changed, with
    // its target's name. Not owned; none (the default) records nothing.
    void setHistory(HistoryStore* history);
    HistoryStore* history() const;
    // The signed-in client and the asking for a new session.
    SignedInClient* session() const { return _session; }

    const QList<IxoProject>& projects() const { return _projects; }
    // The chosen entry of the project picker ("__global__" for the contracts
    // common to all projects), or none before the first choice.
    const std::optional<QString>& projectId() const { return _projectId; }
    const QList<Contract>& contracts() const { return _contracts; }
    const std::optional<Contract>& selected() const { return _selected; }
    std::optional<QString> selectedId() const;
    const QList<ContractExample>& examples() const { return _examples; }
    // The contracts are being read (the first time, or again).
    bool loading() const { return _loading; }
    bool loadingExamples() const { return _loadingExamples; }
    const std::optional<QString>& error() const { return _error; }
    const std::optional<FailedForm>& failedForm() const { return _failedForm; }

    // Reading the history instead of the backend, read-only.
    bool offline() const { return _offline; }
    // Offline: when the chosen entry's list was last read from the backend
    // (none when it never was, its contracts seen otherwise).
    const std::optional<QDateTime>& offlineSince() const { return _offlineSince; }
    // A read found the backend unreachable and the history holds something:
    // openOffline() is offered. Cleared by a list read from the backend.
    bool offlineOffered() const { return _offlineOffered; }
    // Offline, reload() is trying the backend.
    bool retrying() const { return _retrying; }

    // What the last sync run of the chosen project changed: told until the
    // strip is closed; its ids marked in the list until the project changes.
    const std::optional<SyncChanges>& syncChanges() const { return _syncChanges; }
    const QSet<QString>& changedIds() const { return _changedIds; }
    // The examples of the run's updated contracts: being read, then checked.
    bool checkingExamples() const { return _checkingExamples; }
    const std::optional<SyncExampleCheck>& syncExamples() const { return _syncExamples; }
    // The updated contract whose shape changes are shown, if any.
    std::optional<std::pair<Contract, Contract>> shownChange() const;

    // The sync targets of the chosen concrete project; null for the common
    // entry and before the first choice. Kept for every project chosen once.
    SyncTargetsState* syncTargets() const;

    // Reads the projects and the contracts of no entry, side by side; once.
    void start();
    // Reads the chosen entry's contracts again. True when its answer became
    // the list (not superseded, not failed). Offline it tries the backend
    // (asking for a session first when the client has none): once the list
    // answers, it is shown and the state is live again.
    QCoro::Task<bool> reload();
    // Shows the history's projects and the chosen entry's last-seen
    // contracts, read-only; in place of start() too. Needs a history.
    QCoro::Task<> openOffline();
    // Chooses an entry of the picker: clears what belonged to the last one
    // and reads its contracts.
    QCoro::Task<> chooseProject(QString id);
    // Selects a contract and reads its examples.
    QCoro::Task<> select(Contract contract);
    // Selects the listed contract of that id, if any.
    void selectById(const QString& id);
    // A name in the strip: selects its contract, and for an updated one shows
    // (or, when shown, hides) what the run changed in its shapes.
    void openChange(const QString& id);
    void closeChanges();

    // Opens a form through `openForm` (no second one while one is open)
    // and sends what it completes with (nothing when dismissed): an update
    // of `editing`, or a new contract. The write is sent also when the state
    // is gone by then. A failed save keeps the form.
    template <typename T>
    using FormOpener = std::function<QCoro::Task<std::optional<T>>()>;
    bool formOpen() const { return _formOpen; }
    QCoro::Task<> saveContract(std::optional<Contract> editing, FormOpener<Contract> openForm);
    QCoro::Task<> deleteSelected();
    // The same for an example of the contract `contractId`.
    QCoro::Task<> saveExample(QString contractId, std::optional<ContractExample> editing,
                              FormOpener<ContractExample> openForm);
    QCoro::Task<> deleteExample(ContractExample example);

    // The kept form, once; the failure stays shown.
    std::optional<FailedForm> takeFailedForm();
    // Closes the failure, and with it the kept form.
    void dismissError();

signals:
    void projectsChanged();
    // Another entry is chosen; syncTargets() follows it.
    void projectChosen();
    void loadingChanged();
    // A new list: every row may differ.
    void contractsReset();
    // One row of the list, told once contracts() holds the change.
    void contractInserted(int row);
    void contractUpdated(int row);
    void contractRemoved(int row);
    void selectionChanged();
    void examplesChanged();
    // The failure or the kept form.
    void errorChanged();
    // The strip: what the run changed, the check of its examples, the shape
    // changes shown.
    void syncChangesChanged();
    void changedIdsChanged();
    // offline(), offlineSince(), offlineOffered() or retrying().
    void offlineChanged();

private:
    QCoro::Task<> _loadProjects();
    // The request, which offers reading offline when its failure says the
    // backend cannot be reached.
    template <typename T>
    QCoro::Task<T> _offeringOffline(QCoro::Task<T> request);
    QCoro::Task<> _offerOffline();
    // Offline: the chosen entry from the history (and the projects).
    QCoro::Task<> _readOffline(bool projects);
    QCoro::Task<bool> _retryOnline();
    void _selectOffline(Contract contract);
    // A form completed while offline: kept, nothing sent.
    void _keepOfflineForm(FailedForm form);
    void _ensureSyncTargets();
    void _setTargetsReadOnly(bool readOnly);
    QCoro::Task<> _reloadAfterSync(QString targetName);
    // reload(), recording the list as changed by a sync run of `syncedBy`.
    QCoro::Task<bool> _reload(std::optional<QString> syncedBy);
    QCoro::Task<> _checkExamplesAfterSync(SyncChanges changes);
    // What a save's answer changes, once it is known.
    void _contractSaved(const std::optional<QString>& projectId, std::optional<Contract> editing,
                        Contract written, std::optional<Contract> saved,
                        std::exception_ptr failure);
    void _exampleSaved(QString contractId, std::optional<ContractExample> editing,
                       ContractExample written, std::optional<ContractExample> saved,
                       std::exception_ptr failure);
    // Keeps the form of a failed save with the words for its failure; when
    // the write may have landed, once the list it went to is read again.
    // A delete that failed: when it may have been carried out, the list it
    // went to (the contracts, or the examples of contractId) is read again
    // before the failure shows.
    QCoro::Task<> _explainFailedDelete(std::exception_ptr failure, bool contract,
                                       QString contractId);
    QCoro::Task<> _keepFailedForm(std::exception_ptr failure, FailedForm form);
    // After a save that may have landed: reads again the list it went to.
    QCoro::Task<> _reloadWhereSaved(bool contract, QString contractId);
    void _fail(QString text);
    // What attempt() calls with the text of a failure.
    std::function<void(QString)> _failure();
    void _setLoading(bool loading);
    void _clearSelection();
    void _clearSyncChanges();
    void _replaceContract(const Contract& updated);
    void _removeContract(const QString& id);

    SignedInClient* const _session;
    QPointer<HistoryStore> _history;

    QList<IxoProject> _projects;
    std::optional<QString> _projectId;
    QList<Contract> _contracts;
    std::optional<Contract> _selected;
    QList<ContractExample> _examples;
    bool _started = false;
    bool _formOpen = false;
    bool _loading = true;
    bool _loadingExamples = false;
    std::optional<QString> _error;
    std::optional<FailedForm> _failedForm;
    std::optional<SyncChanges> _syncChanges;
    QSet<QString> _changedIds;
    bool _checkingExamples = false;
    bool _offline = false;
    bool _offlineOffered = false;
    bool _retrying = false;
    std::optional<QDateTime> _offlineSince;
    std::optional<SyncExampleCheck> _syncExamples;
    std::optional<QString> _diffContractId;
    QHash<QString, SyncTargetsState*> _syncTargets;

    // Count contract loads, selections and checks of examples after a run
    // (and closings of the strip), so late results can be recognised.
    quint64 _contractsGeneration = 0;
    quint64 _selectionGeneration = 0;
    quint64 _syncCheckGeneration = 0;
};

}  // namespace ixo
