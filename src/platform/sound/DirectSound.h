// The playback and capture objects the sound engine works with.
//
// Units at this interface: volume in hundredths of a decibel, -10000..0 (0 = full);
// pan -10000 (left) .. 10000 (right), attenuating the opposite channel by |pan|
// hundredths of a decibel; frequency in hertz, 100..100000, the rate at which the
// buffer's frames are consumed.
//
// Every object here is used from one thread, the program's user-interface thread.
// The only other thread is the device's audio callback inside the backend, which
// receives the operations in order through a lock-free queue.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/RuntimeError.h"

namespace sound {

class Backend;
class Mixer;
struct VoiceSlot;
struct CaptureState;

// Buffer description handed with every sample buffer.
struct DSBUFFERDESC {
  int32_t lFlags = 0;
  int32_t lBufferBytes = 0;
};

// Wave format record, fields in their published order.
struct WAVEFORMATEX {
  int16_t nFormatTag = 0;
  int16_t nChannels = 0;
  int32_t lSamplesPerSec = 0;
  int32_t lAvgBytesPerSec = 0;
  int16_t nBlockAlign = 0;
  int16_t nBitsPerSample = 0;
  int16_t nSize = 0;
  int32_t lExtra = 0;
};

struct DSCBUFFERDESC {
  int32_t lFlags = 0;
  int32_t lBufferBytes = 0;
  int32_t lReserved = 0;
  WAVEFORMATEX fxFormat{};
};

struct DSCURSORS {
  int32_t lPlay = 0;   // capture position
  int32_t lWrite = 0;  // read position
};

constexpr int32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr int32_t DSBCAPS_CTRLPAN = 0x40;
constexpr int32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr int32_t DSBCAPS_CTRLPOSITIONNOTIFY = 0x100;
constexpr int32_t DSBPLAY_LOOPING = 1;
constexpr int32_t DSBSTATUS_PLAYING = 1;
constexpr int32_t DSBSTATUS_LOOPING = 4;
constexpr int32_t DSSCL_PRIORITY = 2;
constexpr int32_t DSCBSTART_LOOPING = 1;
constexpr int32_t DSCBSTATUS_CAPTURING = 1;
constexpr int32_t DSCBCAPS_WAVEMAPPED = static_cast<int32_t>(0x80000000u);

constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr int32_t DSBFREQUENCY_MIN = 100;
constexpr int32_t DSBFREQUENCY_MAX = 100000;

// A sample buffer made from a WAV file.  Created stopped at position 0, at the
// file's own rate, full volume, centre pan.
class DirectSoundBuffer {
 public:
  ~DirectSoundBuffer();
  DirectSoundBuffer(const DirectSoundBuffer&) = delete;
  DirectSoundBuffer& operator=(const DirectSoundBuffer&) = delete;

  // Plays from the current position, once (0) or looping (DSBPLAY_LOOPING).
  // On a sounding buffer only switches looping, without restarting.
  void Play(int32_t flags);
  // Stops, keeping the position: the next Play resumes there.
  void Stop();
  // Byte offset in the buffer's frames (block align 4); 0 rewinds.  Outside
  // the sound: error 5.
  void SetCurrentPosition(int32_t bytes);
  // 0 stopped, DSBSTATUS_PLAYING (1) playing once, 5 playing and looping.
  // A sound played once to its end is stopped, and the next Play starts it
  // from its beginning.
  int32_t GetStatus() const;

  int32_t GetVolume() const;
  void SetVolume(int32_t hundredthsDb);  // -10000..0, else error 5
  int32_t GetPan() const;
  void SetPan(int32_t pan);  // -10000..10000, else error 5
  int32_t GetFrequency() const;
  void SetFrequency(int32_t hz);  // 100..100000, else error 5

  // Not part of the toolkit interface: facts the program's own tools use.
  int64_t frames() const;      // length in frames
  int32_t fileRate() const;    // the rate stored in the file
  int32_t channels() const;    // 1 or 2, as in the file
  const std::string& path() const;

 private:
  friend class DirectSound;
  struct Impl;
  explicit DirectSoundBuffer(std::unique_ptr<Impl>);
  std::unique_ptr<Impl> d_;
};

// Playback device object.  Every DirectSound made on one DirectX7 plays through
// the same device stream; buffers made on a replaced object keep sounding.
class DirectSound {
 public:
  ~DirectSound();
  void SetCooperativeLevel(intptr_t windowHandle, int32_t level);
  // Decodes the WAV file (PCM 8/16/24/32-bit, float, mu-law, A-law, ADPCM;
  // mono or stereo; any rate).  The buffer keeps the file's own format; desc
  // and format are accepted as given.  A failure raises error 53 (no such
  // file), 7 (out of memory, or every voice taken) or 5, whose source reads
  // `Cannot load "<path>": <reason>`.
  std::shared_ptr<DirectSoundBuffer> CreateSoundBufferFromFile(const std::string& path,
                                                               const DSBUFFERDESC& desc,
                                                               const WAVEFORMATEX& format);

 private:
  friend class DirectX7;
  explicit DirectSound(std::shared_ptr<Backend>);
  std::shared_ptr<Backend> backend_;
};

// The looping capture buffer: 8-bit unsigned mono at 22050 Hz.
class DirectSoundCaptureBuffer {
 public:
  ~DirectSoundCaptureBuffer();
  // Every Start fills the buffer from offset 0, wrapping at its end.
  void Start(int32_t flags);
  void Stop();
  int32_t GetStatus() const;  // bit DSCBSTATUS_CAPTURING while capturing
  // lPlay: capture position, lWrite: read position; bytes captured since the
  // last Start, readable from offset 0 (wrapping at the buffer's size).
  void GetCurrentPosition(DSCURSORS& cursors) const;
  // Copies count bytes from offset (wrapping) into dest.
  void ReadBuffer(int32_t offset, int32_t count, uint8_t* dest, int32_t flags) const;
  int32_t sizeBytes() const;

  // Beyond the toolkit: every byte captured since Start, in order, whatever the
  // restarts in between.  Drains into out (appending) and returns how many.
  // Holds up to a minute of sound between two drains.
  size_t DrainStream(std::vector<uint8_t>& out);
  // Beyond the toolkit: why the recording device has stopped delivering sound
  // (it was unplugged, the sound server went away), or "" while it delivers.
  std::string DeviceStopped() const;

 private:
  friend class DirectSoundCapture;
  struct Impl;
  explicit DirectSoundCaptureBuffer(std::unique_ptr<Impl>);
  std::unique_ptr<Impl> d_;
};

class DirectSoundCapture {
 public:
  ~DirectSoundCapture();
  std::shared_ptr<DirectSoundCaptureBuffer> CreateCaptureBuffer(const DSCBUFFERDESC& desc);

 private:
  friend class DirectX7;
  DirectSoundCapture(std::shared_ptr<Backend>, std::string deviceId);
  std::shared_ptr<Backend> backend_;
  std::string deviceId_;
};

// Capture device list, entries numbered from 1.
class DirectSoundEnum {
 public:
  int32_t GetCount() const;
  std::string GetDescription(int32_t i) const;  // i outside 1..count: error 5
  std::string GetGuid(int32_t i) const;         // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"

 private:
  friend class DirectX7;
  struct Entry {
    std::string description, guid;
  };
  std::vector<Entry> entries_;
};

// The root object.
class DirectX7 {
 public:
  explicit DirectX7(std::shared_ptr<Backend> backend);
  ~DirectX7();
  // "" = the default playback device.  Opens the device stream on first use.
  std::shared_ptr<DirectSound> DirectSoundCreate(const std::string& guid);
  std::shared_ptr<DirectSoundCapture> DirectSoundCaptureCreate(const std::string& guid);
  std::shared_ptr<DirectSoundEnum> GetDSCaptureEnum();
  Backend& backend() { return *backend_; }

 private:
  std::shared_ptr<Backend> backend_;
};

}  // namespace sound
