// A program with a bank of samples and the Switch window open, on the
// virtual clock, rendering its sound as time passes.
//
// Sample i is a 5 ms block of constant level 2^i / 65536 (a float WAV at the
// output rate, so it plays back bit-exact): the level of a rendered frame
// tells which samples sound in it, and an onset is a frame where a sample's
// bit appears.  Time t ms renders as frame 48 t.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/DXMoudule.h"
#include "samples/frmSamplePlay.h"
#include "sequencer/frmSwitch.h"
#include "shell/FrmReworked.h"
#include "support/TestProgram.h"

namespace switch_testing {

constexpr int kRate = 48000;
constexpr long kFramesPerMs = kRate / 1000;
constexpr int kClickFrames = 240;

// Samples starting at one frame: bit i for sample index i.
struct Onset {
  long frame;
  unsigned samples;
  bool operator==(const Onset&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Onset& o) {
  return os << "{" << double(o.frame) / kFramesPerMs << " ms: 0x" << std::hex << o.samples << std::dec << "}";
}
inline Onset at(double ms, unsigned samples) { return {std::lround(ms * kFramesPerMs), samples}; }
inline unsigned sample(int index) { return 1u << index; }

class SwitchTest : public ::testing::Test {
 protected:
  testing_support::TestProgram t;
  std::vector<float> out;  // what the program played, from time 0

  void SetUp() override {
    t.start();
    loadBank(4);
    openSwitch();
  }

  void loadBank(int n) {
    DXMoudule& e = t.engine();
    e.SampleFiles.clear();
    for (int i = 0; i < n; ++i) {
      const QString path = t.path(QStringLiteral("sample%1.wav").arg(i + 1));
      testing_support::writeWav(path, kRate, 1, std::vector<float>(kClickFrames, std::ldexp(1.0f, i - 16)),
                                0x0006 /* SF_FORMAT_FLOAT */);
      e.SampleFiles.push_back(path);
      e.SampleFreq[size_t(i)] = kRate;
    }
    e.LastSample = int16_t(n - 1);
    t.run([&] { e.LoadSampleBuffers(); });
  }

  frmSwitch& sw() { return t.form<frmSwitch>(); }
  // Tools > "Switch".
  void openSwitch() {
    t.run([&] { t.form<FrmReworked>().switch_Click(); });
  }

  // Lets time pass millisecond by millisecond, rendering each one's sound
  // after its ticks have run, as a device a little ahead of the clock would.
  void pass(double ms) {
    for (long k = 0; k < std::lround(ms); ++k) {
      t.clock.advanceMs(1);
      t.backend->render(size_t(kFramesPerMs), out);
    }
  }
  // Lets time pass without rendering (for long runs that sound nothing).
  void advance(double ms) { t.clock.advanceMs(ms); }
  double nowMs() const { return double(t.clock.now()) / 1e6; }

  // A hit on the Sample Pad (or any tool) through the trigger.
  void hit(int index) {
    t.run([&] {
      const int16_t i = int16_t(index);
      t.form<frmSamplePlay>().cmbSample_Click(i);
    });
  }
  // Shows channel and bar and clicks the step buttons, as a user programs a beat.
  void program(int channel, int bar, const std::vector<int>& steps) {
    sw().vscrollChan().userDrag(channel);
    sw().hscPos().userDrag(bar);
    for (int s : steps) sw().switch_(s).click();
  }
  void selectTempo(const QString& bpm) {
    auto& list = sw().cmbBpm();
    for (int i = 0; i < list.ListCount(); ++i)
      if (list.List(i) == bpm) list.userSelect(i);
    ASSERT_EQ(list.Text(), bpm);
  }

  // Every onset in what was played, from frame `from` on.
  std::vector<Onset> onsets(long from = 0) const {
    std::vector<Onset> found;
    unsigned before = 0;
    for (size_t i = 0; i < out.size() / 2; ++i) {
      const auto level = unsigned(std::lround(double(out[2 * i]) * 65536.0));
      if (long(i) >= from && (level & ~before)) found.push_back({long(i), level & ~before});
      before = level;
    }
    return found;
  }

  // The step buttons as shown: true where light grey.
  std::vector<bool> shownSteps() {
    std::vector<bool> on;
    for (int i = 0; i < 16; ++i) on.push_back(sw().switch_(i).BackColor() == frmSwitch::kOn);
    return on;
  }
  static std::vector<bool> steps(std::initializer_list<int> onSteps) {
    std::vector<bool> on(16, false);
    for (int s : onSteps) on[size_t(s)] = true;
    return on;
  }
  // The marker lines that are white.
  std::vector<int> whiteMarkers() {
    std::vector<int> white;
    for (int i = 0; i < 16; ++i)
      if (sw().pos(i).BorderColor() == frmSwitch::kMarker) white.push_back(i);
    return white;
  }
};

}  // namespace switch_testing
