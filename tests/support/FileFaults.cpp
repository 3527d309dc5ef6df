/*
 * Makes file writes fail through the operating system itself: one class lowers the process's file
 * size limit, the other mounts a small tmpfs, and each undoes its change in its destructor.
 */
#include "support/FileFaults.h"

#include <QByteArray>
#include <QFile>
#include <csignal>
#include <sys/mount.h>

namespace testing_support {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &old_);
  // Passing the limit raises SIGXFSZ, which by default ends the process; with it ignored, the
  // write just returns an error.
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  rlimit l = old_;
  // Lowers the soft limit alone, so the destructor can raise it again without special rights.
  l.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &l);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

SmallDisk::SmallDisk(const QString& folder, int kib) : folder_(folder) {
  const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=0755";
  mounted_ = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
  // MNT_DETACH lets the unmount succeed even while a file there is still open.
  if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

void SmallDisk::fill() {
  QFile f(folder_ + "/filler");
  if (!f.open(QIODevice::WriteOnly)) return;
  const QByteArray block(4096, '\0');
  // QFile buffers writes, so a full disk may show up only at the flush.
  while (f.write(block) == block.size() && f.flush()) {
  }
  // What is left of the last block.
  const QByteArray byte(1, '\0');
  while (f.write(byte) == 1 && f.flush()) {
  }
}

void SmallDisk::freeSpace() { QFile::remove(folder_ + "/filler"); }

void SmallDisk::setReadOnly(bool ro) {
  ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | (ro ? MS_RDONLY : 0), nullptr);
}

}  // namespace testing_support
