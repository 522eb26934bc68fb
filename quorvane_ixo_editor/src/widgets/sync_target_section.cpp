/*
 * Ties a SyncTargetsState to a SyncTargetPanel. Requests from the panel start actions of the
 * state, and the state's change signals make the section read it again and refresh the panel, the
 * error line and the reopen button. The section keeps no copy of the targets or the error, only a
 * flag that loading has started. The state is held through a QPointer, so the methods here test it
 * before use.
 */
#include "widgets/sync_target_section.h"

#include "editor/sync_targets_state.h"
#include "widgets/sync_target_form_dialog.h"
#include "widgets/sync_target_panel.h"

#include "announcement.h"
#include "button.h"
#include "snackbar.h"
#include "text_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ixo {

SyncTargetSection::SyncTargetSection(SyncTargetsState* state, QWidget* parent)
    : QWidget(parent),
      _state(state),
      _errorText(ui::makeLabel({}, ui::TextStyle::BodySmall, ui::TextTone::Error)),
      _reopenButton(new ui::Button(QStringLiteral("Reabrir formulário"), ui::Button::Kind::Text)),
      _panel(new SyncTargetPanel) {
    setObjectName(QStringLiteral("syncTargetSection"));
    _errorText->setObjectName(QStringLiteral("syncTargetError"));
    // Done before the first _showError(), which already announces this label.
    ui::makeAlert(_errorText);
    _errorText->setWordWrap(true);
    _reopenButton->setObjectName(QStringLiteral("syncTargetReopenButton"));
    connect(_reopenButton, &QAbstractButton::clicked, this, [this] { _reopenFailedForm(); });
    connect(_panel, &SyncTargetPanel::createRequested, this,
            [this] { _create(std::nullopt, QString()); });
    // These go straight to the state; Qt drops the connections when either side is destroyed.
    connect(_panel, &SyncTargetPanel::syncRequested, state, &SyncTargetsState::run);
    connect(_panel, &SyncTargetPanel::deleteRequested, state, &SyncTargetsState::remove);

    connect(state, &SyncTargetsState::targetsChanged, this, &SyncTargetSection::_showTargets);
    connect(state, &SyncTargetsState::runningChanged, this, &SyncTargetSection::_showTargets);
    connect(state, &SyncTargetsState::errorChanged, this, &SyncTargetSection::_showError);
    connect(state, &SyncTargetsState::runFinished, this,
            [this](const QString& message) { ui::Snackbar::show(this, message); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* errorRow = new QHBoxLayout;
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(8);
    errorRow->addWidget(_errorText, 1);
    errorRow->addWidget(_reopenButton, 0, Qt::AlignVCenter);
    layout->addLayout(errorRow);
    layout->addWidget(_panel);
    // The signals report later changes only, so what the state already holds is shown once by
    // hand.
    _showError();
    _showTargets();
}

void SyncTargetSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // exchange() sets the flag and gives its old value: false at the first show, which loads, and
    // true at later ones. Without a state the flag stays false.
    if (_state && !std::exchange(_started, true)) {
        _state->load();
    }
}

// The state opens the form and sends what it returns, also once the section
// is gone by then.
void SyncTargetSection::_create(std::optional<SyncTargetFormResult> draft, QString notice) {
    if (_state) {
        // Draft and notice are captured by value, since the parameters end with this call. An
        // empty draft and notice give the plain form of "Novo Alvo".
        _state->create([this, draft, notice] {
            return SyncTargetFormDialog::show(this, _state->projectId(), draft, notice);
        });
    }
}

void SyncTargetSection::_reopenFailedForm() {
    // These checks must come first: the result of takeFailedForm() is dereferenced below without a
    // test.
    if (!_state || _state->formOpen() || !_state->hasFailedForm()) {
        return;
    }
    auto [form, notice] = *_state->takeFailedForm();
    _create(std::move(form), std::move(notice));
}

void SyncTargetSection::_showError() {
    const std::optional<QString> error = _state ? _state->error() : std::nullopt;
    // Text goes in before visibility changes, so a label that appears already says the new
    // message; announce() covers one that was visible before.
    _errorText->setText(error.value_or(QString()));
    _errorText->setVisible(error.has_value());
    ui::announce(_errorText);
    // Follows the kept form, not the error: an error with no failed form shows no button.
    _reopenButton->setVisible(_state && _state->hasFailedForm());
}

void SyncTargetSection::_showTargets() {
    // Both change signals end here, so each passes targets and running marks together. Once the
    // state is gone the panel keeps its last rows.
    if (_state) {
        _panel->setTargets(_state->targets(), _state->runningIds());
    }
}

}  // namespace ixo
