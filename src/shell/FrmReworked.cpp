/*
 * Builds the main window's menus and tool bar, opens the tool windows from them, and looks after
 * sound output. build() makes the menu items and the nine buttons, and both call the same
 * handlers, which fetch a window from Program and show it. Form_Load then sets up sound, starts
 * the watch timer and spreads the buttons over the screen width. The watch timer and
 * takeSoundStoppedNotice() share soundStoppedTold_, which limits the notice to one for each stop.
 * Both ways out, the Exit item and closing the window, release the engine first.
 */
#include "shell/FrmReworked.h"

#include <QApplication>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QMenuBar>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/sound/Backend.h"
#include "recording/frmRecord.h"
#include "samples/frmLoadSamples.h"
#include "samples/frmSamplePlay.h"
#include "samples/frmVar.h"
#include "sequencer/frmSwitch.h"
#include "shell/frmAbout.h"
#include "shell/frmHelp.h"
#include "shell/frmProperties.h"
#include "tools/frmCrossFade.h"
#include "tools/frmFX.h"
#include "tools/frmKeyBoard.h"
#include "tools/frmModulate.h"
#include "tools/frmSampleKeyPad.h"
#include "tools/frmSettings.h"

using namespace forms;

FrmReworked::FrmReworked(Program& p) : Form(p.rt, "FrmReworked", WindowKind::MdiParent), p_(p) {}

Form::Design FrmReworked::design() const {
  Design d;
  d.clientWidth = 15360;
  d.clientHeight = 11520;
  d.border = BorderStyle::Sizable;
  d.backColor = QColor(0, 0, 0);
  d.title = QStringLiteral("Thrummo.");
  return d;
}

MenuItem* FrmReworked::addMenu(const QString& name, const QString& caption) {
  QMenu* menu = menuBar()->addMenu(caption);
  auto* item = new MenuItem(*this, menu, menu->menuAction(), name);
  adopt(item);
  return item;
}

// Appends an entry to a menu and ties its Click to a member function. The menu is dereferenced at
// once, so build() has to call addMenu() before it adds the items that go into it.
MenuItem* FrmReworked::addItem(MenuItem* menu, const QString& name, const QString& caption,
                               void (FrmReworked::*handler)()) {
  QAction* action = menu->menu()->addAction(caption);
  auto* item = new MenuItem(*this, menu->menu(), action, name);
  adopt(item);
  item->parentMenu = menu;
  // The lambda keeps its own copy of the member pointer, since the parameter is gone by the time
  // the user clicks.
  item->Click = [this, handler] { (this->*handler)(); };
  return item;
}

namespace {
// The program's icon: the sixteen pads on black.
QIcon programIcon() {
  QPixmap pix(32, 32);
  pix.fill(Qt::black);
  QPainter p(&pix);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) p.fillRect(2 + 8 * c, 2 + 8 * r, 6, 6, QColor(0xE0, 0xE0, 0xE0));
  return QIcon(pix);
}
}  // namespace

void FrmReworked::build() {
  mainWindow()->setWindowIcon(programIcon());
  QApplication::setWindowIcon(mainWindow()->windowIcon());
  File_ = addMenu("File", "File");
  LoadSamples_ = addItem(File_, "LoadSamples", "Load Samples", &FrmReworked::LoadSamples_Click);
  Properties_ = addItem(File_, "Properties", "Properties", &FrmReworked::Properties_Click);
  KeySettings_ = addItem(File_, "KeySettings", "Key Associations", &FrmReworked::KeySettings_Click);
  Exit_ = addItem(File_, "Exit", "Exit", &FrmReworked::Exit_Click);
  Tools_ = addMenu("Tools", "Tools");
  switch__ = addItem(Tools_, "switch", "Switch", &FrmReworked::switch_Click);
  Modulate_ = addItem(Tools_, "Modulate", "Modulate", &FrmReworked::Modulate_Click);
  KeyBoard_ = addItem(Tools_, "KeyBoard", "Key Board", &FrmReworked::KeyBoard_Click);
  SamplePad_ = addItem(Tools_, "SamplePad", "Sample Pad", &FrmReworked::SamplePad_Click);
  samplekeypad_ = addItem(Tools_, "samplekeypad", "Tap Pad", &FrmReworked::samplekeypad_Click);
  SampleProperties_ =
      addItem(Tools_, "SampleProperties", "Sample Properties", &FrmReworked::SampleProperties_Click);
  FX_ = addItem(Tools_, "FX", "F X", &FrmReworked::FX_Click);
  CrossFader_ = addItem(Tools_, "CrossFader", "Cross Fader", &FrmReworked::CrossFader_Click);
  Record_ = addItem(Tools_, "Record", "Record", &FrmReworked::Record_Click);
  HelpSelect_ = addMenu("HelpSelect", "Help");
  Help_ = addItem(HelpSelect_, "Help", "Help", &FrmReworked::Help_Click);
  About_ = addItem(HelpSelect_, "About", "About", &FrmReworked::About_Click);

  picnav_ = make<PictureBox>(*this, client(), "picnav");
  picnav_->Move(0, 0, 15360, 510);
  picnav_->setBackColor(Qt::black);
  picnav_->setAlignTop(true);
  picnav_->setEnabled(false);

  linCon_ = make<Line>(*this, picnav_->widget(), "linCon");
  linCon_->setBorderColor(Qt::white);
  linCon_->setBorderWidth(2);
  linCon_->setPoints(0, 240, 0, 240);

  // One row per button. slot is the address of the member pointer that the loop below fills, so a
  // new button needs its member, its row here and its place in toolButton().
  struct B {
    CommandButton** slot;
    const char* name;
    const char* caption;
    void (FrmReworked::*handler)();
  };
  const B buttons[] = {
      {&cmbSwitch_, "cmbSwitch", "Switch", &FrmReworked::switch_Click},
      {&cmbKey_, "cmbKey", "Key Board", &FrmReworked::KeyBoard_Click},
      {&cmbPad_, "cmbPad", "Sample Pad", &FrmReworked::SamplePad_Click},
      {&cmbTap_, "cmbTap", "Tap Pad", &FrmReworked::samplekeypad_Click},
      {&cmbProperties_, "cmbProperties", "Sample Properties", &FrmReworked::SampleProperties_Click},
      {&cmbModulate_, "cmbModulate", "Modulate", &FrmReworked::Modulate_Click},
      {&cmbFX_, "cmbFX", "FX", &FrmReworked::FX_Click},
      {&cmbCross_, "cmbCross", "Cross Fader", &FrmReworked::CrossFader_Click},
      {&cmbRecord_, "cmbRecord", "Record", &FrmReworked::Record_Click},
  };
  for (const B& b : buttons) {
    auto* c = make<CommandButton>(*this, picnav_->widget(), b.name);
    c->setCaption(b.caption);
    c->setGraphical(true);
    c->setBackColor(QColor(0xE0, 0xE0, 0xE0));
    // All nine sit at the left edge for now; Form_Load spreads them once it has the screen width.
    c->Move(0, 0, 975, 495);
    auto handler = b.handler;
    c->Click = [this, handler] { (this->*handler)(); };
    *b.slot = c;
  }
  // One type size for the whole bar: the largest, from 8 points down, at
  // which every caption shows in full on its button.
  const QString family = QApplication::font().family();
  // Tries 8, 7.5 and so on down to 5 points. If a caption is still cut off at 5, the loop ends and
  // the buttons keep that size.
  for (double points = 8; points >= 5; points -= 0.5) {
    bool all = true;
    for (const B& b : buttons) {
      (*b.slot)->setFont(family, points);
      // The font is set on every button, even after one has failed; the && only skips further
      // measuring. That way the bar never ends up with mixed sizes.
      all = all && (*b.slot)->captionFits();
    }
    if (all) break;
  }
}

// Maps 0..8 to the buttons from left to right. Form_Load places the buttons through this list, so
// its order decides where each one stands. A tenth button would also mean raising the limit of 8
// here and the 9 in Form_Load's loop.
CommandButton& FrmReworked::toolButton(int k) {
  CommandButton* order[] = {cmbSwitch_, cmbKey_, cmbPad_, cmbTap_, cmbProperties_,
                            cmbModulate_, cmbFX_, cmbCross_, cmbRecord_};
  // Checked before the array is indexed: -1 or 9 raises the subscript error instead of reading
  // outside it.
  if (k < 0 || k > 8) vb::raise(vb::errSubscript, "Thrummo", "Subscript out of range");
  ensureLoaded();
  return *order[k];
}

void FrmReworked::Form_Load() {
  p_.engine().SetupDirectSound(*this);
  tmrSoundWatch_ = std::make_unique<timers::IntervalTimer>();
  // The handler is set before the timer is enabled, so the first tick finds it. The tick goes
  // through the runtime's dispatch instead of calling tmrSoundWatch_Timer() directly.
  tmrSoundWatch_->onTimer = [this] { p_.rt.dispatch([this] { tmrSoundWatch_Timer(); }); };
  tmrSoundWatch_->setInterval(500);
  tmrSoundWatch_->setEnabled(true);
  // The main window becomes visible, maximised, with the Sample Dock.
  mainWindow()->showMaximized();
  p_.form<frmLoadSamples>().Show();
  const double screen = p_.rt.screenWidthTwips();
  linCon_->setX2(screen);
  // Centres the row: eight steps of 1250 plus one width of 975 make 10975, and half of that is
  // 5487.5. On a screen 15360 wide the first button starts at 2192.5 and the last ends at 13167.5,
  // leaving 2192.5 on both sides.
  const double left = screen / 2 - 5487.5;
  for (int k = 0; k < 9; ++k) toolButton(k).setLeft(float(left + 1250 * k));
}

void FrmReworked::SetupSound() {
  p_.engine().SetupDirectSound(*this);
  p_.engine().SetupCapture();
}

// An empty reason from the backend means that output has not stopped; it clears the flag, so the
// next stop is reported again. With the flag already set, the result is empty although sound is
// still stopped, so a caller can't take an empty string as proof that sound works.
QString FrmReworked::takeSoundStoppedNotice() {
  const std::string why = p_.backend().outputStopped();
  if (why.empty()) {
    soundStoppedTold_ = false;
    return {};
  }
  if (soundStoppedTold_) return {};
  soundStoppedTold_ = true;
  return QStringLiteral(
             "The sound device has stopped (%1), so nothing can be heard.\n\n"
             "To get sound back: wait until the sound server (PulseAudio or PipeWire) runs again or the device "
             "is connected again (setting sound up without it ends the program), then choose File > Properties "
             "and click \"OK\", and load the samples again with \"Done\" in File > Load Samples.")
      .arg(QString::fromStdString(why));
}

void FrmReworked::tmrSoundWatch_Timer() {
  // Clears the flag when sound is back, even if nobody asks for the notice. Otherwise a later stop
  // would find it still set and this timer would stay silent.
  if (soundStoppedTold_ && p_.backend().outputStopped().empty()) soundStoppedTold_ = false;
  if (soundStoppedTold_ || p_.backend().outputStopped().empty()) return;
  // A recording that the same loss cut short says it all in one box.
  if (p_.exists<frmRecord>() && p_.form<frmRecord>().CheckCaptureDevice()) return;
  // The flag is set inside this call, before the box opens, so a tick that comes while the box is
  // up and sound is still off returns early and opens no second one.
  const QString notice = takeSoundStoppedNotice();
  if (!notice.isEmpty()) p_.rt.MsgBox(notice, vbExclamation | vbOKOnly, QStringLiteral("Sound stopped..."));
}

void FrmReworked::Form_QueryUnload(int&, int) {
  // Closing never asks and never refuses: release sound, then end at once.
  p_.engine().ReleaseAll();
  p_.rt.End();
}

void FrmReworked::Exit_Click() {
  // Any answer but Yes returns here, before sound is released.
  if (p_.rt.MsgBox("Are you sure you want to go?", vbYesNo, QStringLiteral("Leaving So Soon?")) != vbYes)
    return;
  p_.engine().ReleaseAll();
  Unload();
}

void FrmReworked::Properties_Click() {
  auto& f = p_.form<frmProperties>();
  f.Show();
  f.setVisible(true);
}

void FrmReworked::LoadSamples_Click() {
  auto& f = p_.form<frmLoadSamples>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::KeySettings_Click() {
  auto& f = p_.form<frmSettings>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::switch_Click() { p_.form<frmSwitch>().Show(); }
void FrmReworked::Modulate_Click() {
  auto& f = p_.form<frmModulate>();
  f.Show();
  f.setVisible(true);
}
void FrmReworked::KeyBoard_Click() {
  auto& f = p_.form<frmKeyBoard>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::SamplePad_Click() {
  auto& f = p_.form<frmSamplePlay>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::samplekeypad_Click() {
  auto& f = p_.form<frmSampleKeyPad>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::SampleProperties_Click() {
  auto& f = p_.form<frmVar>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::FX_Click() {
  auto& f = p_.form<frmFX>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::CrossFader_Click() {
  auto& f = p_.form<frmCrossFade>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::Record_Click() {
  auto& f = p_.form<frmRecord>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::Help_Click() {
  auto& f = p_.form<frmHelp>();
  f.Show();
  f.SetFocus();
}
void FrmReworked::About_Click() {
  auto& f = p_.form<frmAbout>();
  f.Show();
  f.SetFocus();
}
