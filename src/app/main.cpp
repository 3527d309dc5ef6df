// Thrummo: wires the real dialog host and sound device and opens the first window.
#include <QApplication>
#include <cstdlib>

#include "engine/Program.h"
#include "platform/sound/Backend.h"
#include "shell/FrmReworked.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Thrummo");
  forms::QtDialogHost host;
  auto program = std::make_unique<Program>(sound::makePortAudioBackend(), &host);
  // Ending the program is immediate: no window's closing handler runs.
  program->rt.onEnd = [] { std::_Exit(0); };
  program->rt.dispatch([&] {
    auto& main = program->form<FrmReworked>();
    main.Load();
    host.setParent(main.window());
  });
  return app.exec();
}
