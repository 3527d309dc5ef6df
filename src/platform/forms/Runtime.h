// The forms runtime: the dialog host, the event boundary, ending the program,
// the random generator and screen facts.  One per program.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/forms/Dialogs.h"

class QMdiArea;

namespace forms {

// Thrown by End() so that nothing after it in a handler runs; the event
// boundary catches it.
struct ProgramEnded {};

class Runtime {
 public:
  Runtime();
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // ---- dialogs (through the host) ----
  void setHost(DialogHost* host) { host_ = host; }
  DialogHost& host();
  // A box given no title shows the application's title.
  int MsgBox(const QString& prompt, int style = vbOKOnly,
             const std::optional<QString>& title = std::nullopt);
  std::optional<QString> InputBox(const QString& prompt,
                                  const std::optional<QString>& title = std::nullopt,
                                  const QString& defaultText = {});
  QString appTitle = QStringLiteral("Thrummo");

  // ---- ending the program: immediate, no close handler runs ----
  // The program's hook exits the process; tests only observe it.
  std::function<void()> onEnd;
  [[noreturn]] void End();
  bool ended() const { return ended_; }

  // ---- the event boundary ----
  // Runs one event handler.  A run-time error that no trap caught is shown as
  // "Run-time error 'N':" with its description and the program goes on; after
  // End() nothing runs any more.
  void dispatch(const std::function<void()>& handler);

  // ---- random numbers: one program-wide generator, values in [0, 1) ----
  float Rnd();
  // Reseeds from the clock (fine enough that two calls in one millisecond differ).
  void Randomize();
  void Randomize(uint64_t seed);
  // Tests may replace the generator.
  std::function<float()> rndOverride;
  uint64_t randomizeCount() const { return randomizeCount_; }

  // ---- screen and geometry ----
  static constexpr int kTwipsPerPixel = 15;
  static int toPixels(double twips);
  static double toTwips(int pixels) { return pixels * double(kTwipsPerPixel); }
  // Screen width in twips; a test may set it.
  double screenWidthTwips() const;
  std::optional<double> screenWidthOverride;

  // The multiple-document area that child windows open in.
  QMdiArea* mdiArea = nullptr;

  // The runtime of the program being run (the last one made).
  static Runtime* current();

 private:
  DialogHost* host_ = nullptr;
  bool ended_ = false;
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
  uint64_t randomizeCount_ = 0;
  int dispatchDepth_ = 0;
};

}  // namespace forms
