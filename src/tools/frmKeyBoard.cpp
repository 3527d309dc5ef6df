#include "tools/frmKeyBoard.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"
#include "samples/frmSamplePlay.h"
#include "samples/frmVar.h"
#include "tools/EchoRow.h"

using namespace forms;

// Offsets are added to the base, not applied as ratios; entry k and entry
// 32 - k have opposite offsets.  The table keeps its uneven places: the 5 key
// lies below T, the 7 key below U, and S to X and M to K are 1750 Hz steps.
// The comma key (188) is the black key that the picture labels ";".
const std::array<frmKeyBoard::KeyPitch, 31> frmKeyBoard::KeyPitchTable = {{
    {"A", 65, -14500, false}, {"Z", 90, -13750, true}, {"S", 83, -13000, false},
    {"X", 88, -11250, true}, {"D", 68, -10500, false}, {"C", 67, -9750, true},
    {"F", 70, -9000, false}, {"Q", 81, -7500, false}, {"2", 50, -6750, true},
    {"W", 87, -6000, false}, {"3", 51, -5250, true}, {"E", 69, -4500, false},
    {"R", 82, -3000, false}, {"5", 53, -750, true}, {"T", 84, -1500, false},
    {"6", 54, 0, true}, {"Y", 89, 1500, false}, {"7", 55, 750, true},
    {"U", 85, 3000, false}, {"I", 73, 4500, false}, {"9", 57, 5250, true},
    {"O", 79, 6000, false}, {"0", 48, 6750, true}, {"P", 80, 7500, false},
    {"H", 72, 9000, false}, {"N", 78, 9750, true}, {"J", 74, 10500, false},
    {"M", 77, 11250, true}, {"K", 75, 13000, false}, {";", 188, 13750, true},
    {"L", 76, 14500, false},
}};

namespace {
const QString kOutOfRange = QStringLiteral(
    "You are trying to play a frequency out of range. Samples for use with the keyboard are best at either "
    "22000 or 44000.");

constexpr double kEchoLefts[8] = {2205, 2625, 3045, 3480, 3900, 4320, 4740, 5160};

// The picture: 18 white keys 28 pixels apart; a black key 21 pixels wide and
// 73 tall stands on the line between two white keys.
constexpr int kPictureWidth = 512, kPictureHeight = 148;
constexpr int kWhiteKeys = 18, kWhitePitch = 28;
constexpr int kFirstWhite = (kPictureWidth - kWhiteKeys * kWhitePitch) / 2;
constexpr int kBlackWidth = 21, kBlackHeight = 73, kBlackTop = 3;
constexpr int kWhiteTop = 2, kWhiteBottom = kPictureHeight - 3;
}  // namespace

QPixmap frmKeyBoard::keyboardPicture() {
  QImage image(kPictureWidth, kPictureHeight, QImage::Format_RGB888);
  image.fill(Qt::black);
  QPainter p(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(12);
  font.setBold(true);
  p.setFont(font);

  const QColor grey(191, 184, 191), highlight(228, 224, 228), shade(140, 134, 140);
  int white = 0;
  std::vector<int> blackAfter;  // the white key each black key follows
  std::vector<const char*> whiteLabels, blackLabels;
  for (const KeyPitch& k : KeyPitchTable) {
    // In table order a black key comes between the two white keys it parts.
    if (k.black) {
      blackAfter.push_back(white - 1);
      blackLabels.push_back(k.key);
    } else {
      whiteLabels.push_back(k.key);
      ++white;
    }
  }
  for (int i = 0; i < kWhiteKeys; ++i) {
    const int x = kFirstWhite + kWhitePitch * i + 1;  // a black line parts the keys
    const int w = kWhitePitch - 1, h = kWhiteBottom - kWhiteTop;
    p.fillRect(x, kWhiteTop, w, h, grey);
    p.fillRect(x, kWhiteTop, 2, h, highlight);
    p.fillRect(x, kWhiteTop, w, 2, highlight);
    p.fillRect(x + w - 3, kWhiteTop, 3, h, shade);
    p.setPen(Qt::black);
    p.drawText(QRect(x, kWhiteBottom - 24, w - 2, 20), Qt::AlignCenter, whiteLabels[size_t(i)]);
  }
  for (size_t b = 0; b < blackAfter.size(); ++b) {
    const int edge = kFirstWhite + kWhitePitch * (blackAfter[b] + 1);
    const int x = edge - kBlackWidth / 2;
    p.fillRect(x, kBlackTop, kBlackWidth, kBlackHeight, Qt::black);
    p.fillRect(x + 2, kBlackTop, kBlackWidth - 4, kBlackHeight - 3, QColor(24, 24, 24));
    p.setPen(Qt::white);
    p.drawText(QRect(x, kBlackTop + kBlackHeight - 24, kBlackWidth, 20), Qt::AlignCenter, blackLabels[b]);
  }
  p.end();
  return QPixmap::fromImage(image);
}

frmKeyBoard::frmKeyBoard(Program& p) : Form(p.rt, "frmKeyBoard"), p_(p) {}

Form::Design frmKeyBoard::design() const {
  Design d;
  d.clientWidth = 7710;
  d.clientHeight = 3210;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::white;
  d.title = QStringLiteral("Keyboard");
  return d;
}

void frmKeyBoard::build() {
  Picture1_ = make<PictureBox>(*this, client(), "Picture1");
  Picture1_->setBorder(false);
  Picture1_->Move(0, 0, 7695, 2235);
  Picture1_->setPicture(keyboardPicture());

  Shape1_ = make<Shape>(*this, client(), "Shape1");
  Shape1_->setBorderColor(Qt::black);
  Shape1_->Move(2160, 2340, 3375, 375);
  tools::buildEchoRow(*this, lblPrev_, kEchoLefts, 2400, Qt::white, Qt::black);

  ComSampleKeyBoard_ = make<ComboBox>(*this, client(), "ComSampleKeyBoard", ComboBox::DropdownList);
  ComSampleKeyBoard_->Move(2198, 2820, 615, 315);

  chkPlay_ = make<CheckBox>(*this, client(), "chkPlay");
  chkPlay_->setCaption("Play as well");
  chkPlay_->setFont("Arial", 8);  // a narrow sans, so that the caption fits the box
  chkPlay_->setBackColor(Qt::white);
  chkPlay_->setForeColor(Qt::black);
  chkPlay_->Move(2918, 2820, 1155, 315);

  cmbSet_ = make<CommandButton>(*this, client(), "cmbSet");
  cmbSet_->setCaption("Set Frequency");
  cmbSet_->Move(4178, 2820, 1335, 315);
  cmbSet_->Click = [this] { cmbSet_Click(); };
}

void frmKeyBoard::controlsDestroyed() {
  lblPrev_.clear();
  Picture1_ = nullptr;
  Shape1_ = nullptr;
  ComSampleKeyBoard_ = nullptr;
  chkPlay_ = nullptr;
  cmbSet_ = nullptr;
}

void frmKeyBoard::Form_Load() {
  KeyPreview = true;
  // The samples of the bank of this moment; a later bank does not update them.
  ComSampleKeyBoard().Clear();
  for (int i = 0; i <= p_.engine().LastSample; ++i) ComSampleKeyBoard().AddItem(QString::number(i + 1));
  ComSampleKeyBoard().setText("1");
}

int16_t frmKeyBoard::chosenSample() { return vb::CInt(vb::CDbl(ComSampleKeyBoard().Text()) - 1); }

sound::DirectSoundBuffer* frmKeyBoard::chosenBuffer(int16_t index) {
  try {
    return &p_.engine().DSBuffer(index);
  } catch (const vb::RuntimeError&) {
    return nullptr;
  }
}

void frmKeyBoard::Form_KeyDown(int& KeyCode, int /*Shift*/) {
  // The window keeps the focus it has: a control in it that has the focus
  // still receives the key afterwards.
  if (!isActive()) SetFocus();
  DXMoudule& e = p_.engine();
  const int16_t index = chosenSample();
  sound::DirectSoundBuffer* buffer = chosenBuffer(index);
  if (!buffer) return;  // the list names no sample of the current bank
  // The first key of any kind takes the base from the sample as it plays now.
  if (e.KeyBoardFreq == 0) e.KeyBoardFreq = buffer->GetFrequency();
  try {
    for (const KeyPitch& k : KeyPitchTable) {
      if (k.code != KeyCode) continue;
      // Referring to the bar loads the Sample Properties window first, whose
      // Load rounds every frequency to a multiple of 10 Hz.
      ScrollBar& bar = p_.form<frmVar>().hscFre(index);
      const int32_t hz = vb::addLong(e.KeyBoardFreq, k.offset);
      bar.setValue(vb::CInt(hz / 10.0));  // refused outside 10..10000
      break;
    }
    if (chkPlay().Value() == vbChecked) p_.form<frmSamplePlay>().cmbSample_Click(index);
  } catch (const vb::RuntimeError&) {
    // Nothing of this key applies: no sound, bar and base as they were.
    p_.rt.MsgBox(kOutOfRange, vbOKOnly);
  }
}

void frmKeyBoard::Form_KeyPress(int& KeyAscii) {
  const char32_t code = char32_t(KeyAscii);
  tools::echo([this](int k) -> Label& { return lblPrev(k); }, QString::fromUcs4(&code, 1));
}

void frmKeyBoard::cmbSet_Click() {
  // The base becomes what the sample plays at now: after keys the last key's
  // pitch, after a modulated play the varied frequency.
  if (sound::DirectSoundBuffer* buffer = chosenBuffer(chosenSample()))
    p_.engine().KeyBoardFreq = buffer->GetFrequency();
}
