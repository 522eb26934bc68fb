#include "screens/ixo_home_screen.h"

#include "screens/workspace_list_screen.h"

#include "ixo_editor_page.h"

#include "icon_button.h"
#include "navigator.h"
#include "text_style.h"
#include "top_bar.h"

#include <QLabel>
#include <QVBoxLayout>

namespace ixo {

IxoHomeScreen::IxoHomeScreen(WorkspaceStore store, IxoClient client, IxoSession session,
                             QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _client(std::move(client)),
      _session(std::move(session)),
      _editorArea(new IxoEditorPage(_client)) {
    setObjectName(QStringLiteral("ixoHomeScreen"));

    auto* topBar = new ui::TopBar(QStringLiteral("Quorvane Ixo"));
    QLabel* user =
        ui::makeLabel(displayText(_session), ui::TextStyle::BodySmall, ui::TextTone::Dim);
    user->setObjectName(QStringLiteral("userText"));
    user->setWordWrap(false);
    topBar->addAction(user);
    ui::IconButton* logout = topBar->addIconAction(QStringLiteral("logout"), QStringLiteral("Sair"),
                                                   QStringLiteral("logoutButton"));
    connect(logout, &QAbstractButton::clicked, this, [this] { _exit(); });

    _editorArea->setObjectName(QStringLiteral("editorArea"));
    _editorArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(_editorArea, 1);
}

QString IxoHomeScreen::displayText(const IxoSession& session) {
    return session.name.value_or(session.email);
}

void IxoHomeScreen::_exit() {
    if (ui::Navigator* navigator = ui::Navigator::of(this)) {
        navigator->replaceAll(new WorkspaceListScreen(_store));
    }
}

}  // namespace ixo
