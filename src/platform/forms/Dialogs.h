// Modal dialogs: message box, input box, open and save dialogs.  They all go
// through one host: the Qt host for the program, a scripted host for tests
// that records what was shown and answers as told.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

class QWidget;

namespace forms {

// Message box buttons, icons and default button (added together).
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

struct FileDialogRequest {
  bool save = false;
  QString fileName;  // initial name, e.g. "*.Wav"
  QString filter;    // "Description|pattern|..." or a description alone
  QString title;
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  virtual int msgBox(const QString& prompt, int style, const QString& title) = 0;
  // nullopt when cancelled.
  virtual std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                          const QString& defaultText) = 0;
  // The chosen path, or nullopt when cancelled.
  virtual std::optional<QString> fileDialog(const FileDialogRequest& request) = 0;
};

// The program's host: real Qt dialogs over the main window.
class QtDialogHost : public DialogHost {
 public:
  void setParent(QWidget* parent) { parent_ = parent; }
  int msgBox(const QString& prompt, int style, const QString& title) override;
  std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) override;
  std::optional<QString> fileDialog(const FileDialogRequest& request) override;

 private:
  QWidget* parent_ = nullptr;
};

// The test host: records every dialog and answers from a script.
class ScriptedDialogHost : public DialogHost {
 public:
  struct Shown {
    enum Kind { MsgBox, InputBox, OpenFile, SaveFile } kind;
    QString prompt;  // message text, or the initial file name of a file dialog
    int style = 0;   // message box buttons and icon
    QString title;
    QString filter;
    QString defaultText;  // an input box's initial text
  };
  std::vector<Shown> shown;

  // Answers, used in order; without one a message box answers its default
  // button and the other dialogs are cancelled.
  void answerMsgBox(int result) { msgAnswers_.push_back(result); }
  void answerInput(std::optional<QString> text) { inputAnswers_.push_back(std::move(text)); }
  void answerFile(std::optional<QString> path) { fileAnswers_.push_back(std::move(path)); }

  int msgBox(const QString& prompt, int style, const QString& title) override;
  std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                  const QString& defaultText) override;
  std::optional<QString> fileDialog(const FileDialogRequest& request) override;

  // Message boxes shown so far (their texts).
  std::vector<QString> messages() const;
  const Shown* last() const { return shown.empty() ? nullptr : &shown.back(); }

 private:
  std::deque<int> msgAnswers_;
  std::deque<std::optional<QString>> inputAnswers_, fileAnswers_;
};

// The default button of a message box style (vbOK, vbYes, ...).
int defaultButtonResult(int style);
// The patterns a common-dialog request lists, e.g. {"*.Wav"} for
// FileName "*.Wav" with Filter "Wave Files (*.Wav)".
QStringList filterPatterns(const FileDialogRequest& request);
// Case-insensitive match of a file name against such patterns.
bool matchesPatterns(const QString& fileName, const QStringList& patterns);

}  // namespace forms
