#include "widgets/sync_target_section.h"

#include "client/failure_text.h"
#include "widgets/failed_save.h"
#include "widgets/sync_target_panel.h"

#include "announcement.h"
#include "button.h"
#include "snackbar.h"
#include "text_style.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace ixo {

namespace {

// The transient message of a finished run, named after the target as it was
// when the run started.
QString runMessage(const QString& name, const SyncResult& result) {
    if (result.isSuccess()) {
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
      _reopenButton(new ui::Button(QStringLiteral("Reabrir formulário"), ui::Button::Kind::Text)),
      _panel(new SyncTargetPanel) {
    setObjectName(QStringLiteral("syncTargetSection"));
    _errorText->setObjectName(QStringLiteral("syncTargetError"));
    ui::makeAlert(_errorText);
    _errorText->setWordWrap(true);
    _reopenButton->setObjectName(QStringLiteral("syncTargetReopenButton"));
    connect(_reopenButton, &QAbstractButton::clicked, this, [this] { _reopenFailedForm(); });
    connect(_panel, &SyncTargetPanel::createRequested, this, [this] { _create(); });
    connect(_panel, &SyncTargetPanel::syncRequested, this,
            [this](SyncTarget target) { _sync(std::move(target)); });
    connect(_panel, &SyncTargetPanel::deleteRequested, this,
            [this](SyncTarget target) { _delete(std::move(target)); });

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

QCoro::Task<> SyncTargetSection::_create(std::optional<SyncTargetFormResult> draft,
                                         QString notice) {
    if (_dialogOpen) {
        co_return;
    }
    QPointer<SyncTargetSection> self(this);
    const IxoClient client = _client;
    _dialogOpen = true;
    std::optional<SyncTargetFormResult> written =
        co_await SyncTargetFormDialog::show(this, _projectId, std::move(draft), std::move(notice));
    if (self) {
        _dialogOpen = false;
    }
    if (!written) {
        co_return;
    }
    // Sent also when the section is gone by then (another entry chosen, the
    // page closed); only what it would show is skipped.
    std::exception_ptr failure;
    try {
        // The header value travels inside this request, and stays in memory
        // after it only to bring the form back when it failed.
        SyncTarget created = co_await client.createSyncTarget(
            written->target, written->authHeaderName, written->authHeaderValue);
        written.reset();
        if (!self) {
            co_return;
        }
        QList<SyncTarget> targets = _targets;
        targets.append(std::move(created));
        _targets = std::move(targets);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // Shown again only once the list tells whether it landed.
        const bool mayHaveLanded = co_await _reloadIfItMayHaveLanded(failure);
        if (!self) {
            co_return;
        }
        FailedSave said = FailedSave::of(failure, mayHaveLanded);
        _error = std::move(said.error);
        _failedFormNotice = std::move(said.notice);
        _failedForm = std::move(written);
    }
    _render();
}

void SyncTargetSection::_reopenFailedForm() {
    if (!_failedForm || _dialogOpen) {
        return;
    }
    std::optional<SyncTargetFormResult> form = std::exchange(_failedForm, std::nullopt);
    _render();
    _create(std::move(form), std::exchange(_failedFormNotice, QString()));
}

QCoro::Task<bool> SyncTargetSection::_reloadIfItMayHaveLanded(std::exception_ptr failure) {
    if (!writeMayHaveLanded(failure)) {
        co_return false;
    }
    co_await _load();
    co_return true;
}

QCoro::Task<> SyncTargetSection::_delete(SyncTarget target) {
    QPointer<SyncTargetSection> self(this);
    const IxoClient client = _client;
    std::exception_ptr failure;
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
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        const bool mayHaveLanded = co_await _reloadIfItMayHaveLanded(failure);
        if (!self) {
            co_return;
        }
        _error = FailedSave::ofDelete(failure, mayHaveLanded);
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
    std::exception_ptr failure;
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
        failure = std::current_exception();
    }
    if (failure) {
        // A run whose fate is not known may have changed the targets and the
        // contracts: both are read again before the failure shows.
        const bool mayHaveLanded = writeMayHaveLanded(failure);
        if (mayHaveLanded) {
            if (self) {
                co_await _load();
            }
            if (onSynced) {
                onSynced();
            }
        }
        if (self) {
            _error = FailedSave::ofRun(failure, mayHaveLanded);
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
    ui::announce(_errorText);
    _reopenButton->setVisible(_failedForm.has_value());
    _panel->setTargets(_targets, _syncingIds);
}

}  // namespace ixo
