// Drives the program's real Qt dialogs as a user would.  While it lives, a
// zero-delay timer looks at the top-level windows from inside whatever modal
// loop is running; each file dialog or message box that opens is recorded and
// answered: a file dialog by typing the next scripted path into its file name
// box and pressing its accept button (or Cancel when the script has none), a
// message box by pressing its default button.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace testing_support {

class RealDialogs {
 public:
  RealDialogs();
  ~RealDialogs();
  RealDialogs(const RealDialogs&) = delete;
  RealDialogs& operator=(const RealDialogs&) = delete;

  struct Seen {
    enum Kind { FileDialog, MessageBox } kind;
    QString title;       // the window title the desktop is given
    QString text;        // a message box's text; a file dialog's typed answer
    int width = 0;       // the window's width in pixels when it was answered
    int titleWidth = 0;  // what its title needs in the title bar's bold font
  };
  std::vector<Seen> seen;

  // The next file dialog is answered with path; nullopt cancels it.
  void answerFile(std::optional<QString> path) { files_.push_back(std::move(path)); }

  std::vector<Seen> messageBoxes() const;
  std::vector<Seen> fileDialogs() const;

 private:
  void look();
  void answer(QWidget* dialog);
  QTimer timer_;
  std::vector<QPointer<QWidget>> answered_;
  std::deque<std::optional<QString>> files_;
};

}  // namespace testing_support
