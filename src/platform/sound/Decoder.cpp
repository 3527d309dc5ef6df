#include "platform/sound/Decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// ---- the RIFF chunk structure, walked before libsndfile opens the file ----
//
// libsndfile trusts a chunk's length: a chunk that claims more bytes than the
// file holds can send its parser round for ever (a LIST or INFO chunk of
// length 0xFFFFFFFF does, in the versions Debian ships).  So every chunk
// header is read here first, and a chunk that reaches past the end of the
// file is refused as damaged.  Only the data chunk may: a recording that was
// streamed, or cut short, leaves a data length the file does not hold, and
// libsndfile reads such a file up to its end.

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

class RiffReader {
 public:
  RiffReader(std::FILE* f, int64_t size, bool bigEndian) : f_(f), size_(size), big_(bigEndian) {}
  // The 8-byte chunk header at offset; false when fewer than 8 bytes remain.
  bool header(int64_t offset, char id[4], uint32_t& length) const {
    if (offset < 0 || size_ - offset < 8) return false;
    unsigned char b[8];
    if (std::fseek(f_, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(b, 1, 8, f_) != 8) return false;
    std::copy(b, b + 4, id);
    length = big_ ? (uint32_t{b[4]} << 24 | uint32_t{b[5]} << 16 | uint32_t{b[6]} << 8 | b[7])
                  : (uint32_t{b[7]} << 24 | uint32_t{b[6]} << 16 | uint32_t{b[5]} << 8 | b[4]);
    return true;
  }
  int64_t size() const { return size_; }

 private:
  std::FILE* f_;
  int64_t size_;
  bool big_;
};

bool printable(const char id[4]) {
  return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

bool is(const char id[4], const char* name) { return std::equal(id, id + 4, name); }

std::string chunkName(const char id[4]) {
  std::string n(id, 4);
  for (char& c : n)
    if (c < 0x20 || c > 0x7E) c = '?';
  return n;
}

// Where the chunk after one of length ends at offset next lies.  Chunks are
// padded to an even length, but some writers leave the pad byte out: when the
// padded place holds no chunk name and the unpadded one does, the file is one
// of those.
int64_t following(const RiffReader& r, int64_t next, uint32_t length) {
  if ((length & 1) == 0) return next;
  char id[4];
  uint32_t len;
  if (r.header(next + 1, id, len) && printable(id)) return next + 1;
  if (r.header(next, id, len) && printable(id)) return next;
  return next + 1;
}

// Empty when every chunk fits in the file, else why the file is refused.
std::string checkChunks(const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return {};  // libsndfile says why it cannot be read
  unsigned char head[12];
  if (std::fread(head, 1, 12, f.get()) != 12) return {};  // too short for RIFF: libsndfile says what it is
  const std::string form(reinterpret_cast<const char*>(head), 4), type(reinterpret_cast<const char*>(head) + 8, 4);
  if ((form != "RIFF" && form != "RIFX" && form != "RF64") || type != "WAVE") return {};
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return {};
  const int64_t size = std::ftell(f.get());
  const RiffReader r(f.get(), size, form == "RIFX");
  const auto tooLong = [&](const char id[4]) {
    return "the file is damaged (its \"" + chunkName(id) + "\" chunk claims more bytes than the file holds)";
  };
  char id[4];
  uint32_t length;
  for (int64_t at = 12; r.header(at, id, length);) {
    const int64_t body = at + 8, end = body + int64_t{length};
    if (end > size) {
      if (is(id, "data")) return {};  // streamed or cut short: the sound runs to the end of the file
      return tooLong(id);
    }
    // The lists hold chunks of their own, which libsndfile walks too.
    if (is(id, "LIST") || is(id, "INFO")) {
      char sub[4];
      uint32_t subLength;
      for (int64_t s = is(id, "LIST") ? body + 4 : body; s < end && r.header(s, sub, subLength);) {
        const int64_t subEnd = s + 8 + int64_t{subLength};
        if (subEnd > size) return tooLong(sub);
        s = following(r, subEnd, subLength);
      }
    }
    at = following(r, end, length);
  }
  return {};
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

  if (const std::string damaged = checkChunks(path); !damaged.empty()) cannotLoad(vb::errInvalidCall, path, damaged);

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
  // A float file may hold anything: what plays is finite and within full
  // scale, so that no sample can drown the others in noise.
  for (float& s : data->samples) s = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
  return data;
}

}  // namespace sound
