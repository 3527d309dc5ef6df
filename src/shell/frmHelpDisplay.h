// The help text window: shows the text of the topic chosen in the help window.
#pragma once

#include <cstdint>

#include "platform/forms/Controls.h"

class Program;

class frmHelpDisplay : public forms::Form {
 public:
  explicit frmHelpDisplay(Program& p);

  forms::Label& Label1() { return ctl(Label1_); }

  // Puts the text of topic 0..11 in Label1; "About" (10) and other numbers
  // leave it as it is.  The caller shows the window and sets its caption.
  void ShowHelp(int16_t& Topic);

  // The text of a topic, empty for "About" and numbers outside 0..11.
  static QString helpText(int topic);
  // The font the help texts (and the About box's paragraphs) are shown in,
  // chosen so the longest text fits unscrolled.
  static QFont textFont();

 protected:
  Design design() const override;
  void build() override;

 private:
  forms::Label* Label1_ = nullptr;
};
