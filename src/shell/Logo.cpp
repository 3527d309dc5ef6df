/*
 * Paints the logo into an off-screen 24-bit image and returns it as a pixmap, drawn anew on each
 * call. The pads and the text have fixed pixel positions, so a change of kWidth moves only the
 * wave and the line through it.
 */
#include "shell/Logo.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
constexpr int kWidth = 230;
constexpr int kHeight = 127;
}  // namespace

QPixmap thrummoLogo() {
  QImage img(kWidth, kHeight, QImage::Format_RGB888);
  img.fill(Qt::black);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // A pad of sixteen buttons on the left, some of them lit.
  const bool lit[16] = {true, false, false, true, false, true, false, false,
                        true, false, true, false, false, false, true, true};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      const QRectF pad(10 + 17 * c, 14 + 17 * r, 14, 14);
      p.setPen(QColor(0x60, 0x60, 0x60));
      p.setBrush(lit[r * 4 + c] ? QColor(0, 0xFF, 0) : QColor(0xE0, 0xE0, 0xE0));
      p.drawRoundedRect(pad, 2, 2);
    }

  // The name beside it.
  const QString name = QStringLiteral("Thrummo");
  const QRectF nameBox(82, 12, 142, 44);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setBold(true);
  // Takes the first size from 30 pixels down at which the name fits the 142 pixel box; if none
  // does, 11 is kept.
  for (int px = 30; px > 10; --px) {
    f.setPixelSize(px);
    if (QFontMetrics(f).horizontalAdvance(name) <= nameBox.width()) break;
  }
  p.setFont(f);
  QLinearGradient g(0, 18, 0, 50);
  g.setColorAt(0, Qt::white);
  g.setColorAt(1, QColor(0xB0, 0xB0, 0xB0));
  p.setPen(QPen(QBrush(g), 1));
  p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
  QFont small(QStringLiteral("DejaVu Sans"));
  small.setPixelSize(10);
  p.setFont(small);
  p.setPen(QColor(0, 0xC0, 0));
  p.drawText(QRectF(84, 52, 146, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("live sample player"));

  // A decaying drum hit drawn as a wave along the bottom.
  QPainterPath wave;
  const double baseY = 100;
  wave.moveTo(8, baseY);
  for (int x = 8; x <= kWidth - 8; ++x) {
    const double t = (x - 8) / double(kWidth - 16);
    // Runs from 0 up to 1 four times across the picture, one drum hit every 53.5 pixels. The swing
    // starts at 18 and has shrunk to about 0.12 (18 times e to the -5) just before the next hit,
    // so the wave stays between 82 and 118, under the pads, which end at 79.
    const double hit = std::fmod(t * 4, 1.0);
    const double amp = 18 * std::exp(-hit * 5);
    wave.lineTo(x, baseY - amp * std::sin(hit * 60));
  }
  p.setPen(QPen(QColor(0, 0xFF, 0), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawPath(wave);
  p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
  p.drawLine(QPointF(8, baseY), QPointF(kWidth - 8, baseY));
  p.end();
  return QPixmap::fromImage(img);
}
