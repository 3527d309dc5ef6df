// Building a sample bank the way a user does (slots chosen in the Sample
// Dock, then "Done") and listening to what the pad plays.
#pragma once

#include <QString>
#include <cmath>
#include <optional>
#include <vector>

#include "samples/frmLoadSamples.h"
#include "samples/frmSamplePlay.h"
#include "samples/frmVar.h"
#include "shell/FrmReworked.h"
#include "support/TestProgram.h"

namespace bank {

using testing_support::peak;
using testing_support::TestProgram;

// The null backend's rate: a sample written at this rate plays frame for
// frame, so a rendered frame shows exactly which frame of the file sounds.
constexpr int kRate = 48000;

// A rising ramp, 0.1 at the first frame to 0.9 at the last: the value heard
// tells the position.
inline std::vector<float> ramp(int frames) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int k = 0; k < frames; ++k) s[size_t(k)] = float(0.1 + 0.8 * k / frames);
  return s;
}
// A constant level.
inline std::vector<float> level(float v, int frames) { return std::vector<float>(size_t(frames), v); }

inline QString writeSample(TestProgram& t, const QString& name, const std::vector<float>& samples,
                           int rate = kRate, int channels = 1) {
  const QString path = t.path(name);
  testing_support::writeWav(path, rate, channels, samples);
  return path;
}

inline frmLoadSamples& dock(TestProgram& t) { return t.form<frmLoadSamples>(); }

// Sets the dock's number of slots (4, 8, 12 or 16) with its bar.
inline void setSlots(TestProgram& t, int count) { dock(t).hscrollNumber().setValue(count / 4 - 1); }

// Chooses a file for a slot through the open dialog (nullopt: cancel), on the
// slot's page as a user would.
inline void chooseFile(TestProgram& t, int slot, const std::optional<QString>& path) {
  dock(t).vscrollSample().setValue(slot / 4);
  t.host.answerFile(path);
  dock(t).cmbSelect(slot).click();
}

inline void done(TestProgram& t) { dock(t).cmbDone().click(); }

// Fills the first slots with the paths (an empty path leaves a gap) and
// presses "Done".
inline void loadBank(TestProgram& t, const std::vector<QString>& paths) {
  setSlots(t, int((paths.size() + 3) / 4) * 4);
  for (size_t i = 0; i < paths.size(); ++i)
    if (!paths[i].isEmpty()) chooseFile(t, int(i), paths[i]);
  done(t);
}

// A started program with a bank of n constant-level samples (sample i at
// level 0.05 * (i + 1)), frames long.
inline std::vector<QString> levelFiles(TestProgram& t, int n, int frames = 4800) {
  std::vector<QString> paths;
  for (int i = 0; i < n; ++i)
    paths.push_back(writeSample(t, QStringLiteral("level%1.wav").arg(i + 1), level(0.05f * float(i + 1), frames)));
  return paths;
}

// The trigger, called as another tool calls it.
inline void hit(TestProgram& t, int index) {
  t.run([&] { t.form<frmSamplePlay>().cmbSample_Click(int16_t(index)); });
}

// Rendered frames are interleaved stereo: the left value of frame k.
inline float left(const std::vector<float>& f, size_t k) { return f[2 * k]; }
inline float right(const std::vector<float>& f, size_t k) { return f[2 * k + 1]; }

// One past the last frame that sounds on the left, 0 for silence.
inline size_t soundEnd(const std::vector<float>& f, float threshold = 1e-4f) {
  for (size_t k = f.size() / 2; k > 0; --k)
    if (std::fabs(f[2 * (k - 1)]) > threshold) return k;
  return 0;
}

}  // namespace bank
