#pragma once

#include "editor/sync_target_form_result.h"
#include "editor/sync_targets_state.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace ixo {

namespace ui {
class Button;
}  // namespace ui

class SyncTargetPanel;

// The sync targets of one project in the editor's selector row: shows the
// targets of its SyncTargetsState with their running marks, the last failure
// in red above the panel and the button that brings back a form whose save
// failed; "Novo Alvo", "Sincronizar" and delete start the state's actions,
// and the outcome of each run shows in a transient message. Reads the list
// when first shown.
class SyncTargetSection : public QWidget {
    Q_OBJECT
public:
    explicit SyncTargetSection(SyncTargetsState* state, QWidget* parent = nullptr);

    SyncTargetsState* state() const { return _state; }
    SyncTargetPanel* panel() const { return _panel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _create(std::optional<SyncTargetFormResult> draft, QString notice);
    void _reopenFailedForm();
    void _showError();
    void _showTargets();

    const QPointer<SyncTargetsState> _state;
    bool _started = false;
    QLabel* _errorText;
    ui::Button* _reopenButton;
    SyncTargetPanel* _panel;
};

}  // namespace ixo
