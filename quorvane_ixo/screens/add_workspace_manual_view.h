#pragma once

#include "services/workspace_store.h"
#include "widgets/network_settings_dialog.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace ixo {

class IxoTextField;

namespace ui {
class Button;
}

// The manual way of the add-workspace screen: records a workspace from a
// name, a backend URL and an access key, without contacting the backend, and
// closes the screen with a result holding neither client nor session.
class AddWorkspaceManualView : public QWidget {
    Q_OBJECT
public:
    explicit AddWorkspaceManualView(WorkspaceStore store, QWidget* parent = nullptr);

private:
    QCoro::Task<> _save();
    // The network settings the workspace will be saved with.
    QCoro::Task<> _editNetwork();
    void _render();

    const WorkspaceStore _store;

    IxoTextField* _nameController;
    IxoTextField* _urlController;
    IxoTextField* _keyController;
    bool _keyHidden = true;
    bool _busy = false;
    std::optional<QString> _error;

    std::optional<NetworkSettingsDialog::Result> _network;
    bool _editingNetwork = false;

    QLabel* _errorText;
    ui::Button* _networkButton;
    ui::Button* _saveButton;
};

}  // namespace ixo
