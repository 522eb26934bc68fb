// The editor's views with large data, each beside the bare Qt widget that
// shows the same thing, offscreen. Prints one line per comparison with the
// ratio of the medians:
//  (a) 10,000 contracts from answer bytes to the first paint of the contract
//      list, beside decoding the answer alone;
//  (b) scrolling that list, once its layout is complete, per pixel and page by
//      page from top to bottom, painting every page, beside a bare QListView
//      over a QStringListModel of the same names in rows of the same average
//      height;
//  (c) a contract with two shapes of 300 KB each, set on the detail view and
//      painted, beside a bare read-only QPlainTextEdit with the same text;
//  (d) the growth of resident memory from before decoding the 10,000
//      contracts to the first paint of the list showing them, beside the size
//      of the answer.
// Each decoding starts from the answer's bytes as IxoClient receives them (a
// buffer of their own, made beforehand) and frees them once parsed, as the
// client does.

#include "contracts_answer.h"
#include "measures.h"

#include "client/answer_reading.h"
#include "item_models/contract_list_model.h"
#include "models/contract.h"
#include "widgets/contract_detail_view.h"
#include "widgets/contract_list_view.h"
#include "widgets/contract_row_delegate.h"

#include <nlohmann/json.hpp>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace ixo;
using ixo::bench::asReceived;
using ixo::bench::contractsAnswer;

namespace {

constexpr int kContracts = 10'000;
constexpr QSize kListSize(ContractListView::kWidth, 800);
constexpr QSize kDetailSize(900, 800);

// The answer's bytes, received as IxoClient receives them, to records.
QList<Contract> decode(QByteArray received) {
    const JsonDocument answer = AnswerReading::data(200, "application/json", std::move(received));
    return AnswerReading::list<Contract>(answer.root(), "contracts");
}

// A JSON-like shape text of about `bytes` characters, in lines.
QString bigShape(qsizetype bytes, const QString& word) {
    QString text;
    text.reserve(bytes + 80);
    text += QStringLiteral("{\n");
    for (int i = 0; text.size() < bytes; ++i) {
        text += QStringLiteral("  \"%1_%2\": {\"type\": \"string\", \"maxLength\": %3},\n")
                    .arg(word)
                    .arg(i)
                    .arg(i % 512);
    }
    text += QStringLiteral("  \"end\": null\n}");
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Runs `ours` and `bare` alternately `rounds` times (after one warm-up each)
// and gives their median times in milliseconds.
std::pair<double, double> compare(int rounds, const std::function<double()>& ours,
                                  const std::function<double()>& bare) {
    ours();
    bare();
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(ours());
        b.push_back(bare());
    }
    return {median(a), median(b)};
}

void report(const char* what, std::pair<double, double> times, const char* bareName,
            double target) {
    const double ratio = times.first / times.second;
    std::printf("%s: %.2f ms vs %s %.2f ms, ratio %.2f (target at most %.1f) %s\n", what,
                times.first, bareName, times.second, ratio, target,
                ratio <= target ? "ok" : "OVER");
}

// Lets a list view finish laying out its rows (a batched layout goes on from
// the event loop and sets the scroll range only once it is done), then checks
// that scrolling to the bottom brings the last row into view. Gives the height
// of the content, or nothing when the layout does not finish.
std::optional<int> finishLayout(QListView* view) {
    view->doItemsLayout();
    QScrollBar* bar = view->verticalScrollBar();
    const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
    QElapsedTimer waited;
    waited.start();
    while (true) {
        QApplication::processEvents();
        const QRect rect = view->visualRect(last);
        // The bottom of the last row in content coordinates, within the range.
        if (rect.isValid() &&
            rect.bottom() + 1 + bar->value() <= bar->maximum() + view->viewport()->height()) {
            break;
        }
        if (waited.elapsed() > 60'000) {
            return std::nullopt;
        }
    }
    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect rect = view->visualRect(last);
    const bool reachable =
        rect.isValid() && rect.top() >= 0 && rect.bottom() < view->viewport()->height();
    const int height = bar->maximum() + view->viewport()->height();
    bar->setValue(0);
    if (!reachable) {
        return std::nullopt;
    }
    return height;
}

// The resident memory of this process in bytes (VmRSS), or -1 when unknown.
qint64 residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoll(line.substr(6)) * 1024;
        }
    }
    return -1;
}

// Gives memory the heap holds but no longer uses back to the system, so that
// what was freed before a measurement does not hide the growth it measures.
void releaseFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Stands between a list view and its delegate, counting the rows it paints.
class PaintCounter final : public QAbstractItemDelegate {
public:
    PaintCounter(QAbstractItemDelegate* delegate, QObject* parent)
        : QAbstractItemDelegate(parent), _delegate(delegate) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++_painted;
        _delegate->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return _delegate->sizeHint(option, index);
    }

    qint64 painted() const { return _painted; }
    void reset() { _painted = 0; }

private:
    QAbstractItemDelegate* _delegate;
    mutable qint64 _painted = 0;
};

// Scrolls a list view one page at a time from the top to the bottom,
// painting every page; gives the number of pages.
int scrollThrough(QListView* view) {
    QScrollBar* bar = view->verticalScrollBar();
    bar->setValue(0);
    int pages = 0;
    while (true) {
        QPixmap painted = view->viewport()->grab();
        ++pages;
        if (bar->value() >= bar->maximum()) {
            break;
        }
        bar->setValue(bar->value() + bar->pageStep());
    }
    return pages;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);

    const QByteArray answer = contractsAnswer(kContracts);
    std::printf("answer: %.2f MB, %d contracts\n", answer.size() / 1e6, kContracts);

    // (d) is measured first, while the heap holds little that other measurements
    // freed, and printed last. A list of a few contracts is shown and painted
    // beforehand, so that fonts, icons and styles loaded once are not counted.
    qint64 rssBefore = -1;
    qint64 rssAfter = -1;
    qint64 rssInUse = -1;
    {
        {
            ContractListView warmUp;
            warmUp.resize(kListSize);
            warmUp.show();
            warmUp.setContracts(decode(asReceived(contractsAnswer(100))), std::nullopt);
            QPixmap painted = warmUp.grab();
        }
        QApplication::processEvents();
        QByteArray received = asReceived(answer);
        releaseFreeMemory();
        rssBefore = residentBytes();
        ContractListView view;
        view.resize(kListSize);
        view.show();
        view.setContracts(decode(std::move(received)), std::nullopt);
        QPixmap painted = view.grab();
        rssAfter = residentBytes();
        // What of the growth stays once the program has handed back what it
        // kept of the read (after the event loop ran a while) and the heap
        // what is free, for the detail line.
        ixo::bench::settle();
        releaseFreeMemory();
        rssInUse = residentBytes();
    }
    releaseFreeMemory();

    // (a) answer bytes -> records -> list view -> first paint.
    {
        const auto ours = [&] {
            ContractListView view;
            view.resize(kListSize);
            view.show();
            QByteArray received = asReceived(answer);
            return millisecondsOf([&] {
                view.setContracts(decode(std::move(received)), std::nullopt);
                QPixmap painted = view.grab();
            });
        };
        const auto bare = [&] {
            QByteArray received = asReceived(answer);
            return millisecondsOf([&] {
                volatile qsizetype kept = decode(std::move(received)).size();
                (void)kept;
            });
        };
        report("(a) 10000 contracts, decode + setContracts + first paint", compare(7, ours, bare),
               "decode alone", 1.5);
    }

    // (b) scrolling the whole list page by page.
    {
        const QList<Contract> contracts = decode(asReceived(answer));
        QStringList names;
        for (const Contract& c : contracts) {
            names.append(c.name);
        }

        ContractListView view;
        view.resize(kListSize);
        view.show();
        QListView* list = view.listView();
        auto* counter = new PaintCounter(view.delegate(), list);
        list->setItemDelegate(counter);
        view.setContracts(contracts, std::nullopt);
        const std::optional<int> contentHeight = finishLayout(list);
        if (!contentHeight) {
            std::printf("(b) the contract list did not finish its layout\n");
            return 1;
        }

        // The bare list shows the same names in rows of the same average height,
        // so that both scroll the same distance in the same number of pages.
        const int rowHeight =
            static_cast<int>(std::lround(static_cast<double>(*contentHeight) / kContracts));
        QStringListModel bareModel(names);
        QListView bareList;
        bareList.setModel(&bareModel);
        bareList.setFrameShape(QFrame::NoFrame);
        bareList.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        bareList.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        bareList.setUniformItemSizes(true);
        bareList.setGridSize(QSize(list->viewport()->width(), rowHeight));
        bareList.resize(list->size());
        bareList.show();
        const std::optional<int> bareContentHeight = finishLayout(&bareList);
        if (!bareContentHeight) {
            std::printf("(b) the bare list did not finish its layout\n");
            return 1;
        }
        std::printf(
            "(b) content %d px in a %d px viewport (bare %d px in %d px, rows of %d px); "
            "the last row is reachable in both\n",
            *contentHeight, list->viewport()->height(), *bareContentHeight,
            bareList.viewport()->height(), rowHeight);

        int pages = 0;
        int barePages = 0;
        counter->reset();
        const int rounds = 5;
        const auto times = compare(
            rounds, [&] { return millisecondsOf([&] { pages = scrollThrough(list); }); },
            [&] { return millisecondsOf([&] { barePages = scrollThrough(&bareList); }); });
        const qint64 painted = counter->painted();
        report("(b) scrolling 10000 rows page by page", times, "bare QListView", 2.0);
        std::printf(
            "(b) %d pages per pass (bare %d); the delegate painted %lld rows in %d passes, "
            "%.1f rows per page\n",
            pages, barePages, static_cast<long long>(painted), rounds + 1,
            static_cast<double>(painted) / ((rounds + 1) * pages));
    }

    // (c) a contract with two shapes of 300 KB each.
    {
        Contract contract;
        contract.id = QStringLiteral("c-big");
        contract.name = QStringLiteral("Contrato grande");
        contract.pathOrOperation = QStringLiteral("POST /v1/grande");
        contract.requestShape = bigShape(300'000, QStringLiteral("pedido"));
        contract.responseShape = bigShape(300'000, QStringLiteral("resposta"));
        const QString bareText =
            *contract.requestShape + QLatin1Char('\n') + *contract.responseShape;

        const auto ours = [&] {
            ContractDetailView view;
            view.resize(kDetailSize);
            view.show();
            return millisecondsOf([&] {
                view.setContract(contract, {}, false);
                QPixmap painted = view.grab();
            });
        };
        const auto bare = [&] {
            QPlainTextEdit edit;
            edit.setReadOnly(true);
            edit.resize(kDetailSize);
            edit.show();
            return millisecondsOf([&] {
                edit.setPlainText(bareText);
                QPixmap painted = edit.grab();
            });
        };
        std::printf("(c) shapes of %lld and %lld characters\n",
                    static_cast<long long>(contract.requestShape->size()),
                    static_cast<long long>(contract.responseShape->size()));
        report("(c) contract with two 300 KB shapes, setContract + first paint",
               compare(7, ours, bare), "bare QPlainTextEdit", 1.5);
    }

    // (d) resident memory growth.
    if (rssBefore < 0 || rssAfter < 0) {
        std::printf("(d) resident memory unknown: no VmRSS in /proc/self/status\n");
    } else {
        const qint64 growth = rssAfter - rssBefore;
        const double ratio = static_cast<double>(growth) / answer.size();
        const double target = 3.0;
        std::printf(
            "(d) resident memory growth from decoding to first paint of 10000 contracts: "
            "%lld bytes vs answer %lld bytes, ratio %.2f (target at most %.1f) %s\n",
            static_cast<long long>(growth), static_cast<long long>(answer.size()), ratio, target,
            ratio <= target ? "ok" : "OVER");
        std::printf(
            "(d) of that growth, %lld bytes stay resident once the program and the heap give "
            "back what is free (%.2f times the answer)\n",
            static_cast<long long>(rssInUse - rssBefore),
            static_cast<double>(rssInUse - rssBefore) / answer.size());
    }
    return 0;
}
