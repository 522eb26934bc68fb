// The editor's JSON checks on 300 KB texts, offscreen. Prints, per figure, a
// line with the word "ratio" and whether it is within its target:
//  - an example (540 KB, lists of three elements) checked against a 300 KB
//    shape: both texts parsed, then compared, beside the parse of the same
//    two texts (as the check parses them, and warm, one after the other),
//    target at most 3;
//  - the same check with the shape read once, as the detail view and the
//    check after a sync read it for all the examples of a contract, beside
//    the example's parse; and with a difference in every list element;
//  - the search for a mistake in a 300 KB text typed into a form (JSON, and
//    JSON broken near its end) beside a 60 Hz frame, target at most 1;
//  - the line diff of two 300 KB shapes (50 scattered changes, and no line
//    in common), and the diff view filled with it and shown, beside a 60 Hz
//    frame, target at most 1.

#include "json/json_document.h"
#include "json/json_mistake.h"
#include "shapes/line_diff.h"
#include "shapes/shape_checker.h"
#include "shapes/shape_fit.h"
#include "widgets/shape_diff_view.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace ixo;

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;
constexpr qsizetype kTargetBytes = 300 * 1024;
constexpr int kRuns = 31;

double millisecondsOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double medianOf(const std::function<void()>& work, int runs = kRuns) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        times.push_back(millisecondsOf(work));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// A shape as the backend's introspection writes them (pretty-printed, type
// names as values, lists of one element, nested objects), of about
// kTargetBytes, and an example that fits it (lists of three elements).
struct Pair {
    QByteArray shape;
    QByteArray example;
};

void object(Pair& out, int depth, int& counter, qsizetype budget) {
    const QByteArray pad(2 * (depth + 1), ' ');
    const QByteArray end(2 * depth, ' ');
    out.shape += "{\n";
    out.example += "{";
    bool first = true;
    const qsizetype start = out.shape.size();
    while (out.shape.size() - start < budget) {
        const int n = counter++;
        const QByteArray key = "\"field" + QByteArray::number(n) + "\"";
        if (!first) {
            out.shape += ",\n";
            out.example += ",";
        }
        first = false;
        out.shape += pad + key + ": ";
        out.example += key + ":";
        if (depth < 3 && n % 7 == 3) {
            object(out, depth + 1, counter, 2000);
        } else if (depth < 3 && n % 11 == 5) {
            out.shape += "[";
            out.example += "[";
            Pair element;
            object(element, depth + 1, counter, 600);
            out.shape += element.shape + "]";
            out.example += element.example + "," + element.example + "," + element.example + "]";
        } else {
            switch (n % 4) {
                case 0:
                    out.shape += "\"String!\"";
                    out.example += "\"valor " + QByteArray::number(n) + "\"";
                    break;
                case 1:
                    out.shape += "\"Float\"";
                    out.example += QByteArray::number(n * 1.5);
                    break;
                case 2:
                    out.shape += "\"Boolean!\"";
                    out.example += "true";
                    break;
                default:
                    out.shape += "\"ID!\"";
                    out.example += "\"id-" + QByteArray::number(n) + "\"";
                    break;
            }
        }
    }
    out.shape += "\n" + end + "}";
    out.example += "}";
}

Pair makePair() {
    Pair pair;
    int counter = 0;
    object(pair, 0, counter, kTargetBytes - 200);
    return pair;
}

void printRatio(const char* what, double ms, double base, const char* baseName, double target) {
    std::printf("%-62s %8.3f ms  ratio %.2f to %s (target <= %.0f) %s\n", what, ms, ms / base,
                baseName, target, ms / base <= target ? "ok" : "OVER");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const Pair pair = makePair();
    std::printf("shape %lld bytes, example %lld bytes\n", static_cast<long long>(pair.shape.size()),
                static_cast<long long>(pair.example.size()));

    // The check beside the parse of its two texts, each parsed as the check
    // parses them (a fresh parser, the text copied once into a padded
    // buffer, both documents alive together); the runs alternate, so that
    // both see the same state of the machine's memory.
    const auto parsed = [](const QByteArray& text) {
        QByteArray copy;
        copy.reserve(text.size() + JsonDocument::padding);
        copy.append(text);
        return JsonDocument::parse(copy, 1024);
    };
    std::vector<double> parses;
    std::vector<double> checks;
    ShapeFit last;
    for (int i = 0; i < kRuns; ++i) {
        parses.push_back(millisecondsOf([&] {
            const auto a = parsed(pair.shape);
            const auto b = parsed(pair.example);
            if (!a || !b) {
                std::abort();
            }
        }));
        checks.push_back(
            millisecondsOf([&] { last = ShapeFit::between(pair.shape, pair.example); }));
    }
    std::sort(parses.begin(), parses.end());
    std::sort(checks.begin(), checks.end());
    const double parse = parses[parses.size() / 2];
    const double check = checks[checks.size() / 2];
    if (!last.fits()) {
        std::printf("the example does not fit: %s\n",
                    last.differences.value(0).text().toUtf8().constData());
        return 1;
    }
    double alone = 0;
    for (const QByteArray* text : {&pair.shape, &pair.example}) {
        alone += medianOf([&] {
            if (!parsed(*text)) {
                std::abort();
            }
        });
    }
    std::printf("%-62s %8.3f ms\n", "simdjson parse of the two texts", parse);
    std::printf("%-62s %8.3f ms\n", "the same, one after the other, warm", alone);
    printRatio("check of the example against the 300 KB shape", check, parse, "the parse", 3);
    printRatio("the same check", check, alone, "the warm parses", 3);
    const ShapeChecker checker(pair.shape);
    QByteArray example = pair.example;
    const double parseExample = medianOf([&] {
        if (!parsed(example)) {
            std::abort();
        }
    });
    const double reused = medianOf([&] { last = checker.check(pair.example); });
    printRatio("check with the shape read once (per example)", reused, parseExample,
               "the example's parse", 3);
    // One difference in every element: the walk lists 50 and counts the rest.
    QByteArray misfit = pair.example;
    misfit.replace("true", "\"true\"");
    const double differing = medianOf([&] { last = checker.check(misfit); });
    std::printf("(%lld differences found)\n", static_cast<long long>(last.count));
    printRatio("check of an example that differs everywhere", differing, parseExample,
               "the example's parse", 3);

    // A mistake looked for in a typed text.
    const double valid = medianOf([&] {
        if (JsonMistake::find(pair.shape)) {
            std::abort();
        }
    });
    printRatio("JSON mistake: a 300 KB text that is JSON", valid, kFrameMs, "a 60 Hz frame", 1);
    QByteArray broken = pair.shape;
    broken.insert(broken.size() - 40, "\"x\" ");
    const double invalid = medianOf([&] {
        if (!JsonMistake::find(broken)) {
            std::abort();
        }
    });
    printRatio("JSON mistake: a 300 KB text broken near its end", invalid, kFrameMs,
               "a 60 Hz frame", 1);

    // Two shapes' diff.
    QByteArray changed = pair.shape;
    for (int i = 0; i < 50; ++i) {
        const QByteArray key = "\"field" + QByteArray::number(i * 97) + "\"";
        changed.replace(key, key.chopped(1) + "_v2\"");
    }
    LineDiff diff;
    const double scattered = medianOf([&] { diff = LineDiff::between(pair.shape, changed); });
    std::printf("(%lld lines removed, %lld added)\n", static_cast<long long>(diff.removed()),
                static_cast<long long>(diff.added()));
    printRatio("diff of two 300 KB shapes, 50 lines changed", scattered, kFrameMs, "a 60 Hz frame",
               1);
    QByteArray other = pair.shape;
    other.replace("\"field", "\"campo");
    const double disjoint = medianOf([&] { diff = LineDiff::between(pair.shape, other); }, 5);
    std::printf("(%lld lines removed, %lld added)\n", static_cast<long long>(diff.removed()),
                static_cast<long long>(diff.added()));
    printRatio("diff of two 300 KB shapes, no line in common", disjoint, kFrameMs, "a 60 Hz frame",
               1);
    ShapeDiffView view;
    view.resize(900, 280);
    view.show();
    const double filled = medianOf(
        [&] {
            view.setChange(QStringLiteral("c"), {}, {}, pair.shape, changed);
            QApplication::processEvents();
        },
        5);
    printRatio("diff view filled and shown, 50 lines changed", filled, kFrameMs, "a 60 Hz frame",
               1);
    const double filledWorst = medianOf(
        [&] {
            view.setChange(QStringLiteral("c"), {}, {}, pair.shape, other);
            QApplication::processEvents();
        },
        3);
    printRatio("diff view filled and shown, no line in common", filledWorst, kFrameMs,
               "a 60 Hz frame", 1);
    return 0;
}
