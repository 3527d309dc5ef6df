/*
 * Wraps Qt widgets and menu actions as form controls that keep their geometry in twips and convert
 * it to pixels when it is applied. User input comes in as Qt signals or mouse events and goes
 * through Control::userEvent to the form's runtime; a setter that raises an event calls the
 * handler directly, so an error in it reaches the setter's caller. Qt sends many signals for both
 * cases, so setters raise settingFromCode_ around their changes to the widget and the signal
 * handlers then do nothing. The simulated user actions on widgets first ask reachable().
 */
#include "platform/forms/Controls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace forms {

namespace {
[[noreturn]] void invalidProperty() { vb::raise(vb::errInvalidProperty, "Thrummo", "Invalid property value"); }

QString colorCss(const QColor& c) { return c.name(QColor::HexRgb); }
}  // namespace

// Reports mouse moves over a control in twips.
class MouseFilter : public QObject {
 public:
  explicit MouseFilter(Control& c) : c_(c) {}

 protected:
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::MouseMove && c_.MouseMove) {
      auto* me = static_cast<QMouseEvent*>(ev);
      // The mask is 1 for left, 2 for right and 3 for both; it is 0 for a move with no button
      // held.
      int button = (me->buttons() & Qt::LeftButton ? 1 : 0) | (me->buttons() & Qt::RightButton ? 2 : 0);
      double x = Runtime::toTwips(int(me->position().x())), y = Runtime::toTwips(int(me->position().y()));
      int shift = shiftState(int(me->modifiers()));
      // Copied because the handler may destroy the control that owns it. The lambda borrows these
      // locals, so it relies on dispatch running it before returning.
      auto handler = c_.MouseMove;
      c_.form().runtime().dispatch([&] { handler(button, shift, x, y); });
    }
    // The event is only observed; false lets the widget handle it as usual.
    return false;
  }

 private:
  Control& c_;
};

// ---- Control --------------------------------------------------------------

Control::Control(Form& form, QWidget* widget, QString name) : form_(form), widget_(widget), name_(std::move(name)) {
  // Timers and menu items have no widget. Line and Shape also pass null and set widget_ later, so
  // they get no mouse filter.
  if (widget_) {
    widget_->setObjectName(name_);
    widget_->setAccessibleName(name_);
    mouseFilter_ = std::make_unique<MouseFilter>(*this);
    // Without tracking, Qt reports moves only while a button is held down.
    widget_->setMouseTracking(true);
    widget_->installEventFilter(mouseFilter_.get());
  }
}

Control::~Control() {
  if (widget_ && mouseFilter_) widget_->removeEventFilter(mouseFilter_.get());
}

void Control::userEvent(const std::function<void()>& handler) const {
  if (!handler) return;
  auto h = handler;  // the control may be destroyed by its own handler
  form_.runtime().dispatch(h);
}

void Control::applyGeometry() {
  if (!widget_) return;
  widget_->setGeometry(Runtime::toPixels(left_), Runtime::toPixels(top_), Runtime::toPixels(width_),
                       Runtime::toPixels(height_));
}

void Control::setLeft(double t) {
  left_ = t;
  applyGeometry();
}
void Control::setTop(double t) {
  top_ = t;
  applyGeometry();
}
void Control::setWidth(double t) {
  width_ = t;
  applyGeometry();
}
void Control::setHeight(double t) {
  height_ = t;
  applyGeometry();
}
// Stores all four values before applying them, so the widget changes once and does not pass
// through the mixed positions that four separate setters would give.
void Control::Move(double l, double t, double w, double h) {
  left_ = l;
  top_ = t;
  width_ = w;
  height_ = h;
  applyGeometry();
}

// The control's own setting, whatever its window or container shows.
bool Control::Enabled() const { return widget_ && !widget_->testAttribute(Qt::WA_ForceDisabled); }
// Qt notes an explicit disable in WA_ForceDisabled, which Enabled() reads. A control inside a
// disabled frame therefore still reports its own setting as enabled.
void Control::setEnabled(bool on) {
  if (widget_) widget_->setEnabled(on);
}
// isHidden() rather than isVisible(): a control that was not hidden itself counts as visible even
// while its window is not on the screen.
bool Control::Visible() const { return widget_ && !widget_->isHidden(); }
void Control::setVisible(bool v) {
  if (widget_) widget_->setVisible(v);
}
// Tells whether a simulated click may act, walking from the widget up through its parents. A
// button in a disabled frame gives false; an enabled button in a hidden frame gives true, because
// hiding counts for the control itself alone.
bool Control::reachable() const {
  if (!widget_ || !form_.isLoaded()) return false;
  for (QWidget* w = widget_; w; w = w->parentWidget()) {
    if (!w->isEnabled() || w->isHidden()) {
      // A hidden window's controls still take clicks from tests that drive it
      // directly; only a disabled chain or a hidden control blocks them.
      if (!w->isEnabled()) return false;
      if (w == widget_.data()) return false;
    }
  }
  return true;
}

void Control::setBackColor(const QColor& c) {
  back_ = c;
  // The flag tells a chosen colour from none: applyColors leaves the palette roles of a colour
  // that was never set as the desktop has them.
  hasBack_ = true;
  applyColors();
}
void Control::setForeColor(const QColor& c) {
  fore_ = c;
  hasFore_ = true;
  applyColors();
}
void Control::applyColors() {
  if (!widget_) return;
  QPalette p = widget_->palette();
  if (hasBack_) {
    p.setColor(QPalette::Window, back_);
    p.setColor(QPalette::Button, back_);
    p.setColor(QPalette::Base, back_);
    // A child widget does not paint its own Window colour unless asked to; without this the parent
    // would show through.
    widget_->setAutoFillBackground(true);
  }
  if (hasFore_) {
    p.setColor(QPalette::WindowText, fore_);
    p.setColor(QPalette::ButtonText, fore_);
    p.setColor(QPalette::Text, fore_);
  }
  widget_->setPalette(p);
}
void Control::setFont(const QString& family, double points, bool bold) {
  if (!widget_) return;
  QFont f(family);
  f.setPointSizeF(points);
  f.setBold(bold);
  widget_->setFont(f);
}
bool Control::FontBold() const { return widget_ && widget_->font().bold(); }
void Control::setFontBold(bool bold) {
  if (!widget_) return;
  QFont f = widget_->font();
  f.setBold(bold);
  widget_->setFont(f);
}

// ---- CommandButton --------------------------------------------------------

namespace {

// The push button of a command button: shows its caption whole, or, in
// graphical style, broken into lines that fit.
class CaptionButton : public QPushButton {
 public:
  explicit CaptionButton(QWidget* parent) : QPushButton(parent) {}
  // Room left for the text inside the frame, on each side.
  static constexpr int kInset = 2;

  void setCaption(const QString& c) {
    caption_ = c;
    relayout();
  }
  const QString& caption() const { return caption_; }
  void setWrapping(bool w) {
    wrapping_ = w;
    relayout();
  }
  const QStringList& lines() const { return lines_; }
  // Each line must fit the width and all lines together the height. With an inset of 2, two lines
  // of 15 pixels need a button at least 34 pixels high.
  bool fits() const {
    const QFontMetrics fm(font());
    for (const QString& line : lines_)
      if (fm.horizontalAdvance(line) > width() - 2 * kInset) return false;
    return int(lines_.size()) * fm.lineSpacing() <= height() - 2 * kInset;
  }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QPushButton::resizeEvent(e);
    relayout();
  }
  void changeEvent(QEvent* e) override {
    QPushButton::changeEvent(e);
    // A new font or style changes the text widths, so the line breaks are worked out again.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) relayout();
  }

 private:
  void relayout() {
    lines_ = wrapping_ ? wrapAtBlanks(caption_, QFontMetrics(font()), width() - 2 * kInset) : QStringList{caption_};
    const QString shown = lines_.join('\n');
    // Leaves an unchanged text alone, which spares the button a needless update on each resize.
    if (text() != shown) setText(shown);
  }
  // The caption as given. The button's own text may hold line breaks, so it cannot serve for
  // reading the caption back.
  QString caption_;
  // Starts as one empty line, just what relayout() makes of an empty caption.
  QStringList lines_{QString()};
  bool wrapping_ = false;
};

}  // namespace

// Fills each line with as many words as fit and breaks before the first that does not. At 10
// pixels a character and width 70, "Play all now" gives "Play" and "all now": "Play all" would
// take 80, "all now" takes exactly 70. Runs of blanks shrink to one, a word wider than the width
// stands unbroken on its own line, and an empty text gives one empty line.
QStringList wrapAtBlanks(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList lines;
  QString line;
  for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
    if (line.isEmpty()) {
      line = word;
    } else if (metrics.horizontalAdvance(line + ' ' + word) <= width) {
      line += ' ' + word;
    } else {
      lines << line;
      line = word;
    }
  }
  lines << line;
  return lines;
}

CommandButton::CommandButton(Form& form, QWidget* parent, QString name)
    : Control(form, new CaptionButton(parent), std::move(name)) {
  button()->setFocusPolicy(Qt::StrongFocus);
  // Click is read when the signal arrives, so the handler may be assigned or changed after
  // construction.
  QObject::connect(button(), &QPushButton::clicked, context(), [this] { userEvent(Click); });
}
QPushButton* CommandButton::button() const { return static_cast<QPushButton*>(widget_.data()); }
QString CommandButton::Caption() const {
  return widget_ ? static_cast<CaptionButton*>(widget_.data())->caption() : QString();
}
void CommandButton::setCaption(const QString& c) {
  if (widget_) {
    static_cast<CaptionButton*>(widget_.data())->setCaption(c);
    // Replaces the control's name, given by the base constructor, with what the button shows.
    widget_->setAccessibleName(c);
  }
}
QStringList CommandButton::captionLines() const {
  return widget_ ? static_cast<CaptionButton*>(widget_.data())->lines() : QStringList();
}
bool CommandButton::captionFits() const { return widget_ && static_cast<CaptionButton*>(widget_.data())->fits(); }
void CommandButton::setGraphical(bool g) {
  graphical_ = g;
  if (widget_) static_cast<CaptionButton*>(widget_.data())->setWrapping(g);
  // The style decides between a style sheet and the palette, so colours already set are applied
  // again.
  applyColors();
}
void CommandButton::applyColors() {
  if (!widget_) return;
  // A style sheet, because many desktop styles draw push buttons without heeding the palette's
  // button colour. With no background chosen, the palette path serves graphical buttons too.
  if (graphical_ && hasBack_) {
    QString css = QStringLiteral("QPushButton{background-color:%1;color:%2;border:1px solid #808080;}"
                                 "QPushButton:pressed{background-color:#a0a0a0;}"
                                 "QPushButton:disabled{color:#808080;}")
                      .arg(colorCss(back_), colorCss(hasFore_ ? fore_ : QColor(Qt::black)));
    widget_->setStyleSheet(css);
  } else {
    Control::applyColors();
  }
}
void CommandButton::click() {
  if (reachable()) userEvent(Click);
}

// ---- CheckBox -------------------------------------------------------------

CheckBox::CheckBox(Form& form, QWidget* parent, QString name, bool graphical)
    : Control(form, graphical ? static_cast<QWidget*>(new QPushButton(parent)) : new QCheckBox(parent),
              std::move(name)),
      graphical_(graphical) {
  // A plain push button keeps no state until it is made checkable; the graphical form depends on
  // this for its toggled signal.
  button()->setCheckable(true);
  QObject::connect(button(), &QAbstractButton::toggled, context(), [this](bool on) {
    // setValue raises Click itself, so letting its toggle through would raise it twice.
    if (settingFromCode_) return;
    // A user's toggle yields checked or unchecked; the remaining value of the range 0 to 2 comes
    // only through setValue.
    value_ = on ? vbChecked : vbUnchecked;
    userEvent(Click);
  });
}
QAbstractButton* CheckBox::button() const { return static_cast<QAbstractButton*>(widget_.data()); }
void CheckBox::setValue(int v) {
  if (v < 0 || v > 2) invalidProperty();
  // Setting the present value raises nothing, which also stops a Click handler that assigns the
  // same value from calling itself without end.
  if (v == value_) return;
  value_ = v;
  if (widget_) {
    settingFromCode_ = true;
    // The button knows two states, so 2 is shown as checked. Going from 1 to 2 leaves the button
    // as it is, yet value_ changes and Click runs.
    button()->setChecked(v != vbUnchecked);
    settingFromCode_ = false;
  }
  // A change from code counts as a click too. The handler is copied first because it may destroy
  // this control.
  if (Click) {
    auto h = Click;
    h();
  }
}
QString CheckBox::Caption() const { return widget_ ? button()->text() : QString(); }
void CheckBox::setCaption(const QString& c) {
  if (widget_) {
    button()->setText(c);
    // With an empty caption the earlier accessible name stays, so the box is not left nameless.
    if (!c.isEmpty()) widget_->setAccessibleName(c);
  }
}
void CheckBox::click() {
  if (!reachable()) return;
  button()->toggle();  // raises Click through the toggled signal
}
void CheckBox::applyColors() {
  if (!widget_) return;
  if (graphical_ && hasBack_) {
    // The sheet replaces the native drawing, so the checked state needs a look of its own to be
    // told apart.
    widget_->setStyleSheet(QStringLiteral("QPushButton{background-color:%1;color:%2;border:1px solid #808080;}"
                                          "QPushButton:checked{background-color:#a0a0a0;border:2px inset #404040;}")
                               .arg(colorCss(back_), colorCss(hasFore_ ? fore_ : QColor(Qt::black))));
    return;
  }
  // A plain check box: its colours are those of its caption and of the area
  // around the box; the box itself keeps the desktop's white with a dark tick,
  // so that it stays visible on a black window.
  QPalette p = widget_->palette();
  if (hasBack_) {
    p.setColor(QPalette::Window, back_);
    p.setColor(QPalette::Button, back_);  // what a button fills its background with
    widget_->setAutoFillBackground(true);
  }
  if (hasFore_) {
    p.setColor(QPalette::WindowText, fore_);
    p.setColor(QPalette::ButtonText, fore_);
  }
  widget_->setPalette(p);
}

// ---- Label ----------------------------------------------------------------

namespace {
// A label that reports a left click (a disabled label receives none).
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // A release outside the label does not count, so a user can cancel a click by dragging off it.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    e->accept();
  }
};
}  // namespace

Label::Label(Form& form, QWidget* parent, QString name) : Control(form, new ClickLabel(parent), std::move(name)) {
  label()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Otherwise Qt guesses the format, and a caption that looks like markup would be shown as rich
  // text.
  label()->setTextFormat(Qt::PlainText);
  // A label's own mouse events stay with it: moving over a label is not also
  // a move over the frame or picture that holds it.
  label()->setAttribute(Qt::WA_NoMousePropagation);
  // Goes through click(), so a real click and a simulated one pass the same reachable() test.
  static_cast<ClickLabel*>(label())->onClick = [this] { click(); };
}
QLabel* Label::label() const { return static_cast<QLabel*>(widget_.data()); }
void Label::setCaption(const QString& c) {
  caption_ = c;
  if (widget_) label()->setText(c);
  fitCaption();
}
void Label::setAutoSize(bool a) {
  autoSize_ = a;
  fitCaption();
}
void Label::fitCaption() {
  if (!autoSize_ || !widget_) return;
  // Grows or shrinks to the right and down from its top left corner.
  const QSize s = label()->sizeHint();
  // The fitted size is stored in twips as well, so that later moves apply it and do not bring back
  // the old size.
  width_ = Runtime::toTwips(s.width());
  height_ = Runtime::toTwips(s.height());
  applyGeometry();
}
void Label::click() {
  if (reachable()) userEvent(Click);
}
void Label::setAlignment(int a) {
  alignment_ = a;
  if (!widget_) return;
  // A value other than vbCenter and vbRightJustify aligns to the left.
  Qt::Alignment h = a == vbCenter ? Qt::AlignHCenter : a == vbRightJustify ? Qt::AlignRight : Qt::AlignLeft;
  label()->setAlignment(h | Qt::AlignTop);
}
void Label::setWordWrap(bool w) {
  if (widget_) label()->setWordWrap(w);
}
void Label::setTransparent(bool t) {
  transparent_ = t;
  applyColors();
}
void Label::applyColors() {
  // The base runs first: it sets the text colour for all states, and the grey for the disabled
  // state must come after it or be overwritten.
  Control::applyColors();
  if (widget_ && hasFore_) {
    // A disabled label shows its caption greyed, whatever its colour.
    QPalette p = widget_->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    widget_->setPalette(p);
  }
  // Must stay last, since the base turns background filling on whenever a back colour is set.
  // After setTransparent(false) that same base call brings the fill back.
  if (widget_ && transparent_) widget_->setAutoFillBackground(false);
}

// ---- ComboBox -------------------------------------------------------------

ComboBox::ComboBox(Form& form, QWidget* parent, QString name, Style style)
    : Control(form, new QComboBox(parent), std::move(name)), style_(style) {
  combo()->setEditable(style == DropdownCombo);
  combo()->setInsertPolicy(QComboBox::NoInsert);
  // Qt emits activated only for a user's choice, also when the current entry is chosen again, so
  // no settingFromCode_ test is needed here.
  QObject::connect(combo(), &QComboBox::activated, context(), [this](int) { userEvent(Click); });
  if (style == DropdownCombo) {
    // Typing changes only the text: Enter, leaving the field or a completed
    // entry must not pick from the list, which only the list itself (or the
    // arrow keys stepping through it) does.
    combo()->setCompleter(nullptr);
    // The null slot drops all connections from this signal to the combo, Qt's own among them. It
    // has to follow setEditable, which creates the line edit.
    QObject::disconnect(combo()->lineEdit(), &QLineEdit::editingFinished, combo(), nullptr);
    QObject::disconnect(combo()->lineEdit(), &QLineEdit::returnPressed, combo(), nullptr);
    QObject::connect(combo(), &QComboBox::editTextChanged, context(), [this](const QString&) {
      if (!settingFromCode_) userEvent(Change);
    });
  }
}
QComboBox* ComboBox::combo() const { return static_cast<QComboBox*>(widget_.data()); }
void ComboBox::AddItem(const QString& item) {
  settingFromCode_ = true;
  const QString keep = style_ == DropdownCombo ? combo()->currentText() : QString();
  // Qt makes the first item added to an empty combo current. The index is -1 then, and setting it
  // back undoes that selection.
  const int index = combo()->currentIndex();
  combo()->addItem(item);
  // Adding an entry selects nothing and keeps an editable combo's text.
  combo()->setCurrentIndex(index);
  if (style_ == DropdownCombo) combo()->setEditText(keep);
  settingFromCode_ = false;
}
void ComboBox::Clear() {
  settingFromCode_ = true;
  combo()->clear();
  settingFromCode_ = false;
}
int ComboBox::ListCount() const { return combo()->count(); }
QString ComboBox::List(int i) const { return combo()->itemText(i); }
// Text typed over an entry means that nothing is selected. With "Low" and "High" in the list and
// "High" current, an edit to "Hig" gives -1 although the combo's own index is still 1.
int ComboBox::ListIndex() const {
  if (style_ == DropdownCombo && combo()->currentIndex() >= 0 &&
      combo()->currentText() != combo()->itemText(combo()->currentIndex()))
    return -1;
  return combo()->currentIndex();
}
void ComboBox::setListIndex(int i) {
  if (i < -1 || i >= combo()->count()) invalidProperty();
  // Compares with ListIndex() and not the combo's index, so an entry whose text was typed over can
  // be selected again.
  if (i == ListIndex()) return;
  settingFromCode_ = true;
  combo()->setCurrentIndex(i);
  // The index may already be the right one under a text typed over it, so the text is set as well.
  if (i >= 0 && style_ == DropdownCombo) combo()->setEditText(combo()->itemText(i));
  settingFromCode_ = false;
  if (Click) {
    auto h = Click;
    h();
  }
}
QString ComboBox::Text() const { return combo()->currentText(); }
// A list-only combo can take just the texts it holds: MatchFixedString ignores case, so "low"
// selects "Low", and the event raised is Click. An editable combo takes any text, keeps its index
// and raises Change.
void ComboBox::setText(const QString& t) {
  if (style_ == DropdownList) {
    int i = combo()->findText(t, Qt::MatchFixedString);
    if (i < 0) vb::raise(383, "Thrummo", "'Text' property is read-only");
    setListIndex(i);
    return;
  }
  if (t == combo()->currentText()) return;
  settingFromCode_ = true;
  combo()->setEditText(t);
  settingFromCode_ = false;
  if (Change) {
    auto h = Change;
    h();
  }
}
// Acts as a user's pick: an index out of range is ignored instead of raising an error, and Click
// comes even if the entry was already selected.
void ComboBox::userSelect(int i) {
  if (!reachable() || i < 0 || i >= combo()->count()) return;
  settingFromCode_ = true;
  combo()->setCurrentIndex(i);
  if (style_ == DropdownCombo) combo()->setEditText(combo()->itemText(i));
  settingFromCode_ = false;
  userEvent(Click);
}
void ComboBox::userType(const QString& text) {
  if (!reachable() || style_ != DropdownCombo) return;
  combo()->setEditText(text);  // raises Change through editTextChanged
}

// ---- ScrollBar ------------------------------------------------------------

ScrollBar::ScrollBar(Form& form, QWidget* parent, QString name, Orientation o)
    : Control(form, new QScrollBar(o == Horizontal ? Qt::Horizontal : Qt::Vertical, parent), std::move(name)) {
  // Committed values only: a dragged thumb reports on release.
  bar()->setTracking(false);
  bar()->setInvertedControls(false);
  // Gives the bar its starting range and value before the signal is connected.
  syncRange();
  QObject::connect(bar(), &QScrollBar::valueChanged, context(), [this](int q) {
    if (!settingFromCode_) fromUser(q);
  });
}
QScrollBar* ScrollBar::bar() const { return static_cast<QScrollBar*>(widget_.data()); }

// Qt needs the smaller end first, but Min may lie above Max, so the bar holds values times sign().
// With a sign of -1, Min 10 and Max 0 become a bar from -10 to 0, a value of 7 sits at -7, and Min
// is still the lower end.
void ScrollBar::syncRange() {
  if (!widget_) return;
  // A new range may clamp the bar's value and make it signal; the flag keeps that from passing as
  // a user's change.
  settingFromCode_ = true;
  const int s = sign();
  bar()->setRange(std::min(s * min_, s * max_), std::max(s * min_, s * max_));
  bar()->setSingleStep(small_);
  bar()->setPageStep(large_);
  bar()->setValue(s * value_);
  settingFromCode_ = false;
}

void ScrollBar::fromUser(int q) {
  // Multiplying by the sign once more undoes the mapping: -7 on a reversed bar is 7 again.
  int v = sign() * q;
  if (v == value_) return;
  value_ = v;
  userEvent(Change);
}

void ScrollBar::setValue(int v) {
  // Raises an error and does not clamp. Min and Max may stand in either order.
  if (v < std::min(min_, max_) || v > std::max(min_, max_)) invalidProperty();
  if (v == value_) return;
  value_ = v;
  if (widget_) {
    settingFromCode_ = true;
    bar()->setValue(sign() * v);
    settingFromCode_ = false;
  }
  if (Change) {
    auto h = Change;
    h();
  }
}

void ScrollBar::setRange(int mn, int mx) {
  min_ = mn;
  max_ = mx;
  // The range is stored and synced before the value is corrected, since setValue checks against
  // it. With value 50 and a new range of 0 to 20, the bar clamps to 20 silently, then setValue(20)
  // updates value_ and raises Change.
  syncRange();
  int lo = std::min(min_, max_), hi = std::max(min_, max_);
  if (value_ < lo) setValue(lo);
  if (value_ > hi) setValue(hi);
}
void ScrollBar::setMin(int v) { setRange(v, max_); }
void ScrollBar::setMax(int v) { setRange(min_, v); }
void ScrollBar::setSmallChange(int v) {
  if (v < 1) invalidProperty();
  small_ = v;
  syncRange();
}
void ScrollBar::setLargeChange(int v) {
  if (v < 1) invalidProperty();
  large_ = v;
  syncRange();
}

void ScrollBar::userAction(Action a) {
  if (!reachable()) return;
  // Up moves towards Min, which is always the lower end of the Qt bar.
  const bool qtDown = a == ArrowUp || a == TrackUp;
  const bool page = a == TrackUp || a == TrackDown;
  // The bar stops at its ends, and a step that moves nothing emits no signal and so raises no
  // Change.
  bar()->triggerAction(page ? (qtDown ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd)
                            : (qtDown ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd));
}

void ScrollBar::userDrag(int v) {
  if (!reachable()) return;
  // While the slider is down and tracking is off, a new position does not alter the value, so one
  // drag raises Change at most once.
  bar()->setSliderDown(true);
  bar()->setSliderPosition(sign() * v);
  bar()->setSliderDown(false);  // the release commits the value
}

// ---- Frame ----------------------------------------------------------------

Frame::Frame(Form& form, QWidget* parent, QString name) : Control(form, new QFrame(parent), std::move(name)) {
  static_cast<QFrame*>(widget_.data())->setFrameStyle(QFrame::Box | QFrame::Plain);
}
// Stored only; a QFrame has no title to show it.
void Frame::setCaption(const QString& c) { caption_ = c; }
void Frame::setBorder(bool b) {
  static_cast<QFrame*>(widget_.data())->setFrameStyle(b ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
}

// ---- PictureBox -----------------------------------------------------------

namespace {
class PictureWidget : public QFrame {
 public:
  using QFrame::QFrame;
  QPixmap pixmap;
  std::function<void()> onClick;

 protected:
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    // Drawn at its own size from the top left corner, on top of the frame.
    if (!pixmap.isNull()) {
      QPainter p(this);
      p.drawPixmap(0, 0, pixmap);
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && onClick) onClick();
    QFrame::mouseReleaseEvent(e);
  }
};
}  // namespace

PictureBox::PictureBox(Form& form, QWidget* parent, QString name)
    : Control(form, new PictureWidget(parent), std::move(name)) {
  static_cast<PictureWidget*>(widget_.data())->onClick = [this] { userEvent(Click); };
}
void PictureBox::setPicture(const QPixmap& p) {
  picture_ = p;
  static_cast<PictureWidget*>(widget_.data())->pixmap = p;
  // An empty picture leaves the size as it was. The twip size is updated too, so that later moves
  // keep it.
  if (autoSize_ && !p.isNull()) {
    width_ = Runtime::toTwips(p.width());
    height_ = Runtime::toTwips(p.height());
    applyGeometry();
  }
  widget_->update();
}
void PictureBox::setAutoSize(bool a) {
  autoSize_ = a;
  // Setting the same picture again runs the sizing for one loaded earlier.
  if (a) setPicture(picture_);
}
void PictureBox::setAlignTop(bool a) {
  alignTop_ = a;
  if (!a || !widget_) return;
  // Docked: the widget sits in its window's top row, as wide as the window.
  if (auto* layout = qobject_cast<QVBoxLayout*>(widget_->parentWidget()->layout())) {
    layout->insertWidget(0, widget_);
    // The height is read at this point and becomes fixed, so it has to be set before docking.
    widget_->setFixedHeight(Runtime::toPixels(height_));
    widget_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}
void PictureBox::setBorder(bool b) {
  static_cast<QFrame*>(widget_.data())->setFrameStyle(b ? (QFrame::Box | QFrame::Sunken) : QFrame::NoFrame);
}

// ---- Line -----------------------------------------------------------------

class LineWidget : public QWidget {
 public:
  LineWidget(QWidget* parent, Line& line) : QWidget(parent), line_(line) {
    // Clicks and moves pass through to whatever lies beneath the line.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QPen pen(line_.borderColor_);
    pen.setWidth(line_.borderWidth_);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    // The end points are in the parent's coordinates, the painter's in the widget's, so the
    // widget's position is taken off.
    const QPoint o = pos();
    p.drawLine(QPointF(Runtime::toPixels(line_.x1_) - o.x(), Runtime::toPixels(line_.y1_) - o.y()),
               QPointF(Runtime::toPixels(line_.x2_) - o.x(), Runtime::toPixels(line_.y2_) - o.y()));
  }

 private:
  Line& line_;
};

Line::Line(Form& form, QWidget* parent, QString name) : Control(form, nullptr, std::move(name)) {
  // Created here because the widget keeps a reference to this object and reads the line's fields
  // from it whenever it paints.
  widget_ = new LineWidget(parent, *this);
  widget_->setObjectName(name_);
}
void Line::setPoints(double x1, double y1, double x2, double y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  layoutLine();
}
void Line::setBorderWidth(int px) {
  borderWidth_ = px;
  layoutLine();
}
void Line::setBorderColor(const QColor& c) {
  borderColor_ = c;
  if (widget_) widget_->update();
}
// Sizes the widget to enclose the line. From pixel 10,10 to 50,10 with width 2 it starts at 8,8
// and measures 45 by 5, so even a level line has room for its pen.
void Line::layoutLine() {
  if (!widget_) return;
  const int pad = borderWidth_;
  // The end points may come in any order, while a widget needs its top left corner and a positive
  // size.
  int x1 = Runtime::toPixels(std::min(x1_, x2_)) - pad, y1 = Runtime::toPixels(std::min(y1_, y2_)) - pad;
  int x2 = Runtime::toPixels(std::max(x1_, x2_)) + pad, y2 = Runtime::toPixels(std::max(y1_, y2_)) + pad;
  widget_->setGeometry(x1, y1, x2 - x1 + 1, y2 - y1 + 1);
  // Asked for even if the rectangle is the same: swapping the two y values turns one diagonal into
  // the other without changing the geometry.
  widget_->update();
}

// ---- Shape ----------------------------------------------------------------

class ShapeWidget : public QWidget {
 public:
  ShapeWidget(QWidget* parent, Shape& s) : QWidget(parent), s_(s) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(s_.border_);
    // Without a brush the painter fills nothing, so the inside of an unfilled shape stays
    // see-through.
    if (s_.filled_) p.setBrush(s_.fill_);
    // Qt draws an outline one pixel beyond the rectangle's width and height; taking one off keeps
    // the right and bottom edges inside the widget.
    QRect r = rect().adjusted(0, 0, -1, -1);
    if (s_.kind_ == Shape::Square || s_.kind_ == Shape::Circle) {
      // The largest square that fits, centred. A widget of 40 by 20 leaves 39 by 19, so the side
      // is 19 and the left edge is at 10.
      int side = std::min(r.width(), r.height());
      r = QRect(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    if (s_.kind_ == Shape::Oval || s_.kind_ == Shape::Circle)
      p.drawEllipse(r);
    else if (s_.kind_ == Shape::RoundedRectangle)
      p.drawRoundedRect(r, 4, 4);
    else
      p.drawRect(r);
  }

 private:
  Shape& s_;
};

Shape::Shape(Form& form, QWidget* parent, QString name) : Control(form, nullptr, std::move(name)) {
  widget_ = new ShapeWidget(parent, *this);
  widget_->setObjectName(name_);
}
void Shape::setShape(Kind k) {
  kind_ = k;
  // The fields are read at paint time, so a repaint is all that a change needs.
  widget_->update();
}
void Shape::setFillColor(const QColor& c) {
  fill_ = c;
  widget_->update();
}
void Shape::setFilled(bool f) {
  filled_ = f;
  widget_->update();
}
void Shape::setBorderColor(const QColor& c) {
  border_ = c;
  widget_->update();
}

// ---- TextBox --------------------------------------------------------------

TextBox::TextBox(Form& form, QWidget* parent, QString name, bool multiLine)
    : Control(form, multiLine ? static_cast<QWidget*>(new QPlainTextEdit(parent)) : new QLineEdit(parent),
              std::move(name)),
      multiLine_(multiLine) {
  // Serves both kinds of box and keeps text_ in step with the widget, as Text() answers from
  // text_. The flag matters for the multi-line box, whose textChanged also fires for changes from
  // code; textEdited does not.
  auto changed = [this] {
    if (settingFromCode_) return;
    text_ = multiLine_ ? static_cast<QPlainTextEdit*>(widget_.data())->toPlainText()
                       : static_cast<QLineEdit*>(widget_.data())->text();
    userEvent(Change);
  };
  if (multiLine)
    QObject::connect(static_cast<QPlainTextEdit*>(widget_.data()), &QPlainTextEdit::textChanged, context(), changed);
  else
    QObject::connect(static_cast<QLineEdit*>(widget_.data()), &QLineEdit::textEdited, context(), changed);
}
QString TextBox::Text() const { return text_; }
void TextBox::setText(const QString& t) {
  if (t == text_) return;
  // Stored before Change runs, so the handler reads the new text, and assigning that text again
  // returns early.
  text_ = t;
  settingFromCode_ = true;
  if (multiLine_)
    static_cast<QPlainTextEdit*>(widget_.data())->setPlainText(t);
  else
    static_cast<QLineEdit*>(widget_.data())->setText(t);
  settingFromCode_ = false;
  if (Change) {
    auto h = Change;
    h();
  }
}
// Read-only stops editing by the user; setText from code still works.
void TextBox::setLocked(bool l) {
  if (multiLine_)
    static_cast<QPlainTextEdit*>(widget_.data())->setReadOnly(l);
  else
    static_cast<QLineEdit*>(widget_.data())->setReadOnly(l);
}
void TextBox::userType(const QString& text) {
  if (!reachable()) return;
  if (multiLine_) {
    // Emits textChanged with the flag down, so the connected lambda updates text_ and raises
    // Change.
    static_cast<QPlainTextEdit*>(widget_.data())->setPlainText(text);
  } else {
    auto* e = static_cast<QLineEdit*>(widget_.data());
    e->setText(text);
    // QLineEdit::setText emits no textEdited, so the text is stored and Change raised by hand.
    text_ = text;
    userEvent(Change);
  }
}

// ---- Timer ----------------------------------------------------------------

Timer::Timer(Form& form, QWidget*, QString name) : Control(form, nullptr, std::move(name)) {
  // The onTimer inside the lambda is the control's own handler, read afresh on each tick;
  // userEvent ignores it while it is empty.
  timer_.onTimer = [this] { userEvent(onTimer); };
}

// ---- MenuItem -------------------------------------------------------------

MenuItem::MenuItem(Form& form, QMenu* menu, QAction* action, QString name)
    : Control(form, nullptr, std::move(name)), menu_(menu), action_(action) {
  QObject::connect(action_, &QAction::triggered, context(), [this] { userEvent(Click); });
}
QString MenuItem::Caption() const { return action_->text(); }
void MenuItem::setCaption(const QString& c) { action_->setText(c); }
// Asks the action, because a menu item has no widget and Enabled() would give false for it.
bool MenuItem::MenuEnabled() const { return action_->isEnabled(); }
void MenuItem::setMenuEnabled(bool on) { action_->setEnabled(on); }
bool MenuItem::MenuVisible() const { return action_->isVisible(); }
void MenuItem::setMenuVisible(bool on) { action_->setVisible(on); }
// reachable() is no use without a widget, so the test goes up the parent menus: one disabled or
// hidden menu on the way blocks the click.
void MenuItem::click() {
  for (const MenuItem* m = this; m; m = m->parentMenu)
    if (!m->MenuEnabled() || !m->MenuVisible()) return;
  userEvent(Click);
}

// ---- CommonDialog ---------------------------------------------------------

void CommonDialog::ShowOpen() { show(false); }
void CommonDialog::ShowSave() { show(true); }
void CommonDialog::show(bool save) {
  FileDialogRequest req{save, FileName, Filter, DialogTitle};
  auto chosen = rt_.host().fileDialog(req);
  // After a cancel FileName keeps its earlier value, so cancelled_ is what tells the two outcomes
  // apart.
  cancelled_ = !chosen;
  if (chosen) FileName = *chosen;
}

// ---- keys -----------------------------------------------------------------

int shiftState(int m) {
  // The bits add up: Shift with Alt gives 5, all three keys give 7.
  return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace forms
