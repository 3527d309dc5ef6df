// Thrummo: wires the real dialog host and sound device and opens the first
// window, the start-up form.
#include <QApplication>
#include <cstdlib>

#include "engine/Program.h"
#include "platform/sound/Backend.h"
#include "shell/FrmReworked.h"
#include "shell/frmSplash.h"

namespace {
// Dialogs open over the main window once it is up; before that (a failing
// sound set-up) they stand on their own.
class ProgramDialogHost : public forms::QtDialogHost {
 public:
  Program* program = nullptr;
  int msgBox(const QString& prompt, int style, const QString& title) override {
    follow();
    return QtDialogHost::msgBox(prompt, style, title);
  }
  std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) override {
    follow();
    return QtDialogHost::inputBox(prompt, title, defaultText);
  }
  std::optional<QString> fileDialog(const forms::FileDialogRequest& request) override {
    follow();
    return QtDialogHost::fileDialog(request);
  }

 private:
  void follow() {
    QWidget* main = program && program->loaded<FrmReworked>() ? program->form<FrmReworked>().window() : nullptr;
    setParent(main && main->isVisible() ? main : nullptr);
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Thrummo");
  ProgramDialogHost host;
  auto program = std::make_unique<Program>(sound::makePortAudioBackend(), &host);
  host.program = program.get();
  // Ending the program is immediate: no window's closing handler runs.
  program->rt.onEnd = [] { std::_Exit(0); };
  program->rt.dispatch([&] { program->form<frmSplash>().Show(); });
  return app.exec();
}
