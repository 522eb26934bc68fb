#pragma once

#include "client/ixo_client.h"
#include "models/ixo_session.h"

#include <QWidget>

namespace ixo {

class IxoHomeScreen : public QWidget {
    Q_OBJECT
public:
    IxoHomeScreen(IxoClient client, IxoSession session, QWidget* parent = nullptr);

    const IxoClient& client() const { return _client; }
    const IxoSession& session() const { return _session; }

private:
    IxoClient _client;
    IxoSession _session;
};

}  // namespace ixo
