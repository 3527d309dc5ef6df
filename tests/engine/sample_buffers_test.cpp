// The engine's sample buffers and their random variation.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <limits>
#include <set>

#include "samples/BankFixture.h"

using bank::level;
using bank::writeSample;
using testing_support::TestProgram;

namespace {

// Depth limits are reached only through this draw: floor(0.99999994 x 5000 + 1) is 5000, while a
// draw of 1 would give 5001.
const float kAlmostOne = std::nextafter(1.0f, 0.0f);  // the largest draw below 1

// Error number raised by fn, 0 for none.
int errorOf(const std::function<void()>& fn) {
  // Only vb::RuntimeError is turned into a number. Another exception passes through and fails the
  // test that called.
  try {
    fn();
  } catch (const vb::RuntimeError& e) {
    return e.number();
  }
  return 0;
}

// A started program whose bank holds the files, loaded by the engine alone.
void loadFiles(TestProgram& t, const std::vector<QString>& files) {
  // Whatever LoadSampleBuffers throws leaves this helper uncaught; the test of failing files
  // catches it and reads its number and source.
  auto& e = t.engine();
  e.DSBuffers.assign(16, nullptr);  // as the dock leaves them
  // LastSample is an index, not a count: three files give 2.
  e.LastSample = int16_t(files.size() - 1);
  e.SampleFiles = files;
  e.LoadSampleBuffers();
}

// How often the program's generator has been reseeded from the clock.
struct Reseeds {
  // The counter need not move by one per reseed, so the constructor reseeds once and measures the
  // difference. start_ is read after that call, which keeps the measuring reseed out of count().
  // If one reseed moves the counter by 2, a later rise of 4 counts as 2 reseeds. Randomize has to
  // move the counter, because perReseed_ is a divisor.
  explicit Reseeds(forms::Runtime& rt) : rt_(rt) {
    const uint64_t before = rt.randomizeCount();
    rt.Randomize();
    perReseed_ = rt.randomizeCount() - before;
    start_ = rt.randomizeCount();
  }
  uint64_t count() const { return (rt_.randomizeCount() - start_) / perReseed_; }

 private:
  forms::Runtime& rt_;
  uint64_t perReseed_ = 1, start_ = 0;
};

// Scripted draws for the program's generator; counts how many were taken.
struct Draws {
  // Handed out in order and then from the start again, so two values serve a run of six draws. The
  // list must not be empty, as its size is the divisor.
  std::vector<float> values;
  size_t taken = 0;
  // The generator keeps a pointer to this object, so it must stay in place and alive until the
  // last draw or until another install replaces it.
  void install(TestProgram& t) {
    t.p().rt.rndOverride = [this] { return values.at(taken++ % values.size()); };
  }
};

}  // namespace

TEST(LoadSampleBuffers, MakesEveryBufferAnewFromItsFile) {
  TestProgram t;
  t.start();
  struct File {
    int rate, channels;
  };
  // Each entry differs from its neighbours in rate, so a buffer made from the wrong file shows up
  // in the checks below.
  const File specs[] = {{11025, 1}, {22050, 2}, {48000, 1}};
  std::vector<QString> files;
  for (const File& f : specs)
    files.push_back(writeSample(t, QStringLiteral("f%1.wav").arg(f.rate), level(0.25f, 100 * f.channels), f.rate,
                                f.channels));
  loadFiles(t, files);
  auto& e = t.engine();
  ASSERT_EQ(e.DSBuffers.size(), 3u);  // the entries above the bank are dropped
  // These shared pointers keep the first buffers alive. Without them a new buffer could be given
  // the address of a freed one, and the comparison at the end would fail by chance.
  std::vector<std::shared_ptr<sound::DirectSoundBuffer>> first = e.DSBuffers;
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(e.DSBuffers[i]);
    EXPECT_EQ(QString::fromStdString(e.DSBuffers[i]->path()), files[i]);
    EXPECT_EQ(e.DSBuffers[i]->GetFrequency(), specs[i].rate);
    EXPECT_EQ(e.DSBuffers[i]->channels(), specs[i].channels);
    EXPECT_EQ(e.DSBuffers[i]->GetStatus(), 0);
  }
  // The same files again: new buffers, none reused.
  e.LoadSampleBuffers();
  for (size_t i = 0; i < 3; ++i) EXPECT_NE(e.DSBuffers[i], first[i]) << i;
}

// Loading runs in index order and stops at the first error: what was loaded before it stays, and
// the entries from the failing one on are empty. The file at the failing index is either removed
// or overwritten with text, which gives two different error numbers.
TEST(LoadSampleBuffers, AFileThatFailsEndsTheLoadAtItsEntry) {
  struct Case {
    size_t failing;
    bool missing;  // no file at all, else a text file
    int number;
  };
  const Case cases[] = {{0, false, vb::errInvalidCall}, {1, false, vb::errInvalidCall}, {2, true, vb::errFileNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    TestProgram t;
    t.start();
    std::vector<QString> files;
    for (int i = 0; i < 3; ++i) files.push_back(writeSample(t, QStringLiteral("s%1.wav").arg(i), level(0.2f, 100)));
    QFile::remove(files[c.failing]);
    if (!c.missing) {
      QFile f(files[c.failing]);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("RIFF? no, just words");
    }
    std::string source;
    int number = 0;
    try {
      loadFiles(t, files);
    } catch (const vb::RuntimeError& e) {
      number = e.number();
      source = e.source();
    }
    EXPECT_EQ(number, c.number);
    // The error's source text has to contain the path, which tells the user which file of the bank
    // failed.
    EXPECT_NE(source.find(files[c.failing].toStdString()), std::string::npos) << source;
    auto& e = t.engine();
    // The size is 3 even when entry 0 fails, so the 16 old entries are cut down whether or not the
    // load succeeds.
    ASSERT_EQ(e.DSBuffers.size(), 3u);
    // With entry 1 failing, entry 0 holds a buffer while 1 and 2 are null.
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bool(e.DSBuffers[i]), i < c.failing) << i;
  }
}

TEST(ModulateSample, ScriptedDrawsGiveTheExactStep) {
  struct Case {
    const char* what;
    int quantity;  // 0 volume, 1 pan, 2 frequency
    int32_t depth;
    // The order matters: the size is drawn first and the sign second.
    float size, sign;  // the two draws
    int32_t start, expected;
  };
  const Case cases[] = {
      {"volume up is cut at full", 0, 10, 0.5f, 0.9f, 0, 0},
      {"volume down: floor(0.5 x 500 + 1)", 0, 10, 0.5f, 0.1f, 0, -251},
      {"volume down at depth 100 reaches 50 dB", 0, 100, kAlmostOne, 0.2f, 0, -5000},
      {"volume is cut at -10000", 0, 1, kAlmostOne, 0.2f, -9990, -10000},
      {"pan right reaches 10000 uncut", 1, 100, kAlmostOne, 0.7f, 0, 10000},
      {"pan left reaches -10000 uncut", 1, 100, kAlmostOne, 0.3f, 0, -10000},
      {"pan is cut at 10000", 1, 10, 0.5f, 0.6f, 9800, 10000},
      {"a sign draw of one half goes up", 1, 3, 0.25f, 0.5f, 0, 76},
      {"a sign draw just below one half goes down", 1, 3, 0.25f, std::nextafter(0.5f, 0.0f), 0, -76},
      {"the smallest step is 1", 1, 3, 0.0f, 0.9f, 0, 1},
      {"frequency down is cut at 100 Hz", 2, 100, kAlmostOne, 0.1f, 22050, 100},
      {"frequency up reaches 72000 Hz", 2, 100, kAlmostOne, 0.9f, 22050, 72000},
      {"frequency at depth 1: at most 500 Hz", 2, 1, kAlmostOne, 0.9f, 22050, 22550},
      {"frequency at depth 2: at most 999 Hz", 2, 2, kAlmostOne, 0.9f, 22050, 23049},
      {"499.5 Hz per percent, not 500", 2, 100, 0.5f, 0.9f, 22050, 22050 + 24976},
      {"frequency is cut at 100000 Hz", 2, 100, kAlmostOne, 0.9f, 60000, 100000},
  };
  TestProgram t;
  t.start();
  loadFiles(t, {writeSample(t, "s.wav", level(0.2f, 100), 22050)});
  auto& e = t.engine();
  auto& b = e.DSBuffer(0);
  using Get = int32_t (sound::DirectSoundBuffer::*)() const;
  using Set = void (sound::DirectSoundBuffer::*)(int32_t);
  // Indexed by quantity, so this table and the setters must keep the order volume, pan, frequency.
  const Get gets[] = {&sound::DirectSoundBuffer::GetVolume, &sound::DirectSoundBuffer::GetPan,
                      &sound::DirectSoundBuffer::GetFrequency};
  const Set sets[] = {&sound::DirectSoundBuffer::SetVolume, &sound::DirectSoundBuffer::SetPan,
                      &sound::DirectSoundBuffer::SetFrequency};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing all depths first leaves a single block active, which is why exactly two draws and
    // one reseed are expected below.
    e.Modulation = {};
    e.Modulation(c.quantity, 0) = c.depth;
    // All three quantities get known values before the tested one is set to its start, so a block
    // that touches a neighbour is noticed.
    b.SetVolume(-700);
    b.SetPan(1234);
    b.SetFrequency(30000);
    (b.*sets[c.quantity])(c.start);
    Draws draws{{c.size, c.sign}};
    draws.install(t);
    const Reseeds seeds(t.p().rt);
    const int16_t index = 0;
    e.ModulateSample(index);
    EXPECT_EQ((b.*gets[c.quantity])(), c.expected);
    EXPECT_EQ(draws.taken, 2u);
    EXPECT_EQ(seeds.count(), 1u);
    // The other quantities are left alone.
    const int32_t before[] = {-700, 1234, 30000};
    for (int k = 0; k < 3; ++k)
      if (k != c.quantity) {
        EXPECT_EQ((b.*gets[k])(), before[k]) << "quantity " << k;
      }
    t.render(16);
  }
}

// Each quantity with a depth other than 0 costs two draws and one reseed; a quantity at depth 0
// costs neither. Volume and frequency together therefore take 4 draws and 2 reseeds.
TEST(ModulateSample, OnlyTheBlocksWithADepthDrawAndReseed) {
  struct Case {
    const char* what;
    std::array<int32_t, 3> depths;
    size_t draws;
    uint64_t reseeds;
  };
  const Case cases[] = {
      {"all depths 0: nothing changes", {0, 0, 0}, 0, 0},
      {"only the pan", {0, 40, 0}, 2, 1},
      {"volume and frequency", {5, 0, 5}, 4, 2},
      {"all three", {1, 1, 1}, 6, 3},
  };
  TestProgram t;
  t.start();
  loadFiles(t, {writeSample(t, "s.wav", level(0.2f, 100), 22050)});
  auto& e = t.engine();
  auto& b = e.DSBuffer(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < 3; ++k) e.Modulation(k, 3) = c.depths[size_t(k)];  // another sample's depths
    for (int k = 0; k < 3; ++k) e.Modulation(k, 0) = c.depths[size_t(k)];
    // Volume starts below full because an upward step from 0 would be cut back to 0 and look like
    // no change. At depth 5 the step is floor(0.5 x 250 + 1) = 126, giving -174.
    b.SetVolume(-300);
    b.SetPan(-200);
    b.SetFrequency(22050);
    Draws draws{{0.5f, 0.9f}};  // every step upwards
    draws.install(t);
    const Reseeds seeds(t.p().rt);
    const int16_t index = 0;
    e.ModulateSample(index);
    EXPECT_EQ(draws.taken, c.draws);
    EXPECT_EQ(seeds.count(), c.reseeds);
    EXPECT_EQ(b.GetVolume() != -300, c.depths[0] != 0);
    EXPECT_EQ(b.GetPan() != -200, c.depths[1] != 0);
    EXPECT_EQ(b.GetFrequency() != 22050, c.depths[2] != 0);
    t.render(16);
  }
}

// Uses the program's own generator instead of scripted draws, so the checks are ranges and rough
// proportions, not exact values.
TEST(ModulateSample, StaysWithinItsBoundsOverManyDraws) {
  TestProgram t;
  t.start();
  loadFiles(t, {writeSample(t, "s.wav", level(0.2f, 100), 22050)});
  auto& e = t.engine();
  auto& b = e.DSBuffer(0);
  for (int32_t d : {1, 37, 100}) {
    SCOPED_TRACE(d);
    for (size_t k = 0; k < 3; ++k) e.Modulation(int(k), 0) = d;
    // Rounded up because the step adds 1 before the floor: at depth 37 the limit is 18481.5 and
    // the largest step 18482.
    const int32_t maxFreqStep = int32_t(std::ceil(499.5 * d));
    std::set<int32_t> pans, freqs;
    int down = 0;
    const int runs = 1500;
    for (int run = 0; run < runs; ++run) {
      // As the trigger starts a modulated play.
      b.SetFrequency(22050);
      // A step is added to the current value, so without this reset the runs would drift and the
      // bounds below would not hold.
      b.SetVolume(0);
      b.SetPan(0);
      const int16_t index = 0;
      e.ModulateSample(index);
      const int32_t vol = b.GetVolume(), pan = b.GetPan(), freq = b.GetFrequency();
      ASSERT_LE(vol, 0);
      ASSERT_GE(vol, -50 * d);
      ASSERT_GE(std::abs(pan), 1);
      ASSERT_LE(std::abs(pan), 100 * d);
      const int32_t step = std::abs(freq - 22050);
      ASSERT_GE(step, 1);
      if (freq != 100) {
        ASSERT_LE(step, maxFreqStep);
      }
      ASSERT_GE(freq, 100);
      // At depth 1 the pan can land on 200 values, and more than 100 of them must turn up. The
      // frequency can land on 1000, and more than 375 must turn up.
      pans.insert(pan);
      freqs.insert(freq);
      down += pan < 0;
      t.render(1);  // lets the mixer take the commands
    }
    // Hits in quick succession still vary, up and down alike.
    EXPECT_GT(pans.size(), size_t(std::min(100 * d, runs / 4)));
    EXPECT_GT(freqs.size(), size_t(std::min(maxFreqStep, runs / 4)));
    // Of 1500 runs, more than 600 and fewer than 900 must go down. An even chance strays by about
    // 19 runs, so these limits are far from normal scatter.
    EXPECT_GT(down, runs * 4 / 10);
    EXPECT_LT(down, runs * 6 / 10);
  }
}

// The reseed count shows how far the call got. An index outside the 16 depth entries fails before
// any reseed; index 5 has a depth, reseeds, and fails only on reaching for its buffer.
TEST(ModulateSample, ErrorsAriseWhereTheBlockFirstNeedsTheBuffer) {
  struct Case {
    const char* what;
    int16_t index;
    std::array<int32_t, 3> depths;
    bool emptyEntry;
    int number;
    uint64_t reseeds;
    int32_t volume;  // of sample 0 afterwards
  };
  // 100 times this depth does not fit in 32 bits, so the pan step overflows after its reseed. The
  // volume block has finished by then and keeps its step of -251.
  const int32_t huge = std::numeric_limits<int32_t>::max();
  const Case cases[] = {
      {"index 16", 16, {10, 0, 0}, false, vb::errSubscript, 0, 0},
      {"index -1", -1, {10, 0, 0}, false, vb::errSubscript, 0, 0},
      {"an index beyond the bank", 5, {10, 0, 0}, false, vb::errSubscript, 1, 0},
      {"an empty buffer entry", 1, {10, 0, 0}, true, vb::errObject, 1, 0},
      {"a pan step that overflows after the volume moved", 0, {10, huge, 0}, false, vb::errOverflow, 2, -251},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestProgram t;
    t.start();
    // Two files make a bank of indexes 0 and 1, which puts index 5 beyond the buffers but inside
    // the depth table.
    loadFiles(t, {writeSample(t, "a.wav", level(0.2f, 100)), writeSample(t, "b.wav", level(0.2f, 100))});
    auto& e = t.engine();
    if (c.emptyEntry) e.DSBuffers[1].reset();
    // Every sample gets the depths, so no case passes merely because its index has depth 0 and
    // skips the block.
    for (size_t k = 0; k < 3; ++k)
      for (size_t i = 0; i < 16; ++i) e.Modulation(int(k), int(i)) = c.depths[k];
    Draws draws{{0.5f, 0.1f}};
    draws.install(t);
    const Reseeds seeds(t.p().rt);
    EXPECT_EQ(errorOf([&] { e.ModulateSample(c.index); }), c.number);
    EXPECT_EQ(seeds.count(), c.reseeds);
    EXPECT_EQ(e.DSBuffer(0).GetVolume(), c.volume);
    // Zero in the overflow case as well: the error comes before the pan is set.
    EXPECT_EQ(e.DSBuffer(0).GetPan(), 0);
  }
}
