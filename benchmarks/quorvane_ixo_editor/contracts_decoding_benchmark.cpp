// Decoding a getContracts answer of 10,000 contracts (about 7.4 MB) through
// the client's whole path (bytes -> strict text decoding -> JSON -> records),
// beside a bare simdjson DOM parse of the same bytes (the parser made once and
// the bytes padded beforehand, so only the parse itself is timed) and a bare
// nlohmann::json::parse. Prints the ratios, the first one with its target.

#include "contracts_answer.h"

#include "client/answer_reading.h"
#include "models/contract.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdio>
#include <map>
#include <string>

namespace {

const QByteArray& body() {
    static const QByteArray bytes = ixo::bench::contractsAnswer(10'000);
    return bytes;
}

void BM_SimdjsonDomParse(benchmark::State& state) {
    const QByteArray& bytes = body();
    const simdjson::padded_string padded(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(padded).get(root)) {
            state.SkipWithError("simdjson refused the answer");
            break;
        }
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_SimdjsonDomParse)->Unit(benchmark::kMillisecond);

void BM_NlohmannParse(benchmark::State& state) {
    const QByteArray& bytes = body();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);

void BM_ClientPath(benchmark::State& state) {
    const QByteArray& bytes = body();
    for (auto _ : state) {
        const ixo::JsonDocument answer = ixo::AnswerReading::data(200, "application/json", bytes);
        auto contracts = ixo::AnswerReading::list<ixo::Contract>(answer.root(), "contracts");
        benchmark::DoNotOptimize(contracts);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ClientPath)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration to print the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("answer body: %.2f MB, 10000 contracts\n", body().size() / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratioTo = [&](const char* bare, const char* what, const char* target) {
        const auto path = reporter.times.find("BM_ClientPath");
        const auto base = reporter.times.find(bare);
        if (path == reporter.times.end() || base == reporter.times.end() || base->second <= 0) {
            return;
        }
        std::printf("client path / %s: %.2f ms vs %.2f ms, ratio %.2f wall, %.2f CPU%s\n", what,
                    path->second, base->second, path->second / base->second,
                    reporter.cpuTimes["BM_ClientPath"] / reporter.cpuTimes[bare], target);
    };
    ratioTo("BM_SimdjsonDomParse", "simdjson DOM parse", " (target at most 3x)");
    ratioTo("BM_NlohmannParse", "nlohmann::json::parse", "");
    benchmark::Shutdown();
    return 0;
}
