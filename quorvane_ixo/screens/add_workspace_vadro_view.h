#pragma once

#include "client/ixo_client.h"
#include "models/ixo_project.h"
#include "models/ixo_session.h"
#include "services/workspace_store.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace ixo {

class IxoTextField;

namespace ui {
class Button;
class Spinner;
}  // namespace ui

// The import way of the add-workspace screen: signs in to the backend, lists
// the corporation's projects, and saves a workspace for the chosen one, with
// its key and session token, then closes the screen with the signed-in
// client and its session.
class AddWorkspaceVadroView : public QWidget {
    Q_OBJECT
public:
    explicit AddWorkspaceVadroView(WorkspaceStore store, QWidget* parent = nullptr);

private:
    QCoro::Task<> _login();
    QCoro::Task<> _selectProject(IxoProject project);
    QWidget* _buildSignInForm();
    // Fills the picker with one card per project; run once, when the
    // projects arrive (they never change afterwards).
    void _buildProjectPicker();
    void _render();

    const WorkspaceStore _store;

    IxoTextField* _urlController;
    IxoTextField* _keyController;
    IxoTextField* _emailController;
    IxoTextField* _passwordController;
    bool _keyHidden = true;
    bool _busy = false;
    std::optional<QString> _error;
    // Set together once a sign-in and the project listing succeeded.
    std::optional<IxoClient> _client;
    std::optional<IxoSession> _session;
    std::optional<QList<IxoProject>> _projects;

    QStackedWidget* _phases;
    QLabel* _formErrorText;
    ui::Button* _loginButton;

    QWidget* _picker;
    QLabel* _pickerErrorText;
    QLabel* _emptyProjectsText;
    QWidget* _projectList;
    QVBoxLayout* _projectListLayout;
    QScrollArea* _projectListScroll;
    ui::Spinner* _pickerSpinner;
    QList<QLabel*> _chevrons;
};

}  // namespace ixo
