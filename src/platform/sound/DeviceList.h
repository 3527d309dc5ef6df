// What sound devices this machine offers for capture, and with what names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/Backend.h"

namespace sound {

// A capture device and the ALSA PCM that opens it.
struct CaptureEndpoint {
  CaptureDeviceInfo info;
  std::string pcm;
};

struct DeviceSurvey {
  bool pulse = false;           // a PulseAudio (or PipeWire) server answered
  int32_t pulseSinkRate = 0;    // the rate of its default sink, 0 if unknown
  std::vector<CaptureEndpoint> capture;
};

// Asks the sound server (when the program was built with libpulse) for its
// sources, or else ALSA for its capture devices.  Monitors of outputs are left
// out: recording them would record the program itself.
DeviceSurvey surveyDevices();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" from a hash of key, the same on
// every run for the same key.
std::string stableDeviceId(const std::string& key);

}  // namespace sound
