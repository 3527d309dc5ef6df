// The program's logo, drawn by the program itself: a 230 x 127 pixel,
// 24-bit colour picture shown by the start-up form and the About box.
#pragma once

#include <QPixmap>

QPixmap thrummoLogo();
