// The real PortAudio backend losing its sound server: a PulseAudio daemon of
// this test's own (scripts/realtime-sink.sh in a private folder) is stopped
// under a playing stream and started again.  The backend must say that the
// stream has stopped, sound commands must never wait on it, and opening the
// output again must play through the new server.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/Backend.h"
#include "platform/sound/DirectSound.h"
#include "support/HangGuard.h"

extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:_dl_init\n"; }

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kScript = (fs::path(__FILE__).parent_path() / "../../scripts/realtime-sink.sh").string();

// A private sound server, and the environment pointing this process at it.
class OwnServer {
 public:
  OwnServer() {
    std::string t = (fs::temp_directory_path() / "thrummo-loss-XXXXXX").string();
    dir_ = mkdtemp(t.data());
    for (const char* name : {"PULSE_SERVER", "PULSE_COOKIE"})
      saved_.push_back({name, std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt});
    setenv("PULSE_SERVER", ("unix:" + dir_ + "/native").c_str(), 1);
    setenv("PULSE_COOKIE", (dir_ + "/state/cookie").c_str(), 1);
  }
  ~OwnServer() {
    run("stop");
    for (const auto& [name, value] : saved_)
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool run(const std::string& what) {
    const std::string cmd = "THRUMMO_SINK_DIR='" + dir_ + "' bash '" + kScript + "' " + what + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // What the sink "out" plays for the time of body, as left-channel samples.
  template <typename Body>
  std::vector<int16_t> recordOut(Body body) {
    const std::string raw = dir_ + "/out.raw";
    const std::string cmd = "exec timeout 3 parec -d out.monitor --format=s16le --rate=48000 --channels=2 --raw "
                            "--latency-msec=10 '" + raw + "'";
    std::FILE* parec = popen(cmd.c_str(), "r");
    std::this_thread::sleep_for(600ms);  // the first half second of a recording is unreliable
    body();
    if (parec) pclose(parec);  // timeout ends it
    std::ifstream in(raw, std::ios::binary);
    std::vector<int16_t> left;
    int16_t frame[2];
    while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
    return left;
  }
  std::string file(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

int16_t loudest(const std::vector<int16_t>& s) {
  int m = 0;
  for (int16_t v : s) m = std::max(m, std::abs(int(v)));
  return int16_t(m);
}

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Polls cond every 20 ms, for at most limit.
template <typename Cond>
bool within(std::chrono::milliseconds limit, Cond cond) {
  const auto giveUp = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

}  // namespace

TEST(RealSoundLoss, StoppedServerIsReportedAndOpeningAgainPlays) {
  if (std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null") != 0)
    GTEST_SKIP() << "pulseaudio and parec are needed";
  OwnServer server;
  ASSERT_TRUE(server.run("start"));
  {
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 48000;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    std::vector<float> tone(48000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * float(std::sin(2 * M_PI * 440 * double(i) / 48000));
    SNDFILE* f = sf_open(server.file("tone.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    sf_writef_float(f, tone.data(), sf_count_t(tone.size()));
    sf_close(f);
  }
  auto backend = sound::makePortAudioBackend();
  sound::DirectX7 dx(backend);
  auto ds = dx.DirectSoundCreate("");
  auto tone = ds->CreateSoundBufferFromFile(server.file("tone.wav"), {}, {});
  tone->Play(sound::DSBPLAY_LOOPING);
  ASSERT_GT(loudest(server.recordOut([] { std::this_thread::sleep_for(500ms); })), 12000) << "no sound to lose";
  EXPECT_EQ(backend->outputStopped(), "");

  // A time on the device's clock taken while it played: a step timer's grid.
  const int64_t steadyBefore = steadyNs();
  const int64_t deviceBefore = backend->deviceTimeAt(steadyBefore);

  ASSERT_TRUE(server.run("stop"));
  std::string why;
  EXPECT_TRUE(within(10s, [&] { return !(why = backend->outputStopped()).empty(); })) << "never noticed";
  std::printf("reported: %s\n", why.c_str());
  {
    // Far more commands than wait for a stream: every one returns at once,
    // sent or refused, and a refusal says why.
    testing_support::HangGuard guard("sound commands on a stopped stream", std::chrono::seconds(60));
    int refused = 0;
    for (int k = 0; k < 20000; ++k) {
      try {
        tone->SetCurrentPosition(0);
      } catch (const vb::RuntimeError& e) {
        ++refused;
        EXPECT_EQ(e.number(), 5);
      }
    }
    EXPECT_GT(refused, 0);
  }

  ASSERT_TRUE(server.run("start"));
  ds = dx.DirectSoundCreate("");  // what Properties "OK" does
  EXPECT_TRUE(within(5s, [&] { return backend->outputStopped().empty(); }));
  EXPECT_EQ(tone->GetStatus(), 0);  // nothing sent meanwhile plays on its own
  const std::vector<int16_t> quiet = server.recordOut([] { std::this_thread::sleep_for(500ms); });
  EXPECT_LT(loudest(quiet), 300);
  const std::vector<int16_t> heard = server.recordOut([&] {
    tone->Play(sound::DSBPLAY_LOOPING);
    std::this_thread::sleep_for(800ms);
  });
  EXPECT_GT(loudest(heard), 12000) << "the old buffer is not heard after opening again";
  auto fresh = ds->CreateSoundBufferFromFile(server.file("tone.wav"), {}, {});
  EXPECT_EQ(fresh->GetStatus(), 0);

  // The device's clock went on through the loss: a play stamped for 300 ms
  // from now on the grid counted from before it sounds within the second
  // recorded, not seconds later (as long as the server was away).
  tone->Stop();
  fresh->Stop();
  std::this_thread::sleep_for(100ms);
  const std::vector<int16_t> stamped = server.recordOut([&] {
    const int64_t due = deviceBefore + (steadyNs() - steadyBefore) + 300'000'000;
    {
      sound::ScheduleScope at(due, sound::ScheduleScope::Device);
      fresh->Play(sound::DSBPLAY_LOOPING);
    }
    std::this_thread::sleep_for(1000ms);
  });
  EXPECT_GT(loudest(stamped), 12000) << "a step on the grid from before the loss is not heard";
}
