// The Qt display back-end (see QtDisplay.h).
//
// The back-end object is installed once and never destroyed: a play thread
// may still wake it while the program ends. It posts its wake-up events to
// a receiver that lives on the GUI thread and goes with the application;
// the receiver's pointer is guarded by a mutex, so a Wake never posts to a
// receiver that is being destroyed.
#include "platform/backends/qt/QtDisplay.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/internal.h"
#include "platform/threads.h"
#include "platform/windows.h"

namespace platform {
namespace {

// Rounds of hand-overs run by one wake-up at most: threads that hand over in
// a tight loop must not keep Qt's loop from its own events (they wake us
// again).
constexpr int kMaxRounds = 64;

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

class QtDisplay;

// Lives on the GUI thread; each wake-up event runs the stand-in's UI work.
class WakeReceiver final : public QObject {
 public:
  WakeReceiver(QtDisplay* display, QObject* parent) : QObject(parent), display_(display) {}
  ~WakeReceiver() override;
  bool event(QEvent* e) override;

 private:
  QtDisplay* display_;
};

class QtDisplay final : public DisplayBackend {
 public:
  const char* Name() const override { return "qt"; }

  void Present(HWND top) override {
    Framebuffer fb;
    if (GetFramebuffer(top, &fb)) PresentRect(top, TRect{0, 0, fb.width, fb.height});
  }

  void PresentRect(HWND top, const TRect& changed) override {
    if (changed.Width() <= 0 || changed.Height() <= 0) return;  // nothing drawn
    if (QtDisplayClient* client = ClientOf(top)) client->Present(changed);
  }

  bool PumpEvents(int timeoutMs) override {
    std::unique_lock lock(wait_mutex_);
    if (timeoutMs > 0)
      woken_cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return woken_; });
    woken_ = false;
    return false;
  }

  void Wake() override {
    {
      std::lock_guard lock(wait_mutex_);
      woken_ = true;
    }
    woken_cv_.notify_all();
    if (wake_pending_.exchange(true)) return;
    std::lock_guard lock(receiver_mutex_);
    if (receiver_)
      QCoreApplication::postEvent(receiver_, new QEvent(kWakeEvent));
    else
      wake_pending_.store(false);
  }

  // GUI thread: a receiver for the current application, made once per
  // application.
  void EnsureReceiver() {
    QCoreApplication* app = QCoreApplication::instance();
    std::lock_guard lock(receiver_mutex_);
    if (receiver_ || !app) return;
    receiver_ = new WakeReceiver(this, app);
    wake_pending_.store(false);
  }

  // Wake posts under receiver_mutex_; taking it before an event is read
  // orders the event's making before its reading for ThreadSanitizer too,
  // which cannot see the futexes of Qt's own event queue.
  void SeePostedEvents() { std::lock_guard lock(receiver_mutex_); }

  void ReceiverGone(WakeReceiver* receiver) {
    std::lock_guard lock(receiver_mutex_);
    if (receiver_ == receiver) receiver_ = nullptr;
  }

  // The wake-up event, on the GUI thread. Each round runs what is queued
  // now, paints what was invalidated, then lets every widget report, so a
  // widget sees every frame of its play one at a time.
  void RunUIWork() {
    wake_pending_.store(false);
    for (int round = 0; round < kMaxRounds; ++round) {
      const bool ran = CheckSynchronize(0);
      internal::PaintInvalidatedForms();
      NotifyClients();
      if (!ran) break;
    }
  }

  void Attach(HWND form, QtDisplayClient* client) {
    Detach(form);
    clients_.push_back({form, client});
  }

  void Detach(HWND form) {
    std::erase_if(clients_, [&](const Entry& e) { return e.form == form; });
  }

 private:
  struct Entry {
    HWND form;
    QtDisplayClient* client;
  };

  QtDisplayClient* ClientOf(HWND form) const {
    for (const Entry& e : clients_)
      if (e.form == form) return e.client;
    return nullptr;
  }

  // A client may destroy widgets (its own among them) from its signals:
  // each is called only while still attached.
  void NotifyClients() {
    const std::vector<Entry> clients = clients_;
    for (const Entry& e : clients)
      if (ClientOf(e.form) == e.client) e.client->HandOversRan();
  }

  std::vector<Entry> clients_;  // GUI thread
  std::atomic<bool> wake_pending_{false};
  std::mutex receiver_mutex_;
  WakeReceiver* receiver_ = nullptr;
  std::mutex wait_mutex_;
  std::condition_variable woken_cv_;
  bool woken_ = false;
};

WakeReceiver::~WakeReceiver() { display_->ReceiverGone(this); }

bool WakeReceiver::event(QEvent* e) {
  display_->SeePostedEvents();
  if (e->type() != kWakeEvent) return QObject::event(e);
  // Nothing may leave an event handler by an exception.
  try {
    display_->RunUIWork();
  } catch (const std::exception& error) {
    qWarning("Zoetra: %s", error.what());
  } catch (...) {
    qWarning("Zoetra: unknown error in a hand-over");
  }
  return true;
}

QtDisplay* g_display = nullptr;  // GUI thread; never destroyed

// Back-ends replaced by ours: a thread may still be waking one of them.
std::vector<std::unique_ptr<DisplayBackend>>& Retired() {
  static auto* retired = new std::vector<std::unique_ptr<DisplayBackend>>;
  return *retired;
}

}  // namespace

void InstallQtDisplay() {
  if (!g_display || CurrentDisplayBackend() != g_display) {
    auto display = std::make_unique<QtDisplay>();
    QtDisplay* installed = display.get();
    Retired().push_back(SetDisplayBackend(std::move(display)));
    g_display = installed;
  }
  g_display->EnsureReceiver();
}

void AttachQtClient(HWND form, QtDisplayClient* client) {
  if (g_display) g_display->Attach(form, client);
}

void DetachQtClient(HWND form) {
  if (g_display) g_display->Detach(form);
}

void RunQtPaintCycle() { internal::PaintInvalidatedForms(); }

}  // namespace platform
