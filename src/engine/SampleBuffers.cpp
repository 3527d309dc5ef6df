// The sample bank's sound buffers and their random variation.
#include <QFile>
#include <cmath>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"

namespace {

[[noreturn]] void subscriptError() { vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range"); }

// floor(x) as a 32-bit step; a value beyond 32 bits overflows.
int32_t stepOf(double x) { return vb::CLng(std::floor(x)); }

// The quantity's range, upper bound first.
int32_t clampTo(int32_t v, int32_t lo, int32_t hi) {
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return v;
}

}  // namespace

void DXMoudule::LoadSampleBuffers() {
  if (LastSample < 0) subscriptError();
  // The entries that remain keep what they hold (the dock has emptied them).
  DSBuffers.resize(size_t(LastSample) + 1);
  if (!DS) vb::raise(vb::errObject, "Thrummo", "Object variable or With block variable not set");
  for (int16_t i = 0; i <= LastSample; ++i) {
    if (size_t(i) >= SampleFiles.size()) subscriptError();
    // Each call makes every buffer anew, also for a file loaded before.  A
    // failure leaves this entry and the later ones as they were.
    DSBuffers[size_t(i)] = DS->CreateSoundBufferFromFile(QFile::encodeName(SampleFiles[size_t(i)]).toStdString(),
                                                         BufferDesc, SampleFormat);
  }
}

void DXMoudule::ModulateSample(const int16_t& index) {
  if (index < 0 || index > 15) subscriptError();
  using Buffer = sound::DirectSoundBuffer;
  // The largest step at depth d, the buffer's value and its range.  Volume and
  // pan scale d by a whole number in 32 bits; frequency by 499.5 Hz in double
  // precision (d x 499.5 first, then the draw).
  struct Quantity {
    double (*scale)(int32_t d);
    int32_t (Buffer::*get)() const;
    void (Buffer::*set)(int32_t);
    int32_t lo, hi;
  };
  static const Quantity kQuantities[3] = {
      {[](int32_t d) { return double(vb::mulLong(d, 50)); }, &Buffer::GetVolume, &Buffer::SetVolume,
       sound::DSBVOLUME_MIN, sound::DSBVOLUME_MAX},
      {[](int32_t d) { return double(vb::mulLong(d, 100)); }, &Buffer::GetPan, &Buffer::SetPan, sound::DSBPAN_LEFT,
       sound::DSBPAN_RIGHT},
      {[](int32_t d) { return double(d) * 499.5; }, &Buffer::GetFrequency, &Buffer::SetFrequency,
       sound::DSBFREQUENCY_MIN, sound::DSBFREQUENCY_MAX},
  };
  for (size_t k = 0; k < 3; ++k) {
    const int32_t d = Modulation(int(k), index);
    if (d == 0) continue;  // draws nothing, leaves the quantity alone
    const Quantity& q = kQuantities[k];
    // Reseed, then draw the step size and its sign: a draw below one half
    // makes the step negative.
    p_.rt.Randomize();
    const double r = p_.rt.Rnd();
    int32_t a = stepOf(q.scale(d) * r + 1);
    if (std::floor(double(p_.rt.Rnd()) * 2 + 1) == 1) a = -a;
    Buffer& b = DSBuffer(index);
    (b.*q.set)(clampTo(vb::addLong((b.*q.get)(), a), q.lo, q.hi));
  }
}
