#pragma once

#include "models/sync_target.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QSet>

class QLabel;
class QVBoxLayout;

namespace ixo {

namespace ui {
class Button;
}

// The framed box listing a project's sync targets: the header with "Novo
// Alvo", then one row per target (name, last-run status, "Sincronizar" or a
// small progress indicator while it runs, delete), or the notice that no
// target is configured. Holds no state; actions go back through signals.
class SyncTargetPanel : public QFrame {
    Q_OBJECT
public:
    explicit SyncTargetPanel(QWidget* parent = nullptr);

    void setTargets(QList<SyncTarget> targets, QSet<QString> syncingIds);

    static QString _statusLabel(const SyncTarget& target);
    static QColor _statusColor(const SyncTarget& target);

signals:
    void createRequested();
    void syncRequested(ixo::SyncTarget target);
    void deleteRequested(ixo::SyncTarget target);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* _targetRow(const SyncTarget& target, bool syncing);

    QList<SyncTarget> _shownTargets;
    QSet<QString> _shownSyncing;
    bool _built = false;
    QLabel* _notice;
    ui::Button* _create;
    QWidget* _rows;
    QVBoxLayout* _rowsLayout;
};

}  // namespace ixo
