// A sound device: the output stream that runs the mixer, and capture.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace sound {

class Mixer;
struct CaptureState;

struct CaptureDeviceInfo {
  std::string description;  // what the user reads in the device list
  std::string id;           // stable from run to run, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
};

// Times are nanoseconds on the steady clock (std::chrono::steady_clock), or on
// the virtual clock that tests drive; the backend maps them to output frames.
class Backend {
 public:
  virtual ~Backend();

  // Opens the default output stream if it is not open (raises vb::RuntimeError
  // with a source a user can act on when no device can be opened).
  virtual void openOutput() = 0;
  virtual bool outputOpen() const = 0;
  virtual int32_t outputRate() const = 0;
  Mixer& mixer() { return *mixer_; }

  virtual std::vector<CaptureDeviceInfo> captureDevices() = 0;
  // Opens capture from the device with that id (8-bit unsigned mono 22050 Hz
  // bytes reach state->write from the capture callback); raises on failure.
  // ("" = the default capture device.)  A later openCapture replaces the capture.
  virtual void openCapture(const std::string& id, std::shared_ptr<CaptureState> state) = 0;
  // Stops capturing into state; does nothing when another state has replaced it.
  virtual void closeCapture(const std::shared_ptr<CaptureState>& state) = 0;

  // Output frame at which a command stamped with time t (ns) is applied.
  virtual int64_t frameForTime(int64_t tNs) const = 0;

  // The device's own clock: output frames counted in nanoseconds at the
  // nominal rate (frame f is at f * 1e9 / rate).  A grid of due times on it
  // is a grid of exact frames, however the device's rate differs from the
  // steady clock's.  Device time now at steady time t, and back.  The null
  // backend has no clock of its own: its device time is the time it is given.
  virtual int64_t deviceTimeAt(int64_t steadyNs) const { return steadyNs; }
  virtual int64_t steadyTimeOf(int64_t deviceNs) const { return deviceNs; }
  // Output frame at which a command stamped with device time d is applied.
  virtual int64_t frameForDeviceTime(int64_t deviceNs) const { return frameForTime(deviceNs); }
  // Why the output stream has stopped for good (the sound server went away,
  // the device was unplugged), or "" while it runs.  Asked from the
  // user-interface thread, never waiting.  The next openOutput opens the
  // stream anew, on the same mixer.
  virtual std::string outputStopped() const { return {}; }
  // The same for capturing into state; "" also when state is not the capture
  // in use.
  virtual std::string captureStopped(const std::shared_ptr<CaptureState>&) const { return {}; }
  // How long after its device time a stamped command is heard: the frame it
  // lands on reaches the listener this much later on the device clock.
  virtual int64_t scheduleDelayNs() const = 0;
  // Counted from the callback's status flags.
  virtual uint64_t xruns() const = 0;
  virtual uint32_t framesPerBuffer() const = 0;

 protected:
  Backend();
  std::unique_ptr<Mixer> mixer_;
};

// Null backend: no device.  Tests render frames on demand and feed capture bytes.
class NullBackend : public Backend {
 public:
  explicit NullBackend(int32_t rate = 48000, std::vector<CaptureDeviceInfo> devices = {
      {"Null capture device", "{6E756C6C-0000-4000-8000-000000000001}"}});
  ~NullBackend() override;
  void openOutput() override;
  bool outputOpen() const override { return open_; }
  int32_t outputRate() const override { return rate_; }
  std::vector<CaptureDeviceInfo> captureDevices() override { return devices_; }
  void openCapture(const std::string& id, std::shared_ptr<CaptureState> state) override;
  void closeCapture(const std::shared_ptr<CaptureState>& state) override;
  int64_t frameForTime(int64_t tNs) const override;
  uint64_t xruns() const override { return 0; }
  uint32_t framesPerBuffer() const override { return 256; }
  int64_t scheduleDelayNs() const override;

  // Renders frames of interleaved stereo float into out (appending), in blocks
  // of framesPerBuffer() like a device would.
  void render(size_t frames, std::vector<float>& out);
  std::vector<float> render(size_t frames);
  int64_t framesRendered() const { return rendered_; }
  // Feeds captured bytes as if the device had heard them.
  void feedCapture(const uint8_t* bytes, size_t count);
  void feedCapture(const std::vector<uint8_t>& bytes) { feedCapture(bytes.data(), bytes.size()); }
  // Makes openOutput/openCapture fail (a machine without that device).
  void failOutput(bool f) { failOutput_ = f; }
  void failCapture(bool f) { failCapture_ = f; }
  // Time 0 of the clock maps to frame 0 plus this latency in frames.
  void setLatencyFrames(int64_t f) { latency_ = f; }
  // The sound server goes away: the streams stop (render() mixes nothing, its
  // frames pass in silence; fed capture bytes are lost) and no device can be
  // opened until it is back.  The output opened anew goes on at the frame the
  // clock has reached, as a device's clock does.
  void loseDevice(std::string why = "the sound server has gone away");
  // The sound server is back; the stopped streams stay stopped until opened anew.
  void restoreDevice() { gone_ = false; }
  std::string outputStopped() const override { return outputDead_ ? why_ : std::string(); }
  std::string captureStopped(const std::shared_ptr<CaptureState>& state) const override {
    return captureDead_ && state && state == capture_ ? why_ : std::string();
  }

 private:
  int32_t rate_;
  std::vector<CaptureDeviceInfo> devices_;
  bool open_ = false, failOutput_ = false, failCapture_ = false;
  bool gone_ = false, outputDead_ = false, captureDead_ = false;
  std::string why_;
  int64_t rendered_ = 0, latency_ = 0;
  int64_t away_ = 0;  // frames asked for while the output was stopped
  std::shared_ptr<CaptureState> capture_;
};

// PortAudio backend: the default output (ALSA's default, which desktops route to
// PulseAudio or PipeWire) and the capture devices.
std::shared_ptr<Backend> makePortAudioBackend(uint32_t framesPerBuffer = 256);

// Time stamp for the operations issued on this thread while it lives: the mixer
// applies them at the output frame matching that time instead of at once.
// Without a scope an operation applies at the start of the next rendered block.
class ScheduleScope {
 public:
  enum Clock { Steady, Device };  // the clock the due time is on
  explicit ScheduleScope(int64_t dueNs, Clock clock = Steady);
  ~ScheduleScope();
  static bool active();
  static int64_t due();
  static Clock clock();

 private:
  bool prevActive_;
  int64_t prevDue_;
  Clock prevClock_;
};

}  // namespace sound
