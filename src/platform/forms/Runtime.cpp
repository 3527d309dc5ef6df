/*
 * Provides what all windows share: dialogs, guarded event handling, random numbers and screen
 * measures. Handlers run inside dispatch, which shows a runtime error as a message box and lets
 * the end of the program unwind through nested handlers. Once End has run, dispatch starts no
 * further handler.
 */
#include "platform/forms/Runtime.h"

#include <QGuiApplication>
#include <QScreen>
#include <chrono>
#include <cmath>

#include "platform/RuntimeError.h"

namespace forms {

namespace {
Runtime* g_current = nullptr;

uint64_t splitmix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

Runtime::Runtime() { g_current = this; }
Runtime::~Runtime() {
  // A newer Runtime may have taken over as current and must stay so.
  if (g_current == this) g_current = nullptr;
}

Runtime* Runtime::current() { return g_current; }

DialogHost& Runtime::host() {
  static QtDialogHost fallback;
  return host_ ? *host_ : fallback;
}

int Runtime::MsgBox(const QString& prompt, int style, const std::optional<QString>& title) {
  // Only a missing title is replaced; an empty one is passed on as given.
  return host().msgBox(prompt, style, title.value_or(appTitle));
}

std::optional<QString> Runtime::InputBox(const QString& prompt, const std::optional<QString>& title,
                                         const QString& defaultText) {
  return host().inputBox(prompt, title.value_or(appTitle), defaultText);
}

void Runtime::End() {
  // Set before onEnd, so that events raised by the clean-up start no handlers.
  ended_ = true;
  if (onEnd) onEnd();
  throw ProgramEnded{};
}

void Runtime::dispatch(const std::function<void()>& handler) {
  if (ended_ || !handler) return;
  ++dispatchDepth_;
  // Restores the depth on every way out, including the rethrow below, which leaves only depth 1 to
  // absorb the end.
  struct Depth {
    int& d;
    ~Depth() { --d; }
  } depth{dispatchDepth_};
  try {
    handler();
  } catch (const ProgramEnded&) {
    if (dispatchDepth_ > 1) throw;  // leave every handler up to the outermost event
  } catch (const vb::RuntimeError& e) {
    try {
      MsgBox(QStringLiteral("Run-time error '%1':\n\n%2")
                 .arg(e.number())
                 .arg(QString::fromStdString(e.description())),
             vbCritical);
    } catch (const ProgramEnded&) {
    }
  }
}

float Runtime::Rnd() {
  // The shift leaves 24 of 64 bits, which a float holds exactly, so the largest result is
  // 16777215/16777216, below 1.
  if (rndOverride) return rndOverride();
  // 24 random bits: a single-precision value in [0, 1).
  return float(splitmix(rng_) >> 40) * (1.0f / 16777216.0f);
}

void Runtime::Randomize() {
  using namespace std::chrono;
  uint64_t a = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
  uint64_t b = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
  // The call count separates two calls that read the same clock values.
  Randomize(a ^ (b << 17) ^ (b >> 13) ^ ((randomizeCount_ + 1) * 0xD1B54A32D192ED03ull));
}

void Runtime::Randomize(uint64_t seed) {
  ++randomizeCount_;
  rng_ = seed;
  splitmix(rng_);
}

int Runtime::toPixels(double twips) { return int(std::lround(twips / kTwipsPerPixel)); }

double Runtime::screenWidthTwips() const {
  // Falls back from the override to the primary screen, then to a fixed width when there is no
  // screen.
  if (screenWidthOverride) return *screenWidthOverride;
  if (auto* s = QGuiApplication::primaryScreen()) return toTwips(s->geometry().width());
  return 15360;
}

}  // namespace forms
