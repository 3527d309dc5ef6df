/*
 * Number conversions and integer arithmetic that raise an error when a result does not fit its
 * type, instead of wrapping; conversions to integers round first and check the range afterwards.
 */
#include "platform/forms/Conversions.h"

#include <QLocale>
#include <cmath>
#include <limits>

#include "platform/RuntimeError.h"

namespace vb {

namespace {
[[noreturn]] void overflow() { raise(errOverflow, "Thrummo", "Overflow"); }
}  // namespace

double roundHalfEven(double v) { return std::nearbyint(v); }  // default mode: to nearest, ties even

int16_t CInt(double v) {
  // NaN compares false with both limits, so it would pass the range check and reach an undefined
  // cast.
  if (std::isnan(v)) overflow();
  double r = roundHalfEven(v);
  // 32767.4 has become 32767 and passes; 32767.5 has tied to the even 32768 and overflows.
  if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max()) overflow();
  return static_cast<int16_t>(r);
}

int32_t CLng(double v) {
  if (std::isnan(v)) overflow();
  double r = roundHalfEven(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) overflow();
  return static_cast<int32_t>(r);
}

int32_t addLong(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) overflow();
  return r;
}

int32_t mulLong(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) overflow();
  return r;
}

int16_t mulInt(int16_t a, int16_t b) {
  int32_t r = int32_t(a) * int32_t(b);
  if (r < std::numeric_limits<int16_t>::min() || r > std::numeric_limits<int16_t>::max()) overflow();
  return static_cast<int16_t>(r);
}

double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }

double CDbl(const QString& text) {
  const QString t = text.trimmed();
  bool ok = false;
  double v = QLocale().toDouble(t, &ok);
  // Text the default locale rejects gets a second try with a point as the decimal sign.
  if (!ok) v = QLocale::c().toDouble(t, &ok);
  if (!ok || t.isEmpty()) raise(errTypeMismatch, "Thrummo", "Type mismatch");
  return v;
}

QString CStr(double v) {
  // The 1e15 bound keeps the cast within long long; larger whole values take the 15-digit form
  // below.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(static_cast<long long>(v));
  return QString::number(v, 'g', 15);
}

}  // namespace vb
