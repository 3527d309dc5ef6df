// The capture buffer on the null backend: bytes fed in as the device would
// deliver them, read back through the cursors, ReadBuffer and DrainStream.
#include <gtest/gtest.h>

#include <numeric>

#include "SoundFixtures.h"

namespace {

using sound::DSCURSORS;

// Distinct bytes, so that a byte read back tells where it came from.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
  std::vector<uint8_t> b(n);
  // Each seed gives its own starting state, so bytes from one feed can be told from those of
  // another when a test mixes several.
  uint32_t x = 0x9e3779b9u * (seed + 1u);
  for (auto& v : b) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low byte of a generator modulo 2^32 repeats after at most
    // 256 steps, which would hide a read that is off by a multiple of 256.
    v = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

// 8-bit mono at 22050 Hz makes one frame one byte, so byte offsets and frame counts agree and
// 44100 bytes hold two seconds.
sound::DSCBUFFERDESC captureDesc() {
  sound::DSCBUFFERDESC d;
  d.lFlags = sound::DSCBCAPS_WAVEMAPPED;
  d.lBufferBytes = 44100;
  d.fxFormat = {1, 1, 22050, 22050, 1, 8};
  return d;
}

// Opens the first capture device in the list, whose indices start at 1, and makes one buffer that
// is not started. Tests feed the backend directly and see the result through dscb.
struct CaptureRig {
  CaptureRig() : backend(std::make_shared<sound::NullBackend>()), dx(backend) {
    dsc = dx.DirectSoundCaptureCreate(dx.GetDSCaptureEnum()->GetGuid(1));
    dscb = dsc->CreateCaptureBuffer(captureDesc());
  }
  // Checks on the way that both cursors agree, so each test that asks for the position also tests
  // that.
  int32_t position() const {
    DSCURSORS c;
    dscb->GetCurrentPosition(c);
    EXPECT_EQ(c.lPlay, c.lWrite);
    return c.lPlay;
  }
  // An exception from ReadBuffer passes straight through, which the range checks below rely on.
  std::vector<uint8_t> read(int32_t offset, int32_t count) const {
    std::vector<uint8_t> out(count);
    dscb->ReadBuffer(offset, count, out.data(), 0);
    return out;
  }
  // Declared before dx because members are initialised in declaration order and dx takes the
  // backend in its constructor.
  std::shared_ptr<sound::NullBackend> backend;
  sound::DirectX7 dx;
  std::shared_ptr<sound::DirectSoundCapture> dsc;
  std::shared_ptr<sound::DirectSoundCaptureBuffer> dscb;
};

std::vector<uint8_t> slice(const std::vector<uint8_t>& v, size_t from, size_t n) {
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n)};
}

TEST(Capture, ANewBufferIsStoppedAndHearsNothing) {
  CaptureRig rig;
  EXPECT_EQ(rig.dscb->GetStatus(), 0);
  EXPECT_EQ(rig.dscb->sizeBytes(), 44100);
  // Fed without a Start, so these bytes must reach neither the cursors nor the stream that
  // DrainStream empties.
  rig.backend->feedCapture(pattern(1000, 1));
  EXPECT_EQ(rig.position(), 0);
  std::vector<uint8_t> all;
  EXPECT_EQ(rig.dscb->DrainStream(all), 0u);
}

// Fed n bytes after a Start: the cursors, and the buffer's bytes from offset 0.
struct Fill {
  size_t fed;
  // The remainder of fed divided by 44100: 50000 gives 5900, and 100000 gives 11800 after two full
  // laps.
  int32_t position;
};

class CaptureFill : public testing::TestWithParam<Fill> {};

TEST_P(CaptureFill, CursorsCountTheBytesAndTheBufferWraps) {
  const Fill& f = GetParam();
  CaptureRig rig;
  rig.dscb->Start(sound::DSCBSTART_LOOPING);
  EXPECT_EQ(rig.dscb->GetStatus() & sound::DSCBSTATUS_CAPTURING, 1);
  const std::vector<uint8_t> bytes = pattern(f.fed, 2);
  rig.backend->feedCapture(bytes);
  EXPECT_EQ(rig.position(), f.position);
  // Offset k holds the latest byte captured there.
  const std::vector<uint8_t> view = rig.read(0, 44100);
  // 5899 and 5900 lie on either side of the seam when 50000 bytes are fed: the first was
  // overwritten on the second lap, the other still dates from the first.
  for (size_t k : {size_t{0}, size_t{1}, size_t{5899}, size_t{5900}, size_t{44099}}) {
    // Offsets that were not reached hold no captured byte to compare, and the unsigned subtraction
    // below would wrap for them.
    if (k >= f.fed) continue;
    // How many times offset k was overwritten. With 50000 fed, k = 5899 gives 44100 / 44100 = 1,
    // so byte 49999 is expected; k = 5900 gives 44099 / 44100 = 0, so byte 5900.
    const size_t laps = (f.fed - 1 - k) / 44100;
    EXPECT_EQ(view[k], bytes[k + laps * 44100]) << k;
  }
  // What a recorder reads after a poll: from offset 0 on, the latest bytes.
  const size_t n = f.position ? static_cast<size_t>(f.position) : std::min<size_t>(f.fed, 44100);
  EXPECT_EQ(rig.read(0, static_cast<int32_t>(n)), slice(bytes, f.fed - n, n));
}

INSTANTIATE_TEST_SUITE_P(Capture, CaptureFill,
                         testing::Values(Fill{0, 0}, Fill{1000, 1000}, Fill{44099, 44099}, Fill{44100, 0},
                                         Fill{50000, 5900}, Fill{100000, 11800}));

TEST(Capture, ReadBufferWrapsFromAnyOffset) {
  CaptureRig rig;
  rig.dscb->Start(1);
  // Exactly one lap, so byte i sits at offset i and the expected wrap can be cut from the source.
  const std::vector<uint8_t> bytes = pattern(44100, 3);
  rig.backend->feedCapture(bytes);
  std::vector<uint8_t> expected = slice(bytes, 44000, 100);
  const std::vector<uint8_t> head = slice(bytes, 0, 50);
  expected.insert(expected.end(), head.begin(), head.end());
  // 100 bytes up to the end of the buffer, then 50 from its beginning.
  EXPECT_EQ(rig.read(44000, 150), expected);
  // Offsets run from 0 to 44099, and one read may not ask for more than the whole buffer, even
  // though reads wrap.
  EXPECT_THROW(rig.read(44100, 1), vb::RuntimeError);
  EXPECT_THROW(rig.read(-1, 1), vb::RuntimeError);
  EXPECT_THROW(rig.read(0, 44101), vb::RuntimeError);
}

TEST(Capture, StopFreezesTheCursorsAndStartFillsFromOffsetZero) {
  CaptureRig rig;
  rig.dscb->Start(1);
  rig.backend->feedCapture(pattern(3000, 4));
  rig.dscb->Stop();
  EXPECT_EQ(rig.dscb->GetStatus(), 0);
  rig.backend->feedCapture(pattern(500, 5));  // not captured
  EXPECT_EQ(rig.position(), 3000);

  // Stop kept the position at 3000; it is the Start that puts it back to 0.
  rig.dscb->Start(1);
  EXPECT_EQ(rig.position(), 0);
  const std::vector<uint8_t> fresh = pattern(700, 6);
  rig.backend->feedCapture(fresh);
  EXPECT_EQ(rig.position(), 700);
  EXPECT_EQ(rig.read(0, 700), fresh);
  // A Start while capturing restarts too.
  rig.dscb->Start(1);
  const std::vector<uint8_t> again = pattern(10, 7);
  rig.backend->feedCapture(again);
  EXPECT_EQ(rig.position(), 10);
  EXPECT_EQ(rig.read(0, 10), again);
}

TEST(Capture, DrainStreamGivesEveryByteCapturedAcrossRestarts) {
  CaptureRig rig;
  // The three captured parts make 81234 bytes, and c alone is longer than the buffer, so the
  // stream must be kept apart from the 44100 bytes that wrap.
  const std::vector<uint8_t> a = pattern(30000, 8), dropped = pattern(999, 9), c = pattern(50000, 10),
                             d = pattern(1234, 11);
  rig.dscb->Start(1);
  rig.backend->feedCapture(a);
  rig.dscb->Stop();
  rig.backend->feedCapture(dropped);
  rig.dscb->Start(1);
  rig.backend->feedCapture(c);
  rig.dscb->Start(1);
  rig.backend->feedCapture(d);

  std::vector<uint8_t> all{0xAA};  // DrainStream appends
  EXPECT_EQ(rig.dscb->DrainStream(all), a.size() + c.size() + d.size());
  std::vector<uint8_t> expected{0xAA};
  for (const auto* part : {&a, &c, &d}) expected.insert(expected.end(), part->begin(), part->end());
  EXPECT_EQ(all, expected);
  std::vector<uint8_t> none;
  // The first drain took everything, so a second one with nothing fed in between finds the stream
  // empty.
  EXPECT_EQ(rig.dscb->DrainStream(none), 0u);
}

TEST(Capture, DrainStreamHoldsAMinuteBetweenDrains) {
  CaptureRig rig;
  rig.dscb->Start(1);
  // 61 seconds, or 1345050 bytes, about thirty times the buffer's size, fed in one piece with no
  // drain before the end.
  const std::vector<uint8_t> minute = pattern(22050 * 61, 12);
  rig.backend->feedCapture(minute);
  std::vector<uint8_t> all;
  rig.dscb->DrainStream(all);
  EXPECT_EQ(all, minute);
}

TEST(Capture, ANewBufferReplacesTheOldOneWhichCanThenBeReleased) {
  CaptureRig rig;
  auto second = rig.dsc->CreateCaptureBuffer(captureDesc());
  // Releasing the old buffer at this point must not cut the new one off from the device's bytes,
  // which the feed below proves.
  rig.dscb.reset();  // the old one goes after the new one is made
  second->Start(1);
  rig.backend->feedCapture(pattern(100, 13));
  DSCURSORS c;
  second->GetCurrentPosition(c);
  EXPECT_EQ(c.lPlay, 100);
}

TEST(Capture, DeviceListAndRefusals) {
  auto backend = std::make_shared<sound::NullBackend>(
      48000, std::vector<sound::CaptureDeviceInfo>{{"Line in", "{11111111-1111-8111-8111-111111111111}"},
                                                   {"Microphone", "{22222222-2222-8222-8222-222222222222}"}});
  sound::DirectX7 dx(backend);
  auto list = dx.GetDSCaptureEnum();
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(list->GetDescription(2), "Microphone");
  EXPECT_EQ(list->GetGuid(1), "{11111111-1111-8111-8111-111111111111}");
  // Indices run from 1 to GetCount(), so both 0 and 3 are out of range for two devices.
  EXPECT_THROW(list->GetDescription(0), vb::RuntimeError);
  EXPECT_THROW(list->GetGuid(3), vb::RuntimeError);

  EXPECT_THROW(dx.DirectSoundCaptureCreate("{33333333-3333-8333-8333-333333333333}"), vb::RuntimeError);
  auto dsc = dx.DirectSoundCaptureCreate(list->GetGuid(2));
  sound::DSCBUFFERDESC wrong = captureDesc();
  // Only the sample size is changed, which leaves the rest of the format at odds with it; the
  // request must be refused.
  wrong.fxFormat.nBitsPerSample = 16;
  EXPECT_THROW(dsc->CreateCaptureBuffer(wrong), vb::RuntimeError);
  // Switched on after the device has been opened, so that the failure comes from creating the
  // buffer and not from an earlier step.
  backend->failCapture(true);
  try {
    dsc->CreateCaptureBuffer(captureDesc());
    FAIL();
  } catch (const vb::RuntimeError& e) {
    EXPECT_EQ(e.number(), 5);
    EXPECT_NE(e.source().find("recording device"), std::string::npos) << e.source();
  }
}

}  // namespace
