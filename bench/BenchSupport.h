// What the benchmarks that drive the program share: time and sample files.
#pragma once

#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sndfile.h>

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

// Writes a mono float WAV file; a benchmark that cannot write ends.
inline void writeFloatWav(const QString& path, int rate, const std::vector<float>& x) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
  }
  sf_writef_float(f, x.data(), sf_count_t(x.size()));
  sf_close(f);
}

}  // namespace bench
