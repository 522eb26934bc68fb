// The shape box with shapes of megabytes, beside a bare read-only
// QPlainTextEdit given the same text, offscreen. Prints, for 3.3 MB of JSON
// on one line and the same JSON pretty-printed:
//  (a) setShape (setPlainText for the bare widget) to the first paint done,
//      the medians of both and their ratio (target at most 0.1, and at most
//      50 ms);
//  (b) a paint after scrolling to the middle and to the end, a paint per
//      Page Down, and a paint after the box gets narrower, beside a frame of
//      60 Hz;
//  (d) a filter text set over the one-line shape shown: its matches found,
//      the first made current and scrolled to, painted;
//  (e) the contract detail given a contract with the one-line shape, to its
//      first paint, as a selection in the list shows it, without examples
//      and with one (checked against the shape, which reads the shape);
//  (c) the same with a wide character in every description, on one line and
//      pretty-printed: rows are then measured rather than counted, as far as
//      they come into view (scrolling to the end of the one line measures all
//      of it once).

#include "models/contract.h"
#include "models/contract_example.h"
#include "widgets/contract_detail_view.h"
#include "widgets/shape_box.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ixo;

namespace {

constexpr qsizetype kBytes = 3'300'000;
constexpr QSize kBoxSize(900, ShapeBox::kMaxHeight);
constexpr double kFrame = 1000.0 / 60;

// An introspected schema: types with their fields, about `bytes` characters,
// pretty-printed with two spaces, or on one line. `wide` puts a character of
// double width into every description.
QString schema(qsizetype bytes, bool pretty, bool wide = false) {
    const QString nl = pretty ? QStringLiteral("\n") : QString();
    const auto indent = [pretty](int depth) {
        return pretty ? QString(2 * depth, QLatin1Char(' ')) : QString();
    };
    const QString sep = pretty ? QStringLiteral(": ") : QStringLiteral(":");
    QString text;
    text.reserve(bytes + 400);
    text += QStringLiteral("{") + nl + indent(1) + QStringLiteral("\"types\"") + sep +
            QStringLiteral("[") + nl;
    for (int type = 0; text.size() < bytes; ++type) {
        if (type > 0) {
            text += QStringLiteral(",") + nl;
        }
        text += indent(2) + QStringLiteral("{") + nl;
        text += indent(3) + QStringLiteral("\"name\"") + sep +
                QStringLiteral("\"Type%1\",").arg(type) + nl;
        text += indent(3) + QStringLiteral("\"fields\"") + sep + QStringLiteral("[") + nl;
        for (int field = 0; field < 8; ++field) {
            text +=
                indent(4) + QStringLiteral("{\"name\"") + sep +
                QStringLiteral("\"field%1\", \"type\"").arg(field) + sep +
                QStringLiteral("\"String\", \"nullable\"") + sep +
                QLatin1String(field % 2 ? "true" : "false") + QStringLiteral(", \"description\"") +
                sep +
                (wide ? QStringLiteral("\"campo \u5b57 %1\"}") : QStringLiteral("\"campo %1\"}"))
                    .arg(field) +
                QLatin1String(field < 7 ? "," : "") + nl;
        }
        text += indent(3) + QStringLiteral("]") + nl + indent(2) + QStringLiteral("}");
    }
    text += nl + indent(1) + QStringLiteral("]") + nl + QStringLiteral("}");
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

// setShape to the first paint done, on a box shown beforehand.
double ourFirstPaint(const QString& text) {
    ShapeBox box;
    box.resize(kBoxSize);
    box.show();
    QApplication::processEvents();
    return millisecondsOf([&] {
        box.setShape(text);
        QPixmap painted = box.grab();
    });
}

double bareFirstPaint(const QString& text) {
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(kBoxSize);
    edit.show();
    QApplication::processEvents();
    return millisecondsOf([&] {
        edit.setPlainText(text);
        QPixmap painted = edit.grab();
    });
}

void firstPaint(const char* what, const QString& text, int rounds) {
    ourFirstPaint(text);
    std::vector<double> ours, bare;
    for (int i = 0; i < rounds; ++i) {
        ours.push_back(ourFirstPaint(text));
        bare.push_back(bareFirstPaint(text));
    }
    const double a = median(ours);
    const double b = median(bare);
    const double ratio = a / b;
    std::printf(
        "(a) %s, %.2f MB: setShape + first paint %.2f ms vs bare QPlainTextEdit %.2f ms, "
        "ratio %.4f (target at most 0.1 and 50 ms) %s\n",
        what, text.size() / 1e6, a, b, ratio, ratio <= 0.1 && a <= 50 ? "ok" : "OVER");
}

void scrolling(const char* what, const QString& text) {
    ShapeBox box;
    box.resize(kBoxSize);
    box.show();
    box.setShape(text);
    QPixmap first = box.grab();
    QScrollBar* bar = box.verticalScrollBar();
    const int rows = bar->maximum() + bar->pageStep();
    const double middle = millisecondsOf([&] {
        bar->setValue(bar->maximum() / 2);
        QPixmap painted = box.grab();
    });
    const double end = millisecondsOf([&] {
        bar->setValue(bar->maximum());
        QPixmap painted = box.grab();
    });
    bar->setValue(0);
    box.setFocus();
    const int pages = 200;
    const double paging = millisecondsOf([&] {
        for (int i = 0; i < pages; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QApplication::sendEvent(&box, &down);
            QPixmap painted = box.grab();
        }
    });
    const double resize = millisecondsOf([&] {
        box.resize(kBoxSize.width() - 217, kBoxSize.height());
        QPixmap painted = box.grab();
    });
    std::printf(
        "(b) %s: %d rows; scroll to the middle + paint %.2f ms, to the end + paint %.2f ms, "
        "Page Down + paint %.3f ms per page, narrower + paint %.2f ms (a frame is %.1f ms) %s\n",
        what, rows, middle, end, paging / pages, resize, kFrame,
        std::max({middle, end, paging / pages, resize}) <= kFrame ? "ok" : "OVER");
}

// A filter typed over a shown shape: its matches found and shaded, the first
// scrolled into view.
void needle(const char* what, const QString& text) {
    ShapeBox box;
    box.resize(kBoxSize);
    box.show();
    box.setShape(text);
    QPixmap first = box.grab();
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        times.push_back(millisecondsOf([&] {
            box.setNeedle(i % 2 ? QStringLiteral("field7") : QStringLiteral("type12"));
            box.setCurrentMatch(0);
            QPixmap painted = box.grab();
        }));
    }
    std::printf("(d) %s: setNeedle + current match + paint %.2f ms, %d matches\n", what,
                median(times), box.matchCount());
}

// A contract whose response shape is the text, set on the detail view and
// painted, as selecting it in the list does.
double detailFirstPaint(const QString& text, bool withExample = false) {
    Contract contract;
    contract.id = QStringLiteral("c-big");
    contract.name = QStringLiteral("Query.schema");
    contract.pathOrOperation = QStringLiteral("schema");
    contract.responseShape = text;
    ContractDetailView view;
    view.resize(900, 800);
    view.show();
    QApplication::processEvents();
    return millisecondsOf([&] {
        QList<ContractExample> examples;
        if (withExample) {
            ContractExample example;
            example.id = QStringLiteral("e-1");
            example.contractId = contract.id;
            example.name = QStringLiteral("Exemplo");
            example.responseExample = QStringLiteral("{\"types\": []}");
            example.statusCode = 200;
            examples.append(example);
        }
        view.setContract(contract, examples, false);
        QPixmap painted = view.grab();
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const QString oneLine = schema(kBytes, false);
    const QString pretty = schema(kBytes, true);
    const QString wideOneLine = schema(kBytes, false, true);
    const QString widePretty = schema(kBytes, true, true);

    firstPaint("JSON on one line", oneLine, 3);
    needle("JSON on one line", oneLine);
    {
        detailFirstPaint(oneLine);
        std::vector<double> times;
        for (int i = 0; i < 3; ++i) {
            times.push_back(detailFirstPaint(oneLine));
        }
        std::vector<double> checked;
        for (int i = 0; i < 3; ++i) {
            checked.push_back(detailFirstPaint(oneLine, true));
        }
        std::printf(
            "(e) contract detail with the one-line shape as its response shape, "
            "setContract + first paint %.2f ms, with an example checked against the "
            "shape %.2f ms (a frame is %.1f ms)\n",
            median(times), median(checked), kFrame);
    }
    firstPaint("JSON pretty-printed", pretty, 3);
    scrolling("JSON on one line", oneLine);
    scrolling("JSON pretty-printed", pretty);

    std::vector<double> wideLine, wideLines;
    for (int i = 0; i < 3; ++i) {
        wideLine.push_back(ourFirstPaint(wideOneLine));
        wideLines.push_back(ourFirstPaint(widePretty));
    }
    std::printf(
        "(c) with wide characters, setShape + first paint: on one line %.2f ms, pretty-printed "
        "%.2f ms\n",
        median(wideLine), median(wideLines));
    scrolling("wide characters, one line", wideOneLine);
    scrolling("wide characters, pretty-printed", widePretty);
    return 0;
}
