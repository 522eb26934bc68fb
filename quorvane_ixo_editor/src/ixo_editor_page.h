#pragma once

#include "client/ixo_client.h"

#include <QWidget>

namespace ixo {

// The body of the home screen: the contract editor of a connected workspace.
class IxoEditorPage : public QWidget {
    Q_OBJECT
public:
    explicit IxoEditorPage(IxoClient client, QWidget* parent = nullptr);
    ~IxoEditorPage() override;

    const IxoClient& client() const { return _client; }

private:
    IxoClient _client;
};

}  // namespace ixo
