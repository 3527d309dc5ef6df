// The row of eight labels under the Tap Pad and the Keyboard that echoes the
// last eight typed characters, oldest at 0, newest at 7.
#pragma once

#include <QString>

#include "platform/forms/Controls.h"

namespace tools {

// Builds the row's labels on the window, 315 x 255 twips each, centred text,
// empty.
inline void buildEchoRow(forms::Form& form, forms::ControlArray<forms::Label>& row, const double (&lefts)[8],
                         double top, const QColor& back, const QColor& fore) {
  for (double left : lefts) {
    auto* l = forms::make<forms::Label>(form, form.client(), "lblPrev");
    l->setAlignment(forms::vbCenter);
    l->setBackColor(back);
    l->setForeColor(fore);
    l->Move(left, top, 315, 255);
    row.push_back(l);
  }
}

// Moves every character one place to the left and puts the typed one last.
template <class Element>
void echo(Element&& element, const QString& typed) {
  for (int k = 0; k < 7; ++k) element(k).setCaption(element(k + 1).Caption());
  element(7).setCaption(typed);
}

}  // namespace tools
