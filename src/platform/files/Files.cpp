/*
 * Finds the folder for the program's data, keeps a table of open files by number, and replaces
 * whole files by way of a temporary file and a rename. Failures are raised as vb::RuntimeError
 * with the toolkit's numbers. Reads and writes on the table go through file(), which raises 52
 * unless Open has entered the number. ReplaceFile stays outside the table and works on POSIX
 * descriptors, since it needs an exclusive create, the file mode and a sync to disk.
 */
#include "platform/files/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/RuntimeError.h"

namespace files {

namespace {
// While this is empty, programFolder() works the folder out afresh on each call.
QString g_folder;

// The source carries message and path, the description the message alone; RuntimeError::reason()
// prefers the source, so a user also sees the path.
[[noreturn]] void fail(int number, const QString& what, const QString& path) {
  vb::raise(number, QStringLiteral("%1: %2").arg(what, QDir::toNativeSeparators(path)).toStdString(),
            what.toStdString());
}

bool writableFolder(const QString& dir) {
  QFileInfo fi(dir);
  return fi.isDir() && fi.isWritable();
}
}  // namespace

QString programFolder() {
  if (!g_folder.isEmpty()) return g_folder;
  QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
  if (writableFolder(dir)) return dir;
  QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (data.isEmpty()) data = QDir::homePath() + "/.local/share/thrummo";
  QDir().mkpath(data);
  return data;
}

void setProgramFolder(const QString& folder) { g_folder = folder; }

QString inProgramFolder(const QString& name) { return programFolder() + "/" + name; }

FileTable::FileTable() = default;
FileTable::~FileTable() = default;

// Reserves nothing: two calls with no Open between them return the same number. With 1 and 3 open
// the answer is 2.
int FileTable::FreeFile() const {
  for (int n = 1; n <= 255; ++n)
    if (!open_.count(n)) return n;
  vb::raise(67, "Thrummo", "Too many files");
}

QFile& FileTable::file(int number) const {
  auto it = open_.find(number);
  if (it == open_.end()) vb::raise(52, "Thrummo", "Bad file name or number");
  return *it->second;
}

bool FileTable::isOpen(int number) const { return open_.count(number) != 0; }

void FileTable::Open(const QString& path, Mode mode, int number) {
  if (number < 1 || number > 511) vb::raise(52, "Thrummo", "Bad file name or number");
  if (open_.count(number)) vb::raise(55, "Thrummo", "File already open");
  QFileInfo fi(path);
  // Checked before the file itself, so that a missing folder gives 76 and not 53 or 75.
  if (!fi.absoluteDir().exists()) fail(76, "Path not found", path);
  auto f = std::make_unique<QFile>(path);
  QIODevice::OpenMode m;
  switch (mode) {
    case Mode::Input:
    case Mode::BinaryRead:
      if (!fi.exists()) fail(53, "File not found", path);
      m = QIODevice::ReadOnly;
      break;
    case Mode::Output: m = QIODevice::WriteOnly | QIODevice::Truncate; break;
    case Mode::Append: m = QIODevice::WriteOnly | QIODevice::Append; break;
    // ReadWrite does not truncate: old bytes stay until overwritten, starting from offset 0.
    case Mode::BinaryWrite: m = QIODevice::ReadWrite; break;
  }
  if (!f->open(m)) fail(75, "Path/File access error", path);
  open_[number] = std::move(f);
}

void FileTable::Close(int number) {
  auto it = open_.find(number);
  if (it == open_.end()) vb::raise(52, "Thrummo", "Bad file name or number");
  it->second->close();
  open_.erase(it);
}

void FileTable::CloseAll() { open_.clear(); }

void FileTable::Put(int number, const QByteArray& bytes) {
  QFile& f = file(number);
  // The flush makes a full disk show here rather than at close.
  if (f.write(bytes) != bytes.size() || !f.flush()) fail(61, "Disk full", f.fileName());
}

void FileTable::PrintLine(int number, const QString& line) { Put(number, line.toUtf8() + "\r\n"); }

QByteArray FileTable::GetAll(int number) { return file(number).readAll(); }

// For "a, b" and CR LF the first call stops at the comma and returns "a"; the second skips the
// blank and returns "b". Two commas in a row give an empty item.
QString FileTable::InputItem(int number) {
  QFile& f = file(number);
  if (f.atEnd()) vb::raise(62, "Thrummo", "Input past end of file");
  QByteArray item;
  char c;
  // Skip leading blanks and line ends, then read up to a comma or line end.
  while (f.peek(&c, 1) == 1 && (c == ' ' || c == '\r' || c == '\n' || c == '\t')) f.getChar(&c);
  while (f.getChar(&c)) {
    if (c == ',' || c == '\n') break;
    if (c != '\r') item.append(c);
  }
  // Swallow the rest of a CR LF pair and trailing blank lines.
  while (f.peek(&c, 1) == 1 && (c == '\r' || c == '\n')) f.getChar(&c);
  return QString::fromUtf8(item).trimmed();
}

bool FileTable::Eof(int number) const { return file(number).atEnd(); }

qint64 FileTable::LOF(int number) const { return file(number).size(); }

void Kill(const QString& path) {
  if (!QFileInfo::exists(path)) fail(53, "File not found", path);
  if (!QFile::remove(path)) fail(75, "Path/File access error", path);
}

bool exists(const QString& path) { return QFileInfo::exists(path); }

bool endsWithLineEnd(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() == 0) return true;
  char last = 0;
  return !f.seek(f.size() - 1) || !f.getChar(&last) || last == '\n';
}

namespace {

// The toolkit's error for a failed system call on path.
[[noreturn]] void failWith(int err, const QString& path) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: fail(61, "Disk full", path);
    case ENOENT:
    case ENOTDIR: fail(76, "Path not found", path);
    default: break;
  }
  vb::raise(75,
            QStringLiteral("Path/File access error: %1 (%2)")
                .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(strerror(err)))
                .toStdString(),
            "Path/File access error");
}

// On false, errno holds the reason. After a short write the loop carries on from where it stopped.
bool writeAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, size_t(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno; this one makes failWith raise 61.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    p += n;
    left -= n;
  }
  return true;
}

// The new file beside the target, created empty under a name nobody uses.
int createBeside(const QString& target, QString& name) {
  const QFileInfo fi(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = fi.absolutePath() + "/." + fi.fileName() + "." +
           QString::number(QRandomGenerator::global()->generate() % 0x1000000, 36);
    // O_EXCL refuses a name already taken, and only that failure leads to another try.
    const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

void ReplaceFile(const QString& path, const std::vector<QByteArray>& parts) {
  QString target = path;
  const QFileInfo given(path);
  // Renaming onto the link would replace the link itself. A link whose target is missing has an
  // empty canonical path and is replaced.
  if (given.isSymLink() && !given.canonicalFilePath().isEmpty()) target = given.canonicalFilePath();
  const QFileInfo fi(target);
  if (!fi.absoluteDir().exists()) fail(76, "Path not found", path);
  if (fi.isDir()) failWith(EISDIR, path);
  struct stat old {};
  const bool replacing = ::stat(QFile::encodeName(target).constData(), &old) == 0;

  QString temp;
  const int fd = createBeside(target, temp);
  if (fd < 0) failWith(errno, path);
  const QByteArray tempName = QFile::encodeName(temp);
  // err is taken by value before close and unlink can change errno.
  auto giveUp = [&](int err, bool open) {
    if (open) ::close(fd);
    ::unlink(tempName.constData());
    failWith(err, path);
  };
  for (const QByteArray& part : parts)
    if (!writeAll(fd, part)) giveUp(errno, true);
  // Set before the rename, so that the new file has the old mode when it takes the name.
  if (replacing) (void)::fchmod(fd, old.st_mode & 07777);
  if (::fsync(fd) != 0 && errno != EINVAL) giveUp(errno, true);
  // close() is not repeated after a failure, since Linux has released the descriptor by then.
  if (::close(fd) != 0) giveUp(errno, false);
  // A rename within one directory swaps the name in one step: a reader finds the old file or the
  // new one, not a partial one.
  if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) giveUp(errno, false);
  // The new name itself on the disk too.
  const int dir = ::open(QFile::encodeName(fi.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The file is already in place, so a failure from here on raises nothing.
  if (dir >= 0) {
    (void)::fsync(dir);
    ::close(dir);
  }
}

}  // namespace files
