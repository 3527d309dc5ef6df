/*
 * Holds the bounds-checked lookups for the step grid, the modulation depths and the sample
 * buffers, and creates and releases the playback and capture objects. Both set-up methods reach
 * the root object through DX(), which creates it on demand, and hand a RuntimeError to
 * setupFailed, which ends the program. The formats they fill in are shared state: SaveRecording
 * later builds its WAV header from CaptureFormat.
 */
#include "engine/DXMoudule.h"

#include "engine/Program.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Conversions.h"
#include "platform/sound/Backend.h"
#include "shell/FrmReworked.h"
#include "shell/frmProperties.h"

// ---- the step grid ----------------------------------------------------------

size_t SwitchGridCells::at(int channel, int step, int bar) {
  if (channel < 0 || channel >= kChannels || step < 0 || step >= kSteps || bar < 0 || bar >= kBars)
    vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range");
  // Channel 2, step 3, bar 1 gives 2 + 16 * (3 + 16 * 1) = 306; the last cell, 15, 15, 255, gives
  // 65535.
  return size_t(channel) + size_t(kChannels) * (size_t(step) + size_t(kSteps) * size_t(bar));
}
int16_t& SwitchGridCells::operator()(int channel, int step, int bar) { return cells_[at(channel, step, bar)]; }
int16_t SwitchGridCells::operator()(int channel, int step, int bar) const { return cells_[at(channel, step, bar)]; }

// ---- modulation depths ------------------------------------------------------

size_t ModulationDepths::at(int quantity, int sample) {
  if (quantity < 0 || quantity >= kQuantities || sample < 0 || sample >= kSamples)
    vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range");
  // The three depths of a sample lie side by side: quantity 1 of sample 2 is at 1 + 3 * 2 = 7.
  return size_t(quantity) + size_t(kQuantities) * size_t(sample);
}
int32_t& ModulationDepths::operator()(int quantity, int sample) { return depths_[at(quantity, sample)]; }
int32_t ModulationDepths::operator()(int quantity, int sample) const { return depths_[at(quantity, sample)]; }

// ---- the engine module ------------------------------------------------------

DXMoudule::DXMoudule(Program& p) : p_(p) {}
DXMoudule::~DXMoudule() = default;

sound::DirectX7& DXMoudule::DX() {
  // After ReleaseAll has dropped the root object, another call here creates a new one.
  if (!DX_) DX_ = std::make_unique<sound::DirectX7>(p_.backendPtr());
  return *DX_;
}

sound::DirectSoundBuffer& DXMoudule::DSBuffer(int i) {
  // The sign is tested first, since a negative index cast to size_t would become a huge one.
  if (i < 0 || i >= int(DSBuffers.size())) vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range");
  if (!DSBuffers[size_t(i)])
    vb::raise(vb::errObject, "Thrummo", "Object variable or With block variable not set");
  return *DSBuffers[size_t(i)];
}

// Shows the reason and ends the program. It is declared noreturn, so callers have no recovery path
// and End must not come back.
void DXMoudule::setupFailed(const QString& reason) {
  p_.rt.MsgBox(
      "Unable to start DirectSound, this program requires Direct X 7. Check to see that your sound card is "
      "properly installed and that no other applications are curently using your sound card. If you don't "
      "have Direct X 7 goto your desktop's sound settings.\n\n" +
          reason,
      forms::vbExclamation | forms::vbOKOnly, QStringLiteral("Oh o, Somethings wrong!"));
  p_.rt.End();
}

void DXMoudule::SetupDirectSound(FrmReworked& frm) {
  try {
    DS = DX().DirectSoundCreate("");
    DS->SetCooperativeLevel(intptr_t(&frm), sound::DSSCL_PRIORITY);
    BufferDesc.lFlags = 0x1E0;
    SampleFormat.nFormatTag = 1;
    SampleFormat.nChannels = 2;
    // The rate comes from the text of the properties form, so a RuntimeError raised while
    // converting it is also reported as a failed sound start.
    SampleFormat.lSamplesPerSec = vb::CLng(vb::CDbl(p_.form<frmProperties>().cboSampleRate().Text()));
    SampleFormat.nBitsPerSample = 16;
    // 16-bit stereo takes 2 * 2 = 4 bytes a frame, so a rate of 44100 gives 176400 bytes per
    // second.
    SampleFormat.nBlockAlign = vb::CInt(16.0 / 8.0 * SampleFormat.nChannels);
    SampleFormat.lAvgBytesPerSec = vb::mulLong(SampleFormat.nBlockAlign, SampleFormat.lSamplesPerSec);
  } catch (const vb::RuntimeError& e) {
    setupFailed(QString::fromStdString(e.reason()));
  }
}

void DXMoudule::SetupCapture() {
  try {
    DSC = DX().DirectSoundCaptureCreate(CaptureGuid.toStdString());
    CaptureFormat = {};
    CaptureFormat.nFormatTag = 1;
    CaptureFormat.nChannels = 1;
    CaptureFormat.lSamplesPerSec = 22050;
    CaptureFormat.lAvgBytesPerSec = 22050;
    CaptureFormat.nBlockAlign = 1;
    CaptureFormat.nBitsPerSample = 8;
    CaptureDesc.lFlags = sound::DSCBCAPS_WAVEMAPPED;
    // Two seconds of sound at 22050 bytes per second.
    CaptureDesc.lBufferBytes = 44100;
    // The description takes a copy, so CaptureFormat must be complete before this line.
    CaptureDesc.fxFormat = CaptureFormat;
    DSCB = DSC->CreateCaptureBuffer(CaptureDesc);
  } catch (const vb::RuntimeError& e) {
    setupFailed(QString::fromStdString(e.reason()));
  }
}

void DXMoudule::ReleaseAll() {
  // Every sample buffer (the array keeps one empty entry), the playback
  // object, the capture object, the capture buffer, the root.
  DSBuffers.assign(1, nullptr);
  DS.reset();
  DSC.reset();
  DSCB.reset();
  DX_.reset();
}
