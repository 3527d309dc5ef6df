// Run-time errors of the program: a number, the source that raised it and a
// description.  An error trap is a try/catch over a whole handler; a handler
// without one lets the error reach its caller.
#pragma once

#include <stdexcept>
#include <string>

namespace vb {

enum ErrorNumber : int {
  errInvalidCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscript = 9,
  errTypeMismatch = 13,
  errFileNotFound = 53,
  errBadFileMode = 54,
  errFileAlreadyOpen = 55,
  errDiskFull = 61,
  errBadFileNameOrNumber = 52,
  errPermissionDenied = 70,
  errPathFileAccess = 75,
  errPathNotFound = 76,
  errObject = 91,
  errInvalidProperty = 380,
};

class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, std::string source, std::string description)
      : std::runtime_error(description), number_(number), source_(std::move(source)),
        description_(std::move(description)) {}
  int number() const { return number_; }
  const std::string& source() const { return source_; }
  const std::string& description() const { return description_; }
  // What a user reads: the source when it says what failed, else the description.
  const std::string& reason() const {
    return source_.empty() || source_ == "Thrummo" ? description_ : source_;
  }

 private:
  int number_;
  std::string source_;
  std::string description_;
};

[[noreturn]] inline void raise(int number, std::string source, std::string description) {
  throw RuntimeError(number, std::move(source), std::move(description));
}

}  // namespace vb
