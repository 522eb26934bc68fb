#include "ixo_editor_page.h"

namespace ixo {

IxoEditorPage::IxoEditorPage(IxoClient client, QWidget* parent)
    : QWidget(parent), _client(std::move(client)) {
    setObjectName(QStringLiteral("ixoEditorPage"));
}

IxoEditorPage::~IxoEditorPage() = default;

}  // namespace ixo
