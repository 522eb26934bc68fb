/*
 * Lists the sync targets of a project, one row each, and reports clicks as signals; it runs,
 * creates and deletes no target itself. setTargets is the way in: it compares the new data with
 * what is shown, throws the old rows away and has _targetRow build new ones. A target's state is
 * never changed inside an existing row, so a sync that starts or ends shows only after another
 * setTargets call. The header and the notice are built once and stay.
 */
#include "widgets/sync_target_panel.h"

#include "button.h"
#include "icon_button.h"
#include "icons.h"
#include "spinner.h"
#include "tab_order.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ixo {

namespace {

// Decides both the wording and the colour of a row's status, so the two agree. Only the exact text
// "FAILED" counts; a target without a status is not failed.
bool failed(const SyncTarget& target) {
    return target.lastSyncStatus == QStringLiteral("FAILED");
}

}  // namespace

SyncTargetPanel::SyncTargetPanel(QWidget* parent)
    : QFrame(parent),
      _notice(ui::makeLabel(
          QStringLiteral(
              "Nenhum alvo configurado \u2014 contratos deste projeto continuam manuais."),
          ui::TextStyle::BodySmall, ui::TextTone::Dim)),
      _create(new ui::Button(QStringLiteral("Novo Alvo"), ui::Button::Kind::Text)),
      _rows(new QWidget),
      _rowsLayout(new QVBoxLayout(_rows)) {
    setObjectName(QStringLiteral("syncTargetPanel"));

    auto* icon = new QLabel;
    icon->setPixmap(ui::icon(QStringLiteral("sync"), ui::Theme::colors().primary).pixmap(18, 18));
    icon->setFixedSize(18, 18);
    QLabel* title = ui::makeLabel(QStringLiteral("Sincronização automática"), ui::TextStyle::Label);
    title->setObjectName(QStringLiteral("syncPanelTitle"));
    _create->setObjectName(QStringLiteral("newSyncTargetButton"));
    _create->setIconName(QStringLiteral("add"));
    connect(_create, &QAbstractButton::clicked, this, [this] { emit createRequested(); });
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(_create);

    _notice->setObjectName(QStringLiteral("noSyncTargetsText"));
    _notice->setWordWrap(true);
    _rows->setObjectName(QStringLiteral("syncTargetRows"));
    _rowsLayout->setContentsMargins(0, 0, 0, 0);
    _rowsLayout->setSpacing(2);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 4, 8, 8);
    layout->setSpacing(4);
    layout->addLayout(header);
    layout->addWidget(_notice);
    layout->addWidget(_rows);
    // Brings the panel into its empty state, with the notice visible and the rows hidden, before
    // the caller has supplied anything.
    setTargets({}, {});
}

// Failure is tested first, so a target that synced once and failed later shows the error and not
// the old date. A failure without a message reads "Falhou: erro desconhecido".
QString SyncTargetPanel::_statusLabel(const SyncTarget& target) {
    if (failed(target)) {
        return QStringLiteral("Falhou: ") +
               target.lastSyncError.value_or(QStringLiteral("erro desconhecido"));
    }
    if (!target.lastSyncedAt) {
        return QStringLiteral("Nunca sincronizado");
    }
    // The stored text is appended as it is, with no date formatting.
    return QStringLiteral("Sincronizado em ") + *target.lastSyncedAt;
}

QColor SyncTargetPanel::_statusColor(const SyncTarget& target) {
    return failed(target) ? ui::toneColor(ui::TextTone::Error) : ui::toneColor(ui::TextTone::Dim);
}

void SyncTargetPanel::setTargets(QList<SyncTarget> targets, QSet<QString> syncingIds) {
    // Equal data keeps the rows, and with them the keyboard focus and a turning spinner. _built is
    // needed for the first call: the remembered lists start empty, so the constructor's empty call
    // would otherwise return before setting what is visible.
    if (_built && targets == _shownTargets && syncingIds == _shownSyncing) {
        return;
    }
    // Rows go later: the click that led here may still be running in one.
    while (QLayoutItem* item = _rowsLayout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Out of the layout, the row is still a child of _rows and would stay painted at its
            // old place until its deletion comes round.
            row->hide();
            row->deleteLater();
        }
        // takeAt hands the layout item over to the caller; deleting it does not delete the widget
        // it held.
        delete item;
    }
    QList<QWidget*> rows;
    // Iterating over a const view keeps the implicitly shared list from detaching, which would
    // copy it for nothing.
    for (const SyncTarget& target : std::as_const(targets)) {
        QWidget* row = _targetRow(target, syncingIds.contains(target.id));
        _rowsLayout->addWidget(row);
        row->show();  // at once, not on the next turn: no frame without rows
        rows.append(row);
    }
    // Qt appends new widgets to the end of the tab chain, so rebuilt rows would come after
    // whatever follows the panel; here they take their place behind the create button.
    ui::placeTabsAfter(_create, rows);
    _notice->setVisible(targets.isEmpty());
    _rows->setVisible(!targets.isEmpty());
    // Moved only now, because the loop and the visibility tests above still read both arguments.
    _shownTargets = std::move(targets);
    _shownSyncing = std::move(syncingIds);
    _built = true;
}

// Builds a row without a parent; adding it to the rows' layout gives it one. The row shows the
// target as it was at this call.
QWidget* SyncTargetPanel::_targetRow(const SyncTarget& target, bool syncing) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("syncTargetRow"));
    // The rows share one object name, so the id is what tells them apart.
    row->setProperty("syncTargetId", target.id);
    row->setAccessibleName(target.name + QStringLiteral(", ") + _statusLabel(target));

    QLabel* name = ui::makeLabel(target.name, ui::TextStyle::Body);
    name->setObjectName(QStringLiteral("syncTargetName"));
    QLabel* status = ui::makeLabel(_statusLabel(target), ui::TextStyle::BodySmall);
    status->setObjectName(QStringLiteral("syncTargetStatus"));
    // A label draws its text in the WindowText role, so changing that role in a copy of its
    // palette colours this label alone.
    QPalette palette = status->palette();
    palette.setColor(QPalette::WindowText, _statusColor(target));
    status->setPalette(palette);
    for (QLabel* label : {name, status}) {
        // A label that does not wrap asks for the width of its whole text, and a long error would
        // widen the panel. Ignored lets both labels take just the width the buttons leave.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(name);
    texts->addWidget(status);

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);
    layout->addLayout(texts, 1);
    // The spinner stands in for the run button, so no second run can be started from a row whose
    // target is syncing. The delete button stays either way.
    if (syncing) {
        auto* spinner = new ui::Spinner(18, 2.5);
        spinner->setObjectName(QStringLiteral("syncTargetProgress"));
        spinner->setAccessibleName(QStringLiteral("Sincronizando ") + target.name);
        layout->addWidget(spinner);
        layout->addSpacing(8);
    } else {
        auto* sync = new ui::Button(QStringLiteral("Sincronizar"), ui::Button::Kind::Text);
        sync->setObjectName(QStringLiteral("syncTargetRunButton"));
        // Every row has one: the name says which target it runs.
        sync->setAccessibleName(QStringLiteral("Sincronizar ") + target.name);
        // The target is captured by value: the button outlives the list that setTargets iterates
        // over, and a reference would dangle by the time of the click.
        connect(sync, &QAbstractButton::clicked, this,
                [this, target] { emit syncRequested(target); });
        layout->addWidget(sync);
    }
    auto* remove = new ui::IconButton(QStringLiteral("delete_outline"), QStringLiteral("Excluir"));
    remove->setObjectName(QStringLiteral("syncTargetDeleteButton"));
    remove->setAccessibleName(QStringLiteral("Excluir ") + target.name);
    remove->setColor(ui::Theme::colors().error);
    connect(remove, &QAbstractButton::clicked, this,
            [this, target] { emit deleteRequested(target); });
    layout->addWidget(remove);
    return row;
}

void SyncTargetPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A pen one pixel wide is centred on its path. Inset by half a pixel, a panel 200 wide is
    // outlined from 0.5 to 199.5 and the stroke fills whole pixels; on the bare edge, its outer
    // half would be clipped.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setPen(ui::Theme::colors().outlineVariant);
    // No brush is set, so only the outline is drawn and what lies behind the panel shows through.
    painter.drawPath(path);
}

}  // namespace ixo
