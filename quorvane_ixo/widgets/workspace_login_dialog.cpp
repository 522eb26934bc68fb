#include "widgets/workspace_login_dialog.h"

namespace ixo {

QCoro::Task<std::optional<WorkspaceLoginDialog::Result>> WorkspaceLoginDialog::show(
    QWidget* context, QString accessKey, Workspace workspace) {
    Q_UNUSED(context);
    Q_UNUSED(accessKey);
    Q_UNUSED(workspace);
    co_return std::nullopt;
}

}  // namespace ixo
