// The About box: the logo, a few words on the program, and credits.
#pragma once

#include "platform/forms/Controls.h"

// Declares a form whose controls are reached through accessors that pass the private pointers to
// ctl(). The pointers start as null and build() fills them, so they are of use only after the form
// has been built; design() supplies the window's size, colour and title.
class Program;

class frmAbout : public forms::Form {
 public:
  explicit frmAbout(Program& p);

  forms::Frame& fraTop() { return ctl(fraTop_); }
  forms::PictureBox& Picture1() { return ctl(Picture1_); }
  forms::Label& Label1() { return ctl(Label1_); }
  forms::Label& Label2() { return ctl(Label2_); }
  forms::Label& Label3() { return ctl(Label3_); }
  forms::Label& Label4() { return ctl(Label4_); }
  forms::Label& Label5() { return ctl(Label5_); }
  forms::Label& Label6() { return ctl(Label6_); }
  forms::Label& Label7() { return ctl(Label7_); }
  forms::Label& Label8() { return ctl(Label8_); }
  forms::TextBox& Text1() { return ctl(Text1_); }
  forms::TextBox& Text2() { return ctl(Text2_); }
  forms::CommandButton& cmbDone() { return ctl(cmbDone_); }

  void cmbDone_Click();

 protected:
  Design design() const override;
  void build() override;

 private:
  // Raw pointers: the class declares no destructor of its own and deletes none of them.
  forms::Frame* fraTop_ = nullptr;
  forms::PictureBox* Picture1_ = nullptr;
  forms::Label *Label1_ = nullptr, *Label2_ = nullptr, *Label3_ = nullptr, *Label4_ = nullptr,
               *Label5_ = nullptr, *Label6_ = nullptr, *Label7_ = nullptr, *Label8_ = nullptr;
  forms::TextBox *Text1_ = nullptr, *Text2_ = nullptr;
  forms::CommandButton* cmbDone_ = nullptr;
};
