// The contract list on its own: its model applying one edit as one change,
// the view keeping its place through it, rows that show a whole name or the
// sign that it goes on, and the filter that also looks inside the shapes.

#include "item_models/contract_filter_model.h"
#include "item_models/contract_list_model.h"
#include "search/search_text.h"
#include "widgets/contract_list_view.h"
#include "widgets/contract_row_delegate.h"

#include "text_style.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <optional>

using namespace ixo;

// A test's data table holds its cells by metatype, so a type used with addColumn() and QFETCH()
// has to be known to QMetaType. The macro specializes a Qt template and so stands at global scope,
// outside the unnamed namespace below. The enum Edit gets the same treatment further down, once it
// is defined.
Q_DECLARE_METATYPE(QList<ixo::Contract>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Every text of its own, as an answer decodes them.
Contract contract(const QString& id, const QString& name,
                  std::optional<QString> path = std::nullopt) {
    // Built from a pointer and a length, a QString copies the characters, so no contract shares
    // its buffer with a literal or with another contract. A comparison that passes here therefore
    // passes on the text and not on a shared buffer.
    Contract c;
    c.id = QString(id.constData(), id.size());
    c.name = QString(name.constData(), name.size());
    // With a project of its own the contract carries no "comum" badge. Tests that want that badge
    // reset this field afterwards. A path left out stays nullopt, which is not the same as an
    // empty path.
    c.projectId = QStringLiteral("p-1");
    if (path) {
        c.pathOrOperation = QString(path->constData(), path->size());
    }
    return c;
}

// The id stays as it was, so the result is the same contract after an edit: selection and rowOf(),
// which go by id, still find it. The new name is copied into a buffer of its own.
Contract renamed(const Contract& c, const QString& name) {
    Contract edited = c;
    edited.name = QString(name.constData(), name.size());
    return edited;
}

// The first words "Listar", "Query" and "Excluir" each stand in one row alone, in neither the
// names nor the paths of the others. oneEditIsOneChange() relies on this: once such a row is
// renamed or deleted, its word must find nothing. Row 3 has no path, which covers the missing
// value too. A change to these texts has to keep the words unique.
QList<Contract> fiveContracts() {
    return {
        contract(QStringLiteral("c-0"), QStringLiteral("Listar pedidos"),
                 QStringLiteral("GET /v1/pedidos")),
        contract(QStringLiteral("c-1"), QStringLiteral("Criar pedido"),
                 QStringLiteral("POST /v1/pedidos")),
        contract(QStringLiteral("c-2"), QStringLiteral("Query.orders"), QStringLiteral("orders")),
        contract(QStringLiteral("c-3"), QStringLiteral("getDomains")),
        contract(QStringLiteral("c-4"), QStringLiteral("Excluir pedido"),
                 QStringLiteral("DELETE /v1/pedidos/{id}"))};
}

// The model's signals about its rows, in order.
class RowSignals : public QObject {
public:
    // The recorder is the context object of its connections, so they end with it. Declare it after
    // the model and after any setup whose signals should not count: what was emitted before its
    // construction is not in the list. Emitter and recorder live in one thread, so the lambdas run
    // during the emission and the list keeps the signals' order.
    explicit RowSignals(const QAbstractItemModel* model) {
        connect(model, &QAbstractItemModel::modelReset, this,
                [this] { seen.append(QStringLiteral("reset")); });
        connect(model, &QAbstractItemModel::layoutChanged, this,
                [this] { seen.append(QStringLiteral("layout")); });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) {
                    // Both ends are inclusive, as Qt gives them: one row appended to five reads
                    // "inserted 5-5".
                    seen.append(QStringLiteral("inserted %1-%2").arg(first).arg(last));
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex&, int first, int last) {
                    seen.append(QStringLiteral("removed %1-%2").arg(first).arg(last));
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                    QString what = QStringLiteral("changed %1-%2").arg(from.row()).arg(to.row());
                    // An empty role list means in Qt that anything about the rows may have
                    // changed, and it leaves the text bare, as in "changed 2-2" for a rename. The
                    // selected role alone adds " selected". Any other list reads " some roles",
                    // which no expectation here contains, so a signal with unexpected roles fails
                    // the comparison.
                    if (roles == QList<int>{ContractListModel::SelectedRole}) {
                        what += QStringLiteral(" selected");
                    } else if (!roles.isEmpty()) {
                        what += QStringLiteral(" some roles");
                    }
                    seen.append(what);
                });
    }

    QStringList seen;
};

// What happens to one row of the list in viewKeepsItsPlaceThroughAnEdit().
enum class Edit { Rename, Append, Delete };

// Whether the list view has placed its last row within its scroll range.
bool laidOut(QListView* view) {
    // An empty list has no last row to ask about and counts as laid out; otherwise a wait on it
    // would run into its timeout.
    if (view->model()->rowCount() == 0) {
        return true;
    }
    const QScrollBar* bar = view->verticalScrollBar();
    // visualRect() answers in viewport coordinates, so the bar's value is added to get the place
    // in the whole content, which takes the bar to count pixels. Content 1000 high in a viewport
    // of 300 gives a maximum of 700. Scrolled to 200, the last row's bottom is 799, and 799 + 1 +
    // 200 = 1000 does not exceed 700 + 300. While the range is still too short for the rows, the
    // sum exceeds it and the caller goes on waiting.
    const QRect last = view->visualRect(view->model()->index(view->model()->rowCount() - 1, 0));
    return last.isValid() &&
           last.bottom() + 1 + bar->value() <= bar->maximum() + view->viewport()->height();
}

// The id is read from the list's current index, the row the keyboard stands on, and not from the
// model's selected id. The two differ while a key walk has not come to rest. Without a current row
// the result is an empty string, which equals no id used here.
QString currentId(const ContractListView& view) {
    const QModelIndex current = view.listView()->currentIndex();
    return current.isValid() ? current.data(ContractListModel::ContractRole).value<Contract>().id
                             : QString();
}

// One row painted by the list's delegate, as the list paints it, on a
// transparent image 40 pixels taller than the row.
QImage paintRow(const ContractListView& view, int row) {
    QListView* list = view.listView();
    QStyleOptionViewItem option;
    // initFrom() takes font, palette, state and rectangle from the viewport. sizeHint() below is
    // asked while the option still has the viewport's rectangle, so the delegate can measure for
    // the real column width. The rectangle becomes the row's own at the origin after that, and the
    // two steps must stay in this order.
    option.initFrom(list->viewport());
    option.widget = list;
    // A pointer that happens to rest on the test window must not change the picture, since images
    // painted one after the other are compared pixel by pixel.
    option.state &= ~QStyle::State_MouseOver;
    const QModelIndex index = list->model()->index(row, 0);
    const QSize size = view.delegate()->sizeHint(option, index);
    option.rect = QRect(QPoint(0, 0), size);
    // The extra 40 pixels catch paint that runs below the row. Callers subtract the same 40 to get
    // the row's height, so the number has to change in all of them together.
    QImage image(size.width(), size.height() + 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Cleared to transparent, an alpha other than zero means
    // that the delegate painted there, which is what paintedBetween() and the check below the row
    // read.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.delegate()->paint(&painter, option, index);
    // The painter has to let go of the image before the image is returned; an active painter may
    // not have its device moved away under it.
    painter.end();
    return image;
}

// What the list's delegate paints for a row, where the view paints it.
ContractRowDelegate::RowLayout rowLayoutOf(const ContractListView& view, int row) {
    // Unlike paintRow(), this takes the rectangle the view gives the row, so the boxes in the
    // layout are in viewport coordinates and can be compared with visualRect(). The list has to be
    // laid out first, or that rectangle is not the final one.
    QListView* list = view.listView();
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    const QModelIndex index = list->model()->index(row, 0);
    option.rect = list->visualRect(index);
    return view.delegate()->rowLayout(option, index);
}

Contract withShapes(const QString& id, const QString& name, const QString& path,
                    std::optional<QString> request, std::optional<QString> response) {
    // A shape can be missing (nullopt) or present and empty (QString()), and both are passed on as
    // given. shapedContracts() uses both, so the search meets each of them.
    Contract c = contract(id, name, path);
    c.requestShape = request;
    c.responseShape = response;
    return c;
}

// A JSON shape of about `bytes` characters that holds `last` at its end.
QString bigShape(qsizetype bytes, const QString& last) {
    // The length is checked before each entry is added, so the text ends up a little longer than
    // asked: the last entry and the closing key come on top. An entry such as "campo_0" adds 33
    // characters, and 300'000 characters take more than 8,000 entries. The added text is ASCII, so
    // here a character is also a byte of UTF-8.
    QString text = QStringLiteral("{\n");
    for (int i = 0; text.size() < bytes; ++i) {
        text += QStringLiteral("  \"campo_%1\": {\"type\": \"string\"},\n").arg(i);
    }
    return text + QStringLiteral("  \"") + last + QStringLiteral("\": null\n}");
}

// Contracts to filter inside their shapes.
QList<Contract> shapedContracts() {
    // Each contract serves some of the filter's cases. "orderId" stands in the request of c-1 and,
    // in capitals and outside any JSON, in the response of c-2. c-3 has its word at the end of a
    // long response. c-4 stores its "é" as a letter and a combining accent but its "ã" as one
    // character, and its path holds a brace. Changing one text can change the expected rows of
    // several cases.
    return {
        withShapes(QStringLiteral("c-1"), QStringLiteral("Listar pedidos"),
                   QStringLiteral("GET /v1/pedidos"),
                   QStringLiteral("{\n  \"orderId\": \"ID!\"\n}"),
                   QStringLiteral("{\"preço\": 10, \"moeda\": \"BRL\"}")),
        withShapes(QStringLiteral("c-2"), QStringLiteral("Criar pedido"),
                   QStringLiteral("POST /v1/pedidos"), std::nullopt,
                   QStringLiteral("not JSON: ORDERID comes back")),
        withShapes(QStringLiteral("c-3"), QStringLiteral("Query.orders"), QStringLiteral("orders"),
                   QString(), bigShape(300'000, QStringLiteral("fimDoTexto"))),
        withShapes(QStringLiteral("c-4"), QStringLiteral("Excluir cupom"),
                   QStringLiteral("DELETE /v1/cupons/{id}"),
                   QStringLiteral("{\"cafe\u0301\": \"Cafe\u0301 com p\u00e3o\"}"), std::nullopt),
    };
}

// The ids the view shows and where each matched: "c-1 request".
QStringList shownMatches(const ContractListView& view) {
    // The role's number is the index into this list, so the order must follow the values of
    // ShapeMatchRole: 0 for no match, 1 for the name or the path, 2 for the request, 3 for the
    // response. A new value in the role needs an entry here, or the lookup runs past the end.
    static const QStringList where{QStringLiteral("none"), QStringLiteral("name"),
                                   QStringLiteral("request"), QStringLiteral("response")};
    QStringList shown;
    // The rows are read from the model the list shows, the filter, so their order and number are
    // what the user sees. No painting or layout is involved, and this works on a view that was not
    // shown.
    const QAbstractItemModel* model = view.listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        shown.append(index.data(ContractListModel::ContractRole).value<Contract>().id +
                     QLatin1Char(' ') +
                     where[index.data(ContractListModel::ShapeMatchRole).toInt()]);
    }
    return shown;
}

QString countText(const ContractListView& view) {
    // A hidden label reads as an empty string, the same as no count at all. isVisible() is also
    // false while the window itself is hidden, so this tells something only for a view that has
    // been shown.
    const auto* count = view.findChild<QLabel*>(QStringLiteral("contractFilterCount"));
    return count && count->isVisible() ? count->text() : QString();
}

// Whether any pixel of the rows [top, bottom) of an image is painted.
bool paintedBetween(const QImage& image, int top, int bottom) {
    // The range is clamped to the image, so callers may compute bounds that reach beyond it. An
    // empty range, or one wholly outside, yields false: "nothing painted".
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// Edit lives in the unnamed namespace and must be defined before the macro names it, so the line
// stands here and not with the other two at the top.
Q_DECLARE_METATYPE(Edit)

class ContractListTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus "_data" and runs the test once per
    // row the latter adds. Renaming one of the two alone leaves the test's QFETCH() without a
    // table to read from.
    void oneEditIsOneChange_data();
    void oneEditIsOneChange();
    void selectionRepaintsEveryRowOfItsId_data();
    void selectionRepaintsEveryRowOfItsId();
    void viewKeepsItsPlaceThroughAnEdit_data();
    void viewKeepsItsPlaceThroughAnEdit();
    void keyWalkGoesOnThroughAnEditOfAnotherRow();
    void nameWrapsOrEndsWithAnEllipsis_data();
    void nameWrapsOrEndsWithAnEllipsis();
    void rowPaintsItsCutNameAsTheEllipsis_data();
    void rowPaintsItsCutNameAsTheEllipsis();
    void rowTellsItsWholeName();
    void rowReadsAsItShows_data();
    void rowReadsAsItShows();
    void shapeSearchFindsWhatFoldingFinds_data();
    void shapeSearchFindsWhatFoldingFinds();
    void filterLooksInsideShapes_data();
    void filterLooksInsideShapes();
    void shapeMatchShowsItsExcerpt_data();
    void shapeMatchShowsItsExcerpt();
    void excerptShowsTheWholeMatchInTheColumn_data();
    void excerptShowsTheWholeMatchInTheColumn();
    void shapeMatchRowIsOneLineTaller();
    void pathIsCutAroundItsMatch_data();
    void pathIsCutAroundItsMatch();
    void listReplacedWhileTyping();
    void longListIsSearchedWhole();
    void nameIsCutAroundItsMatch();
    void namesStayReadableBesideTheirBadges_data();
    void namesStayReadableBesideTheirBadges();
    void rowPaintsItsNameAndItsMatch_data();
    void rowPaintsItsNameAndItsMatch();
};

void ContractListTest::oneEditIsOneChange_data() {
    QTest::addColumn<QList<Contract>>("shown");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("row");
    // The texts are in RowSignals' wording, and the whole list is compared. A second signal, a
    // reset or a layout change beside the expected one fails the test.
    QTest::addColumn<QStringList>("expected");
    // A text that no row's search key holds any more.
    QTest::addColumn<QString>("gone");

    const QList<Contract> five = fiveContracts();
    // Row 2 is "Query.orders" with the path "orders". Renamed to "Editado" it is still found by
    // its path, but "query" stood in its name alone and must find nothing.
    QTest::newRow("one edited in the middle")
        << five << Edit::Rename << 2 << QStringList{"changed 2-2"} << QStringLiteral("query");
    QTest::newRow("the first edited")
        << five << Edit::Rename << 0 << QStringList{"changed 0-0"} << QStringLiteral("listar");
    QTest::newRow("the last edited")
        << five << Edit::Rename << 4 << QStringList{"changed 4-4"} << QStringLiteral("excluir");
    // For a creation the row is the index the new contract gets, which is the old length: 5 after
    // five contracts, 0 in an empty list. Nothing disappears, so there is no text to look for
    // afterwards.
    QTest::newRow("one created") << five << Edit::Append << 5 << QStringList{"inserted 5-5"}
                                 << QString();
    QTest::newRow("one created where there were none")
        << QList<Contract>{} << Edit::Append << 0 << QStringList{"inserted 0-0"} << QString();
    QTest::newRow("one deleted in the middle")
        << five << Edit::Delete << 2 << QStringList{"removed 2-2"} << QStringLiteral("query");
    QTest::newRow("the first deleted")
        << five << Edit::Delete << 0 << QStringList{"removed 0-0"} << QStringLiteral("listar");
    QTest::newRow("the last deleted")
        << five << Edit::Delete << 4 << QStringList{"removed 4-4"} << QStringLiteral("excluir");
    // Taking the only row leaves an empty model, where a leftover search key would still answer to
    // "query".
    QTest::newRow("the only one deleted") << QList<Contract>{five[2]} << Edit::Delete << 0
                                          << QStringList{"removed 0-0"} << QStringLiteral("query");
}

// Each edit the state tells changes its row alone, through the filter too,
// and the filter finds the rows by what they hold now.
void ContractListTest::oneEditIsOneChange() {
    QFETCH(QList<Contract>, shown);
    QFETCH(Edit, edit);
    QFETCH(int, row);
    QFETCH(QStringList, expected);
    QFETCH(QString, gone);

    ContractListModel model;
    model.setContracts(shown);
    // The filter is built on a model that already has its rows, and no text is set until the edit
    // is checked. At that point filter rows and model rows have the same numbers, which is why one
    // expectation serves both recorders.
    ContractFilterModel filter(&model);
    // The testers follow the models' signals and check that they keep Qt's rules, for instance
    // that an announced insertion really adds that many rows. Attached before the edit, they see
    // it happen; with the QtTest mode a broken rule fails this test.
    QAbstractItemModelTester modelTester(&model,
                                         QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester filterTester(&filter,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
    const RowSignals seen(&model);
    const RowSignals seenThroughFilter(&filter);

    // The model is handed the whole list as it stands after the edit, plus the row that differs.
    // The two must agree: for a deletion the list no longer holds the contract and the row is
    // where it used to be.
    QList<Contract> given = shown;
    if (edit == Edit::Rename) {
        given[row] = renamed(shown[row], QStringLiteral("Editado"));
        model.updateContract(given, row);
    } else if (edit == Edit::Append) {
        given.append(contract(QStringLiteral("c-9"), QStringLiteral("Novo contrato")));
        model.insertContract(given, row);
    } else {
        given.removeAt(row);
        model.removeContract(given, row);
    }
    // The signals are compared before any filter text is set, because filtering takes rows out and
    // puts them back and would add signals of its own to the second recorder.
    QCOMPARE(seen.seen, expected);
    QCOMPARE(seenThroughFilter.seen, expected);
    QCOMPARE(model.contracts(), given);

    // The filter finds every row by its name and path as they are now ...
    for (int at = 0; at < given.size(); ++at) {
        // The missing path of row 3 becomes an empty text, which filters nothing out, so that pass
        // finds the row without proving anything. The names and the other paths do narrow the
        // list.
        for (const QString& text : {given[at].name, given[at].pathOrOperation.value_or("")}) {
            filter.setFilterText(text);
            bool found = false;
            for (int shownRow = 0; shownRow < filter.rowCount(); ++shownRow) {
                // Several rows can match: "GET /v1/pedidos" is one row's path while "Criar pedido"
                // is another's name. So the filter's rows are mapped back to the model, and it is
                // enough that the wanted one is among them.
                found = found || filter.mapToSource(filter.index(shownRow, 0)).row() == at;
            }
            QVERIFY2(found, qPrintable(QStringLiteral("row %1 by \"%2\"").arg(at).arg(text)));
        }
    }
    // ... and none by what it showed before.
    if (!gone.isEmpty()) {
        // A search key kept from before the edit would still bring the row up under its old word.
        filter.setFilterText(gone);
        QCOMPARE(filter.rowCount(), 0);
    }
}

void ContractListTest::selectionRepaintsEveryRowOfItsId_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<std::optional<QString>>("from");
    QTest::addColumn<std::optional<QString>>("to");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QList<int>>("selectedRows");

    // The id "a" stands in rows 0, 2 and 4, so one change of selection touches rows that are not
    // neighbours. Ids may repeat, and a search that stops at the first hit would leave rows 2 and
    // 4 painted in their old state.
    const QStringList repeated{"a", "b", "a", "c", "a"};
    const std::optional<QString> none;
    const std::optional<QString> a = QStringLiteral("a");
    const std::optional<QString> b = QStringLiteral("b");
    QTest::newRow("none to an id that repeats")
        << repeated << none << a
        << QStringList{"changed 0-0 selected", "changed 2-2 selected", "changed 4-4 selected"}
        << QList<int>{0, 2, 4};
    // Rows 0, 2 and 4 lose the selection and row 1 gains it. The rows to repaint are thus 0, 1, 2
    // and 4, and neighbours go into one signal: "0-2" and "4-4". Row 3 has the id "c" and stays
    // out.
    QTest::newRow("an id that repeats to another")
        << repeated << a << b << QStringList{"changed 0-2 selected", "changed 4-4 selected"}
        << QList<int>{1};
    QTest::newRow("an id that repeats to none")
        << repeated << a << none
        << QStringList{"changed 0-0 selected", "changed 2-2 selected", "changed 4-4 selected"}
        << QList<int>{};
    // The new id is on no row, so the one repaint is for row 1, which loses the selection. No row
    // is selected afterwards, though an id is set.
    QTest::newRow("an id no row shows")
        << repeated << b << std::optional<QString>(QStringLiteral("z"))
        << QStringList{"changed 1-1 selected"} << QList<int>{};
    // Setting the id that is already set sends no signal, and setSelectedId() returns false; the
    // three rows stay selected.
    QTest::newRow("the same id") << repeated << a << a << QStringList{} << QList<int>{0, 2, 4};
    QTest::newRow("rows side by side") << QStringList{"a", "a", "b"} << none << a
                                       << QStringList{"changed 0-1 selected"} << QList<int>{0, 1};
}

void ContractListTest::selectionRepaintsEveryRowOfItsId() {
    QFETCH(QStringList, ids);
    QFETCH(std::optional<QString>, from);
    QFETCH(std::optional<QString>, to);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, selectedRows);

    QList<Contract> contracts;
    for (const QString& id : ids) {
        contracts.append(contract(id, QStringLiteral("Contrato ") + id));
    }
    ContractListModel model;
    model.setContracts(contracts);
    // The starting selection is set before the recorder exists, so its own signals are not among
    // those compared.
    model.setSelectedId(from);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const RowSignals seen(&model);

    // The return value tells whether the id changed, not whether a row did: changing from "b" to
    // "z" returns true although no row shows "z".
    QCOMPARE(model.setSelectedId(to), from != to);
    QCOMPARE(seen.seen, expected);
    QList<int> selected;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row).data(ContractListModel::SelectedRole).toBool()) {
            selected.append(row);
        }
    }
    QCOMPARE(selected, selectedRows);
}

void ContractListTest::viewKeepsItsPlaceThroughAnEdit_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("row");
    QTest::addColumn<qsizetype>("unmeasured");  // rows the delegate measures anew

    // Row 150 is the current one and is scrolled to the centre; rows 20 and 290 lie far above and
    // below the visible part. A rename needs one new measure. A deletion needs none, since the
    // rows that move up keep theirs.
    QTest::newRow("the current one renamed") << Edit::Rename << 150 << qsizetype(1);
    QTest::newRow("a row above renamed") << Edit::Rename << 20 << qsizetype(1);
    QTest::newRow("a row below renamed") << Edit::Rename << 290 << qsizetype(1);
    // The row is not read for a creation: the new contract goes to the end, which the test works
    // out from the list's length.
    QTest::newRow("one created") << Edit::Append << -1 << qsizetype(1);
    QTest::newRow("a row above deleted") << Edit::Delete << 20 << qsizetype(0);
    QTest::newRow("a row below deleted") << Edit::Delete << 290 << qsizetype(0);
}

void ContractListTest::viewKeepsItsPlaceThroughAnEdit() {
    QFETCH(Edit, edit);
    QFETCH(int, row);
    QFETCH(qsizetype, unmeasured);

    // Rows of one, two and three lines.
    QList<Contract> contracts;
    // The remainder by 3 picks the name's length, so neighbours differ in height. With rows of
    // equal height a list that mixed up its measures could still place everything correctly.
    for (int i = 0; i < 300; ++i) {
        const QString name = i % 3 == 0   ? QStringLiteral("Listar pedidos %1").arg(i)
                             : i % 3 == 1 ? QStringLiteral(
                                                "Consultar os pedidos de um cliente "
                                                "pelo seu código %1")
                                                .arg(i)
                                          : QStringLiteral(
                                                "Consultar os pedidos de um cliente, "
                                                "de uma loja e de um dia inteiro %1")
                                                .arg(i);
        contracts.append(contract(QStringLiteral("c-%1").arg(i), name,
                                  QStringLiteral("GET /v1/pedidos/%1").arg(i)));
    }
    const QString selected = contracts[150].id;

    ContractListView view;
    // The list's own width decides where names wrap, and a height of 400 is far too little for 300
    // rows, so there is something to scroll. Sizes can be relied on once the window is exposed,
    // hence the wait.
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QListView* list = view.listView();
    view.setContracts(contracts, selected);
    QTRY_VERIFY(laidOut(list));
    // Scrolling goes as far as the range allows, so the rows have to be laid out first; earlier
    // the range may still be too short to bring row 150 to the centre.
    list->scrollTo(list->model()->index(150, 0), QAbstractItemView::PositionAtCenter);
    QScrollBar* bar = list->verticalScrollBar();
    const int scrolled = bar->value();
    // At 0 the later check would prove little, because a list that jumped to its top would pass it
    // as well.
    QVERIFY(scrolled > 0);
    QCOMPARE(currentId(view), selected);

    QList<Contract> given = contracts;
    QString changedId;
    // The spy starts after the list was scrolled into place, so what it counts comes from the edit
    // and the layout that follows.
    const QSignalSpy moved(bar, &QScrollBar::valueChanged);
    if (edit == Edit::Rename) {
        // Renamed to two lines where there were one, or the other way round.
        const QString name = contracts[row].name.size() < 25
                                 ? QStringLiteral("Consultar os pedidos de um cliente novo")
                                 : QStringLiteral("Listar");
        given[row] = renamed(contracts[row], name);
        changedId = contracts[row].id;
        view.updateContract(given, row);
    } else if (edit == Edit::Append) {
        given.append(contract(QStringLiteral("c-new"), QStringLiteral("Novo")));
        changedId = QStringLiteral("c-new");
        // The row passed is the index of the last element, 300 here, since the list already holds
        // the new contract.
        view.insertContract(given, int(given.size()) - 1);
    } else {
        given.removeAt(row);
        view.removeContract(given, row);
    }
    // Only the rows that changed lost their measures ...
    QCOMPARE(view.delegate()->unmeasuredRows(list->viewport()->width()), unmeasured);
    // ... and once laid out again, the list shows the same place, the same
    // current row, and the changed row in its new height.
    QTRY_VERIFY(laidOut(list));
    // The place is the bar's value, a distance from the top, and not the row at the upper edge.
    // The value must end up the same, and the spy must not have counted a move: a list that jumped
    // away and came back would pass the first check but not the second.
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(moved.count(), 0);
    QCOMPARE(currentId(view), selected);
    if (!changedId.isEmpty()) {
        // The rows after it were placed by its new height.
        const int at = view.model()->rowOf(changedId);
        const QModelIndex index = list->model()->index(at, 0);
        // The last row has none after it to compare with, which is the case for the created
        // contract. QRect::bottom() is the last pixel inside the rectangle, top + height - 1, so
        // the next row begins at bottom() + 1.
        if (at + 1 < list->model()->rowCount()) {
            QCOMPARE(list->visualRect(list->model()->index(at + 1, 0)).top(),
                     list->visualRect(index).bottom() + 1);
        }
    }
}

void ContractListTest::keyWalkGoesOnThroughAnEditOfAnotherRow() {
    QList<Contract> contracts;
    for (int i = 0; i < 20; ++i) {
        contracts.append(
            contract(QStringLiteral("c-%1").arg(i), QStringLiteral("Listar pedidos %1").arg(i)));
    }
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QString chosen;
    // The view reports a choice by this signal. Setting the contracts with a selected id makes row
    // 5 current, and the key press below starts the walk from there.
    QObject::connect(&view, &ContractListView::contractChosen,
                     [&chosen](const Contract& c) { chosen = c.id; });
    view.setContracts(contracts, contracts[5].id);
    QListView* list = view.listView();
    list->setFocus();
    QCOMPARE(currentId(view), contracts[5].id);

    // The key moves the current row to 6, while the id given to the view is still that of row 5.
    // The choice is reported later, which is why the end of the test waits for it.
    QTest::keyClick(list, Qt::Key_Down);
    // Before the walk rests, an edit of another contract comes in.
    contracts[12] = renamed(contracts[12], QStringLiteral("Editado"));
    // The edit arrives between the key press and the report. It must not take the current row back
    // to the selected 5, nor drop the choice still to come: the view has to stand on row 6 now and
    // report row 6 afterwards.
    view.updateContract(contracts, 12);
    QCOMPARE(currentId(view), contracts[6].id);
    QTRY_COMPARE(chosen, contracts[6].id);
}

void ContractListTest::nameWrapsOrEndsWithAnEllipsis_data() {
    QTest::addColumn<QString>("name");
    // Widths are given as texts and measured in the font at hand, because pixel numbers would hold
    // for one font alone. "Listar pedidos" fits in its own width plus a pixel. With the width of
    // "Listar pedido" it lacks its last letter's room and wraps at the blank.
    QTest::addColumn<QString>("widthOf");  // the width is this text's, and a pixel
    // Where 0 stands, the number of lines depends on the font's letter widths. The test then
    // checks the upper limit and the text, not the count.
    QTest::addColumn<int>("lines");        // 0: as many as it takes
    QTest::addColumn<bool>("cut");

    QTest::newRow("fits") << "Listar pedidos"
                          << "Listar pedidos" << 1 << false;
    QTest::newRow("wraps at the blank") << "Listar pedidos"
                                        << "Listar pedido" << 2 << false;
    QTest::newRow("one long word goes on") << "getDomains"
                                           << "getDo" << 0 << false;
    QTest::newRow("a dotted word goes on") << "Query.orders"
                                           << "Query" << 0 << false;
    QTest::newRow("a long word among short ones") << "a getDomainsVeryLongName b"
                                                  << "a getDom" << 3 << true;
    QTest::newRow("more than the lines allowed") << "getDomainsOfEveryProjectAndRepositoryAtOnce"
                                                 << "getDomains" << 3 << true;
    QTest::newRow("breaks after a slash") << "GET /v1/pedidos"
                                          << "GET /v1/pedido" << 2 << false;
    // An empty name still gives one line, an empty one, so code that reads the last line of a name
    // has one to read.
    QTest::newRow("empty") << ""
                           << "x" << 1 << false;
}

// A name wraps where it may break, a word wider than the line going on in
// the next; a name that needs more lines than a row gives it ends its last
// line with an ellipsis. What the lines show is the name's beginning, in
// order.
void ContractListTest::nameWrapsOrEndsWithAnEllipsis() {
    QFETCH(QString, name);
    QFETCH(QString, widthOf);
    QFETCH(int, lines);
    QFETCH(bool, cut);

    // The measure must use the font nameLines() lays the text out in; with another one the width
    // limit below would mean nothing.
    const QFontMetrics metrics(ui::textFont(ui::TextStyle::Body));
    const int width = metrics.horizontalAdvance(widthOf) + 1;
    const QStringList shown = ContractRowDelegate::nameLines(name, width);
    if (lines > 0) {
        QCOMPARE(shown.size(), lines);
    }
    QVERIFY(shown.size() <= ContractRowDelegate::kNameLines);
    for (const QString& line : shown) {
        // A blank at which a line wraps stays at that line's end and may hang over the width. It
        // is not visible, so it is trimmed before measuring.
        QVERIFY2(metrics.horizontalAdvance(line.trimmed()) <= width, qPrintable(line));
    }
    // The lines are joined without a separator. This works because they keep their blanks: "Listar
    // " and "pedidos" give the name back unchanged, and a blank lost at a break would fail the
    // comparison.
    const QString read = shown.join(QString());
    if (cut) {
        QCOMPARE(shown.size(), ContractRowDelegate::kNameLines);
        QVERIFY(read.endsWith(QChar(0x2026)));
        QVERIFY(read.size() > 1);
        // Without its ellipsis the text must be the beginning of the name, character by character.
        // A character dropped or doubled where one line goes over into the next would show here.
        // The check after it makes sure that the earlier lines carry no ellipsis of their own.
        QVERIFY(name.startsWith(read.chopped(1)));
        QVERIFY(!read.chopped(1).contains(QChar(0x2026)));
    } else {
        QCOMPARE(read, name);
    }
}

void ContractListTest::rowPaintsItsCutNameAsTheEllipsis_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("badges");
    // Shading can split the painting of a line into parts, so two rows repeat earlier names with a
    // filter. "uery" begins inside a word, and "domains" is found in "getDomains..." without
    // regard to case.
    QTest::addColumn<QString>("filter");  // its match is shaded

    const QString word = QStringLiteral(
        "Query.ordersByCustomerAndDayAndRegionAndChannelAndStatusAndCurrencyAndPaymentMethod");
    const QString afterShort = QStringLiteral(
        "Listar getDomainsOfEveryProjectAndRepositoryAndBranchAndTagAndCommitAndAuthorAtOnce");
    QTest::newRow("one word beside both badges") << word << true << "";
    QTest::newRow("one word, no badge") << word << false << "";
    QTest::newRow("a long word after a short one") << afterShort << false << "";
    QTest::newRow("one word beside both badges, filtered") << word << true << "uery";
    QTest::newRow("a long word after a short one, filtered") << afterShort << false << "domains";
}

// A name cut short is painted as the text its lines give: with the ellipsis,
// in the row's measured height.
void ContractListTest::rowPaintsItsCutNameAsTheEllipsis() {
    QFETCH(QString, name);
    QFETCH(bool, badges);
    QFETCH(QString, filter);

    Contract full = contract(QStringLiteral("c-1"), name);
    // Without a project and with an introspected source the contract has both badges, which can
    // leave the name less room or a line more.
    if (badges) {
        full.projectId.reset();
        full.source = ContractSource::introspected;
    }
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContracts({full}, std::nullopt);
    QListView* list = view.listView();
    QTRY_VERIFY(laidOut(list));
    // The width for the name depends on the contract's badges and on the viewport, so it is asked
    // from the delegate for this very contract after layout.
    const int nameWidth = view.delegate()->nameWidth(full, list->viewport()->width());
    const QStringList lines = ContractRowDelegate::nameLines(name, nameWidth);
    // A name that fitted would make the two rows below the same contract, and the comparison of
    // their pictures would prove nothing.
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    Contract asCut = full;
    // This twin has as its real name the text the lines show, the ellipsis included. It fits, so
    // it is painted without a cut. If the long name is painted as its measured lines say, both
    // rows look the same.
    asCut.name = lines.join(QString());
    view.setContracts({full, asCut}, std::nullopt);
    view.filterField()->setText(filter);
    // Both names have to match the filter, or the second picture would have no row to come from.
    QCOMPARE(list->model()->rowCount(), 2);

    const QImage painted = paintRow(view, 0);
    // QImage compares size as well as pixels, so rows measured to different heights fail too.
    QCOMPARE(painted, paintRow(view, 1));
    // Nothing is painted below the row's measured height.
    const int height = painted.height() - 40;
    for (int y = height; y < painted.height(); ++y) {
        for (int x = 0; x < painted.width(); ++x) {
            QCOMPARE(qAlpha(painted.pixel(x, y)), 0);
        }
    }
}

void ContractListTest::rowTellsItsWholeName() {
    const QString name = QStringLiteral("getDomainsOfEveryProjectAndRepositoryAtOnce");
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContracts({contract(QStringLiteral("c-1"), name, QStringLiteral("query getDomains")),
                       contract(QStringLiteral("c-2"), QStringLiteral("Query.orders"))},
                      std::nullopt);
    QListView* list = view.listView();
    QTRY_VERIFY(laidOut(list));

    // The tooltip of the row under the pointer.
    const QRect rect = list->visualRect(list->model()->index(0, 0));
    // The event is made by hand because no real pointer rests on the row. It carries the position
    // twice: in the viewport's coordinates, by which the view finds the row, and in the screen's,
    // by which the tooltip is placed.
    QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &help);
    // The path follows the name on a second line. Without a path there is no empty line left over:
    // the second contract's tooltip is its name alone.
    QTRY_COMPARE(QToolTip::text(), name + QStringLiteral("\nquery getDomains"));
    QCOMPARE(list->model()->index(1, 0).data(Qt::ToolTipRole).toString(),
             QStringLiteral("Query.orders"));

    // What a screen reader says of each row.
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    QVERIFY(rows);
    QCOMPARE(rows->childCount(), 2);
    QCOMPARE(rows->child(0)->text(QAccessible::Name),
             name + QStringLiteral(", REST, query getDomains"));
    QCOMPARE(rows->child(1)->text(QAccessible::Name), QStringLiteral("Query.orders, REST"));
}

void ContractListTest::rowReadsAsItShows_data() {
    QTest::addColumn<Contract>("record");
    QTest::addColumn<QString>("spoken");

    Contract rest = contract(QStringLiteral("c-1"), QStringLiteral("Listar pedidos"),
                             QStringLiteral("GET /api/orders"));
    QTest::newRow("REST") << rest << QStringLiteral("Listar pedidos, REST, GET /api/orders");

    // The parts come in a fixed order: name, kind, path, "comum" for a contract without a project,
    // then the word for its source. This one has a project, so "auto" follows the path directly.
    Contract graphql =
        contract(QStringLiteral("c-2"), QStringLiteral("Query.orders"), QStringLiteral("orders"));
    graphql.kind = ContractKind::graphql;
    graphql.source = ContractSource::introspected;
    QTest::newRow("GraphQL, introspected")
        << graphql << QStringLiteral("Query.orders, GraphQL, orders, auto");

    Contract common = rest;
    common.projectId.reset();
    QTest::newRow("common") << common
                            << QStringLiteral("Listar pedidos, REST, GET /api/orders, comum");

    Contract openapi = contract(QStringLiteral("c-3"), QStringLiteral("Estornar"),
                                QStringLiteral("POST /api/refunds"));
    // Both badges at once: "comum" comes before the source's word, "API" for a contract from
    // OpenAPI. The source is said in the badge's word and not by its name in the code.
    openapi.projectId.reset();
    openapi.source = ContractSource::openapi;
    QTest::newRow("common, from OpenAPI")
        << openapi << QStringLiteral("Estornar, REST, POST /api/refunds, comum, API");

    // Nothing in the row tells an inactive contract apart, so neither does
    // what is said of it.
    Contract inactive = rest;
    inactive.active = false;
    QTest::newRow("inactive") << inactive
                              << QStringLiteral("Listar pedidos, REST, GET /api/orders");

    // A missing path drops out together with its comma, so that no empty part is read between two
    // commas.
    Contract pathless = contract(QStringLiteral("c-4"), QStringLiteral("Saúde do serviço"));
    QTest::newRow("no path") << pathless << QStringLiteral("Saúde do serviço, REST");
}

// What a screen reader says of a row is what the row shows, the words of its
// badges included, through the filter the view shows too.
void ContractListTest::rowReadsAsItShows() {
    QFETCH(Contract, record);
    QFETCH(QString, spoken);

    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContracts({record}, std::nullopt);
    QListView* list = view.listView();
    QTRY_VERIFY(laidOut(list));

    // The same text is checked in the model and then through the accessibility tree. The second
    // way passes through the filter and the view, either of which could fail to hand the role on.
    QCOMPARE(view.model()->index(0).data(Qt::AccessibleTextRole).toString(), spoken);
    QAccessibleInterface* rows = QAccessible::queryAccessibleInterface(list);
    QVERIFY(rows);
    QCOMPARE(rows->text(QAccessible::Name), QStringLiteral("Contratos"));
    QCOMPARE(rows->childCount(), 1);
    QCOMPARE(rows->child(0)->role(), QAccessible::ListItem);
    QCOMPARE(rows->child(0)->text(QAccessible::Name), spoken);

    // Each badge the row paints is said, without its globe.
    for (QString badge : ContractRowDelegate::badgesOf(record)) {
        badge.remove(QStringLiteral("\U0001F310 "));
        QVERIFY2(spoken.contains(QStringLiteral(", ") + badge.toLower(), Qt::CaseInsensitive),
                 qPrintable(badge));
    }

    // Filtered down to the row by its name.
    QTest::keyClicks(view.filterField(), record.name.left(2));
    QTRY_COMPARE(list->model()->rowCount(), 1);
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->child(0)->text(QAccessible::Name),
             spoken);
}

// The shapes are searched as UTF-8, folded while read: what it finds is what
// folding the whole text as a QString finds.
void ContractListTest::shapeSearchFindsWhatFoldingFinds_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");

    QTest::newRow("accent stored, none typed") << "{\"preço\": 1}"
                                               << "preco" << true;
    QTest::newRow("accent typed, none stored") << "{\"preco\": 1}"
                                               << "preço" << true;
    QTest::newRow("capitals with accents") << "AÇÃO ÚNICA"
                                           << "acao unica" << true;
    QTest::newRow("any case") << "{\"orderId\": 1}"
                              << "ORDERID" << true;
    QTest::newRow("combining accent stored") << "cafe\u0301 x"
                                             << "café" << true;
    // The accent stands between two letters of the match, so the bytes found are more than the
    // letters typed: the search has to step over the mark and go on with the same match.
    QTest::newRow("combining accent inside the match") << "ca\u0301fe"
                                                       << "cafe" << true;
    QTest::newRow("after an emoji") << "\U0001F310 pedido"
                                    << "pedido" << true;
    QTest::newRow("an emoji typed") << "a \U0001F310 b"
                                    << "\U0001F310 b" << true;
    // Forty characters come first, five full groups of eight bytes, and the capital has to be
    // folded beyond them.
    QTest::newRow("a capital far in") << QString(40, u'x') + "ORDER"
                                      << "order" << true;
    // The text has 42 bytes: five groups of eight and two bytes left over. The "z" is the last of
    // these two, so a search that stopped with the last full group would miss it.
    QTest::newRow("at the very end") << QString(41, u' ') + "z"
                                     << "z" << true;
    QTest::newRow("longer than the text") << "abc"
                                          << "abcd" << false;
    QTest::newRow("empty text") << ""
                                << "a" << false;
    // The text begins to match again and again and fails at the blank where "r" should come. After
    // each failure the search has to start anew at the right place without taking a beginning for
    // the whole.
    QTest::newRow("almost, many times") << QString("orde ").repeated(30) << "order" << false;
    // Greek writes its small sigma in another form at the end of a word, while the capital is the
    // same in both places. Folding has to bring the two small forms together, and it has to drop
    // the accent of the stored iota.
    QTest::newRow("greek") << "ΣΊΣΥΦΟΣ"
                           << "σισυφος" << true;
    QTest::newRow("cyrillic capital") << "ПРИВЕТ мир"
                                      << "привет" << true;
    QTest::newRow("no-break space") << "a\u00a0b"
                                    << "a\u00a0b" << true;
    QTest::newRow("one character") << "{}"
                                   << "}" << true;
    QTest::newRow("a thousand characters") << QString(1000, u'a') << QString(1000, u'A') << true;
    // One character more than the text holds: the match runs to the end of the text and still must
    // not count.
    QTest::newRow("a thousand and one") << QString(1000, u'a') << QString(1001, u'a') << false;
}

void ContractListTest::shapeSearchFindsWhatFoldingFinds() {
    QFETCH(QString, text);
    QFETCH(QString, typed);
    QFETCH(bool, found);

    // FoldedSearch takes text that is already folded, so the typed text goes through
    // foldForSearch() first. The next check folds the whole text the simple way and serves as the
    // yardstick for the fast one.
    const QString needle = foldForSearch(typed);
    QCOMPARE(foldForSearch(text).contains(needle), found);
    const QByteArray utf8 = text.toUtf8();
    const FoldedSearch::Match match = FoldedSearch(needle).find(utf8);
    QCOMPARE(bool(match), found);
    // An ASCII text is read eight bytes at a time: the same match.
    if (ShapeText::fromUtf8(utf8).isAscii()) {
        // The second argument says that the bytes are ASCII, which is why it is used under that
        // condition alone. Start and end must agree also where nothing was found, so both ways
        // have to report a miss alike.
        const FoldedSearch::Match ascii = FoldedSearch(needle).find(utf8, true);
        QCOMPARE(ascii.start, match.start);
        QCOMPARE(ascii.end, match.end);
    }
    if (found) {
        // The match lies between the bytes it gives, and none lies before.
        QVERIFY(foldForSearch(QString::fromUtf8(utf8.sliced(match.start, match.end - match.start)))
                    .contains(needle));
        // Start and end are offsets in bytes, not characters: "preço" has five characters and
        // takes six bytes. Cutting the text at the start must leave no match before it, which
        // proves that the first one was found.
        QVERIFY(!foldForSearch(QString::fromUtf8(utf8.first(match.start))).contains(needle));
    }
}

// Typed in the filter: the rows, where each matched first (its name or path
// before its request shape, before its response shape), and the count.
void ContractListTest::filterLooksInsideShapes_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("count");

    QTest::newRow("nothing typed")
        << "" << QStringList{"c-1 none", "c-2 none", "c-3 none", "c-4 none"} << "";
    // The "orders" of c-3 is not a hit, since it goes on with "s" where "i" was typed. Where both
    // shapes could be asked, the request comes first, and c-2, which has none, is found by its
    // response.
    QTest::newRow("a field of the request, any case")
        << "orderid" << QStringList{"c-1 request", "c-2 response"} << "2 de 4";
    QTest::newRow("accent stored, none typed")
        << "preco" << QStringList{"c-1 response"} << "1 de 4";
    QTest::newRow("combining accent stored, accent typed")
        << "café com pão" << QStringList{"c-4 request"} << "1 de 4";
    QTest::newRow("the name before the shapes")
        << "pedido" << QStringList{"c-1 name", "c-2 name"} << "2 de 4";
    // A hit in the path is reported as "name": the two are searched together, and the excerpt line
    // belongs to hits in a shape.
    QTest::newRow("the path before the shapes") << "cupons" << QStringList{"c-4 name"} << "1 de 4";
    QTest::newRow("the end of a shape of 300 KB")
        << "fimdotexto" << QStringList{"c-3 response"} << "1 de 4";
    // c-1 has the brace in both shapes and reports the request. c-3 has an empty request, so its
    // response counts. c-4 has "{id}" in its path, which goes before its shapes. c-2 has no brace
    // at all, which leaves three of four.
    QTest::newRow("one character")
        << "{" << QStringList{"c-1 request", "c-3 response", "c-4 name"} << "3 de 4";
    QTest::newRow("a thousand characters") << QString(1000, u'o') << QStringList{} << "0 de 4";
    // Folding drops combining marks, so nothing is left to look for. The list must then behave as
    // with an empty field, showing its rows without a match and without a count, and not as with a
    // text found nowhere.
    QTest::newRow("combining marks alone")
        << "\u0301\u0308" << QStringList{"c-1 none", "c-2 none", "c-3 none", "c-4 none"} << "";
    QTest::newRow("not JSON") << "comes back" << QStringList{"c-2 response"} << "1 de 4";
    QTest::newRow("nothing") << "zzz" << QStringList{} << "0 de 4";
}

void ContractListTest::filterLooksInsideShapes() {
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QString, count);

    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContracts(shapedContracts(), std::nullopt);
    QAbstractItemModelTester tester(view.listView()->model());
    QLineEdit* filter = view.filterField();
    // Typed key by key where the test keyboard has the keys, so that each
    // keystroke narrows the last one's rows.
    if (std::all_of(typed.cbegin(), typed.cend(), [](QChar c) { return c.unicode() < 0x80; })) {
        // Typing goes through each beginning of the text, "o", "or", "ord" and so on. A filter
        // that looks again only at the rows it still shows is put to the test this way; setText()
        // would ask for the full text in one step.
        QTest::keyClicks(filter, typed);
    } else {
        filter->setText(typed);
    }
    QCOMPARE(shownMatches(view), shown);
    QCOMPARE(countText(view), count);
    QCOMPARE(view.findChild<QLabel*>(QStringLiteral("noMatchingContractsText"))->isVisible(),
             shown.isEmpty());
    // Taken back key by key, every keystroke shows what typing it anew shows.
    while (!filter->text().isEmpty()) {
        // A shorter text can match rows the longer one had dropped, and can move a hit from a
        // shape to the name. Narrowing from the last result would miss both, so the outcome is
        // compared with a view that had no earlier text.
        QTest::keyClick(filter, Qt::Key_Backspace);
        const QStringList after = shownMatches(view);
        // This view is not shown, so its count label would read as hidden. The comparison is
        // therefore limited to the rows and their matches, which come from the model.
        ContractListView fresh;
        fresh.setContracts(shapedContracts(), std::nullopt);
        fresh.filterField()->setText(filter->text());
        QCOMPARE(after, shownMatches(fresh));
    }
}

void ContractListTest::shapeMatchShowsItsExcerpt_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("excerpt");
    QTest::addColumn<QString>("shaded");

    QTest::newRow("a short shape whole") << "{\"preço\": 10}"
                                         << "preco"
                                         << "Response shape: {\"preço\": 10}"
                                         << "preço";
    // Runs of blanks, tabs and line ends show as one blank. Fifteen characters of the shape stand
    // before "orderId", and fourteen are kept: the opening brace falls away and the ellipsis takes
    // its place.
    QTest::newRow("lines and indents as one blank")
        << "{\n  \"id\": 1,\n\t\"orderId\": \"ID!\"\r\n}"
        << "orderid"
        << "Response shape: \u2026 \"id\": 1, \"orderId\": \"ID!\" }"
        << "orderId";
    // Forty letters and a blank come before the match. The last fourteen characters stay, thirteen
    // letters and the blank, behind an ellipsis.
    QTest::newRow("a long way in") << QString(40, u'a') + " orderId"
                                   << "ORDERID"
                                   << "Response shape: \u2026aaaaaaaaaaaaa orderId"
                                   << "orderId";
    // Nothing stands before the match, so there is no ellipsis in front. Of the 400 characters
    // after it 160 are shown, and the ellipsis tells that the text goes on.
    QTest::newRow("cut after") << "orderId" + QString(400, u'b') << "orderid"
                               << "Response shape: orderId" + QString(160, u'b') + "\u2026"
                               << "orderId";
    QTest::newRow("an emoji before") << "\U0001F310\U0001F310 pedidoId"
                                     << "pedidoid"
                                     << "Response shape: \U0001F310\U0001F310 pedidoId"
                                     << "pedidoId";
    // The accent follows the last letter of the match. It stays in the text but is not counted
    // into the shaded part, which ends with the "e".
    QTest::newRow("a combining accent in the match") << "{\"cafe\u0301\": 1}"
                                                     << "cafe"
                                                     << "Response shape: {\"cafe\u0301\": 1}"
                                                     << "cafe";
    // Without a hit the excerpt is empty, label included, and the shaded part is empty too, so
    // there is no line to show.
    QTest::newRow("not there") << "{}"
                               << "x"
                               << ""
                               << "";
}

// The line under the path of a contract found only in a shape.
void ContractListTest::shapeMatchShowsItsExcerpt() {
    QFETCH(QString, shape);
    QFETCH(QString, typed);
    QFETCH(QString, excerpt);
    QFETCH(QString, shaded);

    const ShapeExcerpt line =
        shapeExcerpt(QStringLiteral("Response shape"), shape.toUtf8(), foldForSearch(typed));
    QCOMPARE(line.text, excerpt);
    // Start and length count in the finished line, the label included. "Response shape: " has 16
    // characters, and with the brace and the quote of the first case the match begins at 18 and is
    // 5 long.
    QCOMPARE(line.text.mid(line.matchStart, line.matchLength), shaded);
}

void ContractListTest::excerptShowsTheWholeMatchInTheColumn_data() {
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shaded");
    // Indentation and line ends make the match stand far into the raw text although little of that
    // is visible. The other cases push it to the right with long text, wide letters or emoji, up
    // to a match at the very start with nothing to give up before it.
    const QString indent(6, u' ');
    QTest::newRow("a key after a list of types")
        << "{\n" + indent + "\"ativo\": \"boolean\",\n" + indent + "\"expiraEm\": \"string\"\n}"
        << "expiraem"
        << "expiraEm";
    QTest::newRow("deep in a line")
        << "{\"a\": \"" + QString(60, u'x') + "\", \"dataDeExpiracaoDoCartao\": 1}"
        << "datadeexpiracao"
        << "dataDeExpiracao";
    QTest::newRow("wide letters before") << QString(30, u'W') + " pedidoId"
                                         << "pedidoid"
                                         << "pedidoId";
    QTest::newRow("emoji before") << QString(20, u'x') + "\U0001F310\U0001F310\U0001F310 pedidoId"
                                  << "pedidoid"
                                  << "pedidoId";
    QTest::newRow("at the start") << "expiraEm" + QString(200, u'y') << "expiraem"
                                  << "expiraEm";
}

// In the list's own width the whole match of a shape shows in its excerpt,
// with what fits of the text before it, and the shading lies on it.
void ContractListTest::excerptShowsTheWholeMatchInTheColumn() {
    QFETCH(QString, shape);
    QFETCH(QString, typed);
    QFETCH(QString, shaded);
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A contract with a project and no special source has no badges to make room for, so its name
    // width is the full width a line of text gets in the row.
    const Contract bare = contract(QStringLiteral("c-1"), QStringLiteral("a"));
    const int width = view.delegate()->nameWidth(bare, view.listView()->viewport()->width()) - 1;
    const QFont font = ui::textFont(ui::TextStyle::BodySmall);

    // Two steps lead to the line: shapeExcerpt() picks the text around the match by characters,
    // and fitExcerpt() shortens it to pixels in the given font. The second has to move the match's
    // start along with what it takes away, which the next check reads.
    const ContractRowDelegate::Excerpt excerpt = ContractRowDelegate::fitExcerpt(
        shapeExcerpt(QStringLiteral("Response shape"), shape.toUtf8(), foldForSearch(typed)), font,
        width);
    QCOMPARE(excerpt.text.mid(excerpt.matchStart, excerpt.matchLength), shaded);
    QVERIFY(QFontMetrics(font).horizontalAdvance(excerpt.text) <= width);
    // The label may give up part of itself to make room, but its first word stays, so that the
    // line still tells which shape it quotes.
    QVERIFY(excerpt.text.startsWith(QStringLiteral("Response")));
}

// Through the view: a row found in a shape grows by the excerpt's line and
// paints it; one found in its name does not.
void ContractListTest::shapeMatchRowIsOneLineTaller() {
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContracts(shapedContracts(), std::nullopt);
    QListView* list = view.listView();
    QTRY_VERIFY(laidOut(list));
    const QImage plain = paintRow(view, 0);

    // "preco" is found in the response of c-1 alone. It was row 0 before and is row 0 now, so the
    // two pictures show the same contract with and without the excerpt.
    view.filterField()->setText(QStringLiteral("preco"));
    QCOMPARE(shownMatches(view), QStringList{"c-1 response"});
    QTRY_VERIFY(laidOut(list));
    const QImage found = paintRow(view, 0);
    // The new line takes the height of the small font and 2 pixels more. The pictures are both 40
    // pixels taller than their rows, so their difference is the difference of the rows.
    const int line = QFontMetrics(ui::textFont(ui::TextStyle::BodySmall)).height() + 2;
    QCOMPARE(found.height(), plain.height() + line);
    // The rows as they were, and the new line painted under them.
    QVERIFY(!paintedBetween(plain, plain.height() - 40 - 10, plain.height()));
    // The row's lowest 10 pixels are left blank in the plain picture. With a line of 18, a plain
    // row of 60 is checked from 50 down and must be empty there. The taller row has 78, and its
    // strip from 50 to 68 must hold paint.
    QVERIFY(paintedBetween(found, found.height() - 40 - 10 - line, found.height() - 40 - 10));
    // The list itself must have given the row its new height. The picture asks the delegate
    // directly and would look right even if the view still placed the rows by the old measure.
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), found.height() - 40);
    // A screen reader reads the line too.
    QCOMPARE(list->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Listar pedidos, REST, GET /v1/pedidos, Response shape: {\"preço\": "
                            "10, \"moeda\": \"BRL\"}"));

    // The same row is now found by its name, so the extra line has to go and the height has to
    // come back to what it was.
    view.filterField()->setText(QStringLiteral("listar"));
    QCOMPARE(shownMatches(view), QStringList{"c-1 name"});
    QTRY_VERIFY(laidOut(list));
    QCOMPARE(paintRow(view, 0).height(), plain.height());
}

void ContractListTest::pathIsCutAroundItsMatch_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("cutBefore");

    const QString path =
        QStringLiteral("PATCH /api/v1/catalogos/{catalogoId}/precos/{precoId}/pagamentos/{id}");
    QTest::newRow("match in the cut part") << path << "pagamento" << true;
    QTest::newRow("match in the shown part") << path << "patch /api" << false;
    // The match begins in the part that would show anyway but ends beyond the cut. A test of its
    // start alone would leave the path as it is and hide the rest of the match, so this too is cut
    // before.
    QTest::newRow("match across the cut") << path << "catalogos/{catalogoid}/precos" << true;
    QTest::newRow("nothing typed") << path << "" << false;
    QTest::newRow("the whole path fits") << "GET /v1"
                                         << "v1" << false;
}

// A path cut at its end would hide the match: it is cut before as well, the
// match's start close to the left.
void ContractListTest::pathIsCutAroundItsMatch() {
    QFETCH(QString, path);
    QFETCH(QString, typed);
    QFETCH(bool, cutBefore);

    const QFont font = ui::textFont(ui::TextStyle::BodySmall);
    const int width = 180;
    const QString needle = foldForSearch(typed);
    // The needle is passed already folded, while the path is passed as it is written, since it is
    // shown.
    const QString shown = ContractRowDelegate::elidePath(path, needle, font, width);
    QVERIFY(QFontMetrics(font).horizontalAdvance(shown) <= width);
    QCOMPARE(shown.startsWith(QChar(0x2026)), cutBefore);
    if (!needle.isEmpty()) {
        // The first four characters stand for the match, because a long one need not fit into 180
        // pixels. The limit of 8 leaves room for an ellipsis and a little text before it. In "GET
        // /v1" the match starts at 5 without any cut.
        const qsizetype at = foldForSearch(shown).indexOf(needle.left(4));
        QVERIFY(at >= 0);
        QVERIFY(at <= 8);
    }
    if (!cutBefore) {
        // Where nothing is cut before, the result equals what Qt's own cut at the end gives, and
        // that is the unchanged path if it fits.
        QCOMPARE(shown, QFontMetrics(font).elidedText(path, Qt::ElideRight, width));
    }
}

// A list replaced while the filter holds a text: rows, count and where each
// matched follow the new list, and the next keystroke narrows from it.
void ContractListTest::listReplacedWhileTyping() {
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QList<Contract> contracts = shapedContracts();
    view.setContracts(contracts, std::nullopt);
    QAbstractItemModelTester tester(view.listView()->model());
    QTest::keyClicks(view.filterField(), QStringLiteral("order"));
    // c-3 is found by "orders" in its name; its shapes are not needed for that. c-2 is found in
    // its response, the text that the edit below takes away.
    QCOMPARE(shownMatches(view), (QStringList{"c-1 request", "c-2 response", "c-3 name"}));

    // One edited where it stands: its shape no longer holds the text.
    Contract edited = contracts[1];
    edited.responseShape = QStringLiteral("{}");
    contracts[1] = edited;
    // The edit comes while "order" is in the field. c-2 is one of the rows shown, so a next
    // keystroke that narrows from rows or shapes remembered from before would still carry it
    // along.
    view.updateContract(contracts, 1);
    // The text is now "orderi". c-3 drops out because its name has "orders", and c-2 because its
    // response is now "{}". The count goes on naming all four contracts as the total.
    QTest::keyClick(view.filterField(), Qt::Key_I);
    QCOMPARE(shownMatches(view), QStringList{"c-1 request"});
    QCOMPARE(countText(view), QStringLiteral("1 de 4"));

    // A new list, decoded anew.
    view.setContracts(
        {withShapes(QStringLiteral("n-1"), QStringLiteral("Outro"), QStringLiteral("GET /x"),
                    QStringLiteral("{\"orderIds\": []}"), std::nullopt),
         withShapes(QStringLiteral("n-2"), QStringLiteral("Mais um"), QStringLiteral("GET /y"),
                    std::nullopt, std::nullopt)},
        std::nullopt);
    // The new list is filtered by the text already in the field, "orderi", without another
    // keystroke, and the total becomes 2.
    QCOMPARE(shownMatches(view), QStringList{"n-1 request"});
    QCOMPARE(countText(view), QStringLiteral("1 de 2"));
    // Back to "order", the list must be searched from the new contracts: nothing of the old list
    // may return. The "x" that follows makes "orderx", which neither contract holds.
    QTest::keyClick(view.filterField(), Qt::Key_Backspace);
    QCOMPARE(shownMatches(view), QStringList{"n-1 request"});
    QTest::keyClick(view.filterField(), Qt::Key_X);
    QCOMPARE(shownMatches(view), QStringList{});
    QCOMPARE(countText(view), QStringLiteral("0 de 2"));
}

// A long list is searched in parts at once: every row is still searched, each
// part as far as its last row.
void ContractListTest::longListIsSearchedWhole() {
    QList<Contract> contracts;
    QStringList expected;
    for (int i = 0; i < 20'001; ++i) {
        const QString id = QStringLiteral("c-%1").arg(i);
        // Every seventh row is a hit, and so are rows 10'000 and 20'000, which are not multiples
        // of seven. That makes 2858 + 2 = 2860 hits. Row 20'000 is the last one and would be
        // missing if the last part ended too early.
        const bool found = i % 7 == 0 || i == 10'000 || i == 20'000;
        contracts.append(withShapes(id, QStringLiteral("Contrato %1").arg(i),
                                    QStringLiteral("GET /v1/%1").arg(i), QStringLiteral("{}"),
                                    found ? QStringLiteral("{\"Agulha\": %1}").arg(i)
                                          : QStringLiteral("{\"palha\": %1}").arg(i)));
        if (found) {
            expected.append(id + QStringLiteral(" response"));
        }
    }
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    view.setContracts(contracts, std::nullopt);
    QTest::keyClicks(view.filterField(), QStringLiteral("agulha"));
    // The rows are compared in order as well as in number, so parts put together in the wrong
    // order fail as surely as a missing one. The comparison follows the typing without a wait: the
    // result must be complete when the keystroke returns.
    QCOMPARE(shownMatches(view), expected);
    QCOMPARE(countText(view), QStringLiteral("%1 de 20001").arg(expected.size()));
}

// A match in the part of a name cut off after its last line shows in that
// line, after an ellipsis and a few characters before it.
void ContractListTest::nameIsCutAroundItsMatch() {
    const QString name = QStringLiteral(
        "getDomainsOfEveryProjectAndRepositoryAndBranchAndTagAndCommitAndAuthorAndReviewer"
        "AndMergerAndTesterAndDeployerAtOnce");
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const Contract full = contract(QStringLiteral("c-1"), name);
    view.setContracts({full}, std::nullopt);
    QTRY_VERIFY(laidOut(view.listView()));
    const int width = view.delegate()->nameWidth(full, view.listView()->viewport()->width());
    const QStringList lines = ContractRowDelegate::nameLines(name, width);
    QCOMPARE(lines.size(), ContractRowDelegate::kNameLines);
    QVERIFY(lines.constLast().endsWith(QChar(0x2026)));
    // The test needs "AtOnce" to be in the hidden part. If a wider row ever showed it, the checks
    // below would no longer be about a moved cut.
    QVERIFY(!lines.join(QString()).contains(QStringLiteral("AtOnce")));

    view.filterField()->setText(QStringLiteral("atonce"));
    QCOMPARE(view.listView()->model()->rowCount(), 1);
    QTRY_VERIFY(laidOut(view.listView()));
    const ContractRowDelegate::RowLayout shown = rowLayoutOf(view, 0);
    // The row keeps its number of lines, so a match in the hidden part does not change its height.
    // The first two lines stay as they were, and the third alone gives up its text for the match.
    QCOMPARE(shown.name.size(), lines.size());
    QCOMPARE(shown.name[0].text, lines[0]);
    QCOMPARE(shown.name[1].text, lines[1]);
    const ContractRowDelegate::PaintedText& last = shown.name[2];
    // Four characters before the match are kept: the line reads as an ellipsis and "oyerAtOnce".
    // The shading then starts at 5, after the ellipsis and these four, and is 6 long.
    QCOMPARE(last.text, QChar(0x2026) + name.mid(name.indexOf(QStringLiteral("AtOnce")) - 4));
    QCOMPARE(last.text.mid(last.shadeStart, last.shadeLength), QStringLiteral("AtOnce"));
}

void ContractListTest::namesStayReadableBesideTheirBadges_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("common");
    QTest::addColumn<bool>("introspected");
    QTest::newRow("one word, both badges") << "Query.payments" << true << true;
    QTest::newRow("its neighbour") << "Query.refunds" << true << true;
    QTest::newRow("camel case, one badge") << "getDomainsOfProject" << false << true;
    QTest::newRow("longer than the row") << "Query.paymentsByCustomerAndDateRange" << true << true;
    QTest::newRow("words that wrap") << "Listar pedidos do cliente por data" << true << true;
    QTest::newRow("no badges") << "Query.payments" << false << false;
}

// In the list's own width, badges never cost a name a character: they take
// a line of their own under a name that beside them would be cut short, so
// that neighbours such as "Query.payments" and "Query.refunds" read whole.
// The row's accessible text and tooltip keep the whole name.
void ContractListTest::namesStayReadableBesideTheirBadges() {
    QFETCH(QString, name);
    QFETCH(bool, common);
    QFETCH(bool, introspected);
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Two contracts with the same name, one with badges and one without, stand in one list. The
    // bare one shows what the name gets when nothing competes with it.
    Contract badged = contract(QStringLiteral("c-1"), name);
    if (common) {
        badged.projectId.reset();
    }
    badged.source = introspected ? ContractSource::introspected : ContractSource::manual;
    const Contract bare = contract(QStringLiteral("c-2"), name);
    view.setContracts({badged, bare}, std::nullopt);
    QTRY_VERIFY(laidOut(view.listView()));

    // What can be read of the name: each line, a cut word up to its cut.
    const int width = view.listView()->viewport()->width();
    // The ellipsis is taken off before the lines are joined, so that what remains is the part of
    // the name that can be read. Two names cut at the same place then compare equal, and one that
    // lost a single character more does not.
    const auto readable = [&](const Contract& c) {
        QString read;
        for (QString line :
             ContractRowDelegate::nameLines(name, view.delegate()->nameWidth(c, width))) {
            if (line.endsWith(QChar(0x2026))) {
                line.chop(1);
            }
            read += line;
        }
        return read;
    };
    QCOMPARE(readable(badged), readable(bare));
    // Up to 24 characters a name has to show in full, as "getDomainsOfProject" with 19 does. The
    // longer ones, of 34 and 36 characters, are held to the comparison with the bare row alone.
    if (name.size() <= 24) {
        QCOMPARE(readable(badged), name);
    }
    // Badges under the name make the row taller by their line.
    const QAbstractItemModel* model = view.listView()->model();
    // Equal widths mean that the badges take nothing from the name's lines, so they stand below it
    // and must add to the height. With badges beside the name the widths differ, and nothing is
    // said about the height.
    if ((common || introspected) &&
        view.delegate()->nameWidth(badged, width) == view.delegate()->nameWidth(bare, width)) {
        QVERIFY(view.listView()->visualRect(model->index(0, 0)).height() >
                view.listView()->visualRect(model->index(1, 0)).height());
    }
    QVERIFY(model->index(0, 0).data(Qt::AccessibleTextRole).toString().contains(name));
    QVERIFY(model->index(0, 0).data(Qt::ToolTipRole).toString().contains(name));
}

namespace {

// A JSON object of `keys` keys on one line, as an introspected schema comes,
// with `inside` among them.
QString oneLineShape(int keys, const QString& inside) {
    // The extra text goes in after the middle key, for 200 keys after "campo_100", and has to
    // bring its own comma and blank. There are no line breaks, so an excerpt cannot find its
    // limits by them.
    QString text = QStringLiteral("{");
    for (int i = 0; i < keys; ++i) {
        text += QStringLiteral("\"campo_%1\": \"boolean\", ").arg(i);
        if (i == keys / 2) {
            text += inside;
        }
    }
    return text + QStringLiteral("\"fim\": null}");
}

// The first `count` characters of a text (a surrogate pair is one).
QString firstCharacters(const QString& text, int count) {
    // The count is by code point: a surrogate pair advances by two units, so the cut does not fall
    // inside an emoji. For a letter, an emoji and a letter, two characters are three units. A
    // combining accent counts as one of its own.
    qsizetype end = 0;
    for (int i = 0; i < count && end < text.size(); ++i) {
        end += text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1;
    }
    return text.left(end);
}

}  // namespace

void ContractListTest::rowPaintsItsNameAndItsMatch_data() {
    QTest::addColumn<Contract>("record");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shaded");  // where the filter found it, as the row shows it
    QTest::addColumn<bool>("whole");      // the match fits in the row

    // Common to all projects and introspected: both badges.
    const auto badged = [](const QString& name, std::optional<QString> shape = std::nullopt) {
        Contract c = contract(QStringLiteral("c-1"), name, QStringLiteral("query payments"));
        c.kind = ContractKind::graphql;
        c.projectId.reset();
        c.source = ContractSource::introspected;
        c.responseShape = std::move(shape);
        return c;
    };
    const QString payments = QStringLiteral("Query.payments");

    QTest::newRow("a one-word name") << badged(payments) << ""
                                     << "" << true;
    QTest::newRow("its neighbour") << badged(QStringLiteral("Query.refunds")) << ""
                                   << "" << true;
    QTest::newRow("a long one-word name")
        << badged(QStringLiteral("Query.paymentsByCustomerAndDateRange")) << ""
        << "" << true;
    // Forty of a wide letter fill the lines with the fewest characters, which makes it the hard
    // case for the 24 that must stay readable.
    QTest::newRow("wide letters") << badged(QString(40, u'W')) << ""
                                  << "" << true;
    QTest::newRow("accents") << badged(QStringLiteral("Relatório.consolidaçãoDePagamentosÀVista"))
                             << ""
                             << "" << true;
    QTest::newRow("a combining accent")
        << badged(QStringLiteral("Cafe\u0301.pedidosConfirmadosPorCliente")) << ""
        << "" << true;
    QTest::newRow("CJK") << badged(QStringLiteral(
                                "查询支付记录和退款记录的接口名称以及更多的说明文字"))
                         << ""
                         << "" << true;
    QTest::newRow("emoji") << badged(QStringLiteral(
                                  "Pagamentos\U0001F680\U0001F4B3\U0001F9FE\U0001F680\U0001F4B3"
                                  "\U0001F9FE\U0001F680\U0001F4B3\U0001F9FE\U0001F680\U0001F4B3"
                                  "\U0001F9FE\U0001F680\U0001F4B3\U0001F9FE\U0001F680"))
                           << ""
                           << "" << true;
    QTest::newRow("a match beyond the name's last line")
        << badged(QStringLiteral(
               "getDomainsOfEveryProjectAndRepositoryAndBranchAndTagAndCommitAndAuthorAndReviewer"
               "AndMergerAndTesterAndDeployerAtOnce"))
        << "atonce"
        << "AtOnce" << true;

    const QString key = QStringLiteral("\"expiraEm\": \"string\", ");
    // The key is put before, inside or after the long line. The result need not be valid JSON,
    // since the shapes are searched as text.
    QTest::newRow("a match at the start of a shape")
        << badged(payments, key + oneLineShape(200, QString())) << "expiraem"
        << "expiraEm" << true;
    QTest::newRow("a match in the middle of a long line")
        << badged(payments, oneLineShape(200, key)) << "expiraem"
        << "expiraEm" << true;
    QTest::newRow("a match at the end of a long line")
        << badged(payments, oneLineShape(200, QString()) + QStringLiteral("\"expiraEm\""))
        << "expiraem"
        << "expiraEm" << true;
    const QString indent(6, u' ');
    QTest::newRow("a key after a list of types")
        << badged(payments, "{\n" + indent + "\"ativo\": \"boolean\",\n" + indent +
                                "\"expiraEm\": \"string\"\n}")
        << "expiraem"
        << "expiraEm" << true;
    QTest::newRow("CR LF and U+2028 around an accented match")
        << badged(payments, QStringLiteral("{\r\n  \"ativo\": \"boolean\",\r\n\u2028  "
                                           "\"Expiração\": \"string\"\u2028\r\n}"))
        << "expiracao"
        << "Expiração" << true;
    // No-break spaces are not ordinary blanks, and each takes two bytes in UTF-8. The offsets of
    // the match must still come out right in the line shown.
    QTest::newRow("no-break spaces around the match")
        << badged(payments,
                  oneLineShape(50, QStringLiteral("\"pre\u00e7o\u00a0\u00a0unit\u00e1rio\"\u00a0:"
                                                  "\u00a01, ")))
        << "unitario"
        << "unitário" << true;
    // With 72 characters this key is meant to be wider than the row. It is the one case where the
    // match cannot be shown whole, and the test takes its other branch for it.
    const QString longKey =
        QStringLiteral("dataDeExpiracaoDoCartaoDeCreditoPrincipalDoClienteTitularDaContaCorrente");
    QTest::newRow("a match wider than the row")
        << badged(payments, oneLineShape(100, "\"" + longKey + "\": 1, ")) << longKey.toLower()
        << longKey << false;
}

// Rows painted in the list's own column, through its view and delegate, with
// the scroll bar taking its share: the first 24 characters of a name are
// read before any cut and under no badge, and the filter's match is shaded
// where it shows, never in what an ellipsis cut off.
void ContractListTest::rowPaintsItsNameAndItsMatch() {
    QFETCH(Contract, record);
    QFETCH(QString, typed);
    QFETCH(QString, shaded);
    QFETCH(bool, whole);

    // Forty copies are far more than fit into the height, so the scroll bar appears and makes the
    // column as narrow as it gets in use. All have the same texts, so the filter keeps them all
    // and row 0 can speak for the rest.
    QList<Contract> rows;
    for (int i = 0; i < 40; ++i) {
        Contract c = record;
        c.id = QStringLiteral("c-%1").arg(i);
        rows.append(c);
    }
    ContractListView view;
    view.resize(ContractListView::kWidth, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setContracts(rows, std::nullopt);
    // The matches are typed without accents, in letters the test keyboard has. An empty text types
    // nothing and leaves the list unfiltered.
    QTest::keyClicks(view.filterField(), typed);
    QListView* list = view.listView();
    QTRY_COMPARE(list->model()->rowCount(), rows.size());
    QTRY_VERIFY(laidOut(list));
    QVERIFY(list->verticalScrollBar()->isVisible());

    const QModelIndex index = list->model()->index(0, 0);
    const QRect row = list->visualRect(index);
    const ContractRowDelegate::RowLayout shown = rowLayoutOf(view, 0);
    const QFontMetrics body(ui::textFont(ui::TextStyle::Body));
    const QFontMetrics small(ui::textFont(ui::TextStyle::BodySmall));
    QCOMPARE(shown.badges.size(), 2);
    for (const ContractRowDelegate::PaintedText& badge : shown.badges) {
        QVERIFY(row.contains(badge.box));
    }
    QString read;
    const ContractRowDelegate::PaintedText* shadedIn = nullptr;
    for (const ContractRowDelegate::PaintedText& line : shown.name) {
        // A line's box can be wider than its text. The overlap with a badge is judged by the width
        // the text really takes, measured from the box's left edge, and so is the fit into the
        // box.
        const QRect inked(line.box.topLeft(),
                          QSize(body.horizontalAdvance(line.text), line.box.height()));
        QVERIFY2(inked.width() <= line.box.width(), qPrintable(line.text));
        QVERIFY(row.contains(line.box));
        for (const ContractRowDelegate::PaintedText& badge : shown.badges) {
            QVERIFY2(!inked.intersects(badge.box), qPrintable(line.text));
        }
        read += line.text;
        // The pointer refers into the layout held in `shown`, which lives to the end of the test.
        // Lines without shading have a length of 0 and are passed over.
        if (line.shadeLength > 0) {
            shadedIn = &line;
        }
    }
    // What counts as read ends at the first ellipsis. With a match beyond the last line the third
    // line starts with one, and the first two lines have to supply the 24 characters by
    // themselves.
    if (const qsizetype cut = read.indexOf(QChar(0x2026)); cut >= 0) {
        read.truncate(cut);
    }
    QVERIFY2(read.startsWith(firstCharacters(record.name, 24)), qPrintable(read));
    QVERIFY(index.data(Qt::AccessibleTextRole).toString().contains(record.name));
    QVERIFY(index.data(Qt::ToolTipRole).toString().contains(record.name));

    // The excerpt is looked at when no line of the name is shaded, the same order in which the
    // filter reports its hits. Its text is measured in the small font, and the name's in the body
    // font.
    if (!shadedIn && shown.excerpt) {
        shadedIn = &*shown.excerpt;
        QVERIFY(row.contains(shown.excerpt->box));
        QVERIFY(small.horizontalAdvance(shown.excerpt->text) <= shown.excerpt->box.width());
    }
    // With nothing typed there must be no shading at all, and there is nothing further to check.
    if (shaded.isEmpty()) {
        QVERIFY(!shadedIn);
        return;
    }
    QVERIFY(shadedIn);
    const QString& text = shadedIn->text;
    QVERIFY(shadedIn->shadeStart >= 0 && shadedIn->shadeLength > 0);
    // The shaded range has to lie inside the text as it was cut. A range still counted in the
    // uncut text would reach beyond its end or, as the next check tells, over the ellipsis.
    QVERIFY(shadedIn->shadeStart + shadedIn->shadeLength <= text.size());
    const QString painted = text.mid(shadedIn->shadeStart, shadedIn->shadeLength);
    QVERIFY(!painted.contains(QChar(0x2026)));
    if (whole) {
        QCOMPARE(painted, shaded);
        // The shape is named, in one word where the row is short of room.
        QVERIFY(shadedIn != &*shown.excerpt || text.startsWith(QStringLiteral("Response")));
    } else {
        // As much of the match as the row holds, up to the ellipsis.
        QVERIFY2(shaded.startsWith(painted), qPrintable(painted));
        // Nothing but the ellipsis may follow the shaded part: the row gives its whole remaining
        // width to the match. At least 20 of the key's 72 characters have to show, so a nearly
        // empty shade does not pass.
        QCOMPARE(text.mid(shadedIn->shadeStart + shadedIn->shadeLength), QString(QChar(0x2026)));
        QVERIFY(painted.size() >= 20);
    }
}

// QTEST_MAIN makes a QApplication, which widgets need, and runs the slots. The class with Q_OBJECT
// is defined in this source file and not in a header, so moc's output for it has to be included
// here, after the class.
QTEST_MAIN(ContractListTest)
#include "editor_contract_list_test.moc"
