/*
 * Answers dialogs from inside the modal loop that holds up the test. The timer calls look, which
 * picks one visible dialog not yet dealt with and posts a call to answer for it; answer adds an
 * entry to seen, then presses a button or rejects the dialog. Scripted paths are used up in order,
 * one for each file dialog.
 */
#include "support/RealDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

namespace testing_support {

RealDialogs::RealDialogs() {
  timer_.setInterval(0);
  QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
  timer_.start();
}

RealDialogs::~RealDialogs() { timer_.stop(); }

std::vector<RealDialogs::Seen> RealDialogs::messageBoxes() const {
  std::vector<Seen> out;
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(out),
               [](const Seen& s) { return s.kind == Seen::MessageBox; });
  return out;
}

std::vector<RealDialogs::Seen> RealDialogs::fileDialogs() const {
  std::vector<Seen> out;
  std::copy_if(seen.begin(), seen.end(), std::back_inserter(out),
               [](const Seen& s) { return s.kind == Seen::FileDialog; });
  return out;
}

void RealDialogs::look() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || !(qobject_cast<QFileDialog*>(w) || qobject_cast<QMessageBox*>(w))) continue;
    // The entries are QPointers, which turn null when a dialog is deleted, so a new dialog at the
    // same address is not taken for an answered one.
    if (std::any_of(answered_.begin(), answered_.end(), [w](const QPointer<QWidget>& a) { return a == w; }))
      continue;
    // Marked before the answer runs, or the next timer round would post a second one.
    answered_.emplace_back(w);
    // Answered from an event of its own: the answer may open a dialog in
    // turn, and this timer does not fire again before its handler returns.
    QPointer<QWidget> dialog(w);
    QTimer::singleShot(0, w, [this, dialog] {
      if (dialog) answer(dialog);
    });
    return;
  }
}

void RealDialogs::answer(QWidget* dialog) {
  QFont bold = QApplication::font();
  bold.setBold(true);
  Seen s{Seen::MessageBox, dialog->windowTitle(), {}, dialog->width(),
         QFontMetrics(bold).horizontalAdvance(dialog->windowTitle())};
  if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
    s.text = box->text();
    // Recorded before the click, which may open another dialog before it returns; seen thus keeps
    // the order in which they were answered.
    seen.push_back(s);
    QAbstractButton* button = box->defaultButton();
    if (!button) button = box->escapeButton();
    if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
    if (button) button->click();
    return;
  }
  auto* fd = static_cast<QFileDialog*>(dialog);
  s.kind = Seen::FileDialog;
  std::optional<QString> path;
  if (!files_.empty()) {
    path = files_.front();
    files_.pop_front();
  }
  auto* box = fd->findChild<QDialogButtonBox*>("buttonBox");
  auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
  // An empty script and a scripted nullopt both end here, as does a dialog without the expected
  // child widgets.
  if (!path || !box || !edit) {
    seen.push_back(s);
    fd->reject();
    return;
  }
  s.text = *path;
  seen.push_back(s);
  edit->setText(*path);
  for (QAbstractButton* b : box->buttons())
    if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
      // If accepting asks a question in a message box, the timer answers that box while this click
      // is still running.
      b->click();
      break;
    }
  // Still open (a question it asked was answered No): given up, so that a test
  // fails instead of waiting.
  if (fd->isVisible()) fd->reject();
}

}  // namespace testing_support
