// Start-up of the program beside a bare Qt Widgets window.
//
// Starts the two probes (startup_probe_app: QApplication, MainHostWindow and
// the application library's entry point, as the program starts, up to the
// auth gate's first painted frame; startup_probe_bare: one window painting
// one label) as child processes, alternately, on the offscreen platform and
// with an empty application-data folder. Each child prints the monotonic
// time of its first flushed frame and its peak resident memory (VmHWM); the
// wall time counts from just before the process is started.
//
// Usage: startup_benchmark [rounds]   (default 15, after one warm-up each)

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Sample {
    double wallMs;     // process start to the first flushed frame
    double loadMs;     // process start to main() (loading the libraries)
    double peakRssMb;  // VmHWM at that frame
};

struct Probe {
    const char* title;
    QString program;
    std::vector<Sample> samples;
};

std::optional<Sample> runOnce(const QString& program, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const long long started = monotonicNs();
    process.start(program, {});
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n%s\n", qPrintable(program),
                     qPrintable(process.errorString()), process.readAllStandardError().constData());
        return std::nullopt;
    }
    const QByteArray output = process.readAllStandardOutput();
    long long entered = 0;
    long long painted = 0;
    long peakKb = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (std::sscanf(line.constData(), "main_ns=%lld first_paint_ns=%lld peak_rss_kb=%ld",
                        &entered, &painted, &peakKb) == 3) {
            return Sample{double(painted - started) / 1e6, double(entered - started) / 1e6,
                          double(peakKb) / 1024.0};
        }
    }
    std::fprintf(stderr, "%s printed no figures:\n%s\n", qPrintable(program), output.constData());
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::vector<double> field(const Probe& probe, double Sample::*member) {
    std::vector<double> values;
    for (const Sample& sample : probe.samples) {
        values.push_back(sample.*member);
    }
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.qpa.*=false"));
    // No workspaces file: the auth gate goes on to its sign-in form.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));

    const QDir here(QCoreApplication::applicationDirPath());
    Probe app{"program (auth gate)", here.filePath(QStringLiteral("startup_probe_app")), {}};
    Probe bare{"bare window, one label", here.filePath(QStringLiteral("startup_probe_bare")), {}};

    for (int round = -1; round < rounds; ++round) {
        for (Probe* probe : {&app, &bare}) {
            const std::optional<Sample> sample = runOnce(probe->program, environment);
            if (!sample) {
                return 1;
            }
            if (round >= 0) {  // round -1 warms the disk cache up
                probe->samples.push_back(*sample);
            }
        }
    }

    std::printf("Start-up to the first painted frame, offscreen, %d rounds each\n", rounds);
    std::printf("%-24s %10s %10s %10s %16s %12s\n", "", "median ms", "min ms", "max ms",
                "of which to main", "peak RSS MB");
    for (const Probe* probe : {&app, &bare}) {
        const std::vector<double> wall = field(*probe, &Sample::wallMs);
        std::printf("%-24s %10.1f %10.1f %10.1f %16.1f %12.1f\n", probe->title, median(wall),
                    *std::min_element(wall.begin(), wall.end()),
                    *std::max_element(wall.begin(), wall.end()),
                    median(field(*probe, &Sample::loadMs)),
                    median(field(*probe, &Sample::peakRssMb)));
    }
    const double wallRatio =
        median(field(app, &Sample::wallMs)) / median(field(bare, &Sample::wallMs));
    const double memoryRatio =
        median(field(app, &Sample::peakRssMb)) / median(field(bare, &Sample::peakRssMb));
    std::printf("ratio program / bare: wall time %.2fx, peak memory %.2fx (target: at most 1.5x)\n",
                wallRatio, memoryRatio);
    return 0;
}
