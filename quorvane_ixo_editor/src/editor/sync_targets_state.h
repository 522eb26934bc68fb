#pragma once

#include "client/ixo_client.h"
#include "editor/sync_target_form_result.h"
#include "models/sync_result.h"
#include "models/sync_target.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace ixo {

// The sync targets of one project: the list, the runs under way, the last
// failure and the form of a failed creation. Lives as long as the editor, so
// a run started from a section that is gone by then still ends here, and a
// section made again for the project shows it.
class SignedInClient;

class SyncTargetsState : public QObject {
    Q_OBJECT
public:
    // Its requests go through the editor's signed-in client, which outlives it.
    SyncTargetsState(SignedInClient* session, QString projectId, QObject* parent = nullptr);

    const QString& projectId() const { return _projectId; }
    const QList<SyncTarget>& targets() const { return _targets; }
    // The targets whose run is under way.
    const QSet<QString>& runningIds() const { return _runningIds; }
    // The last failure, until the section's project state goes.
    const std::optional<QString>& error() const { return _error; }
    bool hasFailedForm() const { return _failedForm.has_value(); }
    // While the editor reads the history offline: nothing is read or sent,
    // and no form opens.
    bool readOnly() const { return _readOnly; }
    void setReadOnly(bool readOnly);

    // The transient message of a finished run, named after the target as it
    // was when the run started.
    static QString runMessage(const QString& name, const SyncResult& result);

    // Reads the list; a list that a newer read superseded is dropped.
    QCoro::Task<> load();
    // Opens the form through `openForm` (no second one while one is open)
    // and sends what it completes with (nothing when it is dismissed), also
    // once nobody shows this state any more. A failed creation keeps the
    // form, header value included, in memory until takeFailedForm().
    bool formOpen() const { return _formOpen; }
    QCoro::Task<> create(
        std::function<QCoro::Task<std::optional<SyncTargetFormResult>>()> openForm);
    // The form of the failed creation and why it is shown again; once.
    std::optional<std::pair<SyncTargetFormResult, QString>> takeFailedForm();
    QCoro::Task<> remove(SyncTarget target);
    // Runs the target's sync: marks it running, then reads the list again
    // and tells the outcome (runFinished); a successful run also emits synced,
    // with the target's name.
    QCoro::Task<> run(SyncTarget target);

signals:
    void targetsChanged();
    void runningChanged();
    // The failure or the kept form changed.
    void errorChanged();
    void runFinished(const QString& message);
    void readOnlyChanged();
    void synced(const QString& targetName);

private:
    void _fail(QString text);
    // What attempt() calls with the text of a failure.
    std::function<void(QString)> _failure();
    void _append(SyncTarget created);
    // Keeps the form of a failed creation with the words for its failure;
    // when the write may have landed, once the list is read again.
    QCoro::Task<> _keepFailedForm(std::exception_ptr failure, SyncTargetFormResult form);

    SignedInClient* const _session;
    const QString _projectId;
    QList<SyncTarget> _targets;
    QSet<QString> _runningIds;
    std::optional<QString> _error;
    std::optional<SyncTargetFormResult> _failedForm;
    QString _failedFormNotice;
    bool _formOpen = false;
    bool _readOnly = false;
    quint64 _loads = 0;
};

}  // namespace ixo
