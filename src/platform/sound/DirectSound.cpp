/*
 * Offers playback and recording in the shape of the DirectX 7 sound objects, on top of the backend
 * and its mixer. DirectX7 opens the output and hands its backend on to the playback and capture
 * objects. A playback buffer is a decoded file held by one mixer voice, and its changes become
 * mixer commands stamped with the frame of the current ScheduleScope. A capture buffer wraps a
 * CaptureState that the backend fills while it is started. Refused arguments are raised through
 * fail, with text meant for the user.
 */
#include "platform/sound/DirectSound.h"

#include <algorithm>
#include <cmath>

#include "platform/sound/Backend.h"
#include "platform/sound/CaptureState.h"
#include "platform/sound/Decoder.h"
#include "platform/sound/Errors.h"
#include "platform/sound/Mixer.h"

namespace sound {
namespace {

// Both ends are allowed. The setters call this first, so a refused value leaves the buffer and the
// mixer as they were.
void checkRange(const char* what, const std::string& path, int32_t value, int32_t lo, int32_t hi) {
  if (value < lo || value > hi)
    fail(vb::errInvalidCall, std::string("Cannot set the ") + what + " of \"" + path + "\" to " +
                                 std::to_string(value) + ": it must lie between " + std::to_string(lo) +
                                 " and " + std::to_string(hi));
}

// Amplitude of an attenuation in hundredths of a decibel.
float gainOf(int32_t hundredthsDb) { return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0)); }

}  // namespace

// ---------------------------------------------------------------------------
// DirectSoundBuffer

struct DirectSoundBuffer::Impl {
  // Shared, so that the mixer is still there when the last buffer releases its voice.
  std::shared_ptr<Backend> backend;
  int voice = -1;
  std::string path;
  int64_t frames = 0;
  int32_t fileRate = 0, channels = 0;
  // The last accepted settings, volume and pan in hundredths of a decibel; the getters answer from
  // these, even when the mixer applies the change at a later frame.
  int32_t volume = 0, pan = 0, frequency = 0;

  Mixer& mixer() { return backend->mixer(); }
  // The frame an operation issued now applies at.
  int64_t due() const {
    if (!ScheduleScope::active()) return Mixer::kNow;
    return ScheduleScope::clock() == ScheduleScope::Device ? backend->frameForDeviceTime(ScheduleScope::due())
                                                           : backend->frameForTime(ScheduleScope::due());
  }
  void sendGains() {
    // Pan attenuates the opposite side: right of centre turns the left down.
    const float left = gainOf(volume - std::max(pan, 0));
    // For volume -600 and pan 1000 the left gets -1600 (gain about 0.16) and the right -600 (about
    // 0.50); pan -1000 swaps them.
    const float right = gainOf(volume + std::min(pan, 0));
    mixer().setGains(voice, left, right, due());
  }
};

DirectSoundBuffer::DirectSoundBuffer(std::unique_ptr<Impl> d) : d_(std::move(d)) {}

DirectSoundBuffer::~DirectSoundBuffer() {
  try {
    d_->mixer().release(d_->voice);
  } catch (...) {
    // A stalled device: the voice stays taken, nothing else is lost.
  }
}

void DirectSoundBuffer::Play(int32_t flags) { d_->mixer().play(d_->voice, (flags & DSBPLAY_LOOPING) != 0, d_->due()); }

void DirectSoundBuffer::Stop() { d_->mixer().stop(d_->voice, d_->due()); }

// Offsets count 4 bytes a frame whatever the file's format, and a part of a frame is dropped: byte
// 4003 is frame 1000. Negative offsets need their own test because division rounds toward zero,
// making -3 frame 0.
void DirectSoundBuffer::SetCurrentPosition(int32_t bytes) {
  const int64_t frame = bytes / 4;
  if (bytes < 0 || frame >= d_->frames)
    fail(vb::errInvalidCall, "Cannot move to byte " + std::to_string(bytes) + " of \"" + d_->path +
                                 "\": it holds " + std::to_string(d_->frames * 4) + " bytes");
  d_->mixer().setPosition(d_->voice, frame, d_->due());
}

int32_t DirectSoundBuffer::GetStatus() const { return d_->mixer().status(d_->voice); }

int32_t DirectSoundBuffer::GetVolume() const { return d_->volume; }
void DirectSoundBuffer::SetVolume(int32_t hundredthsDb) {
  checkRange("volume", d_->path, hundredthsDb, DSBVOLUME_MIN, DSBVOLUME_MAX);
  // Stored first because sendGains works from the stored volume and pan; both gains are sent
  // afresh on a change of either.
  d_->volume = hundredthsDb;
  d_->sendGains();
}

int32_t DirectSoundBuffer::GetPan() const { return d_->pan; }
void DirectSoundBuffer::SetPan(int32_t pan) {
  checkRange("pan", d_->path, pan, DSBPAN_LEFT, DSBPAN_RIGHT);
  d_->pan = pan;
  d_->sendGains();
}

int32_t DirectSoundBuffer::GetFrequency() const { return d_->frequency; }
void DirectSoundBuffer::SetFrequency(int32_t hz) {
  checkRange("frequency", d_->path, hz, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX);
  // The mixer goes first: if it raises, GetFrequency still gives the former value.
  d_->mixer().setFrequency(d_->voice, hz, d_->due());
  d_->frequency = hz;
}

int64_t DirectSoundBuffer::frames() const { return d_->frames; }
int32_t DirectSoundBuffer::fileRate() const { return d_->fileRate; }
int32_t DirectSoundBuffer::channels() const { return d_->channels; }
const std::string& DirectSoundBuffer::path() const { return d_->path; }

// ---------------------------------------------------------------------------
// DirectSound

DirectSound::DirectSound(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
DirectSound::~DirectSound() = default;

void DirectSound::SetCooperativeLevel(intptr_t, int32_t) {
  // One program plays through a shared device: every level is granted.
}

std::shared_ptr<DirectSoundBuffer> DirectSound::CreateSoundBufferFromFile(const std::string& path,
                                                                          const DSBUFFERDESC&, const WAVEFORMATEX&) {
  // The buffer keeps the file's own format; the records passed with it ask
  // for nothing the mixer does not always give.
  std::unique_ptr<SampleData> data = decodeWavFile(path);
  auto d = std::make_unique<DirectSoundBuffer::Impl>();
  d->backend = backend_;
  d->path = path;
  d->frames = data->frames;
  d->channels = data->channels;
  d->fileRate = data->rate;
  // A file rate outside the allowed range is pulled to its nearest end, and the voice is then told
  // to play at that frequency; fileRate keeps the true value.
  d->frequency = std::clamp(data->rate, DSBFREQUENCY_MIN, DSBFREQUENCY_MAX);
  const bool atFileRate = d->frequency == data->rate;
  d->voice = backend_->mixer().attach(std::move(data));
  // No buffer exists yet, so no destructor will try to release a negative voice.
  if (d->voice < 0)
    fail(vb::errOutOfMemory, "Cannot load \"" + path + "\": all " + std::to_string(backend_->mixer().capacity()) +
                                 " sound buffers are in use");
  auto buffer = std::shared_ptr<DirectSoundBuffer>(new DirectSoundBuffer(std::move(d)));
  // Done once the buffer owns the voice, so that an exception here releases it again.
  if (!atFileRate) backend_->mixer().setFrequency(buffer->d_->voice, buffer->d_->frequency);
  return buffer;
}

// ---------------------------------------------------------------------------
// Capture

struct DirectSoundCaptureBuffer::Impl {
  std::shared_ptr<Backend> backend;
  std::shared_ptr<CaptureState> state;
};

DirectSoundCaptureBuffer::DirectSoundCaptureBuffer(std::unique_ptr<Impl> d) : d_(std::move(d)) {}

DirectSoundCaptureBuffer::~DirectSoundCaptureBuffer() {
  try {
    // Passing the state tells the backend which capture is meant, so destroying an old buffer does
    // not cut off a newer one.
    d_->backend->closeCapture(d_->state);
  } catch (...) {
  }
}

void DirectSoundCaptureBuffer::Start(int32_t) { d_->state->start(); }
void DirectSoundCaptureBuffer::Stop() { d_->state->stop(); }
int32_t DirectSoundCaptureBuffer::GetStatus() const { return d_->state->capturing() ? DSCBSTATUS_CAPTURING : 0; }

void DirectSoundCaptureBuffer::GetCurrentPosition(DSCURSORS& cursors) const {
  // One position serves for both cursors: the offset where the next byte will go, from 0 to the
  // size less 1.
  cursors.lPlay = cursors.lWrite = static_cast<int32_t>(d_->state->position());
}

void DirectSoundCaptureBuffer::ReadBuffer(int32_t offset, int32_t count, uint8_t* dest, int32_t) const {
  const int32_t size = sizeBytes();
  // A read may run past the end of the buffer, since the state wraps it: 200 bytes at offset 900
  // of 1000 are 900 to 999, then 0 to 99. A null dest passes when count is 0.
  if (offset < 0 || offset >= size || count < 0 || count > size || (count > 0 && !dest))
    fail(vb::errInvalidCall, "Cannot read " + std::to_string(count) + " bytes at offset " + std::to_string(offset) +
                                 " of the " + std::to_string(size) + "-byte recording buffer");
  d_->state->read(static_cast<uint32_t>(offset), static_cast<uint32_t>(count), dest);
}

int32_t DirectSoundCaptureBuffer::sizeBytes() const { return static_cast<int32_t>(d_->state->viewBytes()); }

size_t DirectSoundCaptureBuffer::DrainStream(std::vector<uint8_t>& out) { return d_->state->drain(out); }

std::string DirectSoundCaptureBuffer::DeviceStopped() const { return d_->backend->captureStopped(d_->state); }

DirectSoundCapture::DirectSoundCapture(std::shared_ptr<Backend> backend, std::string deviceId)
    : backend_(std::move(backend)), deviceId_(std::move(deviceId)) {}
DirectSoundCapture::~DirectSoundCapture() = default;

std::shared_ptr<DirectSoundCaptureBuffer> DirectSoundCapture::CreateCaptureBuffer(const DSCBUFFERDESC& desc) {
  const WAVEFORMATEX& f = desc.fxFormat;
  if (f.nFormatTag != 1 || f.nChannels != 1 || f.lSamplesPerSec != 22050 || f.nBitsPerSample != 8)
    fail(vb::errInvalidCall, "Cannot record in this format: only 8-bit mono sound at 22050 Hz can be recorded");
  // The state takes offsets modulo this size, so zero must not reach it.
  if (desc.lBufferBytes <= 0)
    fail(vb::errInvalidCall, "Cannot make a recording buffer of " + std::to_string(desc.lBufferBytes) + " bytes");
  auto d = std::make_unique<DirectSoundCaptureBuffer::Impl>();
  d->backend = backend_;
  d->state = std::make_shared<CaptureState>(static_cast<uint32_t>(desc.lBufferBytes));
  // Opening replaces any capture in use, and bytes that arrive before Start are dropped. If it
  // raises, no buffer is made.
  backend_->openCapture(deviceId_, d->state);
  return std::shared_ptr<DirectSoundCaptureBuffer>(new DirectSoundCaptureBuffer(std::move(d)));
}

// ---------------------------------------------------------------------------
// Device list and root

int32_t DirectSoundEnum::GetCount() const { return static_cast<int32_t>(entries_.size()); }

std::string DirectSoundEnum::GetDescription(int32_t i) const {
  // Numbers run from 1: with two devices, 1 and 2 are valid, and number 1 is entries_[0].
  if (i < 1 || i > GetCount())
    fail(vb::errInvalidCall, "There is no recording device number " + std::to_string(i));
  return entries_[static_cast<size_t>(i - 1)].description;
}

std::string DirectSoundEnum::GetGuid(int32_t i) const {
  if (i < 1 || i > GetCount())
    fail(vb::errInvalidCall, "There is no recording device number " + std::to_string(i));
  return entries_[static_cast<size_t>(i - 1)].guid;
}

DirectX7::DirectX7(std::shared_ptr<Backend> backend) : backend_(std::move(backend)) {}
DirectX7::~DirectX7() = default;

std::shared_ptr<DirectSound> DirectX7::DirectSoundCreate(const std::string& guid) {
  if (!guid.empty())
    fail(vb::errInvalidCall, "Cannot play through the sound device " + guid + ": only the default device is used");
  backend_->openOutput();
  return std::shared_ptr<DirectSound>(new DirectSound(backend_));
}

std::shared_ptr<DirectSoundCapture> DirectX7::DirectSoundCaptureCreate(const std::string& guid) {
  const std::vector<CaptureDeviceInfo> devices = backend_->captureDevices();
  if (devices.empty())
    fail(vb::errInvalidCall, "Cannot record: no recording device is connected");
  // An empty guid stands for the default device and is not looked up, while a named one may have
  // been unplugged since it was chosen. The device itself is opened later, by CreateCaptureBuffer.
  if (!guid.empty() &&
      std::none_of(devices.begin(), devices.end(), [&](const CaptureDeviceInfo& d) { return d.id == guid; }))
    fail(vb::errInvalidCall, "Cannot record from the device " + guid +
                                 ": it is not connected; choose a recording device in Properties");
  return std::shared_ptr<DirectSoundCapture>(new DirectSoundCapture(backend_, guid));
}

std::shared_ptr<DirectSoundEnum> DirectX7::GetDSCaptureEnum() {
  auto list = std::make_shared<DirectSoundEnum>();
  // A snapshot: devices that come or go later do not change this list, so a choice is better kept
  // by id than by number.
  for (const CaptureDeviceInfo& d : backend_->captureDevices()) list->entries_.push_back({d.description, d.id});
  return list;
}

}  // namespace sound
