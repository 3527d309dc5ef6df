// The audio thread and the user-interface thread at once: the null backend
// renders on its own thread while this one issues operations.  Under
// ThreadSanitizer this is where a race would show.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "SoundFixtures.h"

using namespace soundtest;

namespace {

class RenderThread {
 public:
  explicit RenderThread(sound::NullBackend& backend)
      : thread_([this, &backend] {
          std::vector<float> block;
          while (!stop_.load()) {
            block.clear();
            backend.render(256, block);
            for (float s : block)
              if (!(s >= -1.0f && s <= 1.0f)) bad_.store(true);
            blocks_.fetch_add(1);
          }
        }) {}
  ~RenderThread() { join(); }
  void join() {
    stop_.store(true);
    if (thread_.joinable()) thread_.join();
  }
  // Waits until the audio thread has rendered n more blocks.
  void await(int n) {
    const int64_t target = blocks_.load() + n;
    while (blocks_.load() < target) std::this_thread::yield();
  }
  bool sawBadSample() const { return bad_.load(); }

 private:
  std::atomic<bool> stop_{false}, bad_{false};
  std::atomic<int64_t> blocks_{0};
  std::thread thread_;
};

TEST(Threaded, OperationsWhileTheAudioThreadRenders) {
  Rig rig;
  const std::string path = rig.dir.file("tone.wav");
  writeWav(path, sine(4800, 2, 48000, 440), 2, 48000);
  const std::vector<float> r = ramp(2400);
  auto probe = rig.load(r, 1, 48000, "ramp.wav");
  std::vector<std::shared_ptr<sound::DirectSoundBuffer>> bank;
  for (int i = 0; i < 8; ++i) bank.push_back(rig.ds->CreateSoundBufferFromFile(path, {}, {}));

  RenderThread audio(*rig.backend);
  std::mt19937 rng(7);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  for (int step = 0; step < 4000; ++step) {
    auto& b = bank[static_cast<size_t>(pick(8))];
    switch (pick(7)) {
      case 0:  // the trigger
        b->Stop();
        b->SetCurrentPosition(0);
        b->Play(pick(2));
        break;
      case 1: b->SetVolume(-pick(3000)); break;
      case 2: b->SetPan(pick(20001) - 10000); break;
      case 3: b->SetFrequency(100 + pick(99901)); break;
      case 4: {
        sound::ScheduleScope at(static_cast<int64_t>(pick(50'000'000)));
        b->Play(0);
        break;
      }
      case 5: b = rig.ds->CreateSoundBufferFromFile(path, {}, {}); break;
      default: EXPECT_NE(b->GetStatus(), 4); break;
    }
  }

  // A once-play that ends on the audio thread shows in GetStatus here.
  probe->Play(0);
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (probe->GetStatus() != 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
  EXPECT_EQ(probe->GetStatus(), 0);

  // Restarting from the start whatever the audio thread is doing.
  for (auto& b : bank) b->Stop();
  probe->Play(sound::DSBPLAY_LOOPING);
  audio.await(3);
  probe->Stop();
  probe->SetCurrentPosition(0);
  probe->Play(0);
  audio.join();
  EXPECT_FALSE(audio.sawBadSample());

  probe->Stop();
  rig.render(1000);
  probe->SetCurrentPosition(0);
  probe->Play(0);
  const std::vector<float> out = rig.render(100);
  for (size_t i = 0; i < 100; ++i) ASSERT_FLOAT_EQ(L(out, i), r[i]) << i;
}

}  // namespace
