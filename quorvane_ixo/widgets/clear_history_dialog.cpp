/*
 * Asks for confirmation in a modal dialog and hands the answer back as a bool; the deletion itself
 * is left to the caller. The confirming button accepts with a std::any holding true, the type that
 * ask requests from ModalHost, and the cancel button rejects without a value.
 */
#include "widgets/clear_history_dialog.h"

#include "modal_host.h"
#include "text_style.h"

#include <QLabel>
#include <QVBoxLayout>

#include <any>

namespace ixo {

ClearHistoryDialog::ClearHistoryDialog(const QString& workspaceName, QWidget* parent)
    : ui::Dialog(QStringLiteral("Limpar histórico"), parent) {
    setObjectName(QStringLiteral("clearHistoryDialog"));
    QLabel* text = ui::makeLabel(
        QStringLiteral("Todas as versões de contratos guardadas para %1 serão apagadas deste "
                       "computador. O quorvane_bff não é afetado.")
            .arg(workspaceName),
        ui::TextStyle::Body);
    text->setObjectName(QStringLiteral("clearHistoryText"));
    text->setWordWrap(true);
    contentLayout()->addWidget(text);
    ui::Button* cancel = addButton(QStringLiteral("Cancelar"), ui::Button::Kind::Text,
                                   QStringLiteral("cancelButton"));
    ui::Button* clear = addButton(QStringLiteral("Limpar"), ui::Button::Kind::Filled,
                                  QStringLiteral("confirmClearHistoryButton"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    connect(clear, &QAbstractButton::clicked, this, [this] { accept(std::any(true)); });
}

QCoro::Task<bool> ClearHistoryDialog::ask(QWidget* context, const QString& workspaceName) {
    auto* dialog = new ClearHistoryDialog(workspaceName);
    const std::optional<bool> answer = co_await ui::ModalHost::show<bool>(context, dialog);
    // No value means that the dialog closed without a confirmation, so a dismissal counts as a
    // refusal and nothing gets deleted by default.
    co_return answer.value_or(false);
}

}  // namespace ixo
