// The contract filter at scale, offscreen. Prints, per figure, a line with
// the word "ratio":
//  - one keystroke in the filter over the demo project with 10,000 and
//    100,000 contracts (made by the reference backend's generator, about
//    2.8 KB of answer each): the search of names, paths and both shapes, the
//    filter's invalidation and the repaint of the visible rows, median and
//    worst of 100 keystrokes, as a ratio to a 60 Hz frame; the keystrokes
//    type words found in names, paths and shapes and take them back, one
//    of them finds nothing and one nearly every contract;
//  - of the rows "expiraem" finds only in a shape of the 10,000, those whose
//    excerpt line shows the whole match shaded in the list's column;
//  - the memory the filter keeps to be fast (the matches of recent texts,
//    the folded names and paths), beside the answer's size;
//  - loading 100,000 contracts (answer bytes to the first paint of the list)
//    beside decoding alone, and the growth of resident memory beside the
//    answer's size;
//  - editing one contract of 100,000: the list with that contract replaced,
//    handed to the view as the editor page hands it, laid out to its last row
//    and painted, beside setting the same rows as a new list (a reset), with
//    whether the scroll position held.

#include "contracts_answer.h"
#include "measures.h"

#include "client/answer_reading.h"
#include "item_models/contract_filter_model.h"
#include "item_models/contract_list_model.h"
#include "search/search_text.h"
#include "widgets/contract_list_view.h"
#include "widgets/contract_row_delegate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QProcess>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace ixo;

namespace {

using ixo::bench::median;
using ixo::bench::residentBytes;
using ixo::bench::trimHeap;

constexpr double kFrameMs = 1000.0 / 60.0;

// The answer's bytes, received as IxoClient receives them, to records.
QList<Contract> decode(QByteArray received) {
    const JsonDocument answer = AnswerReading::data(200, "application/json", std::move(received));
    return AnswerReading::list<Contract>(answer.root(), "contracts");
}

double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// The getContracts answer of the demo project with `count` contracts, as the
// reference backend's generator makes them.
QByteArray demoAnswer(int count) {
    const QString script =
        QStringLiteral(
            "import { generateDemoContracts } from '%1';"
            "const { contracts } = generateDemoContracts(%2, { corporationId: 'corp-demo', "
            "projectId: 'proj-demo', now: 1700000000000 });"
            "const keys = ['id', 'corporationId', 'projectId', 'repositoryId', 'name', 'kind', "
            "'source', 'pathOrOperation', 'requestShape', 'responseShape', 'active'];"
            "const out = [];"
            "for (const c of contracts) out.push(JSON.stringify(Object.fromEntries("
            "keys.map((k) => [k, c[k] ?? null]))));"
            "process.stdout.write('{\"data\":{\"contracts\":[' + out.join(',') + ']}}');")
            .arg(QStringLiteral(IXO_DEMO_CONTRACTS))
            .arg(count);
    QProcess node;
    node.start(QStringLiteral(IXO_NODE),
               {QStringLiteral("--input-type=module"), QStringLiteral("-e"), script});
    QByteArray answer;
    while (node.waitForReadyRead(60'000)) {
        answer += node.readAllStandardOutput();
    }
    node.waitForFinished(-1);
    answer += node.readAllStandardOutput();
    if (node.exitCode() != 0 || answer.isEmpty()) {
        std::fprintf(stderr, "the demo generator failed: %s\n",
                     node.readAllStandardError().constData());
        std::exit(1);
    }
    return answer;
}

// 100 keystrokes: words typed character by character, then taken back, over
// and over. They are found in shapes only ("pedidoid", "observacao"), in
// names, paths and shapes ("pagamento"), nowhere ("qwz" from its second
// letter on) and nearly everywhere ("e").
QStringList keystrokes() {
    const QStringList words{QStringLiteral("pedidoid"), QStringLiteral("e"),
                            QStringLiteral("pagamento"), QStringLiteral("qwz"),
                            QStringLiteral("observacao")};
    QStringList texts;
    for (int w = 0; texts.size() < 100; ++w) {
        const QString& word = words[w % words.size()];
        for (int i = 1; i <= word.size() && texts.size() < 100; ++i) {
            texts.append(word.left(i));
        }
        for (int i = int(word.size()) - 1; i >= 0 && texts.size() < 100; --i) {
            texts.append(word.left(i));
        }
    }
    return texts;
}

// The bytes a list of texts holds on the heap.
qsizetype textBytes(const QString& text) {
    return text.capacity() * qsizetype(sizeof(QChar)) + 16;
}

// Over the demo project: of the rows a word found only in a shape, those
// whose excerpt line shows the whole match, shaded, in the list's column.
void excerptFigure(const ContractListView& view) {
    const QString typed = QStringLiteral("expiraem");
    view.filterField()->setText(typed);
    const QListView* list = view.listView();
    const QAbstractItemModel* rows = list->model();
    QStyleOptionViewItem option;
    option.initFrom(list->viewport());
    option.widget = list;
    int found = 0;
    int whole = 0;
    for (int row = 0; row < rows->rowCount(); ++row) {
        const QModelIndex index = rows->index(row, 0);
        option.rect = QRect(QPoint(0, 0), view.delegate()->sizeHint(option, index));
        const ContractRowDelegate::RowLayout shown = view.delegate()->rowLayout(option, index);
        if (!shown.excerpt) {
            continue;
        }
        ++found;
        const ContractRowDelegate::PaintedText& line = *shown.excerpt;
        const QString shaded = line.text.mid(line.shadeStart, line.shadeLength);
        whole += foldForSearch(shaded) == typed ? 1 : 0;
    }
    std::printf(
        "demo project, 10000 contracts, \"%s\": %d rows found in a shape, %d of them show the "
        "whole match shaded in their excerpt (rows %d px wide), ratio %.3f (target 1.0) %s\n",
        qPrintable(typed), found, whole, list->viewport()->width(),
        found > 0 ? double(whole) / found : 0.0, found > 0 && whole == found ? "ok" : "OVER");
}

void keystrokeFigures(int count, double worstTargetFrames) {
    const QByteArray answer = demoAnswer(count);
    const QList<Contract> contracts = decode(bench::asReceived(answer));
    ContractListView view;
    view.resize(ContractListView::kWidth, 800);
    view.show();
    view.setContracts(contracts, std::nullopt);
    QPixmap painted = view.grab();
    QLineEdit* filter = view.filterField();
    std::vector<double> times;
    int fewest = count;
    int most = 0;
    QString slowest;
    for (const QString& text : keystrokes()) {
        const double ms = millisecondsOf([&] {
            filter->setText(text);
            painted = view.listView()->viewport()->grab();
        });
        if (times.empty() || ms > *std::max_element(times.begin(), times.end())) {
            slowest = text;
        }
        times.push_back(ms);
        if (!text.isEmpty()) {
            fewest = std::min(fewest, view.filterModel()->rowCount());
            most = std::max(most, view.filterModel()->rowCount());
        }
    }
    // What the filter keeps to be fast, the last texts' matches held.
    qsizetype kept = view.filterModel()->keptBytes();
    qsizetype keys = 0;
    for (int row = 0; row < view.model()->rowCount(); ++row) {
        keys += textBytes(view.model()->searchKey(row));
    }
    filter->clear();
    const double mid = median(times);
    const double worst = *std::max_element(times.begin(), times.end());
    std::printf(
        "demo project, %d contracts, answer %.1f MB; the keystrokes showed from %d to %d "
        "rows\n",
        count, answer.size() / 1e6, fewest, most);
    std::printf(
        "%d contracts, one keystroke in the filter: median %.2f ms, ratio %.2f of a 60 Hz "
        "frame (target at most 0.5) %s\n",
        count, mid, mid / kFrameMs, mid / kFrameMs <= 0.5 ? "ok" : "OVER");
    std::printf(
        "%d contracts, one keystroke in the filter: worst of 100 %.2f ms (\"%s\"), ratio %.2f "
        "of a 60 Hz frame (target at most %.1f) %s\n",
        count, worst, qPrintable(slowest), worst / kFrameMs, worstTargetFrames,
        worst / kFrameMs <= worstTargetFrames ? "ok" : "OVER");
    const double memory = double(kept + keys) / double(answer.size());
    std::printf(
        "%d contracts, the filter's own memory: matches of recent texts %lld bytes + folded names "
        "and paths %lld bytes vs answer %lld bytes, ratio %.3f (target at most 0.5) %s\n",
        count, static_cast<long long>(kept), static_cast<long long>(keys),
        static_cast<long long>(answer.size()), memory, memory <= 0.5 ? "ok" : "OVER");
    if (count == 10'000) {
        excerptFigure(view);
    }
}

// Lets the list view lay out all its rows (a batched layout goes on from the
// event loop and sets the scroll range once it is done): returns once the last
// row has its place within the scroll range.
void waitForLayout(QListView* view) {
    QScrollBar* bar = view->verticalScrollBar();
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
    while (true) {
        const QRect rect = view->visualRect(last);
        if (rect.isValid() &&
            rect.bottom() + 1 + bar->value() <= bar->maximum() + view->viewport()->height()) {
            return;
        }
        QApplication::processEvents();
    }
}

void editFigures() {
    constexpr int kCount = 100'000;
    constexpr int kRow = kCount / 2;
    const QByteArray answer = bench::contractsAnswer(kCount);
    // The same rows twice, as records of their own: setting one after the
    // other is setting a new list.
    const QList<Contract> first = decode(bench::asReceived(answer));
    const QList<Contract> second = decode(bench::asReceived(answer));
    const QString id = first[kRow].id;

    ContractListView view;
    view.resize(ContractListView::kWidth, 800);
    view.show();
    QListView* list = view.listView();
    view.setContracts(first, id);
    waitForLayout(list);
    list->scrollTo(list->model()->index(kRow, 0), QAbstractItemView::PositionAtCenter);
    QPixmap painted = list->viewport()->grab();
    const int scrolled = list->verticalScrollBar()->value();

    // As the editor does after an edit: its list holds the answer's record in
    // place of the edited one, and the view is told which row changed.
    QList<Contract> shown = first;
    std::vector<double> edits;
    int kept = 0;
    for (int round = 0; round < 7; ++round) {
        Contract updated = shown[kRow];
        updated.name = QStringLiteral("Listar pedidos editado %1").arg(round);
        QList<Contract> contracts = shown;
        contracts[kRow] = updated;
        shown = contracts;
        edits.push_back(millisecondsOf([&] {
            view.updateContract(std::move(contracts), kRow);
            waitForLayout(list);
            painted = list->viewport()->grab();
        }));
        kept += list->verticalScrollBar()->value() == scrolled ? 1 : 0;
    }

    std::vector<double> resets;
    for (int round = 0; round < 5; ++round) {
        const QList<Contract>& rows = round % 2 == 0 ? second : first;
        resets.push_back(millisecondsOf([&] {
            view.setContracts(rows, id);
            waitForLayout(list);
            painted = list->viewport()->grab();
        }));
    }
    const double edit = median(edits);
    const double reset = median(resets);
    std::printf(
        "100000 contracts, one contract edited (updateContract of its row, layout to the "
        "last row, paint): %.1f ms vs a reset to the same rows %.1f ms, ratio %.3f; the scroll "
        "position held in %d of %zu edits\n",
        edit, reset, edit / reset, kept, edits.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    // Fonts, icons and the like are loaded once, outside every figure.
    {
        ContractListView warmUp;
        warmUp.show();
        warmUp.setContracts(decode(bench::asReceived(bench::contractsAnswer(100))), std::nullopt);
        QPixmap painted = warmUp.grab();
    }

    keystrokeFigures(10'000, 0.5);
    keystrokeFigures(100'000, 3.0);

    // Loading 100,000 contracts.
    const QByteArray answer = bench::contractsAnswer(100'000);
    std::printf("answer of 100000 contracts: %.1f MB\n", answer.size() / 1e6);
    std::vector<double> ours;
    std::vector<double> bare;
    long growth = 0;
    for (int round = 0; round < 3; ++round) {
        QByteArray received = bench::asReceived(answer);
        trimHeap();
        bare.push_back(millisecondsOf([&] { (void)decode(std::move(received)).size(); }));
        received = bench::asReceived(answer);
        trimHeap();
        const long before = residentBytes();
        ContractListView view;
        view.resize(ContractListView::kWidth, 800);
        view.show();
        ours.push_back(millisecondsOf([&] {
            view.setContracts(decode(std::move(received)), std::nullopt);
            QPixmap painted = view.grab();
        }));
        trimHeap();
        growth = std::max(growth, residentBytes() - before);
    }
    const double ratio = median(ours) / median(bare);
    std::printf(
        "100000 contracts, decode + setContracts + first paint: %.1f ms vs decode alone %.1f ms, "
        "ratio %.2f (target at most 1.5) %s\n",
        median(ours), median(bare), ratio, ratio <= 1.5 ? "ok" : "OVER");
    const double memory = double(growth) / double(answer.size());
    std::printf(
        "100000 contracts, resident growth once shown (heap trimmed): %ld bytes vs answer %lld "
        "bytes, ratio %.2f (target at most 3.0) %s\n",
        growth, static_cast<long long>(answer.size()), memory, memory <= 3.0 ? "ok" : "OVER");

    editFigures();
    return 0;
}
