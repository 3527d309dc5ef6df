// The sample that a combo box's text names, as the user numbers samples
// (1-based): the text as a number (locale-aware), minus 1, to the nearest
// integer with halves to the even one, as a 16-bit sample index.
#pragma once

#include <QString>
#include <cstdint>

#include "platform/forms/Conversions.h"

// Raises error 13 for a text that is not a number and 6 for an index beyond
// 16 bits.
inline int16_t sampleIndexOf(const QString& text) { return vb::CInt(vb::CDbl(text) - 1); }
