// The help window: twelve topics that light up and animate while the mouse is
// over them; clicking one opens its text, or the About box for "About".
#pragma once

#include <array>
#include <cstdint>

#include "platform/forms/Controls.h"

class Program;

class frmHelp : public forms::Form {
 public:
  explicit frmHelp(Program& p);

  static constexpr int kTopics = 12;

  forms::Label& lblHelp() { return ctl(lblHelp_); }
  forms::Frame& fraTopics() { return ctl(fraTopics_); }
  forms::Label& lblTopic(int i) { return ctl(lblTopic_, i); }
  forms::Timer& bartimer() { return ctl(bartimer_); }

  // True for the topic the mouse is over, whose bar the timer animates.
  std::array<int16_t, kTopics> TopicHover{};

  void lblTopic_MouseMove(int Index);
  void lblTopic_Click(int Index);
  void fraTopics_MouseMove();
  void bartimer_Timer();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void controlsDestroyed() override;

 private:
  void resetTopic(int k);

  Program& p_;
  forms::Label* lblHelp_ = nullptr;
  forms::Frame* fraTopics_ = nullptr;
  forms::ControlArray<forms::Label> lblTopic_;
  forms::Timer* bartimer_ = nullptr;
};
