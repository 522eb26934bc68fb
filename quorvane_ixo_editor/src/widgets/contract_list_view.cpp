#include "widgets/contract_list_view.h"

#include "widgets/contract_list_model.h"
#include "widgets/contract_row_delegate.h"

#include "button.h"
#include "text_style.h"
#include "theme.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

namespace ixo {

ContractListView::ContractListView(QWidget* parent)
    : QWidget(parent),
      _model(new ContractListModel(this)),
      _delegate(new ContractRowDelegate(this)),
      _createButton(new ui::Button(QStringLiteral("Novo Contrato"), ui::Button::Kind::Filled)),
      _list(new QListView),
      _emptyText(ui::makeLabel(QStringLiteral("Nenhum contrato ainda."), ui::TextStyle::Body,
                               ui::TextTone::Dim)) {
    setObjectName(QStringLiteral("contractListView"));
    setFixedWidth(kWidth);

    _createButton->setObjectName(QStringLiteral("newContractButton"));
    _createButton->setIconName(QStringLiteral("add"));
    connect(_createButton, &QAbstractButton::clicked, this, [this] {
        if (onCreate) {
            onCreate();
        }
    });

    _list->setObjectName(QStringLiteral("contractList"));
    _list->setModel(_model);
    _list->setItemDelegate(_delegate);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setMouseTracking(true);
    _list->setResizeMode(QListView::Adjust);
    // Rows are measured in batches as the view needs them, not all at once.
    _list->setLayoutMode(QListView::Batched);
    _list->setBatchSize(64);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(_list, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (onSelect && index.isValid()) {
            onSelect(_model->contracts()[index.row()]);
        }
    });

    _emptyText->setObjectName(QStringLiteral("noContractsText"));
    _emptyText->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 13, 0);
    layout->setSpacing(8);
    layout->addWidget(_createButton);
    layout->addWidget(_list, 1);
    layout->addWidget(_emptyText, 1);
    _render();
}

void ContractListView::setContracts(QList<Contract> contracts, std::optional<QString> selectedId) {
    _model->setContracts(std::move(contracts));
    _model->setSelectedId(std::move(selectedId));
    _render();
}

void ContractListView::_render() {
    const bool empty = _model->rowCount() == 0;
    _list->setVisible(!empty);
    _emptyText->setVisible(empty);
}

void ContractListView::paintEvent(QPaintEvent*) {
    // The thin line that sets the column off from the detail.
    QPainter painter(this);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), ui::Theme::colors().outlineVariant);
}

}  // namespace ixo
