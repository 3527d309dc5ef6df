/*
 * Raises run-time errors, pairing the caller's source text with a fixed description looked up by
 * error number.
 */
#include "platform/sound/Errors.h"

namespace sound {

const char* errorDescription(int number) {
  switch (number) {
    case vb::errInvalidCall: return "Invalid procedure call or argument";
    case vb::errOutOfMemory: return "Out of memory";
    case vb::errFileNotFound: return "File not found";
    // Any number not listed above lands here, so the result is never null.
    default: return "Application-defined or object-defined error";
  }
}

void fail(int number, std::string source) {
  vb::raise(number, std::move(source), errorDescription(number));
}

}  // namespace sound
