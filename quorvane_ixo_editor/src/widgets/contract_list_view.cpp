/*
 * Shows a filterable column of contracts and turns clicks, keys and filter edits into signals,
 * leaving it to the receiver to act on them. Contracts go into a list model, a filter proxy
 * narrows them, and the list shows the proxy through a delegate that caches row measures by row of
 * the list model. The selected contract is the id held by the model; the view's current row is
 * only the keyboard's position and is brought back to the selection when the list, the id or the
 * filter text changes. Key moves start a short timer, and the row is reported when it runs out.
 * After a change of rows or filter, _render() decides whether the list or one of two messages is
 * seen.
 */
#include "widgets/contract_list_view.h"

#include "item_models/contract_filter_model.h"
#include "item_models/contract_list_model.h"
#include "widgets/contract_row_delegate.h"

#include "button.h"
#include "icons.h"
#include "text_style.h"
#include "theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace ixo {

namespace {

// The view of the rows. QListView lays out all its rows again after any
// change of its model, in batches from the event loop; until the last batch
// its scroll range covers only the rows laid out so far, so a list scrolled
// down jumps to near the top. Here a change that leaves every row's height
// (the selection, the marks of a sync run) only repaints its rows, and the
// layout after a change of some rows (edited, added, removed) is done at
// once while the delegate keeps the other rows' measures, so the scroll
// position holds. A new list is laid out in batches, as it is measured.
class RowList final : public QListView {
public:
    explicit RowList(const ContractRowDelegate* delegate) : _delegate(delegate) {}

    // The flag is taken first, so it is used up even when the count rules out a single pass. With
    // 500 measured rows and one edited, 1 <= 64 and the layout is done at once; after a change of
    // width or font the delegate reports all 500 as unmeasured, so it runs in batches.
    void doItemsLayout() override {
        const bool atOnce = std::exchange(_rowsChanged, false) &&
                            _delegate->unmeasuredRows(viewport()->width()) <= batchSize();
        setLayoutMode(atOnce ? SinglePass : Batched);
        QListView::doItemsLayout();
        setLayoutMode(Batched);
    }

    // Drops a flag left by a row change not yet laid out, which would otherwise count for the new
    // list.
    void reset() override {
        _rowsChanged = false;
        QListView::reset();
    }

protected:
    void dataChanged(const QModelIndex& from, const QModelIndex& to,
                     const QList<int>& roles) override {
        // An empty role list means anything may have changed. It needs its own test because all_of
        // is true for an empty range.
        const bool sameHeights =
            !roles.isEmpty() && std::all_of(roles.cbegin(), roles.cend(), [](int role) {
                return role == ContractListModel::SelectedRole ||
                       role == ContractListModel::ChangedRole;
            });
        if (sameHeights) {
            // Calls past QListView to its base class, which repaints without asking for a new
            // layout.
            QAbstractItemView::dataChanged(from, to, roles);
            return;
        }
        _rowsChanged = true;
        QListView::dataChanged(from, to, roles);
    }

    void rowsInserted(const QModelIndex& parent, int first, int last) override {
        _rowsChanged = true;
        QListView::rowsInserted(parent, first, last);
    }

    void rowsAboutToBeRemoved(const QModelIndex& parent, int first, int last) override {
        _rowsChanged = true;
        QListView::rowsAboutToBeRemoved(parent, first, last);
    }

private:
    const ContractRowDelegate* _delegate;
    // True from a change of rows until the next layout takes it or a reset drops it.
    bool _rowsChanged = false;
};

// The buttons a line edit shows for its action, named as the action.
void nameActionButtons(QAction* action, const QString& name) {
    action->setText(name);
    for (QObject* object : action->associatedObjects()) {
        // The line edit is among the action's associated objects as well as being its parent;
        // skipping it keeps the button's name off the field itself.
        if (object->isWidgetType() && object != action->parent()) {
            static_cast<QWidget*>(object)->setAccessibleName(name);
        }
    }
}

}  // namespace

// Members are built in the order the header declares them: _proxy takes _model and _list takes
// _delegate, so those two must stay declared first. The widgets made here without a parent get one
// when the layout at the end takes them.
ContractListView::ContractListView(QWidget* parent)
    : QWidget(parent),
      _model(new ContractListModel(this)),
      _proxy(new ContractFilterModel(_model, this)),
      _delegate(new ContractRowDelegate(this)),
      _createButton(new ui::Button(QStringLiteral("Novo Contrato"), ui::Button::Kind::Filled)),
      _filter(new QLineEdit),
      _count(ui::makeLabel({}, ui::TextStyle::BodySmall, ui::TextTone::Dim)),
      _list(new RowList(_delegate)),
      _emptyText(ui::makeLabel(QStringLiteral("Nenhum contrato ainda."), ui::TextStyle::Body,
                               ui::TextTone::Dim)),
      _noMatchText(ui::makeLabel(QStringLiteral("Nenhum contrato encontrado."), ui::TextStyle::Body,
                                 ui::TextTone::Dim)) {
    setObjectName(QStringLiteral("contractListView"));
    setFixedWidth(kWidth);

    _createButton->setObjectName(QStringLiteral("newContractButton"));
    _createButton->setIconName(QStringLiteral("add"));
    _createButton->setToolTip(QStringLiteral("Novo Contrato (Ctrl+N)"));
    connect(_createButton, &QAbstractButton::clicked, this, &ContractListView::createRequested);

    _filter->setObjectName(QStringLiteral("contractFilterField"));
    _filter->setPlaceholderText(QStringLiteral("Filtrar contratos"));
    _filter->setToolTip(QStringLiteral(
        "Filtrar por nome, caminho ou shapes (Ctrl+F ou /); Enter: próxima ocorrência"));
    // The placeholder is all a sighted user reads of the filter.
    _filter->setAccessibleName(QStringLiteral("Filtrar contratos"));
    _filter->setClearButtonEnabled(true);
    // The clear action is found by the object name Qt gives it, and exists only once the clear
    // button is enabled. If the lookup fails, the button just keeps its default name.
    if (auto* clear = _filter->findChild<QAction*>(QStringLiteral("_q_qlineeditclearaction"))) {
        nameActionButtons(clear, QStringLiteral("Limpar filtro"));
    }
    nameActionButtons(
        _filter->addAction(ui::icon(QStringLiteral("search")), QLineEdit::LeadingPosition),
        QStringLiteral("Filtrar"));
    _filter->installEventFilter(this);
    connect(_filter, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The proxy is filtered first because the two calls after it read its rows. The signal
        // goes last, so a receiver that calls nextShown() finds the column up to date.
        _proxy->setFilterText(text);
        _followSelection();
        _render();
        emit filterChanged();
    });
    _count->setObjectName(QStringLiteral("contractFilterCount"));

    _list->setObjectName(QStringLiteral("contractList"));
    _list->setAccessibleName(QStringLiteral("Contratos"));
    _list->setModel(_proxy);
    _list->setItemDelegate(_delegate);
    // The delegate follows the list model, not the proxy set on the view: it maps proxy indexes
    // back itself and asserts that the result belongs to this model.
    _delegate->setListModel(_model);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The highlight is painted from the model's SelectedRole, so the view keeps no selection of
    // its own.
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setMouseTracking(true);
    _list->setResizeMode(QListView::Adjust);
    // Rows are measured in batches as the view needs them, not all at once.
    _list->setLayoutMode(QListView::Batched);
    // Also the limit in RowList::doItemsLayout() for laying out changed rows in one pass.
    _list->setBatchSize(64);
    _list->viewport()->setAutoFillBackground(false);
    _list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    _list->installEventFilter(this);
    connect(_list, &QAbstractItemView::clicked, this, [this](const QModelIndex&) {
        // Without this, a walk still waiting for its rest would report a contract a second time
        // after the click.
        _keyRest.stop();
        _selectCurrent();
    });
    // Must come after setModel(), which gives the view a new selection model.
    connect(_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Only a walk by keys selects; the view also moves its current
                // row by itself (when it takes the focus).
                if (!_movingCurrent && current.isValid() && std::exchange(_keyMove, false)) {
                    // Starting a running timer begins its interval again, so only the last row of
                    // a quick walk is reported.
                    _keyRest.start();
                }
            });
    _keyRest.setSingleShot(true);
    _keyRest.setInterval(kKeyRest);
    connect(&_keyRest, &QTimer::timeout, this, [this] { _selectCurrent(); });

    _emptyText->setObjectName(QStringLiteral("noContractsText"));
    _emptyText->setAlignment(Qt::AlignCenter);
    _noMatchText->setObjectName(QStringLiteral("noMatchingContractsText"));
    _noMatchText->setAlignment(Qt::AlignCenter);

    auto* filterRow = new QHBoxLayout;
    filterRow->setSpacing(8);
    filterRow->addWidget(_filter, 1);
    filterRow->addWidget(_count);

    auto* layout = new QVBoxLayout(this);
    // The right margin has one pixel more for the line paintEvent() draws at the edge, leaving 280
    // - 12 - 13 = 255 for the content.
    layout->setContentsMargins(12, 12, 13, 0);
    layout->setSpacing(8);
    layout->addWidget(_createButton);
    layout->addLayout(filterRow);
    layout->addWidget(_list, 1);
    layout->addWidget(_emptyText, 1);
    layout->addWidget(_noMatchText, 1);
    _render();
}

void ContractListView::setReadOnly(bool readOnly) {
    _createButton->setEnabled(!readOnly);
}

void ContractListView::setContracts(QList<Contract> contracts, std::optional<QString> selectedId) {
    _model->setContracts(std::move(contracts));
    // The result is not used, unlike in setSelectedId(): the rows are new even when the id is the
    // same, so the current row is placed again in any case.
    _model->setSelectedId(std::move(selectedId));
    // A walk by keys ends with the list whose rows it walked.
    _keyRest.stop();
    _followSelection();
    _render();
}

void ContractListView::insertContract(QList<Contract> contracts, int row) {
    // The current row and _keyRest are left alone, here and in the update and removal below, so a
    // waiting walk still reports the row it stands on.
    _model->insertContract(std::move(contracts), row);
    _render();
}

void ContractListView::updateContract(QList<Contract> contracts, int row) {
    _model->updateContract(std::move(contracts), row);
    _render();
}

void ContractListView::removeContract(QList<Contract> contracts, int row) {
    _model->removeContract(std::move(contracts), row);
    _render();
}

void ContractListView::setSelectedId(std::optional<QString> selectedId) {
    if (_model->setSelectedId(std::move(selectedId))) {
        _followSelection();
    }
}

void ContractListView::setChangedIds(QSet<QString> ids) {
    _model->setChangedIds(std::move(ids));
}

void ContractListView::focusFilter() {
    _filter->setFocus(Qt::ShortcutFocusReason);
    _filter->selectAll();
}

std::optional<Contract> ContractListView::nextShown(const std::optional<QString>& id,
                                                    bool backwards) const {
    const int rows = _proxy->rowCount();
    if (rows == 0) {
        return std::nullopt;
    }
    const int sourceRow = id ? _model->rowOf(*id) : -1;
    // Stays -1 for no id, an id not in the list, or a row the filter hides, since mapping a hidden
    // row gives an invalid index.
    const int at = sourceRow >= 0 ? _proxy->mapFromSource(_model->index(sourceRow)).row() : -1;
    int next = 0;
    if (at < 0) {
        next = backwards ? rows - 1 : 0;
    } else {
        // Adding rows - 1 steps back without a negative remainder. With 5 rows, forwards from 4
        // gives 5 % 5 = 0 and backwards from 0 gives 4 % 5 = 4. A single row leads to itself.
        next = (at + (backwards ? rows - 1 : 1)) % rows;
    }
    return _model->contracts()[_proxy->mapToSource(_proxy->index(next, 0)).row()];
}

// The keyboard walk starts from the selected row, where it is shown.
void ContractListView::_followSelection() {
    const std::optional<QString>& id = _model->selectedId();
    const int sourceRow = id ? _model->rowOf(*id) : -1;
    // A selected contract the filter hides gives an invalid index, which clears the current row.
    const QModelIndex at =
        sourceRow >= 0 ? _proxy->mapFromSource(_model->index(sourceRow)) : QModelIndex();
    if (at == _list->currentIndex()) {
        return;
    }
    // setCurrentIndex() emits currentChanged before it returns; the flag keeps that handler from
    // taking the move for a key walk.
    _movingCurrent = true;
    _list->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    _movingCurrent = false;
}

// Only reports the contract. The model's selected id changes through setSelectedId() or
// setContracts().
void ContractListView::_selectCurrent() {
    const QModelIndex current = _list->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const int sourceRow = _proxy->mapToSource(current).row();
    if (sourceRow >= 0 && sourceRow < _model->contracts().size()) {
        emit contractChosen(_model->contracts()[sourceRow]);
    }
}

bool ContractListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == _filter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            emit matchStepRequested(key->modifiers() & Qt::ShiftModifier);
            return true;
        }
        // In an empty field Escape is not consumed and goes on to the field's usual handling.
        if (watched == _filter && key->key() == Qt::Key_Escape && !_filter->text().isEmpty()) {
            _filter->clear();
            return true;
        }
        if (watched == _filter && (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
            _proxy->rowCount() > 0) {
            // The key is consumed, so this press only moves the focus and the next one walks.
            _list->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == _list) {
            switch (key->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_PageUp:
                case Qt::Key_PageDown:
                case Qt::Key_Home:
                case Qt::Key_End:
                    // Not consumed: the list still handles the key, and the currentChanged handler
                    // clears the flag when the row moves.
                    _keyMove = true;
                    break;
                default:
                    break;
            }
        }
        // Compares the typed text, not the key code, so "/" works on layouts that need Shift for
        // it.
        if (watched == _list && key->text() == QStringLiteral("/")) {
            focusFilter();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Exactly one of the list and the two messages is made visible. An empty model gives "Nenhum
// contrato ainda." even while a filter is set; 12 contracts with none matching give the other
// message and "0 de 12".
void ContractListView::_render() {
    const int all = _model->rowCount();
    const int shown = _proxy->rowCount();
    const bool filtering = !_proxy->foldedFilter().isEmpty();
    _count->setVisible(filtering);
    _count->setText(QStringLiteral("%1 de %2").arg(shown).arg(all));
    _list->setVisible(shown > 0);
    _emptyText->setVisible(all == 0);
    _noMatchText->setVisible(all > 0 && shown == 0);
}

void ContractListView::paintEvent(QPaintEvent*) {
    // The thin line that sets the column off from the detail.
    QPainter painter(this);
    painter.fillRect(QRect(width() - 1, 0, 1, height()), ui::Theme::colors().outlineVariant);
}

}  // namespace ixo
