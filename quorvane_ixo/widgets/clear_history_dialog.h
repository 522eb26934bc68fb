#pragma once

#include "dialog.h"

#include <QCoroTask>

namespace ixo {

// "Limpar histórico": asks before a workspace's history of contracts is
// deleted, which cannot be undone.
class ClearHistoryDialog : public ui::Dialog {
    Q_OBJECT
public:
    explicit ClearHistoryDialog(const QString& workspaceName, QWidget* parent = nullptr);

    // Opens the dialog over the context's window; true once "Limpar" is
    // pressed, false when it was cancelled or dismissed.
    static QCoro::Task<bool> ask(QWidget* context, const QString& workspaceName);
};

}  // namespace ixo
