// The controls of a window, with the event contract the windows rely on:
// setting a value from code raises the control's Click or Change event at once,
// nested inside the code that set it, and nothing when the value is unchanged;
// a scroll bar refuses a value outside Min..Max with error 380 and keeps its
// value.  User actions raise the same events through the runtime's event
// boundary.  Positions and sizes are in twips.
#pragma once

#include <QColor>
#include <QObject>
#include <QPixmap>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "platform/RuntimeError.h"
#include "platform/forms/Form.h"
#include "platform/timers/Timers.h"

class QWidget;
class QPushButton;
class QAbstractButton;
class QCheckBox;
class QFontMetrics;
class QLabel;
class QComboBox;
class QScrollBar;
class QFrame;
class QLineEdit;
class QAction;
class QMenu;

namespace forms {

enum Alignment : int { vbLeftJustify = 0, vbRightJustify = 1, vbCenter = 2 };
// Check box values.
enum CheckValue : int { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

class Control {
 public:
  Control(Form& form, QWidget* widget, QString name);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  Form& form() const { return form_; }
  QWidget* widget() const { return widget_; }
  const QString& name() const { return name_; }
  int Index = -1;  // index within a control array, -1 for none

  double Left() const { return left_; }
  double Top() const { return top_; }
  double Width() const { return width_; }
  double Height() const { return height_; }
  void setLeft(double twips);
  void setTop(double twips);
  void setWidth(double twips);
  void setHeight(double twips);
  void Move(double left, double top, double width, double height);

  bool Enabled() const;
  void setEnabled(bool on);
  // The control's own visibility (a control on a hidden window is still Visible).
  bool Visible() const;
  void setVisible(bool v);
  void setBackColor(const QColor& c);
  QColor BackColor() const { return back_; }
  void setForeColor(const QColor& c);
  QColor ForeColor() const { return fore_; }
  void setFont(const QString& family, double points, bool bold = false);
  bool FontBold() const;
  void setFontBold(bool bold);
  // True when a user could act on it: enabled along with its window and containers.
  bool reachable() const;

  std::function<void(int button, int shift, double x, double y)> MouseMove;

 protected:
  // Runs a user event's handler through the runtime's event boundary.
  void userEvent(const std::function<void()>& handler) const;
  void applyGeometry();
  virtual void applyColors();
  QObject* context() { return &ctx_; }

  Form& form_;
  QPointer<QWidget> widget_;
  QString name_;
  double left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  QColor back_, fore_;
  bool hasBack_ = false, hasFore_ = false;
  QObject ctx_;  // connections die with the control

 private:
  std::unique_ptr<QObject> mouseFilter_;
  friend class MouseFilter;
};

// Command button (also graphical: a button that shows its back colour).  A
// graphical button breaks a caption too wide for it onto further lines, at the
// blanks between words.
class CommandButton : public Control {
 public:
  CommandButton(Form& form, QWidget* parent, QString name);
  QString Caption() const;
  void setCaption(const QString& c);
  void setGraphical(bool g);
  // The caption's lines as the button shows them.
  QStringList captionLines() const;
  // Whether every line fits inside the button's frame, across and down.
  bool captionFits() const;
  std::function<void()> Click;
  // A user's click: nothing when the button cannot be reached.
  void click();

 protected:
  void applyColors() override;

 private:
  QPushButton* button() const;
  bool graphical_ = false;
};

// Lays text out in lines no wider than width where it can: words go on a line
// while they fit; a word wider than width alone takes a line of its own.
QStringList wrapAtBlanks(const QString& text, const QFontMetrics& metrics, int width);

// Check box, or a toggle button in graphical style.  Value 0 unticked, 1 ticked.
class CheckBox : public Control {
 public:
  CheckBox(Form& form, QWidget* parent, QString name, bool graphical = false);
  int Value() const { return value_; }
  // Raises Click at once when the value changes; invalid values raise 380.
  void setValue(int v);
  QString Caption() const;
  void setCaption(const QString& c);
  std::function<void()> Click;
  // A user's click: toggles and raises Click.
  void click();

 protected:
  void applyColors() override;

 private:
  QAbstractButton* button() const;
  int value_ = 0;
  bool graphical_;
  bool settingFromCode_ = false;
};

class Label : public Control {
 public:
  Label(Form& form, QWidget* parent, QString name);
  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  void setAlignment(int a);
  int Alignment() const { return alignment_; }
  void setWordWrap(bool w);
  // A transparent label shows its container's background.
  void setTransparent(bool t);
  // A label that sizes itself to its caption (set its font first).
  void setAutoSize(bool a);
  bool AutoSize() const { return autoSize_; }
  // Raised by a click on the label; a label's mouse events do not reach its
  // container.
  std::function<void()> Click;
  // A user's click: nothing when the label cannot be reached (disabled).
  void click();

 protected:
  void applyColors() override;

 private:
  QLabel* label() const;
  void fitCaption();
  QString caption_;
  int alignment_ = vbLeftJustify;
  bool transparent_ = false;
  bool autoSize_ = false;
};

// Combo box: a drop-down list (the user picks, cannot type) or an editable one.
class ComboBox : public Control {
 public:
  enum Style { DropdownCombo = 0, DropdownList = 2 };
  ComboBox(Form& form, QWidget* parent, QString name, Style style);
  void AddItem(const QString& item);
  void Clear();
  int ListCount() const;
  QString List(int i) const;
  // -1 for none.  A position beyond the list raises error 380.  Changing it
  // raises Click at once.
  int ListIndex() const;
  void setListIndex(int i);
  // The shown text (an editable combo's typed text).
  QString Text() const;
  void setText(const QString& t);
  std::function<void()> Click;
  std::function<void()> Change;
  // A user's pick of an entry, or typing in an editable combo.
  void userSelect(int i);
  void userType(const QString& text);

 private:
  QComboBox* combo() const;
  Style style_;
  bool settingFromCode_ = false;
};

// Horizontal or vertical scroll bar.  Min may be greater than Max (a bar that
// runs 0 at the top to -5 at the bottom).  Values apply when committed: an arrow
// or track click at once, a dragged thumb on release.
class ScrollBar : public Control {
 public:
  enum Orientation { Horizontal, Vertical };
  ScrollBar(Form& form, QWidget* parent, QString name, Orientation o);
  int Value() const { return value_; }
  // Raises Change at once when the value changes; outside Min..Max raises 380.
  void setValue(int v);
  int Min() const { return min_; }
  int Max() const { return max_; }
  // Changing the range moves a value left outside it (raising Change).
  void setMin(int v);
  void setMax(int v);
  void setRange(int min, int max);
  int SmallChange() const { return small_; }
  int LargeChange() const { return large_; }
  void setSmallChange(int v);
  void setLargeChange(int v);
  std::function<void()> Change;

  // What a user can do to it.
  enum Action { ArrowUp, ArrowDown, TrackUp, TrackDown };  // Up = towards Min
  void userAction(Action a);
  // Drags the thumb to v and releases it.
  void userDrag(int v);

 private:
  QScrollBar* bar() const;
  int sign() const { return min_ <= max_ ? 1 : -1; }
  void syncRange();
  void fromUser(int qtValue);
  int value_ = 0, min_ = 0, max_ = 32767, small_ = 1, large_ = 1;
  bool settingFromCode_ = false;
};

// Frame: a container for other controls, with an optional caption.
class Frame : public Control {
 public:
  Frame(Form& form, QWidget* parent, QString name);
  QString Caption() const { return caption_; }
  void setCaption(const QString& c);
  void setBorder(bool b);

 private:
  QString caption_;
};

// Picture box: a picture and a container for other controls.
class PictureBox : public Control {
 public:
  PictureBox(Form& form, QWidget* parent, QString name);
  void setPicture(const QPixmap& p);
  QPixmap Picture() const { return picture_; }
  void setAutoSize(bool a);
  // Docked along the top edge of its window, as wide as the window.
  void setAlignTop(bool a);
  bool alignTop() const { return alignTop_; }
  void setBorder(bool b);
  std::function<void()> Click;

 private:
  QPixmap picture_;
  bool autoSize_ = false, alignTop_ = false;
};

// Line from (X1, Y1) to (X2, Y2) in twips of its container.
class Line : public Control {
 public:
  Line(Form& form, QWidget* parent, QString name);
  double X1() const { return x1_; }
  double Y1() const { return y1_; }
  double X2() const { return x2_; }
  double Y2() const { return y2_; }
  void setPoints(double x1, double y1, double x2, double y2);
  void setX2(double x2) { setPoints(x1_, y1_, x2, y2_); }
  void setBorderWidth(int px);
  int BorderWidth() const { return borderWidth_; }
  void setBorderColor(const QColor& c);
  QColor BorderColor() const { return borderColor_; }

 private:
  void layoutLine();
  double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int borderWidth_ = 1;
  QColor borderColor_ = Qt::black;
  friend class LineWidget;
};

// Rectangle, square, oval or circle.
class Shape : public Control {
 public:
  enum Kind { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundedRectangle = 4 };
  Shape(Form& form, QWidget* parent, QString name);
  void setShape(Kind k);
  Kind shape() const { return kind_; }
  void setFillColor(const QColor& c);
  QColor FillColor() const { return fill_; }
  void setFilled(bool f);
  void setBorderColor(const QColor& c);

 private:
  Kind kind_ = Rectangle;
  QColor fill_ = Qt::black, border_ = Qt::black;
  bool filled_ = false;
  friend class ShapeWidget;
};

class TextBox : public Control {
 public:
  TextBox(Form& form, QWidget* parent, QString name, bool multiLine = false);
  QString Text() const;
  // Raises Change when the text changes (from code or from the user).
  void setText(const QString& t);
  void setLocked(bool l);
  std::function<void()> Change;
  std::function<void(int& keyAscii)> KeyPress;
  void userType(const QString& text);

 private:
  bool multiLine_;
  QString text_;
  bool settingFromCode_ = false;
};

// The toolkit's interval timer control (animations).
class Timer : public Control {
 public:
  Timer(Form& form, QWidget* parent, QString name);
  int Interval() const { return timer_.Interval(); }
  void setInterval(int ms) { timer_.setInterval(ms); }
  bool TimerEnabled() const { return timer_.Enabled(); }
  void setTimerEnabled(bool on) { timer_.setEnabled(on); }
  std::function<void()> onTimer;

 private:
  timers::IntervalTimer timer_;
};

// A menu item, or a top-level menu (whose Enabled greys its title out).
class MenuItem : public Control {
 public:
  MenuItem(Form& form, QMenu* menu, QAction* action, QString name);
  QString Caption() const;
  void setCaption(const QString& c);
  bool MenuEnabled() const;
  void setMenuEnabled(bool on);
  bool MenuVisible() const;
  void setMenuVisible(bool on);
  std::function<void()> Click;
  // A user's pick: nothing when the item or its menu is disabled.
  void click();
  QAction* action() const { return action_; }
  QMenu* menu() const { return menu_; }
  MenuItem* parentMenu = nullptr;

 private:
  QPointer<QMenu> menu_;
  QPointer<QAction> action_;
};

// The common dialog control: open and save dialogs through the runtime's host.
// Cancelling raises no error and leaves FileName as it was set.
class CommonDialog {
 public:
  explicit CommonDialog(Runtime& rt) : rt_(rt) {}
  QString FileName;
  QString Filter;
  QString DialogTitle;
  void ShowOpen();
  void ShowSave();
  // Whether the last dialog was cancelled.
  bool cancelled() const { return cancelled_; }

 private:
  void show(bool save);
  Runtime& rt_;
  bool cancelled_ = false;
};

// A control array: one name, indexes from 0.
template <class T>
class ControlArray {
 public:
  T& operator()(int i) const {
    if (i < 0 || i >= int(items_.size()) || !items_[size_t(i)])
      vb::raise(340, "Thrummo", "Control array element '" + std::to_string(i) + "' doesn't exist");
    return *items_[size_t(i)];
  }
  int size() const { return int(items_.size()); }
  void clear() { items_.clear(); }
  void push_back(T* c) {
    c->Index = int(items_.size());
    items_.push_back(c);
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
};

// Creates a control on a parent widget of a window and registers it.
template <class T, class... Args>
T* make(Form& form, QWidget* parent, const QString& name, Args&&... args) {
  auto* c = new T(form, parent, name, std::forward<Args>(args)...);
  form.adopt(c);
  return c;
}

// Shift state bits: 1 shift, 2 control, 4 alt.
int shiftState(int qtModifiers);

}  // namespace forms
