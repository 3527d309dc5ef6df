#include "platform/sound/Mixer.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/Errors.h"

namespace sound {
namespace {

constexpr double kOne = 4294967296.0;  // 1.0 in 32.32 fixed point
constexpr float kFracScale = 1.0f / 4294967296.0f;

// 4-point, 3rd-order Hermite interpolation between x0 and x1 at t in [0, 1).
inline float hermite(float xm1, float x0, float x1, float x2, float t) {
  const float c1 = 0.5f * (x1 - xm1);
  const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
  const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
  return ((c3 * t + c2) * t + c1) * t + x0;
}

// Sample of channel c at frame i; outside the sound it wraps when looping and
// is silence otherwise.
template <int Ch>
inline float at(const float* x, int64_t n, int64_t i, int c, bool looping) {
  if (i < 0 || i >= n) {
    if (!looping) return 0.0f;
    i = ((i % n) + n) % n;
  }
  return x[i * Ch + c];
}

}  // namespace

Mixer::Mixer(uint32_t voices, size_t commandCapacity)
    : slots_(voices), voices_(voices), published_(std::make_unique<std::atomic<uint64_t>[]>(voices)),
      commands_(commandCapacity), returned_(voices), blocked_(voices) {
  pending_.reserve(commandCapacity);
  free_.reserve(voices);
  orphans_.reserve(voices);
  for (int i = static_cast<int>(voices) - 1; i >= 0; --i) free_.push_back(i);
  for (uint32_t i = 0; i < voices; ++i) published_[i].store(0, std::memory_order_relaxed);
  setOutputRate(rate_);
}

Mixer::~Mixer() {
  // Nothing renders any more: every piece of sample data is in exactly one
  // place, a pending attach, a voice or the return queue.
  Command c;
  while (commands_.pop(c))
    if (c.op == Op::Attach) delete c.data;
  for (const Command& p : pending_)
    if (p.op == Op::Attach) delete p.data;
  for (Voice& v : voices_) delete v.data;
  Returned r;
  while (returned_.pop(r)) delete r.data;
}

// ---------------------------------------------------------------------------
// User-interface thread

VoiceSlot& Mixer::slot(int voice) {
  if (voice < 0 || voice >= static_cast<int>(slots_.size()) || !slots_[voice].inUse)
    fail(vb::errInvalidCall, "Sound voice " + std::to_string(voice) + " is not in use");
  return slots_[voice];
}

void Mixer::reclaim() {
  Returned r;
  while (returned_.pop(r)) {
    delete r.data;
    slots_[r.voice] = VoiceSlot{};
    free_.push_back(static_cast<int>(r.voice));
  }
}

void Mixer::send(Command c) {
  // The audio thread takes commands every few milliseconds, so a full queue
  // means the device stream has stopped: the command fails at once rather
  // than hold up the user-interface thread.
  c.seq = seq_ + 1;
  if (!commands_.push(c))
    fail(vb::errInvalidCall, "The sound device has stopped taking sound: it is not playing any more");
  seq_ = c.seq;
  slots_[c.voice].seq = c.seq;
}

void Mixer::sync(int voice) {
  VoiceSlot& s = slots_[voice];
  const uint64_t w = published_[voice].load(std::memory_order_acquire);
  if ((w >> 2) == s.seq) {
    s.playing = (w & 1) != 0;
    s.looping = (w & 2) != 0;
  }
}

int Mixer::attach(std::unique_ptr<SampleData> data) {
  reclaim();
  // A voice holds finite samples within full scale whatever it was given, so
  // that one bad sound cannot silence or drown the others.
  for (float& s : data->samples)
    if (!(s >= -1.0f && s <= 1.0f)) s = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
  if (free_.empty()) return -1;
  const int voice = free_.back();
  Command c;
  c.op = Op::Attach;
  c.voice = static_cast<uint32_t>(voice);
  c.data = data.get();
  slots_[voice] = VoiceSlot{true};
  try {
    send(c);  // on failure data is still ours and is freed on unwinding
  } catch (...) {
    slots_[voice] = VoiceSlot{};
    throw;
  }
  free_.pop_back();
  data.release();
  return voice;
}

void Mixer::release(int voice) {
  reclaim();
  slot(voice);
  Command c;
  c.op = Op::Release;
  c.voice = static_cast<uint32_t>(voice);
  try {
    send(c);
  } catch (...) {
    // The voice is freed when the mix is taken over from the stopped stream.
    orphans_.push_back(voice);
    throw;
  }
}

void Mixer::play(int voice, bool looping, int64_t frame) {
  reclaim();
  VoiceSlot& s = slot(voice);
  sync(voice);
  Command c;
  c.op = Op::Play;
  c.voice = static_cast<uint32_t>(voice);
  c.frame = frame;
  c.looping = looping;
  send(c);
  s.playing = true;
  s.looping = looping;
}

void Mixer::stop(int voice, int64_t frame) {
  reclaim();
  VoiceSlot& s = slot(voice);
  Command c;
  c.op = Op::Stop;
  c.voice = static_cast<uint32_t>(voice);
  c.frame = frame;
  send(c);
  s.playing = false;
}

void Mixer::setPosition(int voice, int64_t sampleFrame, int64_t frame) {
  reclaim();
  slot(voice);
  sync(voice);
  Command c;
  c.op = Op::SetPosition;
  c.voice = static_cast<uint32_t>(voice);
  c.frame = frame;
  c.position = sampleFrame;
  send(c);
}

void Mixer::setGains(int voice, float left, float right, int64_t frame) {
  reclaim();
  slot(voice);
  sync(voice);
  Command c;
  c.op = Op::SetGains;
  c.voice = static_cast<uint32_t>(voice);
  c.frame = frame;
  c.gains[0] = left;
  c.gains[1] = right;
  send(c);
}

void Mixer::setFrequency(int voice, double hz, int64_t frame) {
  reclaim();
  slot(voice);
  sync(voice);
  Command c;
  c.op = Op::SetFrequency;
  c.voice = static_cast<uint32_t>(voice);
  c.frame = frame;
  c.hz = hz;
  send(c);
}

void Mixer::withdrawScheduled() {
  reclaim();
  for (uint32_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i].inUse) continue;
    Command c;
    c.op = Op::Withdraw;
    c.voice = i;
    send(c);
  }
}

int32_t Mixer::status(int voice) {
  reclaim();
  VoiceSlot& s = slot(voice);
  sync(voice);
  return s.playing ? (s.looping ? 5 : 1) : 0;
}

void Mixer::setOutputRate(int32_t rate) {
  rate_ = rate;
  rampFrames_ = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(rate * kRampSeconds)));
  fadeFrames_ = std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(rate * kFadeSeconds)));
  for (Voice& v : voices_)
    if (v.data) v.step = stepFor(v.hz);
}

void Mixer::recover() {
  Command c;
  while (commands_.pop(c)) pending_.push_back(c);
  for (const Command& p : pending_) apply(p);
  pending_.clear();
  for (const int voice : orphans_) {
    Command r;
    r.op = Op::Release;
    r.voice = static_cast<uint32_t>(voice);
    r.seq = ++seq_;
    apply(r);
  }
  orphans_.clear();
  for (uint32_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (!v.data) continue;
    if (v.releasing) {
      giveBack(i, v);
      continue;
    }
    v.playing = v.main.on = v.tail.on = false;
    publish(i, v);
  }
  for (uint32_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].inUse) sync(static_cast<int>(i));
  reclaim();
}

void Mixer::resumeAt(int64_t frame) { now_ = std::max(now_, frame); }

uint64_t Mixer::stepFor(double hz) const { return static_cast<uint64_t>(std::llround(hz / rate_ * kOne)); }

// ---------------------------------------------------------------------------
// Audio thread

void Mixer::publish(uint32_t index, const Voice& v) {
  published_[index].store((v.seq << 2) | (v.looping ? 2u : 0u) | (v.playing ? 1u : 0u),
                          std::memory_order_release);
}

void Mixer::startTail(Voice& v) {
  v.tail = v.main;
  v.tail.on = true;
  v.tail.ramp = fadeFrames_;
  for (int c = 0; c < 2; ++c) {
    v.tail.target[c] = 0.0f;
    v.tail.delta[c] = -v.tail.gain[c] / static_cast<float>(fadeFrames_);
  }
}

void Mixer::giveBack(uint32_t index, Voice& v) {
  // The return queue holds one entry per voice, so it never overflows; if it
  // did, leaking beats freeing on this thread.
  if (returned_.push(Returned{index, v.data})) v.data = nullptr;
  v.releasing = false;
  v.playing = v.main.on = v.tail.on = false;
}

void Mixer::apply(const Command& c) {
  Voice& v = voices_[c.voice];
  auto snap = [&v] {
    v.main.ramp = 0;
    for (int k = 0; k < 2; ++k) v.main.gain[k] = v.main.target[k] = v.target[k], v.main.delta[k] = 0;
  };
  switch (c.op) {
    case Op::Attach:
      v = Voice{};
      v.data = c.data;
      v.hz = c.data->rate;
      v.step = stepFor(v.hz);
      break;
    case Op::Release:
      if (v.playing) startTail(v);
      v.playing = v.main.on = false;
      v.releasing = true;
      if (!v.tail.on) giveBack(c.voice, v);
      break;
    case Op::Play:
      if (!v.playing) {
        v.playing = v.main.on = true;
        snap();
      }
      v.looping = c.looping;
      break;
    case Op::Stop:
      if (v.playing) startTail(v);
      v.playing = v.main.on = false;
      break;
    case Op::SetPosition:
      if (v.playing) {
        startTail(v);
        snap();
      }
      v.main.phase = static_cast<uint64_t>(c.position) << 32;
      break;
    case Op::SetGains:
      v.target[0] = c.gains[0];
      v.target[1] = c.gains[1];
      if (v.playing) {
        v.main.ramp = rampFrames_;
        for (int k = 0; k < 2; ++k) {
          v.main.target[k] = v.target[k];
          v.main.delta[k] = (v.target[k] - v.main.gain[k]) / static_cast<float>(rampFrames_);
        }
      } else {
        snap();
      }
      break;
    case Op::SetFrequency:
      v.hz = c.hz;
      v.step = stepFor(c.hz);
      break;
    case Op::Withdraw:
      // What it took back was dropped on arrival; here it only tells the
      // user-interface thread the voice's state in force.
      break;
  }
  v.seq = c.seq;
  publish(c.voice, v);
}

namespace {

// The inner loop: count frames read wholly inside the sound, no edge in reach,
// gains ramping by delta (Ramp) or steady.
template <int Ch, bool Ramp>
inline uint64_t interpolate(const float* __restrict x, uint64_t phase, uint64_t step, float* __restrict out,
                            uint32_t count, float g0, float g1, float d0, float d1) {
#pragma GCC unroll 4
  for (uint32_t i = 0; i < count; ++i) {
    const float* p = x + (static_cast<int64_t>(phase >> 32) - 1) * Ch;
    const float t = static_cast<float>(static_cast<uint32_t>(phase)) * kFracScale;
    const float y0 = hermite(p[0], p[Ch], p[2 * Ch], p[3 * Ch], t);
    const float y1 = Ch == 2 ? hermite(p[1], p[Ch + 1], p[2 * Ch + 1], p[3 * Ch + 1], t) : y0;
    out[2 * i] += y0 * g0;
    out[2 * i + 1] += y1 * g1;
    phase += step;
    if constexpr (Ramp) {
      g0 += d0;
      g1 += d1;
    }
  }
  return phase;
}

}  // namespace

// Adds frames of one read head into out.  Returns true when a sound played
// once has run past its end.
template <int Ch>
bool Mixer::renderHead(const SampleData& d, Head& h, uint64_t step, bool looping, float* out, uint32_t frames) {
  const float* x = d.samples.data();
  const int64_t n = d.frames;
  const uint64_t length = static_cast<uint64_t>(n) << 32;
  // Frames k with 1 <= k < n - 2 have all four neighbours inside the sound.
  const uint64_t innerStart = uint64_t{1} << 32;
  const uint64_t innerEnd = n > 2 ? static_cast<uint64_t>(n - 2) << 32 : 0;
  uint64_t phase = h.phase;
  float g0 = h.gain[0], g1 = h.gain[1];
  bool ended = false;
  for (uint32_t i = 0; i < frames;) {
    if (phase >= length) {
      if (!looping) {
        ended = true;
        break;
      }
      phase %= length;
    }
    if (phase >= innerStart && phase < innerEnd) {
      uint32_t run = static_cast<uint32_t>(std::min<uint64_t>(frames - i, (innerEnd - phase + step - 1) / step));
      if (h.ramp) {
        run = std::min(run, h.ramp);
        phase = interpolate<Ch, true>(x, phase, step, out + 2 * i, run, g0, g1, h.delta[0], h.delta[1]);
        g0 += h.delta[0] * static_cast<float>(run);
        g1 += h.delta[1] * static_cast<float>(run);
        if ((h.ramp -= run) == 0) {
          g0 = h.target[0];
          g1 = h.target[1];
        }
      } else {
        phase = interpolate<Ch, false>(x, phase, step, out + 2 * i, run, g0, g1, 0.0f, 0.0f);
      }
      i += run;
      continue;
    }
    // Near an edge: neighbours wrap when looping and are silence otherwise.
    const int64_t k = static_cast<int64_t>(phase >> 32);
    const float t = static_cast<float>(static_cast<uint32_t>(phase)) * kFracScale;
    float y[Ch];
    for (int c = 0; c < Ch; ++c)
      y[c] = hermite(at<Ch>(x, n, k - 1, c, looping), at<Ch>(x, n, k, c, looping), at<Ch>(x, n, k + 1, c, looping),
                     at<Ch>(x, n, k + 2, c, looping), t);
    out[2 * i] += y[0] * g0;
    out[2 * i + 1] += y[Ch - 1] * g1;
    phase += step;
    ++i;
    if (h.ramp) {
      g0 += h.delta[0];
      g1 += h.delta[1];
      if (--h.ramp == 0) {
        g0 = h.target[0];
        g1 = h.target[1];
      }
    }
  }
  h.phase = phase;
  h.gain[0] = g0;
  h.gain[1] = g1;
  if (h.ramp == 0) h.delta[0] = h.delta[1] = 0.0f;
  return ended;
}

void Mixer::mix(float* out, uint32_t frames) {
  for (uint32_t i = 0; i < voices_.size(); ++i) {
    Voice& v = voices_[i];
    if (!v.data || (!v.main.on && !v.tail.on)) continue;
    auto head = [&](Head& h, uint32_t n) {
      return v.data->channels == 2 ? renderHead<2>(*v.data, h, v.step, v.looping, out, n)
                                   : renderHead<1>(*v.data, h, v.step, v.looping, out, n);
    };
    if (v.tail.on) {
      // A fade lasts its ramp; after it the tail is silent.
      if (head(v.tail, std::min(frames, v.tail.ramp)) || v.tail.ramp == 0) v.tail.on = false;
    }
    if (v.main.on && head(v.main, frames)) {
      v.playing = v.main.on = false;
      v.main.phase = 0;  // a sound played to its end starts again from its beginning
      publish(i, v);
    }
    if (v.releasing && !v.tail.on) giveBack(i, v);
  }
}

void Mixer::applyDue(int64_t at) {
  // Order is kept per voice: a command waits while an earlier one for the same
  // voice waits, so a step stamped for later never holds back a click on
  // another sample.
  std::fill(blocked_.begin(), blocked_.end(), uint8_t(0));
  size_t kept = 0;
  for (size_t i = 0; i < pending_.size(); ++i) {
    const Command c = pending_[i];
    if (!blocked_[c.voice] && (c.frame == kNow || c.frame <= at)) {
      apply(c);
    } else {
      blocked_[c.voice] = 1;
      pending_[kept++] = c;
    }
  }
  pending_.resize(kept);
}

void Mixer::withdraw(uint32_t voice) {
  // The stamped operations of the voice that wait for their frame; those sent
  // without one wait only behind them and go on in order.
  std::erase_if(pending_, [voice](const Command& c) {
    if (c.voice != voice || c.frame == kNow) return false;
    return c.op != Op::Attach && c.op != Op::Release;
  });
}

void Mixer::render(float* out, uint32_t frames) {
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  const int64_t start = now_;
  // Everything sent so far, as far as the waiting list has room.
  while (pending_.size() < pending_.capacity()) {
    const Command* c = commands_.front();
    if (!c) break;
    if (c->op == Op::Withdraw) withdraw(c->voice);
    pending_.push_back(*c);
    commands_.pop();
  }
  uint32_t done = 0;
  for (;;) {
    // Unstamped and past commands apply here; stamped ones at their frame.
    applyDue(start + done);
    uint32_t next = frames;
    for (const Command& c : pending_)
      if (c.frame != kNow && c.frame > start + done && c.frame < start + next)
        next = static_cast<uint32_t>(c.frame - start);
    mix(out + 2 * static_cast<size_t>(done), next - done);
    done = next;
    if (done == frames) break;
  }
  now_ = start + frames;
  // Full scale at most, and never a NaN, which std::clamp would let through.
  for (size_t i = 0; i < 2 * static_cast<size_t>(frames); ++i) {
    const float x = out[i];
    out[i] = x >= -1.0f ? (x <= 1.0f ? x : 1.0f) : (x < -1.0f ? -1.0f : 0.0f);
  }
}

}  // namespace sound
