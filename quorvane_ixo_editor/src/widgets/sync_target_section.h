#pragma once

#include "client/ixo_client.h"
#include "models/sync_target.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace ixo {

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
    QCoro::Task<> _create();
    QCoro::Task<> _delete(SyncTarget target);
    QCoro::Task<> _sync(SyncTarget target);
    void _render();

    const IxoClient _client;
    QString _projectId;
    const std::function<void()> _onSynced;

    QList<SyncTarget> _targets;
    QSet<QString> _syncingIds;
    std::optional<QString> _error;

    bool _started = false;
    bool _dialogOpen = false;
    QLabel* _errorText;
    SyncTargetPanel* _panel;
};

}  // namespace ixo
