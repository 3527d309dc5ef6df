#include "shell/frmSplash.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "engine/Program.h"
#include "platform/files/Files.h"
#include "shell/FrmReworked.h"
#include "shell/Logo.h"

using namespace forms;

namespace {

const QString kDisclaimer = QStringLiteral(
    "Thrummo is free software, given as it is, without any warranty: you use it at your own risk. "
    "It plays sound through your sound card and can record what the card hears, so set your speakers "
    "and headphones to a safe volume before you start. Nobody who wrote or passed on Thrummo is liable "
    "for any harm to your hearing, your equipment or your files that comes from using it.\n\n"
    "Click \"I Agree\" to accept this and start Thrummo, or \"I Disagree\" to leave.");

constexpr int kBars = 8;
const double kBarWidths[kBars] = {1335, 975, 1155, 1455, 1155, 675, 1155, 1155};

// The integer part of r x span + base, r a draw of the program-wide generator.
int draw(Runtime& rt, double span, double base) { return int(double(rt.Rnd()) * span + base); }

// Opens a file under a free number, hands the number to use, and closes it
// again whatever happens.
template <class Use>
void withFile(files::FileTable& f, const QString& path, files::Mode mode, Use use) {
  const int n = f.FreeFile();
  f.Open(path, mode, n);
  struct Closer {
    files::FileTable& f;
    int n;
    ~Closer() {
      if (f.isOpen(n)) f.Close(n);
    }
  } closer{f, n};
  use(n);
}

}  // namespace

frmSplash::frmSplash(Program& p) : Form(p.rt, "frmSplash", WindowKind::TopLevel), p_(p) {}

QString frmSplash::SetFilePath() { return files::inProgramFolder(QStringLiteral("set.dat")); }

Form::Design frmSplash::design() const {
  Design d;
  d.clientWidth = 6045;
  d.clientHeight = 2880;
  d.border = BorderStyle::None;
  d.controlBox = false;
  d.caption = false;
  d.backColor = Qt::black;
  return d;
}

void frmSplash::build() {
  // White fore colour on the window; its labels draw their own colours.
  QPalette pal = client()->palette();
  pal.setColor(QPalette::WindowText, Qt::white);
  client()->setPalette(pal);
  // A size at which the one-line captions fit their labels.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(8);
  client()->setFont(font);

  logoPic_ = make<PictureBox>(*this, client(), "logoPic");
  logoPic_->setBorder(false);
  logoPic_->Move(0, -45, 3450, 1905);
  logoPic_->setAutoSize(true);
  logoPic_->setPicture(thrummoLogo());
  logoPic_->setVisible(false);

  for (int i = 0; i < kBars; ++i) {
    auto* bar = make<Label>(*this, client(), "lblVol");
    bar->Move(-60, 1860 + 180 * i, kBarWidths[i], 135);
    bar->setBackColor(QColor(0, 255, 0));
    bar->setVisible(false);
    lblVol_.push_back(bar);
  }

  lblRelease_ = make<Label>(*this, client(), "lblRelease");
  lblRelease_->setCaption("Public Release 1.4");
  lblRelease_->Move(1800, 1920, 1575, 255);
  lblRelease_->setBackColor(Qt::black);
  lblRelease_->setForeColor(Qt::white);
  lblRelease_->setAlignment(vbRightJustify);
  lblRelease_->setVisible(false);

  Label2_ = make<Label>(*this, client(), "Label2");
  Label2_->setCaption("Disclaimer");
  Label2_->Move(60, 60, 5955, 195);
  Label2_->setBackColor(Qt::white);
  Label2_->setForeColor(Qt::black);
  Label2_->setAlignment(vbCenter);

  Label1_ = make<Label>(*this, client(), "Label1");
  Label1_->setCaption(kDisclaimer);
  Label1_->Move(60, 300, 5955, 1995);
  Label1_->setBackColor(Qt::white);
  Label1_->setForeColor(Qt::black);
  Label1_->setWordWrap(true);

  // Graphical buttons, so that their white background shows.
  auto button = [this](const char* name, const char* caption, double left, void (frmSplash::*handler)()) {
    auto* b = make<CommandButton>(*this, client(), name);
    b->setCaption(caption);
    b->Move(left, 2400, 1335, 435);
    b->setBackColor(Qt::white);
    b->setGraphical(true);
    b->Click = [this, handler] { (this->*handler)(); };
    return b;
  };
  Command1_ = button("Command1", "I Agree", 3240, &frmSplash::Command1_Click);
  Command2_ = button("Command2", "I Disagree", 4680, &frmSplash::Command2_Click);

  fancytimer_ = make<Timer>(*this, client(), "fancytimer");
  fancytimer_->onTimer = [this] { fancytimer_Timer(); };
  fancytimer_->setInterval(1);
  fancytimer_->setTimerEnabled(true);
}

void frmSplash::controlsDestroyed() { lblVol_.clear(); }

void frmSplash::readSetFile() {
  const QString path = SetFilePath();
  files::FileTable& f = p_.files;
  // Opening for appending creates a missing file and leaves an existing one
  // as it is.  A file that cannot be opened or read leaves Agreed as it is,
  // so the disclaimer shows.
  try {
    withFile(f, path, files::Mode::Append, [](int) {});
  } catch (const vb::RuntimeError&) {
  }
  try {
    withFile(f, path, files::Mode::Input, [&](int n) {
      while (!f.Eof(n)) {
        const QString item = f.InputItem(n);
        // A line that is not a whole number in the 16-bit range changes nothing.
        bool ok = false;
        const short value = item.toShort(&ok, 10);
        if (ok) Agreed = value;
      }
    });
  } catch (const vb::RuntimeError&) {
  }
}

void frmSplash::Form_Load() {
  readSetFile();
  if (Agreed != 0) {
    Label1_->setVisible(false);
    Label2_->setVisible(false);
    Command1_->setCaption("Lets Go");
    Command1_->setLeft(2050);
    Command1_->setTop(2820);
    setWidth(3450);
    setHeight(3350);
    Command2_->setVisible(false);
    setBackColor(Qt::black);
    logoPic_->setVisible(true);
    lblRelease_->setVisible(true);
    Animate = -1;
    for (int i = 0; i < kBars; ++i) lblVol_(i).setVisible(true);
  }
  centreOnScreen();
}

void frmSplash::centreOnScreen() {
  QWidget* w = window();
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!w || !screen) return;
  const QRect s = screen->geometry();
  w->move(s.x() + (s.width() - w->width()) / 2, s.y() + (s.height() - w->height()) / 2);
}

void frmSplash::fancytimer_Timer() {
  if (!Animate) return;
  Runtime& rt = p_.rt;
  for (int i = 0; i < kBars; ++i) {
    Label& bar = lblVol_(i);
    const int d = draw(rt, 10, 1);
    const double w = bar.Width();
    if (w > 50) {
      const int s = draw(rt, 50, 1);
      bar.setWidth(d <= 6 ? w - s : w + s);
    } else {
      bar.setWidth(draw(rt, 1500, 1));
    }
  }
}

void frmSplash::Command1_Click() {
  if (Agreed == 0) {
    Agreed = 1;
    // A set.dat that cannot be written keeps what it holds; the program goes
    // on, and the next start shows the disclaimer again.
    // A last line without its line end is ended first, so that "1" stands on
    // a line of its own and is the last value read.
    try {
      const bool ended = files::endsWithLineEnd(SetFilePath());
      withFile(p_.files, SetFilePath(), files::Mode::Append, [&](int n) {
        if (!ended) p_.files.PrintLine(n, QString());
        p_.files.PrintLine(n, QStringLiteral("1"));
      });
    } catch (const vb::RuntimeError&) {
    }
  }
  // The main window's Load sets sound up and brings it up with the Sample
  // Dock while this window is still on the screen.
  p_.form<FrmReworked>().Load();
  Unload();
}

void frmSplash::Command2_Click() { p_.rt.End(); }
