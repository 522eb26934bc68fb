#include "screens/add_workspace_screen.h"

#include "screens/add_workspace_manual_view.h"
#include "screens/add_workspace_vadro_view.h"

#include "segmented_selector.h"
#include "top_bar.h"

#include <QVBoxLayout>

namespace ixo {

namespace {
constexpr int kImportSegment = 0;
constexpr int kManualSegment = 1;
}  // namespace

AddWorkspaceScreen::AddWorkspaceScreen(WorkspaceStore store, QWidget* parent)
    : QWidget(parent),
      _store(std::move(store)),
      _topBar(new ui::TopBar(QStringLiteral("Adicionar workspace"))),
      _selector(new ui::SegmentedSelector()),
      _layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("addWorkspaceScreen"));
    _selector->setObjectName(QStringLiteral("addWorkspaceWaySelector"));
    _selector->addSegment(QStringLiteral("Importar do Vadro"), QStringLiteral("hub"),
                          QStringLiteral("importWaySegment"));
    _selector->addSegment(QStringLiteral("Manual"), QStringLiteral("mode_edit_outline"),
                          QStringLiteral("manualWaySegment"));

    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
    _layout->addWidget(_topBar);
    auto* selectorRow = new QVBoxLayout();
    selectorRow->setContentsMargins(24, 16, 24, 8);
    selectorRow->addWidget(_selector);
    _layout->addLayout(selectorRow);

    connect(_selector, &ui::SegmentedSelector::currentChanged, this,
            [this](int index) { _select(index == kImportSegment); });
    _render();
}

void AddWorkspaceScreen::_select(bool importWay) {
    _importWay = importWay;
    _render();
}

void AddWorkspaceScreen::_render() {
    _selector->setCurrentIndex(_importWay ? kImportSegment : kManualSegment);

    const bool matches = _importWay ? qobject_cast<AddWorkspaceVadroView*>(_view) != nullptr
                                    : qobject_cast<AddWorkspaceManualView*>(_view) != nullptr;
    if (matches) {
        return;
    }
    // Deleted at once, not later: a request of the old view that completes
    // afterwards must find it gone, so it neither shows anything nor closes
    // the screen. Its writes already started still complete.
    delete _view;
    if (_importWay) {
        _view = new AddWorkspaceVadroView(_store);
    } else {
        _view = new AddWorkspaceManualView(_store);
    }
    _layout->addWidget(_view, 1);
    // Shown now rather than on the next turn of the event loop, so the
    // screen never shows an empty body.
    _view->show();
}

}  // namespace ixo
