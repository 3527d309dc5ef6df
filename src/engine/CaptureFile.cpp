// The capture file and the WAV writer: a recording goes from the capture
// buffer into tmp.tmp (raw 8-bit mono bytes, appended by the Record window)
// and from there into a WAV file with a 44-byte header.
#include <QFileInfo>
#include <QtEndian>
#include <cstring>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/files/Files.h"
#include "platform/forms/Conversions.h"

namespace {

constexpr int kDeviceIO = 57;         // "Device I/O error"
constexpr int kPathFileAccess = 75;  // "Path/File access error"

// The RIFF/WAVE header of a recording: one "fmt " chunk and one "data" chunk.
// The identifiers are 32-bit integers whose little-endian bytes spell them.
struct WaveHeader {
  int32_t riff;
  int32_t riffSize;
  int32_t wave;
  int32_t fmt;
  int32_t fmtSize;
  int16_t formatTag;
  int16_t channels;
  int32_t samplesPerSec;
  int32_t bytesPerSec;
  int16_t blockAlign;
  int16_t bitsPerSample;
  int32_t data;
  int32_t dataSize;
};
static_assert(sizeof(WaveHeader) == 44, "the header is 44 bytes with no padding");

constexpr int32_t fourCC(const char (&id)[5]) {
  return int32_t(uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
                 uint32_t(uint8_t(id[3])) << 24);
}

WaveHeader waveHeaderFor(const sound::WAVEFORMATEX& format, int32_t soundBytes) {
  WaveHeader h{};
  h.riff = fourCC("RIFF");
  h.riffSize = vb::addLong(36, soundBytes);
  h.wave = fourCC("WAVE");
  h.fmt = fourCC("fmt ");
  h.fmtSize = 16;
  h.formatTag = 1;
  h.channels = format.nChannels;
  h.samplesPerSec = format.lSamplesPerSec;
  h.bitsPerSample = format.nBitsPerSample;
  h.blockAlign = vb::CInt(format.nBitsPerSample / 8.0 * format.nChannels);
  h.bytesPerSec = vb::mulLong(h.blockAlign, h.samplesPerSec);
  h.data = fourCC("data");
  h.dataSize = soundBytes;
  return h;
}

// The header as it lies in the file: every field little-endian, in order.
QByteArray bytesOf(const WaveHeader& h) {
  WaveHeader le = h;
  for (int32_t* f : {&le.riff, &le.riffSize, &le.wave, &le.fmt, &le.fmtSize, &le.samplesPerSec, &le.bytesPerSec,
                     &le.data, &le.dataSize})
    *f = qToLittleEndian(*f);
  for (int16_t* f : {&le.formatTag, &le.channels, &le.blockAlign, &le.bitsPerSample}) *f = qToLittleEndian(*f);
  QByteArray out(int(sizeof le), '\0');
  std::memcpy(out.data(), &le, sizeof le);
  return out;
}

// Closes a numbered file on the way out of a step that failed, so that a
// failed save leaves no number taken; a close that fails is of no interest.
class CloseOnExit {
 public:
  CloseOnExit(files::FileTable& table, int number) : table_(table), number_(number) {}
  ~CloseOnExit() {
    if (table_.isOpen(number_)) {
      try {
        table_.Close(number_);
      } catch (...) {
      }
    }
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  files::FileTable& table_;
  int number_;
};

}  // namespace

QString DXMoudule::TempFilePath() { return files::inProgramFolder(QStringLiteral("tmp.tmp")); }

void DXMoudule::StartCapture() {
  if (!DSCB)
    vb::raise(vb::errObject, "There is no recording device to record from; choose one in File > Properties",
              "Object variable or With block variable not set");
  // Whatever the buffer heard before this start (a recording that was
  // abandoned without a Stop) belongs to no recording: the Record window
  // reads the capture's stream from this start on.
  std::vector<uint8_t> earlier;
  DSCB->DrainStream(earlier);
  DSCB->Start(sound::DSCBSTART_LOOPING);
  OpenTempFile();
}

void DXMoudule::OpenTempFile() {
  CloseTempFile();
  TempFileNo = int16_t(p_.files.FreeFile());
  p_.files.Open(TempFilePath(), files::Mode::BinaryWrite, TempFileNo);
}

void DXMoudule::CloseTempFile() {
  try {
    p_.files.Close(TempFileNo);
  } catch (const vb::RuntimeError&) {
  }
  try {
    files::Kill(TempFilePath());
  } catch (const vb::RuntimeError&) {
  }
}

void DXMoudule::SaveRecording(const QString& path) {
  // tmp.tmp is the recorder's own: the next recording replaces it, so a take
  // saved there, or through a link to it, would be lost.
  const QFileInfo chosen(path), temp(TempFilePath());
  const bool isTemp = chosen.exists() && temp.exists() ? chosen.canonicalFilePath() == temp.canonicalFilePath()
                                                       : chosen.absoluteFilePath() == temp.absoluteFilePath();
  if (isTemp)
    vb::raise(kPathFileAccess,
              QStringLiteral("%1 is the recorder's own file, which the next recording replaces; choose another name")
                  .arg(temp.fileName())
                  .toStdString(),
              "Path/File access error");

  if (DSCB && (DSCB->GetStatus() & sound::DSCBSTATUS_CAPTURING)) DSCB->Stop();

  QByteArray sound;
  {
    const int in = p_.files.FreeFile();
    p_.files.Open(TempFilePath(), files::Mode::BinaryRead, in);
    CloseOnExit closeIn(p_.files, in);
    const qint64 length = p_.files.LOF(in);
    if (length > INT32_MAX) vb::raise(vb::errOverflow, "The recording is too long for a WAV file", "Overflow");
    sound = p_.files.GetAll(in);
    // A file that gives fewer bytes than it holds would make a shorter take.
    if (sound.size() != length)
      vb::raise(kDeviceIO,
                QStringLiteral("Only %1 of the %2 bytes of %3 could be read")
                    .arg(sound.size())
                    .arg(length)
                    .arg(TempFilePath())
                    .toStdString(),
                "Device I/O error");
    p_.files.Close(in);
  }

  const sound::WAVEFORMATEX format = CaptureFormat;
  const WaveHeader header = waveHeaderFor(format, int32_t(sound.size()));
  // A file already at path is replaced only by a complete WAV file; until
  // then it stays as it was.
  files::ReplaceFile(path, {bytesOf(header), sound});
  CloseTempFile();
}
