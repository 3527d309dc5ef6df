#include "platform/sound/Decoder.h"

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "platform/sound/Errors.h"

namespace sound {
namespace {

// Positions reach the program as 32-bit byte offsets with 4 bytes a frame.
constexpr int64_t kMaxFrames = std::numeric_limits<int32_t>::max() / 4;
// No WAV encoding libsndfile reads packs more frames than this into a byte;
// a header that claims more than the file can hold is damaged.
constexpr int64_t kMaxFramesPerByte = 16;

[[noreturn]] void cannotLoad(int number, const std::string& path, const std::string& reason) {
  fail(number, "Cannot load \"" + path + "\": " + reason);
}

// libsndfile's reason for a failed open, in words a user understands, with
// libsndfile's own text after them.
std::string openFailureReason(int code, const char* text) {
  std::string why;
  switch (code) {
    case SF_ERR_UNRECOGNISED_FORMAT: why = "the file is not a WAV file"; break;
    case SF_ERR_SYSTEM: why = "the file cannot be read"; break;
    case SF_ERR_UNSUPPORTED_ENCODING: why = "the kind of sound in this WAV file is not supported"; break;
    default: why = "the file is damaged or is not a proper WAV file"; break;
  }
  return why + " (" + text + ")";
}

bool isWav(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64: return true;
    default: return false;
  }
}

std::string majorFormatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name) return info.name;
  return "an unknown";
}

struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

}  // namespace

std::unique_ptr<SampleData> decodeWavFile(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) cannotLoad(vb::errFileNotFound, path, "the file does not exist");
  if (fs::is_directory(st)) cannotLoad(vb::errInvalidCall, path, "it is a folder, not a WAV file");
  const auto fileBytes = static_cast<int64_t>(fs::file_size(path, ec));
  if (!ec && fileBytes == 0) cannotLoad(vb::errInvalidCall, path, "the file is empty");

  SF_INFO info{};
  SndfilePtr file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) cannotLoad(vb::errInvalidCall, path, openFailureReason(sf_error(nullptr), sf_strerror(nullptr)));
  if (!isWav(info.format))
    cannotLoad(vb::errInvalidCall, path, "the file is not a WAV file (it is " + majorFormatName(info.format) + " file)");
  if (info.channels < 1 || info.channels > 2)
    cannotLoad(vb::errInvalidCall, path,
               "the file has " + std::to_string(info.channels) + " channels; only mono and stereo sounds can be played");
  if (info.samplerate <= 0) cannotLoad(vb::errInvalidCall, path, "the file is damaged (its sample rate is 0)");
  if (info.frames <= 0) cannotLoad(vb::errInvalidCall, path, "the file holds no sound");
  if (info.frames > kMaxFrames) cannotLoad(vb::errInvalidCall, path, "the sound is too long (over 3 hours)");
  if (!ec && info.frames > fileBytes * kMaxFramesPerByte)
    cannotLoad(vb::errInvalidCall, path, "the file is damaged (it claims more sound than it holds)");

  auto data = std::make_unique<SampleData>();
  data->channels = info.channels;
  data->rate = info.samplerate;
  try {
    data->samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  } catch (const std::bad_alloc&) {
    cannotLoad(vb::errOutOfMemory, path, "there is not enough memory to hold its sound");
  }

  int64_t got = 0;
  while (got < info.frames) {
    const sf_count_t n = sf_readf_float(file.get(), data->samples.data() + got * info.channels, info.frames - got);
    if (n <= 0) break;
    got += n;
  }
  if (got == 0) cannotLoad(vb::errInvalidCall, path, "the file holds no sound");
  data->frames = got;
  data->samples.resize(static_cast<size_t>(got) * static_cast<size_t>(info.channels));
  // A float file may hold anything; keep the mix finite.
  for (float& s : data->samples)
    if (!std::isfinite(s)) s = 0.0f;
  return data;
}

}  // namespace sound
