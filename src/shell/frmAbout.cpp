/*
 * Lays out the About box in build(): the logo, a table of labels, two text boxes and a Done
 * button. The positions are absolute, and the text boxes sit in gaps that the table leaves for
 * them, so moving a paragraph can mean moving a box as well. The label font comes from
 * frmHelpDisplay, so a change there also shows here.
 */
#include "shell/frmAbout.h"

#include <QFont>
#include <QLineEdit>

#include "engine/Program.h"
#include "shell/Logo.h"
#include "shell/frmHelpDisplay.h"

using namespace forms;

frmAbout::frmAbout(Program& p) : Form(p.rt, "frmAbout") {}

Form::Design frmAbout::design() const {
  Design d;
  d.clientWidth = 4380;
  d.clientHeight = 8640;
  d.backColor = Qt::black;
  d.title = QStringLiteral("About");
  return d;
}

void frmAbout::build() {
  QPalette pal = client()->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  client()->setPalette(pal);

  fraTop_ = make<Frame>(*this, client(), "fraTop");
  fraTop_->setBorder(false);
  fraTop_->Move(0, 0, 4395, 1875);
  fraTop_->setBackColor(Qt::black);
  Picture1_ = make<PictureBox>(*this, fraTop_->widget(), "Picture1");
  Picture1_->setBorder(false);
  // 3450 by 1905 twips is 230 by 127 pixels at 15 twips to the pixel, the size of the logo.
  Picture1_->Move(465, 0, 3450, 1905);
  Picture1_->setAutoSize(true);
  Picture1_->setPicture(thrummoLogo());

  struct Para {
    Label** slot;
    const char* name;
    double top, height;
    int alignment;
    const char* text;
  };
  // The rows run down the window, not in the order of the label numbers. Label4 ends at 4875 and
  // Label5 starts at 5340, which leaves room for Text2 from 4920 to 5205; Text1 fills 5640 to 5925
  // in the same way before Label6 at 6120.
  const Para paras[] = {
      {&Label2_, "Label2", 1920, 1215, vbLeftJustify,
       "Thrummo was written to make playing short samples live as easy as hitting a drum pad: load up to "
       "sixteen WAV files, then play them from the pad, the computer keyboard or a sixteen-step pattern, "
       "and record what comes out. It is a small program for the Linux desktop, built to be quick to "
       "start and simple to use."},
      {&Label3_, "Label3", 3240, 1215, vbLeftJustify,
       "A note to users: feedback is welcome. You may pass Thrummo on, on a disk, a CD or a web page, as "
       "long as you pass on the newest version you have, so that nobody is left with an old one, and "
       "point links at the place where you got it."},
      {&Label4_, "Label4", 4620, 255, vbLeftJustify, "I can be reached at....."},
      {&Label5_, "Label5", 5340, 195, vbLeftJustify, "The website is located at...."},
      {&Label6_, "Label6", 6120, 255, vbCenter, "Thank's Go To"},
      {&Label7_, "Label7", 6480, 435, vbLeftJustify,
       "The Qt project, whose toolkit draws every window, menu and button of Thrummo."},
      {&Label8_, "Label8", 7020, 615, vbLeftJustify,
       "The PortAudio project, whose library takes the sound to the sound card and back, and the "
       "libsndfile project, whose library reads the WAV files."},
      {&Label1_, "Label1", 7740, 435, vbLeftJustify,
       "Qt's precise timers and the C++ standard library's steady clock, on which Thrummo's own "
       "timers are built."},
  };
  for (const Para& para : paras) {
    auto* l = make<Label>(*this, client(), para.name);
    l->Move(60, para.top, 4275, para.height);
    l->setBackColor(Qt::white);
    l->setForeColor(Qt::black);
    l->setAlignment(para.alignment);
    l->setWordWrap(true);
    l->setCaption(QString::fromUtf8(para.text));
    l->widget()->setFont(frmHelpDisplay::textFont());
    *para.slot = l;
  }

  // The contact boxes stay empty.
  auto box = [this](const char* name, double top) {
    auto* t = make<TextBox>(*this, client(), name);
    t->Move(60, top, 4275, 285);
    // The text is centred only if the widget behind the TextBox is a QLineEdit; for another kind
    // the cast gives null and the alignment is left alone.
    if (auto* edit = qobject_cast<QLineEdit*>(t->widget())) edit->setAlignment(Qt::AlignCenter);
    return t;
  };
  Text2_ = box("Text2", 4920);
  Text1_ = box("Text1", 5640);

  cmbDone_ = make<CommandButton>(*this, client(), "cmbDone");
  cmbDone_->setCaption("Done");
  // (4380 - 1335) / 2 is 1522.5, so 1523 centres the button.
  cmbDone_->Move(1523, 8280, 1335, 315);
  cmbDone_->Click = [this] { cmbDone_Click(); };
}

// Only hides the window; nothing is unloaded here.
void frmAbout::cmbDone_Click() { Hide(); }
