/*
 * Mirrors the sync changes held by the editor state and sends the user's clicks back to it.
 * Clicking a name or the close button only calls the state; the widgets change when the state
 * emits syncChangesChanged, which runs _show. That one method decides which parts are visible and
 * refills the shape diff only when another contract is to be shown.
 */
#include "widgets/sync_changes_strip.h"

#include "editor/editor_state.h"
#include "shapes/contract_changes.h"
#include "shapes/example_checker.h"
#include "widgets/shape_diff_view.h"

#include "announcement.h"
#include "icon_button.h"
#include "icons.h"
#include "text_style.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace ixo {

namespace {

// The contract a "contract:<id>" link names; empty for any other link.
QString linkedContract(const QString& link) {
    // The 9 below is the length of this prefix, and the rest is percent-decoded: "contract:a%2Fb"
    // gives "a/b". Callers take an empty result as a link to ignore.
    if (!link.startsWith(QStringLiteral("contract:"))) {
        return {};
    }
    return QUrl::fromPercentEncoding(link.mid(9).toLatin1());
}

// Gives an alert its words, then shows it, or hides it when it has none, so
// that a screen reader never meets it empty.
void setAlertText(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
    ui::announce(label);
}

}  // namespace

SyncChangesStrip::SyncChangesStrip(EditorState* state, QWidget* parent)
    : QFrame(parent),
      _state(state),
      _changesText(new QLabel),
      _examplesText(new QLabel),
      _shapeDiff(new ShapeDiffView),
      _shapeChangesText(new QLabel) {
    setObjectName(QStringLiteral("syncChangesStrip"));
    _changesText->setObjectName(QStringLiteral("syncChangesText"));
    _examplesText->setObjectName(QStringLiteral("syncExamplesText"));
    for (QLabel* label : {_changesText, _examplesText}) {
        ui::makeAlert(label);
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        ui::setTextStyle(label, ui::TextStyle::BodySmall);
        label->hide();
    }
    // With the state as context object, the connection ends when the state is destroyed, so the
    // handler is not run with a dangling _state; it also ends with the label that sends the
    // signal.
    connect(_changesText, &QLabel::linkActivated, _state, [this](const QString& link) {
        if (const QString id = linkedContract(link); !id.isEmpty()) {
            _state->openChange(id);
        }
    });
    // An example's name selects its contract, and only that.
    connect(_examplesText, &QLabel::linkActivated, _state, [this](const QString& link) {
        if (const QString id = linkedContract(link); !id.isEmpty()) {
            _state->selectById(id);
        }
    });
    _shapeDiff->hide();
    _shapeChangesText->setObjectName(QStringLiteral("syncShapeChangesText"));
    // Shown literally, unlike the two labels above, whose rich text carries the links.
    _shapeChangesText->setTextFormat(Qt::PlainText);
    _shapeChangesText->setWordWrap(true);
    _shapeChangesText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ui::setTextStyle(_shapeChangesText, ui::TextStyle::BodySmall);
    _shapeChangesText->hide();
    auto* close = new ui::IconButton(QStringLiteral("close"), QStringLiteral("Fechar"));
    close->setObjectName(QStringLiteral("syncChangesCloseButton"));
    connect(close, &QAbstractButton::clicked, _state, &EditorState::closeChanges);
    auto* icon = new QLabel;
    icon->setPixmap(ui::icon(QStringLiteral("sync"), ui::Theme::colors().tertiary).pixmap(16, 16));
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(4);
    texts->addWidget(_changesText);
    texts->addWidget(_examplesText);
    texts->addWidget(_shapeDiff);
    texts->addWidget(_shapeChangesText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 8, 8);
    row->setSpacing(8);
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    row->addWidget(close, 0, Qt::AlignTop);

    connect(_state, &EditorState::syncChangesChanged, this, &SyncChangesStrip::_show);
    // The state may already hold changes from before this strip existed, and no signal would come
    // for those.
    _show();
}

void SyncChangesStrip::_show() {
    const std::optional<SyncChanges>& changes = _state->syncChanges();
    if (!changes) {
        setVisible(false);
        // Forgetting the id makes the next run fill the diff anew, even when it opens the same
        // contract.
        _diffShownFor.clear();
        return;
    }
    setAlertText(_changesText, changes->richText());
    // A running check takes precedence over results already held. With neither, the text is empty
    // and setAlertText hides the label.
    setAlertText(_examplesText,
                 _state->checkingExamples()
                     ? QStringLiteral("Conferindo os exemplos dos contratos atualizados\u2026")
                     : (_state->syncExamples() ? _state->syncExamples()->richText() : QString()));

    const auto change = _state->shownChange();
    // This method runs on each signal from the state, whatever changed. Filling the diff again for
    // the same contract would reset the reader's scroll position and selection, so it is done only
    // when the id differs.
    if (change && _diffShownFor != change->second.id) {
        const auto& [before, after] = *change;
        _shapeDiff->setChange(
            after.name, ExampleChecker::requestShape(before), ExampleChecker::requestShape(after),
            ExampleChecker::responseShape(before), ExampleChecker::responseShape(after));
        _shapeChangesText->setText(ContractChanges::between(before, after).listText());
        _diffShownFor = after.id;
    }
    if (!change) {
        // Once no change is shown, opening the same contract again must count as new, so its diff
        // is built from the shapes of that moment.
        _diffShownFor.clear();
    }
    _shapeDiff->setVisible(change.has_value());
    // The shapes can differ without the list having anything to say; the label then hides instead
    // of leaving an empty line under the diff.
    _shapeChangesText->setVisible(change.has_value() && !_shapeChangesText->text().isEmpty());
    setVisible(true);
}

}  // namespace ixo
