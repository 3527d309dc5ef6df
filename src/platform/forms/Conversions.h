// Number conversions of the forms toolkit.
#pragma once

#include <QString>
#include <cstdint>

namespace vb {

// Nearest integer, halves to the even one (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double v);
// 16-bit and 32-bit conversions with rounding; overflow raises error 6.
int16_t CInt(double v);
int32_t CLng(double v);
// 32-bit arithmetic that raises error 6 on overflow.
int32_t addLong(int32_t a, int32_t b);
int32_t mulLong(int32_t a, int32_t b);
int16_t mulInt(int16_t a, int16_t b);
// Integer part towards minus infinity (Int) and towards zero (Fix).
double Int(double v);
double Fix(double v);
// Locale-aware text to number; text that is not a number raises error 13.
double CDbl(const QString& text);
// Decimal text of a number as the toolkit prints it ("4", "-1", "2.5").
QString CStr(double v);

}  // namespace vb
