#pragma once

#include "client/ixo_client.h"
#include "models/sync_target.h"
#include "widgets/sync_target_form_dialog.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;

namespace ixo {

namespace ui {
class Button;
}  // namespace ui

class SyncTargetPanel;

// The sync targets of one project in the editor's selector row: loads them,
// creates one through the form, deletes and runs them, tells the outcome of
// each run in a transient message, and calls onSynced after a successful run
// (even when the section is gone by then). The last failure stands in red
// above the panel for as long as the section lives.
class SyncTargetSection : public QWidget {
    Q_OBJECT
public:
    SyncTargetSection(IxoClient client, QString projectId, std::function<void()> onSynced,
                      QWidget* parent = nullptr);

    const QString& projectId() const { return _projectId; }
    // A changed project loads that project's targets; nothing else is reset.
    void setProjectId(QString projectId);

    SyncTargetPanel* panel() const { return _panel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> _load();
    // After a failed write: when it may have been carried out, reads the
    // targets again and says so.
    QCoro::Task<bool> _reloadIfItMayHaveLanded(std::exception_ptr failure);
    QCoro::Task<> _create(std::optional<SyncTargetFormResult> draft = std::nullopt,
                          QString notice = {});
    void _reopenFailedForm();
    QCoro::Task<> _delete(SyncTarget target);
    QCoro::Task<> _sync(SyncTarget target);
    void _render();

    const IxoClient _client;
    QString _projectId;
    const std::function<void()> _onSynced;

    QList<SyncTarget> _targets;
    QSet<QString> _syncingIds;
    std::optional<QString> _error;
    // The form of a failed creation, header value included, kept in memory
    // until it is brought back (or the section goes).
    std::optional<SyncTargetFormResult> _failedForm;
    QString _failedFormNotice;

    bool _started = false;
    bool _dialogOpen = false;
    QLabel* _errorText;
    ui::Button* _reopenButton;
    SyncTargetPanel* _panel;
};

}  // namespace ixo
