/*
 * Builds a window's Qt widgets when it is loaded, turns Qt key, close and activation events into
 * the form's handler calls, and tears the widgets down on unload. Load creates the window, then
 * its controls, then runs Form_Load; unloading asks the handlers first and destroys only if
 * neither cancels. The main window publishes its MDI area in the runtime, so it has to be loaded
 * before child windows that are to appear inside it. Key events arrive through one
 * application-wide filter, which finds the form from a property set on the window's widgets. Sizes
 * are twips outside and pixels inside.
 */
#include "platform/forms/Form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QVBoxLayout>

#include "platform/forms/Controls.h"
#include "platform/forms/Keys.h"

namespace forms {

namespace {
// Dynamic property holding the Form's address on its window and client widgets; createWindow
// writes it and formOf reads it.
const char* kFormProperty = "thrummo_form";

// Climbs from an object to the nearest ancestor that carries a form's address, so a key in a
// nested control finds its window. Null when no ancestor has one.
Form* formOf(QObject* o) {
  for (; o; o = o->parent()) {
    QVariant v = o->property(kFormProperty);
    if (v.isValid()) return reinterpret_cast<Form*>(v.value<quintptr>());
  }
  return nullptr;
}

// Hands key events to a window's handlers before the control that has the
// focus when the window previews keys.
class KeyRouter : public QObject {
 public:
  // Does nothing before the application object exists or once the router is installed, so
  // createWindow can call it for each window.
  static void install() {
    static KeyRouter* router = nullptr;
    if (!router && qApp) {
      router = new KeyRouter;
      router->setParent(qApp);
      qApp->installEventFilter(router);
    }
  }

 protected:
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() != QEvent::KeyPress && ev->type() != QEvent::KeyRelease) return false;
    // The key handed on below passes through this same filter again; without the handedOn_ test it
    // would be routed again without end.
    if (!obj->isWidgetType() || ev == handedOn_) return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && obj != focus) return false;  // once per event, at its first receiver
    Form* f = formOf(obj);
    if (!f || !f->isLoaded() || !f->handlesKeys()) return false;
    auto* ke = static_cast<QKeyEvent*>(ev);
    int code = virtualKeyCode(*ke);
    int shift = shiftState(int(ke->modifiers()));
    bool swallow = false;
    Runtime& rt = f->runtime();
    if (ev->type() == QEvent::KeyPress) {
      // Every key raises KeyDown, also one that has no code of its own (0).
      rt.dispatch([&] { f->raiseKeyDown(code, shift); });
      // One KeyPress per character the key produces, in any script: its
      // Unicode code point.  A key that produces no text raises none.
      for (char32_t ch : ke->text().toUcs4()) {
        // A KeyDown or KeyPress handler may have unloaded the window; its remaining characters
        // then raise nothing.
        if (!f->isLoaded()) break;
        int ascii = int(ch);
        rt.dispatch([&] { f->raiseKeyPress(ascii); });
        // The handler gets the character by reference, and setting it to 0 cancels it. One zero
        // withholds the whole key event from the control, even if the key produced other
        // characters.
        swallow = swallow || ascii == 0;
      }
    } else {
      rt.dispatch([&] { f->raiseKeyUp(code, shift); });
    }
    if (swallow) return true;
    // The control still receives the key, handed on from here: a handler that
    // moved the focus (a message box, SetFocus) must not make the key's way up
    // through the parents reach the window's handlers a second time.
    QPointer<QObject> target(obj);
    if (target) {
      // Saved and restored because the control may start a nested event loop in which another key
      // is handed on.
      QEvent* outer = handedOn_;
      handedOn_ = ev;
      QCoreApplication::sendEvent(target, ev);
      handedOn_ = outer;
    }
    // Both the accept and the true result are needed: Qt would otherwise offer the key to the
    // parent widgets, which the inner send has already done.
    ev->accept();
    return true;
  }

 private:
  QEvent* handedOn_ = nullptr;
};

// The application's palette with every colour marked as set, so that nothing
// of a parent's palette shows through.
QPalette desktopPalette() {
  QPalette p = QApplication::palette();
  for (int g = 0; g < QPalette::NColorGroups; ++g)
    for (int r = 0; r < QPalette::NColorRoles; ++r) {
      const auto group = QPalette::ColorGroup(g);
      const auto role = QPalette::ColorRole(r);
      // Writing a colour back over itself keeps its value but marks the role as explicitly set,
      // and Qt inherits only unmarked roles from a parent.
      p.setColor(group, role, p.color(group, role));
    }
  return p;
}

// Turns a close request into userClose. The Qt event is ignored in every case, so Qt itself never
// closes the window; runUnload alone decides that.
class WindowFilter : public QObject {
 public:
  explicit WindowFilter(Form& f) : f_(f) {}

 protected:
  bool eventFilter(QObject*, QEvent* ev) override {
    if (ev->type() == QEvent::Close) {
      ev->ignore();
      // The lambda holds the form and not this filter, since a reload during the dispatch makes
      // createWindow replace filter_.
      Form& f = f_;
      f.runtime().dispatch([&f] { f.userClose(); });
      return true;
    }
    return false;
  }

 private:
  Form& f_;
};
}  // namespace

Form::Form(Runtime& rt, QString name, WindowKind kind) : rt_(rt), name_(std::move(name)), kind_(kind) {}

// Raises no unload events. After an unload top_ is already null, so only a window that still
// exists is deleted here.
Form::~Form() {
  controls_.clear();
  if (top_) delete top_.data();
}

QWidget* Form::window() const { return top_; }
QWidget* Form::client() const { return client_; }

QMenuBar* Form::menuBar() const { return main_ ? main_->menuBar() : nullptr; }

// A fixed allowance for the frame, not a measurement of what Qt draws: a bordered window with a
// 3000 twip client reports a Width of 3090.
double Form::frameWidthTwips() const {
  return design_.border == BorderStyle::None || kind_ == WindowKind::MdiParent ? 0 : 90;
}
double Form::frameHeightTwips() const {
  if (design_.border == BorderStyle::None || kind_ == WindowKind::MdiParent) return 0;
  return design_.caption ? 360 : 90;
}

// Chooses among three layouts. A child window loaded while there is no MDI area takes the last
// branch and becomes an ordinary top-level window.
void Form::createWindow() {
  design_ = design();
  KeyRouter::install();
  const QSize clientPx(Runtime::toPixels(design_.clientWidth), Runtime::toPixels(design_.clientHeight));
  auto palette = [&](QWidget* w) {
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, design_.backColor);
    w->setPalette(p);
  };
  if (kind_ == WindowKind::MdiParent) {
    main_ = new QMainWindow;
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* area = new QMdiArea;
    area->setBackground(design_.backColor);
    layout->addWidget(area, 1);
    main_->setCentralWidget(central);
    palette(central);
    rt_.mdiArea = area;
    top_ = main_;
    client_ = central;
    main_->resize(clientPx);
  } else if (kind_ == WindowKind::MdiChild && rt_.mdiArea) {
    client_ = new QWidget;
    palette(client_);
    client_->setFixedSize(clientPx);
    Qt::WindowFlags flags = Qt::SubWindow | Qt::CustomizeWindowHint;
    if (design_.caption) flags |= Qt::WindowTitleHint;
    if (design_.controlBox) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design_.controlBox && design_.minButton) flags |= Qt::WindowMinimizeButtonHint;
    if (design_.controlBox && design_.maxButton) flags |= Qt::WindowMaximizeButtonHint;
    sub_ = rt_.mdiArea->addSubWindow(client_, flags);
    // The frame takes the desktop's colours, not the main window's black,
    // so that a caption stays readable while the window is not active.
    sub_->setPalette(desktopPalette());
    // Qt marks the subwindows it creates for deletion on close; here destroyControls decides when
    // the widget goes.
    sub_->setAttribute(Qt::WA_DeleteOnClose, false);
    sub_->setOption(QMdiSubWindow::RubberBandResize, false);
    sub_->adjustSize();
    sub_->setFixedSize(sub_->sizeHint());
    sub_->hide();  // loaded windows stay hidden until shown
    top_ = sub_;
    // The area signals every activation to every child's connection, with null when none is
    // active, so each form picks out its own. With sub_ as context the connection ends with the
    // subwindow.
    QObject::connect(rt_.mdiArea, &QMdiArea::subWindowActivated, sub_, [this](QMdiSubWindow* w) {
      if (w && w == sub_) rt_.dispatch([this] { raiseActivate(); });
    });
  } else {
    Qt::WindowFlags flags = Qt::Window;
    if (design_.border == BorderStyle::None) flags |= Qt::FramelessWindowHint | Qt::Tool;
    client_ = new QWidget(nullptr, flags);
    palette(client_);
    client_->setFixedSize(clientPx);
    top_ = client_;
  }
  top_->setWindowTitle(design_.title);
  top_->setProperty(kFormProperty, QVariant::fromValue(quintptr(this)));
  client_->setProperty(kFormProperty, QVariant::fromValue(quintptr(this)));
  filter_ = std::make_unique<WindowFilter>(*this);
  top_->installEventFilter(filter_.get());
}

void Form::adopt(Control* c) { controls_.emplace_back(c); }

// A nested call from build or Form_Load returns at once. Reset clears loading_ on an exception
// too, so a failed build does not block later attempts.
void Form::Load() {
  if (loaded_ || loading_) return;
  loading_ = true;
  struct Reset {
    bool& b;
    ~Reset() { b = false; }
  } reset{loading_};
  createWindow();
  build();
  // The window counts as loaded from here: its Load may use its own controls.
  loaded_ = true;
  Form_Load();
}

void Form::Show() {
  Load();
  // Form_Load may have unloaded the window again, leaving nothing to show.
  if (!top_) return;
  if (main_) {
    main_->show();
  } else {
    top_->show();
  }
  SetFocus();
}

void Form::SetFocus() {
  ensureLoaded();
  if (sub_ && rt_.mdiArea) {
    // A hidden subwindow is shown before it is activated. Activation is what leads to
    // Form_Activate, through the signal connected in createWindow.
    if (!sub_->isVisible()) sub_->show();
    if (rt_.mdiArea->activeSubWindow() != sub_) rt_.mdiArea->setActiveSubWindow(sub_);
    if (sub_->isEnabled()) sub_->setFocus();
  } else if (top_) {
    top_->raise();
    top_->activateWindow();
  }
}

bool Form::isActive() const { return sub_ && rt_.mdiArea && rt_.mdiArea->activeSubWindow() == sub_; }

void Form::Hide() {
  // Hiding a window that is not loaded still loads it, so Form_Load runs.
  if (!loaded_) Load();
  if (!top_) return;
  top_->hide();
  // Qt keeps a hidden child window active, and showing it again would then
  // raise no Activate: hand the activation on to another window, or to none.
  if (sub_ && rt_.mdiArea && rt_.mdiArea->activeSubWindow() == sub_) {
    rt_.mdiArea->activateNextSubWindow();
    // With no other window to move to, this one can remain active, so the activation is cleared.
    if (rt_.mdiArea->activeSubWindow() == sub_) rt_.mdiArea->setActiveSubWindow(nullptr);
  }
}

void Form::Unload() {
  if (loaded_) runUnload(vbFormCode);
}

bool Form::userClose() {
  if (!loaded_) return true;
  return runUnload(vbFormControlMenu);
}

// Either handler can keep the window by setting cancel to nonzero; a refusal in the first skips
// the second. Form_Unload still finds its controls alive, as they are destroyed only afterwards.
bool Form::runUnload(int mode) {
  int cancel = 0;
  Form_QueryUnload(cancel, mode);
  if (cancel) return false;
  Form_Unload(cancel);
  if (cancel) return false;
  destroyControls();
  return true;
}

void Form::destroyControls() {
  controls_.clear();
  loaded_ = false;
  if (top_) {
    QWidget* w = top_;
    w->hide();
    if (sub_ && rt_.mdiArea) rt_.mdiArea->removeSubWindow(sub_);
    // Deferred because the unload may be running inside this widget's own close event. The widget
    // outlives this call, hence the pointers are nulled by hand below.
    w->deleteLater();
  }
  if (main_ && rt_.mdiArea) rt_.mdiArea = nullptr;
  top_ = nullptr;
  client_ = nullptr;
  sub_ = nullptr;
  main_ = nullptr;
  // Comes last, when the form is already in its unloaded state.
  controlsDestroyed();
}

bool Form::Visible() {
  ensureLoaded();
  return top_ && top_->isVisible();
}

void Form::setVisible(bool v) {
  if (v)
    Show();
  else
    Hide();
}

bool Form::Enabled() {
  ensureLoaded();
  return top_->isEnabled();
}

void Form::setEnabled(bool on) {
  ensureLoaded();
  top_->setEnabled(on);
}

QString Form::Caption() {
  ensureLoaded();
  return top_->windowTitle();
}

void Form::setCaption(const QString& c) {
  ensureLoaded();
  top_->setWindowTitle(c);
}

double Form::ScaleWidth() {
  ensureLoaded();
  return Runtime::toTwips(client_->width());
}

double Form::ScaleHeight() {
  ensureLoaded();
  return Runtime::toTwips(client_->height());
}

double Form::Width() { return ScaleWidth() + frameWidthTwips(); }
double Form::Height() { return ScaleHeight() + frameHeightTwips(); }

// Takes the outer width and sizes the client to what the frame leaves: 3090 gives a 3000 twip
// client, and less than the frame gives 0.
void Form::setWidth(double twips) {
  ensureLoaded();
  int px = std::max(0, Runtime::toPixels(twips - frameWidthTwips()));
  if (main_) {
    main_->resize(px, main_->height());
    return;
  }
  client_->setFixedWidth(px);
  if (sub_) {
    // The subwindow is pinned to its old size, so the limits are lifted before it can adjust to
    // the new client, then pinned again.
    sub_->setMinimumSize(0, 0);
    sub_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sub_->adjustSize();
    sub_->setFixedSize(sub_->sizeHint());
  }
}

void Form::setHeight(double twips) {
  ensureLoaded();
  int px = std::max(0, Runtime::toPixels(twips - frameHeightTwips()));
  if (main_) {
    main_->resize(main_->width(), px);
    return;
  }
  client_->setFixedHeight(px);
  if (sub_) {
    sub_->setMinimumSize(0, 0);
    sub_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    sub_->adjustSize();
    sub_->setFixedSize(sub_->sizeHint());
  }
}

// Relative to the MDI area for a child window, to the screen for a top-level one.
double Form::Left() {
  ensureLoaded();
  return Runtime::toTwips(top_->x());
}
double Form::Top() {
  ensureLoaded();
  return Runtime::toTwips(top_->y());
}
void Form::setLeft(double twips) {
  ensureLoaded();
  top_->move(Runtime::toPixels(twips), top_->y());
}
void Form::setTop(double twips) {
  ensureLoaded();
  top_->move(top_->x(), Runtime::toPixels(twips));
}

void Form::setBackColor(const QColor& c) {
  ensureLoaded();
  QPalette p = client_->palette();
  p.setColor(QPalette::Window, c);
  client_->setPalette(p);
  // BackColor answers from design_, not the palette. The next createWindow refills design_, so the
  // change lasts until the window is unloaded.
  design_.backColor = c;
  if (main_ && rt_.mdiArea) rt_.mdiArea->setBackground(c);
}

QColor Form::BackColor() {
  ensureLoaded();
  return design_.backColor;
}

void Form::raiseKeyDown(int& keyCode, int shift) { Form_KeyDown(keyCode, shift); }
void Form::raiseKeyUp(int& keyCode, int shift) { Form_KeyUp(keyCode, shift); }
// The reference carries the handler's change back to KeyRouter, which checks it for 0.
void Form::raiseKeyPress(int& keyAscii) { Form_KeyPress(keyAscii); }
// Activation can be signalled while the window is still being built; the handler is held back
// until its controls exist.
void Form::raiseActivate() {
  if (loaded_) Form_Activate();
}
void Form::raiseResize() {
  if (loaded_) Form_Resize();
}

}  // namespace forms
