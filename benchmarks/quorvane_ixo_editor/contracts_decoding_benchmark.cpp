// Decoding a getContracts answer of 10,000 contracts (about 5 MB) through the
// client's whole path (bytes -> strict text decoding -> JSON -> records),
// beside a bare nlohmann::json::parse of the same bytes.

#include "client/answer_reading.h"
#include "models/contract.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <QByteArray>

#include <cstdio>
#include <map>
#include <string>

namespace {

QByteArray contractsAnswer(int count) {
    ixo::Json contracts = ixo::Json::array();
    for (int i = 0; i < count; ++i) {
        const bool graphql = i % 3 == 0;
        const std::string n = std::to_string(i);
        ixo::Json request = {
            {"type", "object"},
            {"properties",
             {{"id", {{"type", "string"}, {"format", "uuid"}}},
              {"nome", {{"type", "string"}, {"description", "Nome do cliente nº " + n}}},
              {"limite", {{"type", "integer"}, {"minimum", 0}}},
              {"tags", {{"type", "array"}, {"items", {{"type", "string"}}}}}}},
            {"required", {"id", "nome"}}};
        ixo::Json response = {{"type", "object"},
                              {"properties",
                               {{"data", {{"type", "object"}, {"$ref", "#/Cliente"}}},
                                {"errors", {{"type", "array"}}},
                                {"pagina", {{"type", "integer"}}}}}};
        contracts.push_back({
            {"id", "c0a8f7e2-1b3d-4c5e-9f60-" + std::string(12 - n.size(), '0') + n},
            {"corporationId", "corp-7f3a"},
            {"projectId",
             i % 5 == 0 ? ixo::Json(nullptr) : ixo::Json("proj-" + std::to_string(i % 40))},
            {"repositoryId", i % 7 == 0 ? ixo::Json("repo-" + n) : ixo::Json(nullptr)},
            {"name", graphql ? "Consulta de clientes " + n : "Listar pedidos " + n},
            {"kind", graphql ? "GRAPHQL" : "REST"},
            {"source", i % 4 == 0 ? "INTROSPECTED" : "MANUAL"},
            {"pathOrOperation", graphql ? "clientes" + n : "GET /v1/pedidos/" + n + "/itens"},
            {"requestShape", request.dump()},
            {"responseShape", response.dump()},
            {"active", i % 11 != 0},
        });
    }
    const ixo::Json answer = {{"data", {{"contracts", contracts}}}};
    return QByteArray::fromStdString(answer.dump());
}

const QByteArray& body() {
    static const QByteArray bytes = contractsAnswer(10'000);
    return bytes;
}

void BM_BareParse(benchmark::State& state) {
    const QByteArray& bytes = body();
    for (auto _ : state) {
        auto parsed = nlohmann::json::parse(bytes.cbegin(), bytes.cend());
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ClientPath(benchmark::State& state) {
    const QByteArray& bytes = body();
    for (auto _ : state) {
        const ixo::Json data = ixo::AnswerReading::data(200, "application/json", bytes);
        auto contracts = ixo::AnswerReading::list<ixo::Contract>(data, "contracts");
        benchmark::DoNotOptimize(contracts);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ClientPath)->Unit(benchmark::kMillisecond);

// Keeps each benchmark's time per iteration to print the ratio at the end.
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
    const auto bare = reporter.times.find("BM_BareParse");
    const auto path = reporter.times.find("BM_ClientPath");
    if (bare != reporter.times.end() && path != reporter.times.end() && bare->second > 0) {
        std::printf("client path / bare parse: %.2fx wall, %.2fx CPU (target: at most 2x)\n",
                    path->second / bare->second,
                    reporter.cpuTimes["BM_ClientPath"] / reporter.cpuTimes["BM_BareParse"]);
    }
    benchmark::Shutdown();
    return 0;
}
