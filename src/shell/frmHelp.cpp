/*
 * Builds the topic labels from one table and gives each label its table index, which the hover
 * flags, the click handler and the help texts all use. Mouse moves over a label or the surrounding
 * frame write TopicHover, and the timer reads it to change the width of the flagged label. A click
 * passes the index to frmHelpDisplay, except for About, which opens its own form and hides this
 * one.
 */
#include "shell/frmHelp.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include "engine/Program.h"
#include "shell/frmAbout.h"
#include "shell/frmHelpDisplay.h"

using namespace forms;

namespace {

struct Topic {
  const char* caption;
  double top;
  double width;
};
// A row's position is its topic number, while top alone places it on screen: Modulate is number 11
// yet stands at 3060, above About, number 10, at 3375. Reordering rows means changing kAbout and
// the numbering in frmHelpDisplay too.
const Topic kTopicTable[frmHelp::kTopics] = {
    {"Loading Samples", 60, 4095}, {"Sample Pad", 360, 3915},  {"Sample Properties", 660, 3495},
    {"Keyboard", 960, 4095},       {"Tap Pad", 1260, 3975},    {"Key Associations", 1560, 3615},
    {"Cross Fader", 1860, 3435},   {"Simple FX", 2160, 4035},  {"Switch", 2460, 3555},
    {"Recording", 2760, 3795},     {"About", 3375, 2895},      {"Modulate", 3060, 3135},
};
constexpr int kAbout = 10;

// Functions, not constants: a namespace constant would read the palette before main has created
// the application.
QColor buttonFace() { return QApplication::palette().color(QPalette::Active, QPalette::Button); }
QColor windowBackground() { return QApplication::palette().color(QPalette::Active, QPalette::Base); }
const QColor kHighlight(128, 255, 128);

}  // namespace

frmHelp::frmHelp(Program& p) : Form(p.rt, "frmHelp"), p_(p) {}

Form::Design frmHelp::design() const {
  Design d;
  d.clientWidth = 4440;
  d.clientHeight = 4110;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Help");
  return d;
}

void frmHelp::build() {
  lblHelp_ = make<Label>(*this, client(), "lblHelp");
  lblHelp_->setCaption("Please click on the topic which you would like help with.");
  lblHelp_->Move(60, 60, 4335, 255);
  lblHelp_->setBackColor(Qt::white);
  lblHelp_->setForeColor(Qt::black);
  lblHelp_->setAlignment(vbCenter);
  // Narrow enough for the whole line to fit the label.
  QFont narrow(QStringLiteral("DejaVu Sans"));
  narrow.setStretch(QFont::Condensed);
  narrow.setPointSizeF(8);
  lblHelp_->widget()->setFont(narrow);

  fraTopics_ = make<Frame>(*this, client(), "fraTopics");
  fraTopics_->setBorder(false);
  fraTopics_->Move(60, 360, 4335, 3675);
  fraTopics_->setBackColor(windowBackground());
  fraTopics_->MouseMove = [this](int, int, double, double) { fraTopics_MouseMove(); };

  for (int i = 0; i < kTopics; ++i) {
    const Topic& t = kTopicTable[i];
    auto* l = make<Label>(*this, fraTopics_->widget(), "lblTopic");
    l->setCaption(t.caption);
    l->Move(60, t.top, t.width, 255);
    l->setBackColor(buttonFace());
    l->setForeColor(Qt::black);
    l->setAlignment(vbLeftJustify);
    l->MouseMove = [this, i](int, int, double, double) { lblTopic_MouseMove(i); };
    l->Click = [this, i] { lblTopic_Click(i); };
    lblTopic_.push_back(l);
  }

  bartimer_ = make<Timer>(*this, client(), "bartimer");
  bartimer_->onTimer = [this] { bartimer_Timer(); };
  bartimer_->setInterval(1);
  bartimer_->setTimerEnabled(true);
}

// TopicHover belongs to the window's object and outlives its controls: a
// window closed while a topic was hovered opens again with none.
void frmHelp::Form_Load() { TopicHover.fill(0); }

// Without this, the next build would append its labels after pointers to destroyed ones.
void frmHelp::controlsDestroyed() { lblTopic_.clear(); }

void frmHelp::resetTopic(int k) {
  Label& l = lblTopic_(k);
  l.setBackColor(buttonFace());
  l.setFontBold(false);
  l.setAlignment(vbLeftJustify);
  TopicHover[size_t(k)] = 0;
}

void frmHelp::lblTopic_MouseMove(int Index) {
  // Clearing every topic first keeps at most one flagged.
  for (int k = 0; k < kTopics; ++k) resetTopic(k);
  Label& l = lblTopic_(Index);
  l.setBackColor(kHighlight);
  l.setFontBold(true);
  l.setAlignment(vbCenter);
  TopicHover[size_t(Index)] = -1;
}

void frmHelp::fraTopics_MouseMove() {
  for (int k = 0; k < kTopics; ++k) resetTopic(k);
}

// A flagged bar shrinks by 80 a tick until it is 2000 or less, then jumps to a random width: 2015
// becomes 1935, and a draw of 0.5 then gives 3500.
void frmHelp::bartimer_Timer() {
  for (int k = 0; k < kTopics; ++k) {
    if (!TopicHover[size_t(k)]) continue;
    Label& l = lblTopic_(k);
    const double w = l.Width();
    if (w > 2000)
      l.setWidth(w - 80);
    else
      l.setWidth(int(double(p_.rt.Rnd()) * 3000 + 2000));
  }
}

void frmHelp::lblTopic_Click(int Index) {
  if (Index == kAbout) {
    p_.form<frmAbout>().Show();
    Hide();
    return;
  }
  auto& d = p_.form<frmHelpDisplay>();
  d.Show();
  d.SetFocus();
  d.setCaption("Help - " + lblTopic_(Index).Caption());
  // ShowHelp takes a non-const reference, so it needs a named int16_t.
  int16_t topic = int16_t(Index);
  d.ShowHelp(topic);
}
