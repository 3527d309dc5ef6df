// Disks that fail as a user's disk can: full, or read-only.
#pragma once

#include <QString>
#include <sys/resource.h>

namespace testing_support {

// Files larger than `bytes` cannot be written while it lives: a full disk as
// the program meets it, wherever the test runs.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// A small disk of its own mounted on an empty folder (a tmpfs), where the
// system lets the test mount one; unmounted again when it goes.
class SmallDisk {
 public:
  SmallDisk(const QString& folder, int kib);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Fills what is left with a file of its own, and deletes it again.
  void fill();
  void freeSpace();
  void setReadOnly(bool ro);

 private:
  QString folder_;
  bool mounted_ = false;
};

}  // namespace testing_support
