#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace ixo {

class EditorState;
class ShapeDiffView;

// The strip naming what the last sync run changed, shown while the state
// holds a run's changes: each name selects its contract, and an updated
// one's also shows what changed in its shapes. Below the names, the
// examples that no longer fit their new shapes. Its texts are alerts, each
// given its words before it shows and hidden while it has none.
class SyncChangesStrip : public QFrame {
    Q_OBJECT
public:
    explicit SyncChangesStrip(EditorState* state, QWidget* parent = nullptr);

private:
    // Brings the strip in line with the state.
    void _show();

    EditorState* const _state;
    QLabel* _changesText;
    QLabel* _examplesText;
    ShapeDiffView* _shapeDiff;
    // What the shown change does to clients, one change a line.
    QLabel* _shapeChangesText;
    // The updated contract the diff view was last filled for.
    QString _diffShownFor;
};

}  // namespace ixo
