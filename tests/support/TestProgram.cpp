/*
 * Builds a program around a null sound backend, a scripted dialog host and a virtual clock, and
 * makes and measures the audio that tests use. The constructor sets the process-wide folder and
 * clock that the destructor clears, so only one TestProgram may live at a time. The measuring
 * helpers expect interleaved stereo.
 */
#include "support/TestProgram.h"

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <sndfile.h>
#include <stdexcept>

#include "platform/files/Files.h"
#include "shell/FrmReworked.h"

namespace testing_support {

void ensureApp() {
  if (!QApplication::instance()) throw std::logic_error("window tests run from the test main, which makes the QApplication");
}

TestProgram::TestProgram(TestProgramOptions options) {
  ensureApp();
  // Folder and clock are set before the program is made, so its construction already sees the
  // test's own.
  files::setProgramFolder(dir.path());
  timers::setClock(&clock);
  backend = options.backend ? options.backend
                            : std::make_shared<sound::NullBackend>(options.outputRate, options.captureDevices);
  backend->failOutput(options.failOutput);
  backend->failCapture(options.failCapture);
  program = std::make_unique<Program>(backend, &host);
  program->rt.screenWidthOverride = 15360;
}

TestProgram::~TestProgram() {
  // The program goes first, while the clock, backend and dialog host it was given still exist.
  program.reset();
  timers::setClock(nullptr);
  files::setProgramFolder({});
  // Objects left to deleteLater are destroyed now, not during a later test.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestProgram::start() {
  run([this] { program->form<FrmReworked>().Load(); });
}

void writeWav(const QString& path, int rate, int channels, const std::vector<float>& samples, int subtype) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | subtype;
  SNDFILE* f = sf_open(path.toLocal8Bit().constData(), SFM_WRITE, &info);
  if (!f) throw std::runtime_error(sf_strerror(nullptr));
  // Samples beyond full scale are clipped instead of wrapping round in the integer formats.
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  // Counts frames, not samples: 960 stereo samples are 480 frames.
  sf_writef_float(f, samples.data(), sf_count_t(samples.size() / size_t(channels)));
  sf_close(f);
}

std::vector<float> sine(double hz, int rate, int frames, int channels, double amplitude) {
  std::vector<float> out(size_t(frames) * size_t(channels));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      out[size_t(i) * size_t(channels) + size_t(c)] = float(amplitude * std::sin(2 * M_PI * hz * i / rate));
  return out;
}

float peak(const std::vector<float>& frames, int channel, size_t from, size_t to) {
  float p = 0;
  const size_t n = frames.size() / 2;
  // `to` is exclusive and cut to the length; an empty range gives 0.
  for (size_t i = from; i < std::min(n, to); ++i) p = std::max(p, std::fabs(frames[i * 2 + size_t(channel)]));
  return p;
}

// The index counts from the start of the buffer, not from `from`; a value equal to the threshold
// doesn't count.
long firstFrameAbove(const std::vector<float>& frames, int channel, float threshold, size_t from) {
  const size_t n = frames.size() / 2;
  for (size_t i = from; i < n; ++i)
    if (std::fabs(frames[i * 2 + size_t(channel)]) > threshold) return long(i);
  return -1;
}

}  // namespace testing_support
