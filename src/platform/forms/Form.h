// A window of the program.
//
// One default instance per window class lives from its first use until the
// program ends, and so do its member variables.  Its controls live from its
// Load until the user closes it; referring to a control of a window that is not
// loaded loads it first (the Load runs to its end before the reference
// completes).  Showing a window loads it if needed and shows it non-modal.
// Closing it by its close box runs QueryUnload and Unload and destroys the
// controls; the next use loads it again.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <memory>
#include <vector>

#include "platform/forms/Runtime.h"

class QWidget;
class QMdiSubWindow;
class QMainWindow;
class QMenuBar;

namespace forms {

class Control;

enum class WindowKind { MdiChild, TopLevel, MdiParent };
enum class BorderStyle { None, FixedSingle, Sizable };
// Unload modes handed to QueryUnload.
enum UnloadMode : int { vbFormControlMenu = 0, vbFormCode = 1, vbAppWindows = 2 };

class Form {
 public:
  Form(Runtime& rt, QString name, WindowKind kind = WindowKind::MdiChild);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  Runtime& runtime() const { return rt_; }
  const QString& name() const { return name_; }

  // ---- lifecycle ----
  bool isLoaded() const { return loaded_; }
  // Loads the window if it is not loaded: builds the controls, then runs Load.
  void Load();
  // Loads if needed and shows the window non-modal.
  void Show();
  // Gives the window the keyboard focus (and brings it to the front).
  void SetFocus();
  void Hide();
  // As if closed from code: QueryUnload, Unload, controls destroyed.
  void Unload();
  // As if the user pressed the close box (returns false when refused).
  bool userClose();

  // ---- properties (loading the window when they need its controls) ----
  bool Visible();
  void setVisible(bool v);
  bool Enabled();
  void setEnabled(bool on);
  QString Caption();
  void setCaption(const QString& c);
  // Outer size in twips (caption bar and borders included) and client size.
  double Width();
  double Height();
  void setWidth(double twips);
  void setHeight(double twips);
  double ScaleWidth();
  double ScaleHeight();
  double Left();
  double Top();
  void setLeft(double twips);
  void setTop(double twips);
  void setBackColor(const QColor& c);
  QColor BackColor();
  bool KeyPreview = false;
  bool isActive() const;

  // ---- the Qt side ----
  QWidget* window() const;  // outer window (subwindow, top-level or main window)
  QWidget* client() const;  // where the controls live
  QMdiSubWindow* subWindow() const { return sub_; }
  QMainWindow* mainWindow() const { return main_; }

  // Called by the runtime's key routing and the window's Qt events.
  void raiseKeyDown(int& keyCode, int shift);
  void raiseKeyUp(int& keyCode, int shift);
  void raiseKeyPress(int& keyAscii);
  void raiseActivate();
  void raiseResize();
  bool handlesKeys() const { return KeyPreview; }

  // Controls register here as the window builds them.
  void adopt(Control* c);
  // Makes sure the window is loaded (used by every control accessor).
  void ensureLoaded() {
    if (!loaded_) Load();
  }
  // A control accessor: loads the window first, then reads the member (taken
  // by reference, so that it is read after the Load has built it).
  template <class T>
  T& ctl(T* const& control) {
    ensureLoaded();
    return *control;
  }
  // An element of a control array, after loading the window.
  template <class Array>
  auto& ctl(const Array& array, int index) {
    ensureLoaded();
    return array(index);
  }

 protected:
  // Design of the window: size in twips of the client area, borders, boxes.
  struct Design {
    double clientWidth = 4800;
    double clientHeight = 3600;
    BorderStyle border = BorderStyle::FixedSingle;
    bool controlBox = true;
    bool minButton = false;
    bool maxButton = false;
    bool caption = true;
    QColor backColor = QColor(0xF0, 0xF0, 0xF0);
    QString title;
  };
  virtual Design design() const = 0;
  // Creates the controls on client() (runs before Load).
  virtual void build() = 0;
  // The window's events.
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_QueryUnload(int& /*cancel*/, int /*unloadMode*/) {}
  virtual void Form_Unload(int& /*cancel*/) {}
  virtual void Form_Resize() {}
  virtual void Form_KeyDown(int& /*keyCode*/, int /*shift*/) {}
  virtual void Form_KeyUp(int& /*keyCode*/, int /*shift*/) {}
  // keyAscii: the typed character's Unicode code point; setting it to 0
  // keeps the key from the control that has the focus.
  virtual void Form_KeyPress(int& /*keyAscii*/) {}
  // After the controls are destroyed.
  virtual void controlsDestroyed() {}
  // The main window's menu bar (MdiParent only).
  QMenuBar* menuBar() const;

  // Twips the caption bar and borders take, outer minus client size.
  double frameWidthTwips() const;
  double frameHeightTwips() const;

 private:
  void createWindow();
  void destroyControls();
  bool runUnload(int mode);

  Runtime& rt_;
  QString name_;
  WindowKind kind_;
  Design design_;
  bool loaded_ = false;
  bool loading_ = false;
  QPointer<QWidget> top_;
  QPointer<QWidget> client_;
  QMdiSubWindow* sub_ = nullptr;
  QMainWindow* main_ = nullptr;
  std::vector<std::unique_ptr<Control>> controls_;
  std::unique_ptr<QObject> filter_;
  double left_ = 0, top_twips_ = 0;
};

}  // namespace forms
