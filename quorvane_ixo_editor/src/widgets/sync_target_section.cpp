#include "widgets/sync_target_section.h"

#include "client/failure_text.h"
#include "widgets/sync_target_form_dialog.h"
#include "widgets/sync_target_panel.h"

#include "snackbar.h"
#include "text_style.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace ixo {

namespace {

// The transient message of a finished run, named after the target as it was
// when the run started.
QString runMessage(const QString& name, const SyncResult& result) {
    if (result.status == QStringLiteral("SUCCESS")) {
        return name + QStringLiteral(": ") + QString::number(result.created) +
               QStringLiteral(" criados, ") + QString::number(result.updated) +
               QStringLiteral(" atualizados, ") + QString::number(result.deactivated) +
               QStringLiteral(" desativados.");
    }
    // A failed run without a reason still says that it failed.
    return name + QStringLiteral(": falhou \u2014 ") +
           result.error.value_or(QStringLiteral("erro desconhecido"));
}

}  // namespace

SyncTargetSection::SyncTargetSection(IxoClient client, QString projectId,
                                     std::function<void()> onSynced, QWidget* parent)
    : QWidget(parent),
      _client(std::move(client)),
      _projectId(std::move(projectId)),
      _onSynced(std::move(onSynced)),
      _errorText(ui::makeLabel({}, ui::TextStyle::BodySmall, ui::TextTone::Error)),
      _panel(new SyncTargetPanel) {
    setObjectName(QStringLiteral("syncTargetSection"));
    _errorText->setObjectName(QStringLiteral("syncTargetError"));
    _panel->onCreate = [this] { _create(); };
    _panel->onSync = [this](SyncTarget target) { _sync(std::move(target)); };
    _panel->onDelete = [this](SyncTarget target) { _delete(std::move(target)); };

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(_errorText);
    layout->addWidget(_panel);
    _render();
}

void SyncTargetSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!std::exchange(_started, true)) {
        _load();
    }
}

void SyncTargetSection::setProjectId(QString projectId) {
    if (projectId == _projectId) {
        return;
    }
    _projectId = std::move(projectId);
    _load();
}

QCoro::Task<> SyncTargetSection::_load() {
    QPointer<SyncTargetSection> self(this);
    const IxoClient client = _client;
    const QString projectId = _projectId;
    try {
        QList<SyncTarget> targets = co_await client.getSyncTargets(projectId);
        // A list of a project that is no longer the section's is dropped.
        if (!self || projectId != _projectId) {
            co_return;
        }
        _targets = std::move(targets);
    } catch (...) {
        if (!self) {
            co_return;
        }
        _error = failureText(std::current_exception());
    }
    _render();
}

QCoro::Task<> SyncTargetSection::_create() {
    if (_dialogOpen) {
        co_return;
    }
    QPointer<SyncTargetSection> self(this);
    const IxoClient client = _client;
    _dialogOpen = true;
    std::optional<SyncTargetFormResult> written =
        co_await SyncTargetFormDialog::show(this, _projectId);
    if (!self) {
        co_return;
    }
    _dialogOpen = false;
    if (!written) {
        co_return;
    }
    try {
        // The header value travels only inside this request.
        SyncTarget created = co_await client.createSyncTarget(
            std::move(written->target), std::move(written->authHeaderName),
            std::exchange(written->authHeaderValue, std::nullopt));
        written.reset();
        if (!self) {
            co_return;
        }
        QList<SyncTarget> targets = _targets;
        targets.append(std::move(created));
        _targets = std::move(targets);
    } catch (...) {
        written.reset();
        if (!self) {
            co_return;
        }
        _error = failureText(std::current_exception());
    }
    _render();
}

QCoro::Task<> SyncTargetSection::_delete(SyncTarget target) {
    QPointer<SyncTargetSection> self(this);
    const IxoClient client = _client;
    try {
        co_await client.deleteSyncTarget(target.id);
        if (!self) {
            co_return;
        }
        QList<SyncTarget> targets;
        for (const SyncTarget& t : std::as_const(_targets)) {
            if (t.id != target.id) {
                targets.append(t);
            }
        }
        _targets = std::move(targets);
    } catch (...) {
        if (!self) {
            co_return;
        }
        _error = failureText(std::current_exception());
    }
    _render();
}

QCoro::Task<> SyncTargetSection::_sync(SyncTarget target) {
    QPointer<SyncTargetSection> self(this);
    const IxoClient client = _client;
    // Kept apart from the section: called after a successful run even when
    // the section is gone by then.
    const std::function<void()> onSynced = _onSynced;
    _syncingIds.insert(target.id);
    _render();
    try {
        const SyncResult result = co_await client.runSync(target.id);
        if (self) {
            co_await _load();
        }
        if (self) {
            ui::Snackbar::show(this, runMessage(target.name, result));
        }
        if (result.isSuccess() && onSynced) {
            onSynced();
        }
    } catch (...) {
        if (self) {
            _error = failureText(std::current_exception());
        }
    }
    if (!self) {
        co_return;
    }
    _syncingIds.remove(target.id);
    _render();
}

void SyncTargetSection::_render() {
    _errorText->setVisible(_error.has_value());
    _errorText->setText(_error.value_or(QString()));
    _panel->setTargets(_targets, _syncingIds);
}

}  // namespace ixo
