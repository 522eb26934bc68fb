/*
 * Shows one contract: its name and path stay in place above a scrolling column with the request
 * shape, the response shape and the examples, each example marked when it does not fit the shapes.
 * setContract() and setReadOnly() store what they are given and pass through _render(), which
 * brings the widgets in line with the members. Example rows are the costly part, so _render() has
 * them rebuilt when the shapes or the list of examples differ from those last shown. Search
 * matches are numbered through both shape boxes as one sequence. The view changes no contract
 * itself: its buttons copy text or emit signals for the owner to act on.
 */
#include "widgets/contract_detail_view.h"

#include "widgets/shape_box.h"

#include "shapes/example_checker.h"

#include "button.h"
#include "icon_button.h"
#include "icons.h"
#include "spinner.h"
#include "tab_order.h"
#include "text_style.h"
#include "theme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace ixo {

namespace {

// Stands in the status tag of an example that has no status code.
const QString kDash = QStringLiteral("\u2014");

// `what` names what it copies for a screen reader: the three look alike.
ui::IconButton* copyButton(const QString& objectName, const QString& what) {
    auto* button = new ui::IconButton(QStringLiteral("content_copy"), QStringLiteral("Copiar"));
    button->setObjectName(objectName);
    button->setAccessibleName(QStringLiteral("Copiar ") + what);
    button->setIconSize(QSize(16, 16));
    return button;
}

// A line of text with its copy button at the right.
QHBoxLayout* labelRow(QWidget* text, QWidget* copy) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // The text takes all the spare width, which keeps the button at the right edge.
    row->addWidget(text, 1);
    row->addWidget(copy, 0, Qt::AlignVCenter);
    return row;
}

QLabel* shapeLabel(const QString& text) {
    return ui::makeLabel(text, ui::TextStyle::BodySmall, ui::TextTone::Dim);
}

// Differences listed in a tag's tooltip; the expanding line lists them all.
constexpr int kTooltipLines = 12;

// The tag beside the status of an example that does not fit its shapes: it
// shows and hides the line that lists the differences.
QToolButton* fitTag(const ExampleChecker::Fit& fit) {
    auto* tag = new QToolButton;
    tag->setObjectName(QStringLiteral("exampleFitTag"));
    tag->setText(QStringLiteral("não confere"));
    tag->setIcon(ui::icon(QStringLiteral("warning_amber"), ui::Theme::colors().error));
    tag->setIconSize(QSize(14, 14));
    tag->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tag->setAutoRaise(true);
    tag->setCheckable(true);
    tag->setCursor(Qt::PointingHandCursor);
    ui::setTextStyle(tag, ui::TextStyle::BodySmall, ui::TextTone::Error);
    // The singular needs its own wording, as Portuguese changes the noun: "1 diferença", "2
    // diferenças".
    const qsizetype count = fit.count();
    tag->setAccessibleName(
        count == 1 ? QStringLiteral("Não confere com o shape: 1 diferença")
                   : QStringLiteral("Não confere com o shape: %1 diferenças").arg(count));
    QStringList lines = fit.lines();
    if (lines.size() > kTooltipLines) {
        // Worked out before the list is cut: of 15 lines the first 12 stay and the added one says
        // "mais 3".
        const qsizetype more = lines.size() - kTooltipLines;
        lines.resize(kTooltipLines);
        lines.append(QStringLiteral("… (clique para ver todas: mais %1)").arg(more));
    }
    tag->setToolTip(lines.join(QLatin1Char('\n')));
    return tag;
}

// A shaded panel around one example row.
class ExampleRow : public QFrame {
public:
    // The row declares no signals of its own; the view hands it the two actions its buttons run.
    // Both must be set, as calling an empty std::function throws.
    ExampleRow(const ContractExample& example, const ExampleChecker::Fit& fit,
               std::function<void()> edit, std::function<void()> remove)
        : _edit(std::move(edit)), _remove(std::move(remove)) {
        setObjectName(QStringLiteral("exampleRow"));
        setProperty("exampleId", example.id);
        const QString status = example.statusCode ? QString::number(*example.statusCode) : kDash;
        // A screen reader says the row as it reads: name and status.
        setAccessibleName(example.name + QStringLiteral(", ") + status);

        QLabel* tag = ui::makeLabel(status, ui::TextStyle::LabelSmall);
        tag->setObjectName(QStringLiteral("exampleStatusTag"));
        tag->setAlignment(Qt::AlignCenter);
        tag->setMinimumWidth(44);
        tag->setContentsMargins(8, 3, 8, 3);
        // A label leaves its background unpainted by default; with this on, it is filled with the
        // Window colour set below.
        tag->setAutoFillBackground(true);
        QPalette palette = tag->palette();
        palette.setColor(QPalette::Window, ui::Theme::colors().surfaceContainerHighest);
        tag->setPalette(palette);

        QLabel* name = ui::makeLabel(example.name, ui::TextStyle::Body);
        name->setObjectName(QStringLiteral("exampleName"));
        // The width a long name asks for is ignored, so it cannot push the buttons out of the row;
        // the name gets what the stretch below leaves it.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

        auto* editButton =
            new ui::IconButton(QStringLiteral("mode_edit_outline"), QStringLiteral("Editar"));
        editButton->setObjectName(QStringLiteral("editExampleButton"));
        // With the example's name in it, a screen reader can tell this button from the same one in
        // the other rows.
        editButton->setAccessibleName(QStringLiteral("Editar ") + example.name);
        auto* deleteButton =
            new ui::IconButton(QStringLiteral("delete_outline"), QStringLiteral("Excluir"));
        deleteButton->setObjectName(QStringLiteral("deleteExampleButton"));
        deleteButton->setAccessibleName(QStringLiteral("Excluir ") + example.name);
        deleteButton->setColor(ui::Theme::colors().error);

        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(tag);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 6, 6, 6);
        column->setSpacing(4);
        column->addLayout(row);
        // Added before the name, so the tag sits between status and name. A row whose fit does not
        // differ gets neither the tag nor the hidden line.
        if (fit.differs()) {
            QToolButton* fitButton = fitTag(fit);
            row->addWidget(fitButton);
            QLabel* differences = ui::makeLabel(fit.lines().join(QLatin1Char('\n')),
                                                ui::TextStyle::BodySmall, ui::TextTone::Dim);
            differences->setObjectName(QStringLiteral("exampleDifferences"));
            // Paths and words from an example may hold "<" or "&"; left to guess, QLabel could
            // take them for rich text.
            differences->setTextFormat(Qt::PlainText);
            differences->setTextInteractionFlags(Qt::TextSelectableByMouse);
            QFont mono(QStringLiteral("monospace"));
            mono.setStyleHint(QFont::Monospace);
            mono.setPixelSize(12);
            differences->setFont(mono);
            differences->setWordWrap(true);
            differences->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            // Hidden to agree with the tag, which starts unchecked; from here on the tag's checked
            // state is passed straight to setVisible().
            differences->hide();
            column->addWidget(differences);
            QObject::connect(fitButton, &QAbstractButton::toggled, differences,
                             &QWidget::setVisible);
        }
        row->addWidget(name, 1);
        row->addWidget(editButton);
        row->addWidget(deleteButton);

        QObject::connect(editButton, &QAbstractButton::clicked, this, [this] { _edit(); });
        QObject::connect(deleteButton, &QAbstractButton::clicked, this, [this] { _remove(); });
    }

protected:
    // Replaces the frame's own painting with a rounded panel; the labels and buttons are child
    // widgets and are drawn over it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, ui::Theme::colors().surfaceContainer);
    }

private:
    std::function<void()> _edit;
    std::function<void()> _remove;
};

}  // namespace

// Members are initialised in the order the class declares them, so _exampleRows must be declared
// before _exampleRowsLayout, which is installed on it. The widgets start without a parent and get
// one when the layout they are in is installed.
ContractDetailView::ContractDetailView(QWidget* parent)
    : QWidget(parent),
      _title(ui::makeLabel({}, ui::TextStyle::Title)),
      _path(ui::makeLabel({}, ui::TextStyle::Body, ui::TextTone::Dim)),
      _copyPath(copyButton(QStringLiteral("copyPathButton"), QStringLiteral("caminho"))),
      _copyRequest(
          copyButton(QStringLiteral("copyRequestShapeButton"), QStringLiteral("Request shape"))),
      _copyResponse(
          copyButton(QStringLiteral("copyResponseShapeButton"), QStringLiteral("Response shape"))),
      _requestShape(new ShapeBox),
      _responseShape(new ShapeBox),
      _examplesLoading(new ui::Spinner),
      _noExamples(ui::makeLabel(QStringLiteral("Nenhum exemplo salvo ainda."), ui::TextStyle::Body,
                                ui::TextTone::Dim)),
      _exampleRows(new QWidget),
      _exampleRowsLayout(new QVBoxLayout(_exampleRows)) {
    setObjectName(QStringLiteral("contractDetailView"));
    _connectCopyButtons();
    // The header stays in place while the column below scrolls.
    QHBoxLayout* header = _buildHeader();
    _buildPath();
    QScrollArea* column = _buildColumn();
    _column = column;

    // The builders have by now filled _edit, _remove, _addExample and _column, which _render() and
    // setMatches() use without a null check.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 12, 0);
    layout->setSpacing(6);
    layout->addLayout(header);
    layout->addLayout(labelRow(_path, _copyPath));
    layout->addWidget(column, 1);
}

// `current` counts through the request's matches and then the response's. With 3 in the request
// and 2 in the response, 4 is the second match of the response; 7 is brought down to 4. A negative
// value, or no match at all, selects none.
void ContractDetailView::setMatches(const QString& needle, int current) {
    // Both needles go in first, as the counts below depend on them.
    _requestShape->setNeedle(needle);
    _responseShape->setNeedle(needle);
    const int inRequest = _requestShape->matchCount();
    const int count = matchCount();
    if (current >= count) {
        current = count - 1;
    }
    ShapeBox* box = current < 0 ? nullptr : current < inRequest ? _requestShape : _responseShape;
    const int inBox = box == _responseShape ? current - inRequest : current;
    if (box && box->currentMatch() == inBox) {
        return;  // there already: a render leaves the scrolling to the user
    }
    // One box gets the index and the other -1. currentMatch() asks the request box first, so an
    // index left there would hide the one in the response box.
    _requestShape->setCurrentMatch(box == _requestShape ? inBox : -1);
    _responseShape->setCurrentMatch(box == _responseShape ? inBox : -1);
    if (box) {
        // Brings the box as a whole into view, with 24 pixels to spare above and below; it knows
        // nothing of where the match lies inside.
        _column->ensureWidgetVisible(box, 0, 24);
    }
}

int ContractDetailView::matchCount() const {
    return _requestShape->matchCount() + _responseShape->matchCount();
}

// The reverse of the numbering in setMatches(): with 3 matches in the request, index 1 of the
// response box comes back as 4. -1 means that no match is current.
int ContractDetailView::currentMatch() const {
    if (_requestShape->currentMatch() >= 0) {
        return _requestShape->currentMatch();
    }
    if (_responseShape->currentMatch() >= 0) {
        return _requestShape->matchCount() + _responseShape->currentMatch();
    }
    return -1;
}

// Each copies the text exactly as stored.
void ContractDetailView::_connectCopyButtons() {
    // `field` is a pointer to a member of Contract, generic because the members differ in type;
    // each must test as a bool and give its text through "*". The contract is read at the click,
    // so connecting once is enough for every contract shown later. The cast is unchecked: pass
    // buttons only.
    const auto copies = [this](QWidget* button, auto field) {
        connect(static_cast<QAbstractButton*>(button), &QAbstractButton::clicked, this,
                [this, field] {
                    // With nothing stored, the clipboard keeps what it had.
                    if (const auto& text = _contract.*field) {
                        QGuiApplication::clipboard()->setText(*text);
                    }
                });
    };
    copies(_copyPath, &Contract::pathOrOperation);
    copies(_copyRequest, &Contract::requestShape);
    copies(_copyResponse, &Contract::responseShape);
}

// The name, with edit, history and delete at its right.
QHBoxLayout* ContractDetailView::_buildHeader() {
    QFont titleFont = _title->font();
    titleFont.setBold(true);
    _title->setFont(titleFont);
    _title->setObjectName(QStringLiteral("contractTitle"));
    _title->setWordWrap(true);
    // Ignoring the width the name asks for lets a long title wrap instead of widening the view.
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* edit = _edit =
        new ui::IconButton(QStringLiteral("mode_edit_outline"), QStringLiteral("Editar (F2)"));
    edit->setObjectName(QStringLiteral("editContractButton"));
    edit->setAccessibleName(QStringLiteral("Editar"));  // the tooltip adds the key
    auto* remove = _remove =
        new ui::IconButton(QStringLiteral("delete_outline"), QStringLiteral("Excluir"));
    remove->setObjectName(QStringLiteral("deleteContractButton"));
    remove->setColor(ui::Theme::colors().error);
    // Not kept in a member, unlike edit and delete: read-only mode leaves the history within
    // reach.
    auto* history = new ui::IconButton(QStringLiteral("history"), QStringLiteral("Histórico"));
    history->setObjectName(QStringLiteral("historyButton"));
    connect(history, &QAbstractButton::clicked, this, [this] { emit historyRequested(); });
    connect(edit, &QAbstractButton::clicked, this, [this] { emit editRequested(); });
    connect(remove, &QAbstractButton::clicked, this, [this] { emit deleteRequested(); });
    auto* header = new QHBoxLayout;
    header->setSpacing(4);
    header->addWidget(_title, 1);
    header->addWidget(edit);
    header->addWidget(history);
    header->addWidget(remove);
    return header;
}

// The path or operation, in a monospace font, selectable.
void ContractDetailView::_buildPath() {
    QFont mono(QStringLiteral("monospace"));
    // Where no family has this name, the hint asks Qt for a fixed-pitch font in its place.
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(13);
    _path->setFont(mono);
    _path->setObjectName(QStringLiteral("contractPathText"));
    _path->setWordWrap(true);
    _path->setTextInteractionFlags(Qt::TextSelectableByMouse);
}

// "Exemplos", with "Adicionar" at the right.
QHBoxLayout* ContractDetailView::_buildExamplesHeading() {
    QLabel* examplesHeading = ui::makeLabel(QStringLiteral("Exemplos"), ui::TextStyle::Label);
    examplesHeading->setObjectName(QStringLiteral("examplesHeading"));
    // Kept in a member because read-only mode disables it and the rows' Tab order starts from it.
    _addExample = new ui::Button(QStringLiteral("Adicionar"), ui::Button::Kind::Text);
    _addExample->setObjectName(QStringLiteral("addExampleButton"));
    _addExample->setIconName(QStringLiteral("add"));
    connect(_addExample, &QAbstractButton::clicked, this,
            [this] { emit createExampleRequested(); });
    auto* examplesRow = new QHBoxLayout;
    examplesRow->addWidget(examplesHeading);
    examplesRow->addStretch(1);
    examplesRow->addWidget(_addExample);
    return examplesRow;
}

// The scrolling column under the header: the two shapes, then the examples.
QScrollArea* ContractDetailView::_buildColumn() {
    _requestShape->setObjectName(QStringLiteral("requestShapeBox"));
    _requestShape->setAccessibleName(QStringLiteral("Request shape"));
    _responseShape->setObjectName(QStringLiteral("responseShapeBox"));
    _responseShape->setAccessibleName(QStringLiteral("Response shape"));
    QHBoxLayout* examplesRow = _buildExamplesHeading();

    _examplesLoading->setObjectName(QStringLiteral("examplesLoadingIndicator"));
    _noExamples->setObjectName(QStringLiteral("noExamplesText"));
    _exampleRows->setObjectName(QStringLiteral("exampleRows"));
    _exampleRowsLayout->setContentsMargins(0, 0, 0, 0);
    _exampleRowsLayout->setSpacing(8);

    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("contractDetailColumn"));
    auto* columnLayout = new QVBoxLayout(column);
    // The 12 at the right add to the view's own 12, so the shapes end 24 from the edge, as they
    // start 24 from the left, while no scroll bar takes room.
    columnLayout->setContentsMargins(0, 8, 12, 16);
    columnLayout->setSpacing(6);
    columnLayout->addLayout(labelRow(shapeLabel(QStringLiteral("Request shape")), _copyRequest));
    columnLayout->addWidget(_requestShape);
    columnLayout->addSpacing(10);
    columnLayout->addLayout(labelRow(shapeLabel(QStringLiteral("Response shape")), _copyResponse));
    columnLayout->addWidget(_responseShape);
    columnLayout->addSpacing(16);
    columnLayout->addLayout(examplesRow);
    // Spinner, empty text and rows share this place; _render() shows exactly one of the three.
    columnLayout->addWidget(_examplesLoading, 0, Qt::AlignHCenter);
    columnLayout->addWidget(_noExamples);
    columnLayout->addWidget(_exampleRows);
    // Takes up the spare height, so a short contract stays at the top.
    columnLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("contractDetailScroll"));
    scroll->setAccessibleName(QStringLiteral("Detalhes do contrato"));
    // The column needs its layout before this call, or it would not show up. The scroll area owns
    // it afterwards.
    scroll->setWidget(column);
    // The column follows the width of the viewport. With the horizontal bar off, anything wider
    // would be cut, which is why long texts wrap or ignore their width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

void ContractDetailView::setContract(Contract contract, QList<ContractExample> examples,
                                     bool loadingExamples) {
    _contract = std::move(contract);
    _examples = std::move(examples);
    _loadingExamples = loadingExamples;
    _render();
}

// Can be run at any time after construction, and again with nothing changed: the rows are then
// left alone, and so are the difference lines the user has opened.
void ContractDetailView::_render() {
    _title->setText(_contract.name);
    _path->setVisible(_contract.pathOrOperation.has_value());
    _copyPath->setVisible(_contract.pathOrOperation.has_value());
    // An empty shape keeps its box and loses just the copy button, while a missing path hides its
    // text as well.
    _copyRequest->setVisible(!_contract.requestShape.isEmpty());
    _copyResponse->setVisible(!_contract.responseShape.isEmpty());
    _path->setText(_contract.pathOrOperation.value_or(QString()));
    _requestShape->setShape(_contract.requestShape);
    _responseShape->setShape(_contract.responseShape);

    // The examples are checked against the shapes shown: new shapes mark
    // the rows anew.
    QByteArray requestShape = ExampleChecker::requestShape(_contract);
    QByteArray responseShape = ExampleChecker::responseShape(_contract);
    // Before the first build the remembered shapes are empty and would equal those of a contract
    // without shapes; _rowsBuilt makes that first time count as new.
    const bool newShapes = requestShape != _checkedRequestShape ||
                           responseShape != _checkedResponseShape || !_rowsBuilt;
    if (newShapes) {
        _checkedRequestShape = std::move(requestShape);
        _checkedResponseShape = std::move(responseShape);
    }
    // Compares storage, not contents: an equal list with storage of its own rebuilds the rows.
    // _shownExamples keeps its storage alive, so another list cannot turn up at the same address
    // and pass for it.
    if (newShapes || !_rowsBuilt || !_examples.isSharedWith(_shownExamples) ||
        _examples.size() != _shownExamples.size()) {
        _rebuildExampleRows();
    }
    _examplesLoading->setVisible(_loadingExamples);
    _noExamples->setText(_readOnly ? QStringLiteral("Os exemplos não ficam no histórico: voltam "
                                                    "quando o backend responder.")
                                   : QStringLiteral("Nenhum exemplo salvo ainda."));
    _noExamples->setVisible(!_loadingExamples && _examples.isEmpty());
    _exampleRows->setVisible(!_loadingExamples && !_examples.isEmpty());
    _edit->setEnabled(!_readOnly);
    _remove->setEnabled(!_readOnly);
    _addExample->setEnabled(!_readOnly);
    // Runs at each render, as rebuilt rows start enabled. Buttons are picked by the object names
    // ExampleRow gives them, so a name changed there must change here. The "não confere" tag is a
    // button too and stays enabled, so differences can be read in read-only mode.
    for (QAbstractButton* button : _exampleRows->findChildren<QAbstractButton*>()) {
        if (button->objectName() == QLatin1String("editExampleButton") ||
            button->objectName() == QLatin1String("deleteExampleButton")) {
            button->setEnabled(!_readOnly);
        }
    }
}

void ContractDetailView::setReadOnly(bool readOnly) {
    // The new value is stored before _render() reads it, and setting the same mode again does
    // nothing.
    if (std::exchange(_readOnly, readOnly) != readOnly) {
        _render();
    }
}

void ContractDetailView::_rebuildExampleRows() {
    // Rows go later: the click that led here may still be running in one.
    while (QLayoutItem* item = _exampleRowsLayout->takeAt(0)) {
        if (QWidget* row = item->widget()) {
            // Deletion waits for the event loop; until then the old row would still be seen among
            // the new ones.
            row->hide();
            row->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting it does not delete the widget
        // it held.
        delete item;
    }
    // Reading the shapes takes a while when they are large: only for
    // examples to check against them.
    const ExampleChecker checker =
        _examples.isEmpty() ? ExampleChecker() : ExampleChecker(_contract);
    QList<QWidget*> rows;
    // Without as_const the loop would detach a list still shared with the caller, and the same
    // list passed again would no longer count as shared and would rebuild every row.
    for (const ContractExample& example : std::as_const(_examples)) {
        // Each action holds its own copy of the example, so a click still has it after _examples
        // has been replaced.
        auto* row = new ExampleRow(
            example, checker.check(example),
            [this, example] { emit editExampleRequested(example); },
            [this, example] { emit deleteExampleRequested(example); });
        _exampleRowsLayout->addWidget(row);
        rows.append(row);
    }
    // Rows made now would come last for Tab; they read under their heading.
    ui::placeTabsAfter(_addExample, rows);
    // Remembered once the rows exist: the next _render() measures its list against this one.
    _shownExamples = _examples;
    _rowsBuilt = true;
}

}  // namespace ixo
