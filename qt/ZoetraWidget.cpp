// ZoetraWidget (see ZoetraWidget.h).
//
// The stand-in form is "shown" from the stand-in's point of view, so its
// paint cycle works, but no window of its own appears: the widget shows its
// framebuffer. The control sits at the form's top left corner, as large as
// the widget while it stretches or holds no file, else as large as the
// animation (what Open makes it).
#include "qt/ZoetraWidget.h"

#include <QFile>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/backends/InputRouter.h"
#include "platform/backends/qt/QtDisplay.h"
#include "platform/controls.h"
#include "platform/threads.h"
#include "platform/windows.h"

using namespace platform;

namespace {

TColor ToColor(const QColor& c) {
  return static_cast<TColor>(RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
                                 static_cast<BYTE>(c.blue())));
}

bool MouseButtonOf(Qt::MouseButton qt, TMouseButton* button) {
  switch (qt) {
    case Qt::LeftButton:
      *button = TMouseButton::mbLeft;
      return true;
    case Qt::RightButton:
      *button = TMouseButton::mbRight;
      return true;
    case Qt::MiddleButton:
      *button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

TShiftState ModifiersOf(const QMouseEvent* e) {
  TShiftState shift = 0;
  const Qt::KeyboardModifiers mods = e->modifiers();
  if (mods & Qt::ShiftModifier) shift |= ssShift;
  if (mods & Qt::AltModifier) shift |= ssAlt;
  if (mods & Qt::ControlModifier) shift |= ssCtrl;
  return shift;
}

}  // namespace

class ZoetraWidget::Private final : public QtDisplayClient {
 public:
  explicit Private(ZoetraWidget* q) : q_(q) {
    if (!IsUIThread())
      qFatal("ZoetraWidget: Qt's GUI thread must be the program's main thread");
    InstallQtDisplay();
    form_ = std::make_unique<TForm>(nullptr, std::max(q->width(), 0), std::max(q->height(), 0),
                                    "ZoetraWidget");
    form_->Color = ToColor(q->palette().color(q->backgroundRole()));
    AttachQtClient(form_->Handle(), this);
    control_ = new TZoetra(form_.get());  // the form owns it
    control_->SetParent(form_.get());
    inbox_ = CreateMessageWindow();
    control_->SetCallbackWindow(inbox_);
    PlaceControl();
    form_->Show();
  }

  // The control goes first: a play still running ends there (its last
  // frames run, but nothing reaches this widget any more).
  ~Private() {
    DetachQtClient(form_->Handle());
    delete control_;
    form_.reset();
    DestroyWindow(inbox_);
  }

  TZoetra* control() const { return control_; }

  // Runs an operation of the control: what it raises becomes errorOccurred
  // (nothing may leave a Qt slot by an exception), then the paint cycle and
  // the signals of what happened. `after` runs whether or not the operation
  // raised. A handler the operation runs may delete the widget: then nothing
  // more is done.
  void Call(const std::function<void()>& operation, const std::function<void()>& after = {}) {
    QPointer<ZoetraWidget> alive(q_);
    try {
      operation();
    } catch (const std::exception& error) {
      if (!alive) return;
      emit q_->errorOccurred(control_->ErrorCode, QString::fromLocal8Bit(error.what()));
    }
    if (!alive) return;
    if (after) after();
    RunQtPaintCycle();
    Report();
  }

  void Open(const QString& fileName) {
    last_error_ = 0;  // the same error again is news after a new Open
    last_frame_ = last_loop_ = 0;
    Call(
        [&] {
          control_->FileName = QFile::encodeName(fileName).toStdString();
          control_->Open();
        },
        [&] {
          PlaceControl();
          q_->updateGeometry();
        });
  }

  // Runs a move (or Stop) with a paused play ended first: the control's
  // moves act only while stopped, its Stop only while playing. A paused
  // play may hold the frame after the one on show, which its end then
  // shows: the control is put back on the frame that was on show, and a
  // notification that frame posted is dropped, so the move starts from
  // what the host saw.
  template <typename Move>
  void WhileStopped(Move move) {
    Call([&] {
      EndPausedPlay();
      move();
    });
  }

  void EndPausedPlay() {
    if (control_->GetStatus() != ZoetraStatus::Paused) return;
    MSG msg;
    while (PeekMessage(&msg, inbox_, 0, 0, PM_REMOVE)) held_.push_back(msg);
    const int frame = control_->GetCurrentFrame();
    const int loop = control_->GetCurrentLoop();
    control_->Resume();
    control_->Stop();  // returns when play has ended
    const bool moved = control_->GetCurrentFrame() != frame || control_->GetCurrentLoop() != loop;
    while (PeekMessage(&msg, inbox_, 0, 0, PM_REMOVE)) {
      if (moved && msg.message == control_->NotifyMessage) continue;
      held_.push_back(msg);
    }
    if (!moved || control_->GetStatus() != ZoetraStatus::Loaded) return;
    control_->SetCurrentFrame(frame);
    control_->SetCurrentLoop(loop);
  }

  // The control's size and place follow the rule above; then everything is
  // painted again.
  void PlaceControl() {
    const bool fill = control_->GetStretchable() || !control_->GetOpened();
    const int width = fill ? q_->width() : control_->GetFlicWidth();
    const int height = fill ? q_->height() : control_->GetFlicHeight();
    control_->SetBounds(0, 0, width, height);
  }

  void Resized() {
    form_->SetClientSize(std::max(q_->width(), 0), std::max(q_->height(), 0));
    PlaceControl();
    form_->PaintAll();
  }

  void BackgroundChanged() {
    form_->Color = ToColor(q_->palette().color(q_->backgroundRole()));
    form_->PaintAll();
  }

  void SetStretchable(bool value) {
    control_->SetStretchable(value);
    PlaceControl();
    form_->PaintAll();
  }

  // --- QtDisplayClient ---

  // Copies what the paint drew from the framebuffer and repaints just that;
  // a framebuffer of another size than the picture held (a resize) is
  // copied and repainted whole.
  void Present(const TRect& changed) override {
    Framebuffer fb;
    if (!GetFramebuffer(form_->Handle(), &fb)) return;
    const QRect all(0, 0, fb.width, fb.height);
    if (!fb.pixels || all.isEmpty()) {
      image_ = QImage();
      q_->update();
      return;
    }
    QRect area = QRect(changed.Left, changed.Top, changed.Width(), changed.Height()).intersected(all);
    if (image_.size() != all.size()) {
      image_ = QImage(all.size(), QImage::Format_RGB32);
      area = all;
      if (image_.isNull()) {  // no memory for it: nothing to show
        q_->update();
        return;
      }
    }
    if (area.isEmpty()) return;
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const std::uint32_t* from = fb.pixels + static_cast<std::ptrdiff_t>(y) * fb.pitch;
      auto* to = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
      for (int x = area.left(); x <= area.right(); ++x)
        to[x] = from[x] | 0xFF000000u;  // RGB32 keeps alpha at 0xFF
    }
    q_->update(area);
  }

  void HandOversRan() override { Report(); }

  // Turns what the control did since the last report into signals: the
  // frame, the messages of the callback window, the error and the status.
  void Report() {
    QPointer<ZoetraWidget> alive(q_);
    std::vector<MSG> messages;
    messages.swap(held_);
    MSG msg;
    while (PeekMessage(&msg, inbox_, 0, 0, PM_REMOVE)) messages.push_back(msg);

    const int frame = control_->GetCurrentFrame();
    const int loop = control_->GetCurrentLoop();
    const bool moved = frame != last_frame_ || loop != last_loop_;
    last_frame_ = frame;
    last_loop_ = loop;
    if (moved && frame > 0) {
      emit q_->frameShown(frame, loop);
      if (!alive) return;
    }
    int stops = 0;
    for (const MSG& m : messages) {
      if (m.message == control_->StopMessage) {
        ++stops;
      } else if (m.message == control_->NotifyMessage) {
        emit q_->notified(loop, frame, static_cast<int>(m.lParam));
        if (!alive) return;
      }
    }
    const int error = control_->ErrorCode;
    if (error != last_error_) {
      last_error_ = error;
      if (error != 0) emit q_->errorOccurred(error, ZoetraWidget::errorText(error));
      if (!alive) return;
    }
    const int status = control_->GetStatus();
    if (status != last_status_) {
      last_status_ = status;
      emit q_->statusChanged(status);
      if (!alive) return;
    }
    for (int i = 0; i < stops; ++i) {
      emit q_->stopped();
      if (!alive) return;
    }
  }

  const QImage& image() const { return image_; }

  // --- the mouse, through the input router the SDL back-end uses too ---

  // Qt's second press of a double click comes as a double-click event.
  void Press(QMouseEvent* e, bool dbl) {
    TMouseButton button;
    if (!MouseButtonOf(e->button(), &button)) return;
    const QPoint at = e->position().toPoint();
    Call([&] { pointer_.Press(form_->Handle(), button, dbl, at.x(), at.y(), ModifiersOf(e)); });
  }

  void Release(QMouseEvent* e) {
    TMouseButton button;
    if (!MouseButtonOf(e->button(), &button)) return;
    const QPoint at = e->position().toPoint();
    Call([&] { pointer_.Release(form_->Handle(), button, at.x(), at.y(), ModifiersOf(e)); });
  }

  void Move(QMouseEvent* e) {
    const QPoint at = e->position().toPoint();
    Call([&] { pointer_.Move(form_->Handle(), at.x(), at.y(), ModifiersOf(e)); });
  }

 private:
  ZoetraWidget* q_;
  std::unique_ptr<TForm> form_;
  TZoetra* control_ = nullptr;
  HWND inbox_;
  std::vector<MSG> held_;  // taken from the inbox by EndPausedPlay, not yet told
  QImage image_;
  int last_frame_ = 0;
  int last_loop_ = 0;
  int last_status_ = 0;
  int last_error_ = 0;
  InputRouter pointer_;
};

ZoetraWidget::ZoetraWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);  // moves without a button reach the control too
  d_ = std::make_unique<Private>(this);
}

ZoetraWidget::~ZoetraWidget() = default;

TZoetra* ZoetraWidget::control() const { return d_->control(); }

bool ZoetraWidget::noPaintLoad() const { return control()->GetNoPaintLoad(); }
void ZoetraWidget::setNoPaintLoad(bool value) { control()->SetNoPaintLoad(value); }
bool ZoetraWidget::hideFlicWindow() const { return control()->GetHideFlicWindow(); }
void ZoetraWidget::setHideFlicWindow(bool value) { control()->SetHideFlicWindow(value); }
bool ZoetraWidget::notifyMessages() const { return control()->GetNotifyMessages(); }
void ZoetraWidget::setNotifyMessages(bool value) { control()->SetNotifyMessages(value); }
bool ZoetraWidget::statusMessages() const { return control()->GetStatusMessages(); }
void ZoetraWidget::setStatusMessages(bool value) { control()->SetStatusMessages(value); }
bool ZoetraWidget::stretchable() const { return control()->GetStretchable(); }
void ZoetraWidget::setStretchable(bool value) { d_->SetStretchable(value); }
bool ZoetraWidget::autoPlay() const { return control()->GetAutoPlay(); }
void ZoetraWidget::setAutoPlay(bool value) { control()->SetAutoPlay(value); }

int ZoetraWidget::speed() const { return control()->GetSpeed(); }
void ZoetraWidget::setSpeed(int ms) {
  control()->SetSpeed(static_cast<std::uint16_t>(std::clamp(ms, 0, 0xFFFF)));
}
int ZoetraWidget::playLoops() const { return control()->GetPlayLoops(); }
void ZoetraWidget::setPlayLoops(int loops) { control()->SetPlayLoops(loops); }
int ZoetraWidget::playFrames() const { return control()->GetPlayFrames(); }
void ZoetraWidget::setPlayFrames(int frames) { control()->SetPlayFrames(frames); }

int ZoetraWidget::currentFrame() const { return control()->GetCurrentFrame(); }
int ZoetraWidget::currentLoop() const { return control()->GetCurrentLoop(); }
int ZoetraWidget::frameCount() const { return control()->GetFlicFrames(); }
QSize ZoetraWidget::animationSize() const {
  return QSize(control()->GetFlicWidth(), control()->GetFlicHeight());
}
int ZoetraWidget::status() const { return control()->GetStatus(); }
int ZoetraWidget::errorCode() const { return control()->ErrorCode; }
QString ZoetraWidget::fileName() const {
  return QFile::decodeName(QByteArray::fromStdString(control()->FileName));
}

QString ZoetraWidget::errorText(int code) {
  switch (code) {
    case ZoetraError::None:
      return QString();
    case ZoetraError::NoSuchFile:
      return tr("no such file");
    case ZoetraError::NotFlic:
      return tr("not a FLIC file");
    case ZoetraError::ChunkNotRendered:
      return tr("a chunk the renderer does not handle");
    case ZoetraError::UnknownFirstChunk:
      return tr("an unknown chunk in frame 1");
    case ZoetraError::Damaged:
      return tr("damaged frame or chunk");
    default:
      return tr("error %1").arg(code);
  }
}

QSize ZoetraWidget::sizeHint() const {
  if (!control()->GetOpened()) return QSize(128, 128);
  return animationSize();
}

void ZoetraWidget::open(const QString& fileName) { d_->Open(fileName); }
void ZoetraWidget::play() { d_->Call([this] { control()->Play(); }); }
void ZoetraWidget::pause() { d_->Call([this] { control()->Pause(); }); }
void ZoetraWidget::resume() { d_->Call([this] { control()->Resume(); }); }
// Stop, the steps and the seek act while paused too (the control's own
// act only while playing, or stopped).
void ZoetraWidget::stop() { d_->WhileStopped([this] { control()->Stop(); }); }
void ZoetraWidget::step() { d_->WhileStopped([this] { control()->Step(); }); }
void ZoetraWidget::back() { d_->WhileStopped([this] { control()->Back(); }); }
void ZoetraWidget::first() { d_->WhileStopped([this] { control()->Previous(); }); }
void ZoetraWidget::last() { d_->WhileStopped([this] { control()->Next(); }); }
void ZoetraWidget::setCurrentFrame(int frame) {
  if (frame < 1 || frame > frameCount()) return;  // no frame to go to: play goes on
  d_->WhileStopped([this, frame] { control()->SetCurrentFrame(frame); });
}

void ZoetraWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  const QImage& image = d_->image();
  const QRect shown = area.intersected(image.rect());
  if (!shown.isEmpty()) painter.drawImage(shown.topLeft(), image, shown);
  // Only while the framebuffer has not caught up with a new size.
  const QRegion rest = QRegion(area).subtracted(shown);
  for (const QRect& r : rest) painter.fillRect(r, palette().color(backgroundRole()));
}

void ZoetraWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  d_->Resized();
}

void ZoetraWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) d_->BackgroundChanged();
}

void ZoetraWidget::mousePressEvent(QMouseEvent* event) { d_->Press(event, false); }
void ZoetraWidget::mouseDoubleClickEvent(QMouseEvent* event) { d_->Press(event, true); }
void ZoetraWidget::mouseMoveEvent(QMouseEvent* event) { d_->Move(event); }
void ZoetraWidget::mouseReleaseEvent(QMouseEvent* event) { d_->Release(event); }
