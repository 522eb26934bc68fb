#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"
#include "models/workspace.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>
#include <utility>

namespace ixo {

class WorkspaceLoginDialog : public QWidget {
    Q_OBJECT
public:
    using Result = std::pair<IxoClient, IxoSession>;

    // Opens the dialog over the context's window; completes with the signed-in
    // client and its session, or nothing when the user cancelled.
    static QCoro::Task<std::optional<Result>> show(QWidget* context, QString accessKey,
                                                   Workspace workspace);
};

}  // namespace ixo
