// The engine module: the state that the windows share, sound set-up, the
// sample buffers, modulation and the capture file.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/DirectSound.h"

class Program;
class FrmReworked;

// The step grid: 16 channels x 16 steps x 256 bars of 16-bit cells (-1 on,
// 0 off), the channel varying fastest.
class SwitchGridCells {
 public:
  static constexpr int kChannels = 16, kSteps = 16, kBars = 256;
  // Indexes outside the grid raise error 9.
  int16_t& operator()(int channel, int step, int bar);
  int16_t operator()(int channel, int step, int bar) const;
  void clear() { cells_.fill(0); }
  const std::array<int16_t, kChannels * kSteps * kBars>& cells() const { return cells_; }

 private:
  static size_t at(int channel, int step, int bar);
  std::array<int16_t, kChannels * kSteps * kBars> cells_{};
};

// Modulation depths in percent, 0..100: 3 quantities (0 volume, 1 pan,
// 2 frequency) by 16 sample slots, the quantity varying fastest.
class ModulationDepths {
 public:
  static constexpr int kQuantities = 3, kSamples = 16;
  // Indexes outside raise error 9.
  int32_t& operator()(int quantity, int sample);
  int32_t operator()(int quantity, int sample) const;

 private:
  static size_t at(int quantity, int sample);
  std::array<int32_t, kQuantities * kSamples> depths_{};
};

class DXMoudule {
 public:
  explicit DXMoudule(Program& p);
  ~DXMoudule();

  // ---- playback and capture objects ----
  // The root object, created on first use.
  sound::DirectX7& DX();
  bool hasDX() const { return bool(DX_); }
  std::shared_ptr<sound::DirectSound> DS;
  sound::DSBUFFERDESC BufferDesc{};
  sound::WAVEFORMATEX SampleFormat{};
  std::shared_ptr<sound::DirectSoundCapture> DSC;
  std::shared_ptr<sound::DirectSoundCaptureBuffer> DSCB;
  sound::DSCBUFFERDESC CaptureDesc{};
  sound::WAVEFORMATEX CaptureFormat{};
  QString CaptureGuid;

  // ---- the sample bank ----
  int16_t LastSample = 0;
  std::vector<std::shared_ptr<sound::DirectSoundBuffer>> DSBuffers;
  std::vector<QString> SampleFiles;
  std::array<int32_t, 16> SampleFreq{};
  int32_t CurFreq = 0;
  std::array<QString, 16> SampleKeys;
  // Per sample slot: -1 varies the sample at each start, 0 does not.
  std::array<int16_t, 16> ModulateOn{};
  ModulationDepths Modulation;
  int32_t KeyBoardFreq = 0;

  // ---- step grid and recording ----
  SwitchGridCells SwitchGrid;
  int16_t RecordStep = 0;
  int16_t Agreed = 0;
  std::vector<uint8_t> CaptureData;
  sound::DSCURSORS CaptureCursors{};
  int16_t TempFileNo = 0;

  // Buffer i of the bank: error 9 beyond the array, 91 for an empty entry.
  sound::DirectSoundBuffer& DSBuffer(int i);

  // ---- procedures ----
  void SetupDirectSound(FrmReworked& frm);
  void SetupCapture();
  void LoadSampleBuffers();
  void ModulateSample(const int16_t& index);
  void StartCapture();
  void OpenTempFile();
  void CloseTempFile();
  void SaveRecording(const QString& path);
  // The temporary capture file, in the program's folder.
  static QString TempFilePath();
  // Releases every object, in the order of the program's closing.
  void ReleaseAll();

 private:
  [[noreturn]] void setupFailed(const QString& reason);
  Program& p_;
  std::unique_ptr<sound::DirectX7> DX_;
};
