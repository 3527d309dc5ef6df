// A fresh program for one test: null sound backend, scripted dialogs, a
// program folder of its own, and the virtual clock for timers.
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Dialogs.h"
#include "platform/sound/Backend.h"
#include "platform/timers/Timers.h"

namespace testing_support {

// The one QApplication of a test program (created on first use).
void ensureApp();

struct TestProgramOptions {
  int outputRate = 48000;
  std::vector<sound::CaptureDeviceInfo> captureDevices = {
      {"Null capture device", "{6E756C6C-0000-4000-8000-000000000001}"},
      {"Second capture device", "{6E756C6C-0000-4000-8000-000000000002}"}};
  bool failOutput = false;
  bool failCapture = false;
  // A device of the test's own, in place of one made from outputRate and
  // captureDevices.
  std::shared_ptr<sound::NullBackend> backend;
};

class TestProgram {
 public:
  explicit TestProgram(TestProgramOptions options = {});
  ~TestProgram();

  Program& p() { return *program; }
  DXMoudule& engine() { return program->engine(); }
  template <class F>
  F& form() {
    return program->form<F>();
  }
  // Runs code as an event handler would run (errors shown, End observed).
  template <class Fn>
  void run(Fn&& fn) {
    program->rt.dispatch(std::forward<Fn>(fn));
  }
  // Starts the program as the start-up form would: loads the main window.
  void start();
  bool ended() const { return program->rt.ended(); }
  QString folder() const { return dir.path(); }
  QString path(const QString& name) const { return dir.filePath(name); }
  // Renders frames of the null backend (interleaved stereo float).
  std::vector<float> render(size_t frames) { return backend->render(frames); }

  QTemporaryDir dir;
  std::shared_ptr<sound::NullBackend> backend;
  forms::ScriptedDialogHost host;
  timers::VirtualClock clock;
  std::unique_ptr<Program> program;
};

// Writes a WAV file with libsndfile: frames of interleaved samples in -1..1.
// format is an SF_FORMAT_* subtype (default 16-bit PCM).
void writeWav(const QString& path, int rate, int channels, const std::vector<float>& samples,
              int subtype = 0x0002 /* SF_FORMAT_PCM_16 */);
// A sine of the given frequency, amplitude and length.
std::vector<float> sine(double hz, int rate, int frames, int channels = 1, double amplitude = 0.5);
// Peak absolute value of one channel (0 left, 1 right) of rendered frames.
float peak(const std::vector<float>& frames, int channel, size_t from = 0, size_t to = SIZE_MAX);
// First frame whose absolute value exceeds the threshold, or -1.
long firstFrameAbove(const std::vector<float>& frames, int channel, float threshold, size_t from = 0);

}  // namespace testing_support
