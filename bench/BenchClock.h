// Time for the benchmarks that drive the program's event loop.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdint>

namespace bench {

// Now on the steady clock, in nanoseconds.
inline int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs the event loop for ms milliseconds.
inline void runFor(double ms) {
  QEventLoop loop;
  QTimer::singleShot(int(ms), Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace bench
