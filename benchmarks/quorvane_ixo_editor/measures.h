#pragma once

// What the benchmarks measure with: the median of timings, the process's
// resident memory, and the heap's free memory handed back before a reading.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThreadPool>

#include <algorithm>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace ixo::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Resident memory in bytes (VmRSS), or 0 where /proc cannot tell.
inline long residentBytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLong() * 1024;
        }
    }
    return 0;
}

// Gives memory the heap holds but no longer uses back to the system.
inline void trimHeap() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// Runs the event loop a while, as after a list is shown: the program hands
// back then what it kept of its last large read.
inline void settle() {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace ixo::bench
