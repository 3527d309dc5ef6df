// The Keyboard: 31 keys of the computer keyboard, laid out as a piano of 18
// white and 13 black keys, retune one chosen sample.  Each key sets the
// sample's frequency bar in the Sample Properties window to the base
// frequency KeyBoardFreq plus the key's offset; with "Play as well" ticked
// every key press also starts the sample through the Sample Pad's trigger.
#pragma once

#include <QPixmap>
#include <array>
#include <cstdint>

#include "platform/forms/Controls.h"

class Program;
namespace sound {
class DirectSoundBuffer;
}

class frmKeyBoard : public forms::Form {
 public:
  explicit frmKeyBoard(Program& p);

  forms::PictureBox& Picture1() { return ctl(Picture1_); }
  forms::Shape& Shape1() { return ctl(Shape1_); }
  forms::Label& lblPrev(int i) { return ctl(lblPrev_, i); }
  forms::ComboBox& ComSampleKeyBoard() { return ctl(ComSampleKeyBoard_); }
  forms::CheckBox& chkPlay() { return ctl(chkPlay_); }
  forms::CommandButton& cmbSet() { return ctl(cmbSet_); }

  void cmbSet_Click();

  // A key of the keyboard: its label on the picture, its virtual-key code,
  // the offset in hertz it adds to the base frequency and whether it is one
  // of the picture's black keys.
  struct KeyPitch {
    const char* key;
    int code;
    int32_t offset;
    bool black;
  };
  // In the order KeyDown tests them, which is also their order from left to
  // right on the picture.
  static const std::array<KeyPitch, 31> KeyPitchTable;

  // The keyboard picture, 512 x 148 pixels, each key labelled with its key.
  static QPixmap keyboardPicture();

 protected:
  Design design() const override;
  void build() override;
  void Form_Load() override;
  void Form_KeyDown(int& KeyCode, int Shift) override;
  void Form_KeyPress(int& KeyAscii) override;
  void controlsDestroyed() override;

 private:
  // The index of the sample chosen in the list.
  int16_t chosenSample();
  // That sample's buffer, or none when the list names no buffer (a list left
  // from a larger bank, or a bank whose buffers were released).
  sound::DirectSoundBuffer* chosenBuffer(int16_t index);

  Program& p_;
  forms::PictureBox* Picture1_ = nullptr;
  forms::Shape* Shape1_ = nullptr;
  forms::ControlArray<forms::Label> lblPrev_;
  forms::ComboBox* ComSampleKeyBoard_ = nullptr;
  forms::CheckBox* chkPlay_ = nullptr;
  forms::CommandButton* cmbSet_ = nullptr;
};
