// Run-time errors raised by the sound objects, with the program's standard
// descriptions.
#pragma once

#include <string>

#include "platform/RuntimeError.h"

namespace sound {

const char* errorDescription(int number);

// Raises number with source as the text that tells the user what failed.
[[noreturn]] void fail(int number, std::string source);

}  // namespace sound
