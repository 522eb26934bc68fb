#pragma once

// Shared by the two start-up probes: notices the first paint of a chosen
// widget, waits until that frame has been flushed, then prints the time and
// the process's peak resident memory on one line and quits:
//
//   main_ns=<ns> first_paint_ns=<ns> peak_rss_kb=<VmHWM>
//
// with CLOCK_MONOTONIC times of entering main() and of the flushed frame.
// The driver, which noted CLOCK_MONOTONIC just before starting the process,
// takes the differences.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

namespace ixo::benchmark {

inline long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// VmHWM of /proc/self/status, in kB; -1 when it cannot be read.
inline long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

class FirstPaintProbe : public QObject {
public:
    using Match = std::function<bool(const QWidget*)>;

    // `mainNs`: monotonicNs() taken first thing in main().
    FirstPaintProbe(long long mainNs, Match match) : _mainNs(mainNs), _match(std::move(match)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!_seen && event->type() == QEvent::Paint && watched->isWidgetType() &&
            _match(static_cast<QWidget*>(watched))) {
            _seen = true;
            // Posted: runs once this paint pass has been drawn and flushed.
            QTimer::singleShot(0, [mainNs = _mainNs] {
                const long long painted = monotonicNs();
                std::printf("main_ns=%lld first_paint_ns=%lld peak_rss_kb=%ld\n", mainNs, painted,
                            peakRssKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    long long _mainNs;
    Match _match;
    bool _seen = false;
};

}  // namespace ixo::benchmark
