#include "tools/frmSettings.h"

#include <QFont>
#include <QLabel>

#include "engine/DXMoudule.h"
#include "engine/Program.h"

using namespace forms;

namespace {
// Four columns of four slots, samples 1 to 4 down the first column.
constexpr double kRowTops[4] = {180, 540, 900, 1260};
constexpr double kColumnLefts[4] = {120, 1200, 2280, 3600};
double labelLeft(int i) { return i == 8 ? 2400 : kColumnLefts[i / 4]; }

// "N = text": the slot's number without a leading blank.
QString slotCaption(int i, const QString& text) { return QString::number(i + 1) + " = " + text; }
}  // namespace

frmSettings::frmSettings(Program& p) : Form(p.rt, "frmSettings"), p_(p) {}

Form::Design frmSettings::design() const {
  Design d;
  d.clientWidth = 4800;
  d.clientHeight = 1710;
  d.border = BorderStyle::FixedSingle;
  d.backColor = Qt::black;
  d.title = QStringLiteral("Key Associations");
  return d;
}

void frmSettings::build() {
  for (int i = 0; i < 16; ++i) {
    auto* l = make<Label>(*this, client(), "lblSample");
    l->setFont("Courier New", 12);
    // Where Courier New is not installed, the nearest monospace font.
    QFont f = l->widget()->font();
    f.setStyleHint(QFont::TypeWriter);
    l->widget()->setFont(f);
    l->setBackColor(Qt::black);
    l->setForeColor(Qt::white);
    l->Move(labelLeft(i), kRowTops[i % 4], 0, 0);
    l->setAutoSize(true);
    l->setCaption(QString::number(i + 1) + " =");
    l->Click = [this, i] { lblSample_Click(i); };
    lblSample_.push_back(l);
  }
}

void frmSettings::controlsDestroyed() { lblSample_.clear(); }

void frmSettings::Form_Load() {
  const DXMoudule& e = p_.engine();
  for (int i = 0; i < 16; ++i) lblSample(i).setEnabled(true);
  for (int i = 0; i < 16; ++i)
    if (!e.SampleKeys[size_t(i)].isEmpty()) lblSample(i).setCaption(slotCaption(i, e.SampleKeys[size_t(i)]));
  // The slots of the bank of this moment; a later bank does not update them.
  if (e.LastSample < 15)
    for (int i = e.LastSample + 1; i < 16; ++i) lblSample(i).setEnabled(false);
}

void frmSettings::lblSample_Click(int Index) {
  // Stored as typed: any length, any case, also a text another slot holds;
  // Cancel gives the empty text, which removes the association.
  const QString text =
      p_.rt.InputBox("Press a key to be associated with sample " + QString::number(Index + 1),
                     QStringLiteral("Key Associations"), QString())
          .value_or(QString());
  lblSample(Index).setCaption(slotCaption(Index, text));
  p_.engine().SampleKeys[size_t(Index)] = text;
}
