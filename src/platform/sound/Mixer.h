// The mixer: a fixed table of voices, one per sample buffer, rendered into
// interleaved stereo float on the audio thread.
//
// The user-interface thread changes voices only by commands sent through a
// lock-free queue; the audio thread applies them in order for each voice, each
// at the start of a block or, when stamped, at its own frame.  Sample data leaves the audio
// thread through a second queue and is freed on the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/Decoder.h"
#include "platform/sound/SpscQueue.h"

namespace sound {

// What the user-interface thread knows of one voice.
struct VoiceSlot {
  bool inUse = false;     // held by a buffer, or its data not yet returned
  uint64_t seq = 0;       // sequence number of the last command sent to it
  bool playing = false;   // shadow state: what the commands sent so far make of it
  bool looping = false;
};

class Mixer {
 public:
  // A command's frame when it has none: the start of the next block.
  static constexpr int64_t kNow = INT64_MIN;
  static constexpr float kRampSeconds = 0.005f;  // gain changes while sounding
  static constexpr float kFadeSeconds = 0.002f;  // fade-out of a stop or a jump

  explicit Mixer(uint32_t voices = 256, size_t commandCapacity = 8192);
  ~Mixer();
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // ---- user-interface thread ----
  // Takes a free voice for data (stopped at frame 0, gain 1, at data's rate);
  // -1 when every voice is taken.
  int attach(std::unique_ptr<SampleData> data);
  void release(int voice);
  void play(int voice, bool looping, int64_t frame = kNow);
  void stop(int voice, int64_t frame = kNow);
  void setPosition(int voice, int64_t sampleFrame, int64_t frame = kNow);
  void setGains(int voice, float left, float right, int64_t frame = kNow);
  void setFrequency(int voice, double hz, int64_t frame = kNow);
  // Takes back every stamped operation that has not reached its frame yet, on
  // every voice: what was scheduled for later never sounds.  Operations sent
  // without a frame are kept and keep their order.
  void withdrawScheduled();
  // 0 stopped, 1 playing once, 5 playing and looping.
  int32_t status(int voice);
  // Frees the sample data the audio thread has given back.
  void reclaim();
  uint32_t capacity() const { return static_cast<uint32_t>(slots_.size()); }

  // ---- set while nothing renders ----
  void setOutputRate(int32_t rate);
  // Takes the mix over from a device stream that stopped, before another
  // starts: every command sent meanwhile is applied, in order, at once, and
  // then every voice is stopped, so that nothing the user played while the
  // device was away bursts out when it comes back.
  void recover();
  // The next stream starts at output frame `frame` when that lies beyond the
  // frames rendered so far: the frames the device was away count as played,
  // so that the device's clock, and the steps stamped on it, go on where
  // they were instead of falling behind by the time it was away.
  void resumeAt(int64_t frame);
  int32_t outputRate() const { return rate_; }

  // ---- audio thread ----
  // Renders frames of interleaved stereo into out, clipped to [-1, 1].
  void render(float* out, uint32_t frames);
  int64_t framesRendered() const { return now_; }

 private:
  enum class Op : uint8_t { Attach, Release, Play, Stop, SetPosition, SetGains, SetFrequency, Withdraw };
  struct Command {
    Op op{};
    uint32_t voice = 0;
    uint64_t seq = 0;
    int64_t frame = kNow;
    union {
      SampleData* data;
      bool looping;
      int64_t position;
      float gains[2];
      double hz;
    };
    Command() : data(nullptr) {}
  };
  struct Returned {
    uint32_t voice = 0;
    SampleData* data = nullptr;
  };
  // A read head: position in 32.32 fixed point and its gains, ramping.
  struct Head {
    bool on = false;
    uint64_t phase = 0;
    float gain[2]{1, 1}, delta[2]{0, 0}, target[2]{1, 1};
    uint32_t ramp = 0;
  };
  struct Voice {
    SampleData* data = nullptr;
    Head main, tail;  // tail: the fading end of a stopped or jumped-from sound
    bool playing = false, looping = false, releasing = false;
    float target[2]{1, 1};
    double hz = 0;
    uint64_t step = 0;  // 32.32 fixed point, frames per output frame
    uint64_t seq = 0;
  };

  void send(Command c);
  void sync(int voice);
  VoiceSlot& slot(int voice);

  void apply(const Command& c);
  void applyDue(int64_t at);
  void withdraw(uint32_t voice);
  void startTail(Voice& v);
  void giveBack(uint32_t index, Voice& v);
  void publish(uint32_t index, const Voice& v);
  void mix(float* out, uint32_t frames);
  template <int Ch>
  static bool renderHead(const SampleData& d, Head& h, uint64_t step, bool looping, float* out, uint32_t frames);
  uint64_t stepFor(double hz) const;

  std::vector<VoiceSlot> slots_;          // user-interface thread
  std::vector<int> free_;                 // user-interface thread
  std::vector<int> orphans_;              // user-interface thread: released while nothing took commands
  uint64_t seq_ = 0;                      // user-interface thread
  std::vector<Voice> voices_;             // audio thread
  std::unique_ptr<std::atomic<uint64_t>[]> published_;  // (seq << 2) | looping << 1 | playing
  SpscQueue<Command> commands_;
  SpscQueue<Returned> returned_;
  std::vector<Command> pending_;          // audio thread: received, not yet due
  std::vector<uint8_t> blocked_;          // audio thread: scratch of applyDue
  int32_t rate_ = 48000;
  uint32_t rampFrames_ = 240, fadeFrames_ = 96;
  int64_t now_ = 0;                       // audio thread: frames rendered
};

}  // namespace sound
