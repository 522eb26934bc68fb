// Decoding a getContracts answer of 10,000 contracts (about 7.4 MB) through
// the client's whole path (bytes -> strict text decoding -> JSON -> records,
// the parsed JSON freed), beside a bare simdjson DOM parse of the same bytes
// (the parser made once and the bytes padded beforehand, so only the parse
// itself is timed), a simdjson DOM parse with a new parser each time (as the
// client parses each answer, so that no parser's memory outlives it) and a
// bare nlohmann::json::parse. Each is run 5 times, interleaved; the ratios of
// the medians are printed, the first one with its target.
//
// Then, with ratios and targets: the client's path for 100,000 contracts of
// the same kind beside 10,000 (each decoding from bytes received anew, its
// records kept until it is timed, as the editor keeps them), and the growth
// of resident memory from before decoding to the contract list shown (painted,
// and the event loop run a while, when the program hands back what its heap
// kept of the parse) with 10,000 and with 100,000 contracts, beside the
// answer's size.

#include "contracts_answer.h"
#include "measures.h"

#include "client/answer_reading.h"
#include "models/contract.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "widgets/contract_list_view.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QThreadPool>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using ixo::bench::median;
using ixo::bench::residentBytes;
using ixo::bench::trimHeap;

const QByteArray& body() {
    static const QByteArray bytes = ixo::bench::contractsAnswer(10'000);
    return bytes;
}

// Parses the answer with a parser made once, or with a new one each time.
void simdjsonDomParse(benchmark::State& state, bool newParser) {
    const QByteArray& bytes = body();
    const simdjson::padded_string padded(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::optional<simdjson::dom::parser> parser;
    for (auto _ : state) {
        if (newParser || !parser) {
            parser.emplace();
        }
        simdjson::dom::element root;
        if (parser->parse(padded).get(root)) {
            state.SkipWithError("simdjson refused the answer");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_SimdjsonDomParse(benchmark::State& state) {
    simdjsonDomParse(state, false);
}
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_SimdjsonDomParseNewParser(benchmark::State& state) {
    simdjsonDomParse(state, true);
}
BENCHMARK(BM_SimdjsonDomParseNewParser)->Unit(benchmark::kMillisecond)->Repetitions(5);

void BM_NlohmannParse(benchmark::State& state) {
    const QByteArray& bytes = body();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond)->Repetitions(5);

// From the answer's bytes as IxoClient receives them to the records; the
// records are freed outside the timing, as they are not part of decoding.
void BM_ClientPath(benchmark::State& state) {
    const QByteArray& bytes = body();
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray read = ixo::bench::asReceived(bytes);
        QList<ixo::Contract> contracts;
        state.ResumeTiming();
        {
            const ixo::JsonDocument answer =
                ixo::AnswerReading::data(200, "application/json", std::move(read));
            contracts = ixo::AnswerReading::list<ixo::Contract>(answer.root(), "contracts");
        }
        benchmark::DoNotOptimize(contracts);
        state.PauseTiming();
        contracts = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ClientPath)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Keeps each benchmark's median time per iteration (or its time, when run
// once) to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool once = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (once || median) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
                cpuTimes[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
};

QList<ixo::Contract> decode(QByteArray received) {
    const ixo::JsonDocument answer =
        ixo::AnswerReading::data(200, "application/json", std::move(received));
    return ixo::AnswerReading::list<ixo::Contract>(answer.root(), "contracts");
}

// The client's path for `answer`, in milliseconds: the median of `rounds`.
double decodingTime(const QByteArray& answer, int rounds) {
    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        QByteArray received = ixo::bench::asReceived(answer);
        QElapsedTimer timer;
        timer.start();
        QList<ixo::Contract> contracts = decode(std::move(received));
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        benchmark::DoNotOptimize(contracts);
    }
    return median(times);
}

// The growth of resident memory from the answer's bytes received (the heap
// trimmed) to the list shown, beside the answer's size: `shown` once the
// event loop has run a while after the first paint (the program hands back
// then what the heap kept of the parse), `painted` right after the first
// paint, `trimmed` with the heap trimmed by the benchmark itself (what the
// records and the views hold).
struct Growth {
    long shown = 0;
    long painted = 0;
    long trimmed = 0;
};

Growth shownMemory(const QByteArray& answer) {
    QByteArray received = ixo::bench::asReceived(answer);
    ixo::bench::settle();
    trimHeap();
    const long before = residentBytes();
    ixo::ContractListView view;
    view.resize(ixo::ContractListView::kWidth, 800);
    view.show();
    view.setContracts(decode(std::move(received)), std::nullopt);
    QPixmap painted = view.grab();
    Growth growth;
    growth.painted = residentBytes() - before;
    ixo::bench::settle();
    growth.shown = residentBytes() - before;
    trimHeap();
    growth.trimmed = residentBytes() - before;
    return growth;
}

void scalingFigures() {
    const QByteArray small = body();
    const QByteArray large = ixo::bench::contractsAnswer(100'000);
    // Each once beforehand, as the benchmarks above ran the small one.
    decodingTime(large, 1);
    double smallTime = 0;
    double largeTime = 0;
    // Interleaved, so that a busy moment of the machine weighs on both.
    std::vector<double> smallTimes;
    std::vector<double> largeTimes;
    for (int round = 0; round < 5; ++round) {
        smallTimes.push_back(decodingTime(small, 3));
        largeTimes.push_back(decodingTime(large, 1));
    }
    smallTime = median(smallTimes);
    largeTime = median(largeTimes);
    const double ratio = largeTime / smallTime;
    std::printf(
        "client path, 100000 contracts (%.1f MB) vs 10000 (%.1f MB): %.1f ms vs %.2f ms, ratio "
        "%.2f (target at most 12) %s\n",
        large.size() / 1e6, small.size() / 1e6, largeTime, smallTime, ratio,
        ratio <= 12 ? "ok" : "OVER");

    {
        // Fonts, icons and the like, once, outside every figure.
        ixo::ContractListView warmUp;
        warmUp.show();
        warmUp.setContracts(decode(ixo::bench::asReceived(ixo::bench::contractsAnswer(100))),
                            std::nullopt);
        QPixmap painted = warmUp.grab();
    }
    for (const auto& [answer, count, target] :
         {std::tuple(&small, 10'000, 1.5), std::tuple(&large, 100'000, 1.2)}) {
        const Growth growth = shownMemory(*answer);
        const double size = double(answer->size());
        const double memory = double(growth.shown) / size;
        std::printf(
            "%d contracts shown, resident growth: %ld bytes vs answer %lld bytes, ratio %.2f "
            "(target at most %.1f) %s; right after the first paint %.2f, with the heap trimmed "
            "%.2f times the answer\n",
            count, growth.shown, static_cast<long long>(answer->size()), memory, target,
            memory <= target ? "ok" : "OVER", double(growth.painted) / size,
            double(growth.trimmed) / size);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    // The repetitions of all benchmarks in turn, so that a busy moment of the
    // machine weighs on each alike.
    std::vector<char*> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    arguments.insert(arguments.begin() + 1, {interleave, aggregates});
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    std::printf("answer body: %.2f MB, 10000 contracts\n", body().size() / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A target of 0: none.
    const auto ratioTo = [&](const char* bare, const char* what, double target) {
        const auto path = reporter.times.find("BM_ClientPath");
        const auto base = reporter.times.find(bare);
        if (path == reporter.times.end() || base == reporter.times.end() || base->second <= 0) {
            return;
        }
        const double ratio = path->second / base->second;
        const double cpu = reporter.cpuTimes["BM_ClientPath"] / reporter.cpuTimes[bare];
        std::printf("client path / %s: %.2f ms vs %.2f ms, ratio %.2f wall, %.2f CPU", what,
                    path->second, base->second, ratio, cpu);
        if (target > 0) {
            std::printf(" (target at most %.1fx) %s", target, ratio <= target ? "ok" : "OVER");
        }
        std::printf("\n");
    };
    ratioTo("BM_SimdjsonDomParse", "simdjson DOM parse with a kept parser", 1.5);
    ratioTo("BM_SimdjsonDomParseNewParser", "simdjson DOM parse with a new parser", 0);
    ratioTo("BM_NlohmannParse", "nlohmann::json::parse", 0);
    benchmark::Shutdown();
    scalingFigures();
    return 0;
}
