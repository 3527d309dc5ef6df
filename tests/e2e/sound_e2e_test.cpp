// The real PortAudio backend against a PulseAudio server with null sinks:
// what the program plays is recorded from the sink "out", and what it
// captures is fed into the sink "feed" whose monitor is the source "mic".
#include <gtest/gtest.h>
#include <sndfile.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/Backend.h"
#include "platform/sound/DeviceList.h"
#include "platform/sound/DirectSound.h"

extern char** environ;

// Under LeakSanitizer: ALSA's plugins and PulseAudio's client library keep
// what their initialisers allocate until exit, after they are unloaded; full
// stacks (they have no frame pointers) let the suppression see that.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }
// Under ThreadSanitizer: races it reports inside those uninstrumented
// libraries' own threads are none of ours.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libpulsecommon\nrace:libpulse.so\nrace:libasound\nrace:libportaudio\n";
}

namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// A child process, ended by its own pid.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Child() { stop(); }
  bool running() const { return pid_ > 0; }
  // Waits for it to end by itself, at most timeout.
  bool wait(milliseconds timeout) {
    const auto giveUp = steady_clock::now() + timeout;
    while (pid_ > 0 && steady_clock::now() < giveUp) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
      else std::this_thread::sleep_for(10ms);
    }
    return pid_ <= 0;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGINT);
    if (!wait(2s)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class TempDir {
 public:
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "thrummo-e2e-XXXXXX").string();
    path_ = mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& n) const { return path_ + "/" + n; }

 private:
  std::string path_;
};

std::vector<int16_t> readS16(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

void writeMonoWav(const std::string& path, const std::vector<float>& samples, int rate) {
  SF_INFO info{};
  info.channels = 1;
  info.samplerate = rate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr);
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
}

class RealSound : public testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "PULSE_SERVER is not set: start scripts/realtime-sink.sh";
    // An idle null sink runs with a long latency: keep a low-latency stream of
    // silence in each sink while the test runs.
    keepOut_ = std::make_unique<Child>(std::vector<std::string>{
        "pacat", "-p", "-d", "out", "--latency-msec=20", "--format=s16le", "--rate=48000", "--channels=2", "--raw",
        "/dev/zero"});
    keepFeed_ = std::make_unique<Child>(std::vector<std::string>{
        "pacat", "-p", "-d", "feed", "--latency-msec=20", "--format=s16le", "--rate=22050", "--channels=1", "--raw",
        "/dev/zero"});
    std::this_thread::sleep_for(300ms);
    backend_ = sound::makePortAudioBackend();
    dx_ = std::make_unique<sound::DirectX7>(backend_);
  }

  // Records the sink "out" while body runs, then returns the left channel.
  template <typename Body>
  std::vector<int16_t> recordOut(Body body) {
    const std::string path = dir_.file("out.raw");
    {
      Child parec({"parec", "-d", "out.monitor", "--format=s16le", "--rate=48000", "--channels=2", "--raw",
                   "--latency-msec=10", path});
      EXPECT_TRUE(parec.running());
      std::this_thread::sleep_for(600ms);  // the first half second of a recording is unreliable
      body();
      parec.stop();
    }
    const std::vector<int16_t> both = readS16(path);
    std::vector<int16_t> left(both.size() / 2);
    for (size_t i = 0; i < left.size(); ++i) left[i] = both[2 * i];
    return left;
  }

  TempDir dir_;
  std::unique_ptr<Child> keepOut_, keepFeed_;
  std::shared_ptr<sound::Backend> backend_;
  std::unique_ptr<sound::DirectX7> dx_;
};

TEST_F(RealSound, PlaysAToneThatTheSinkHears) {
  auto ds = dx_->DirectSoundCreate("");
  ASSERT_TRUE(backend_->outputOpen());
  // One second of 440 Hz recorded at 44100 Hz, played at twice its rate:
  // half a second of 880 Hz.
  std::vector<float> tone(44100);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / 44100.0));
  writeMonoWav(dir_.file("tone.wav"), tone, 44100);
  auto buffer = ds->CreateSoundBufferFromFile(dir_.file("tone.wav"), {}, {});
  buffer->SetFrequency(88200);

  const std::vector<int16_t> rec = recordOut([&] {
    buffer->Play(0);
    std::this_thread::sleep_for(1000ms);
    EXPECT_EQ(buffer->GetStatus(), 0);  // ended by itself
  });

  size_t first = 0, last = 0;
  for (size_t i = 0; i < rec.size(); ++i)
    if (std::abs(rec[i]) > 8000) {
      if (!first) first = i;
      last = i;
    }
  ASSERT_GT(first, 0u) << "nothing heard in " << rec.size() << " frames";
  EXPECT_NEAR(static_cast<double>(last - first), 24000.0, 480.0);  // half a second
  int crossings = 0;
  double energy = 0;
  const size_t from = first + 2400, to = first + 2400 + 14400;  // 0.3 s inside the tone
  for (size_t i = from; i < to; ++i) {
    if (rec[i - 1] < 0 && rec[i] >= 0) ++crossings;
    energy += static_cast<double>(rec[i]) * rec[i];
  }
  EXPECT_NEAR(crossings / 0.3, 880.0, 5.0);
  EXPECT_NEAR(std::sqrt(energy / (to - from)) / 32768.0, 0.5 / std::sqrt(2.0), 0.02);
}

// Stamps issued up to 20 ms late land on the frames their due times map to,
// sample for sample, and so keep a 125 ms grid.
TEST_F(RealSound, StampedOnsetsLandOnTheirFramesEvenWhenIssuedLate) {
  auto ds = dx_->DirectSoundCreate("");
  writeMonoWav(dir_.file("click.wav"), std::vector<float>(240, 0.5f), 48000);
  auto click = ds->CreateSoundBufferFromFile(dir_.file("click.wav"), {}, {});
  ASSERT_EQ(backend_->outputRate(), 48000);  // the sink's own rate: no resampling between frames and recording
  constexpr int kClicks = 24;
  constexpr auto kStep = 125ms;
  std::vector<int64_t> frames;

  const std::vector<int16_t> rec = recordOut([&] {
    std::mt19937 rng(1);
    std::uniform_int_distribution<int> lateUs(0, 20000);
    const auto t0 = steady_clock::now() + 200ms;
    for (int k = 0; k < kClicks; ++k) {
      const auto due = t0 + k * kStep;
      // The user-interface thread gets round to it up to 20 ms late.
      std::this_thread::sleep_until(due + microseconds(lateUs(rng)));
      const int64_t dueNs = duration_cast<nanoseconds>(due.time_since_epoch()).count();
      frames.push_back(backend_->frameForTime(dueNs));
      sound::ScheduleScope at(dueNs);
      click->Stop();
      click->SetCurrentPosition(0);
      click->Play(0);
    }
    std::this_thread::sleep_for(300ms);
  });

  if (const uint64_t xruns = backend_->xruns())
    GTEST_SKIP() << "the stream under-ran " << xruns << " times (a busy machine): the onsets cannot be judged";
  std::vector<int64_t> onsets;
  for (size_t i = 1; i < rec.size(); ++i)
    if (rec[i] > 8000 && rec[i - 1] < 8000 && (onsets.empty() || static_cast<int64_t>(i) - onsets.back() > 2400))
      onsets.push_back(static_cast<int64_t>(i));
  ASSERT_EQ(onsets.size(), static_cast<size_t>(kClicks));
  int64_t shortest = INT64_MAX, longest = 0;
  for (size_t k = 1; k < onsets.size(); ++k) {
    const int64_t heard = onsets[k] - onsets[k - 1], mapped = frames[k] - frames[k - 1];
    shortest = std::min(shortest, heard);
    longest = std::max(longest, heard);
    // On its frame: not moved to a block's start (which is what an operation
    // that came too late, or no stamp at all, would give).
    EXPECT_NEAR(static_cast<double>(heard), static_cast<double>(mapped), 2.0) << "interval " << k;
    // The time-to-frame mapping follows the device to well within a block.
    EXPECT_NEAR(static_cast<double>(heard), 6000.0, 120.0) << "interval " << k;
  }
  std::printf("intervals %lld..%lld frames (6000 is 125 ms)\n", static_cast<long long>(shortest),
              static_cast<long long>(longest));
}

TEST_F(RealSound, CapturesTheBytesFedToTheSource) {
  // The source "mic" is listed with its stable id.
  auto list = dx_->GetDSCaptureEnum();
  const std::string micId = sound::stableDeviceId("pulse:mic");
  int mic = 0;
  for (int i = 1; i <= list->GetCount(); ++i)
    if (list->GetGuid(i) == micId) mic = i;
  ASSERT_NE(mic, 0) << "the source \"mic\" is not in the device list";

  // Known bytes, fed as the 16-bit samples they come from.
  std::vector<uint8_t> bytes(22050 * 2);
  std::mt19937 rng(3);
  for (auto& b : bytes) b = static_cast<uint8_t>(rng() >> 24);
  {
    std::ofstream raw(dir_.file("feed.raw"), std::ios::binary);
    for (uint8_t b : bytes) {
      const int16_t s = static_cast<int16_t>((b - 128) * 256);
      raw.write(reinterpret_cast<const char*>(&s), 2);
    }
  }

  auto dsc = dx_->DirectSoundCaptureCreate(micId);
  sound::DSCBUFFERDESC desc;
  desc.lBufferBytes = 44100;
  desc.fxFormat = {1, 1, 22050, 22050, 1, 8};
  auto dscb = dsc->CreateCaptureBuffer(desc);
  dscb->Start(sound::DSCBSTART_LOOPING);
  EXPECT_EQ(dscb->GetStatus(), sound::DSCBSTATUS_CAPTURING);
  std::this_thread::sleep_for(300ms);
  Child pacat({"pacat", "-p", "-d", "feed", "--format=s16le", "--rate=22050", "--channels=1", "--raw",
               dir_.file("feed.raw")});
  ASSERT_TRUE(pacat.running());
  EXPECT_TRUE(pacat.wait(10s));
  std::this_thread::sleep_for(300ms);
  sound::DSCURSORS cursors;
  dscb->GetCurrentPosition(cursors);
  dscb->Stop();

  std::vector<uint8_t> captured;
  dscb->DrainStream(captured);
  EXPECT_GT(cursors.lPlay, 0);
  const std::vector<uint8_t> needle(bytes.begin() + 2000, bytes.begin() + 42000);
  const auto at = std::search(captured.begin(), captured.end(), needle.begin(), needle.end());
  EXPECT_NE(at, captured.end()) << "the fed bytes were not captured intact (" << captured.size() << " bytes)";
}

}  // namespace
