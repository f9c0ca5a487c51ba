// Shared by the playback tests: a fixture file whose frames are told apart
// by their pixels, a host that receives the control's messages, and a UI
// pump that runs the play thread's hand-overs.
//
// The test thread is the UI thread. Nothing here measures time: every wait
// is for an event (a message, a status, a frame count) with a generous
// deadline.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "platform/application.h"
#include "platform/sound.h"
#include "platform/threads.h"
#include "platform/windows.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace playtest {

constexpr int kDeadlineMs = 20000;

// An FLC whose frame k (1 to frames) is filled with colour index k, with a
// ring frame back to frame 1; every frame but the first is a delta, so a
// frame rendered out of order shows the wrong number.
inline zoetra::flic::Bytes NumberedFrames(int frames, int width = 8,
                                        int height = 4) {
  zoetra::flic::FlicWriter writer(width, height);
  writer.Speed(1);
  std::vector<zoetra::flic::Rgb> palette(256);
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    palette[i] = {v, static_cast<std::uint8_t>(255 - i), v};
  }
  for (int k = 1; k <= frames; ++k) {
    writer.AddImageFrame(
        zoetra::flic::Image(width, height, static_cast<std::uint8_t>(k)),
        k == 1 ? &palette : nullptr);
  }
  writer.AddRingFrame();
  return writer.Build();
}

// The number of the frame the surface holds (a NumberedFrames file), or -1
// when the picture is not one whole frame.
inline int Shown(const TZoetra& player) {
  const std::vector<std::uint8_t> plane = zoetra::tools::IndexPlane(player);
  if (plane.empty()) return -1;
  for (std::uint8_t v : plane) {
    if (v != plane[0]) return -1;
  }
  return plane[0];
}

inline platform::RecordingSoundBackend* Recorder() {
  return dynamic_cast<platform::RecordingSoundBackend*>(
      platform::CurrentSoundBackend());
}

// A host window and a pump. Every message the window receives is kept, in
// order, in `messages`.
class Host {
 public:
  Host() : window(platform::CreateMessageWindow()) {}
  ~Host() { platform::DestroyWindow(window); }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // One round of the UI loop: waits briefly for work, runs the pending
  // hand-overs, then takes the window's messages.
  void PumpOnce(int waitMs = 2) {
    platform::Application->HandleMessage(waitMs);
    TakeMessages();
  }

  void TakeMessages() {
    platform::MSG msg{};
    while (platform::PeekMessage(&msg, window, 0, 0, platform::PM_REMOVE)) {
      messages.push_back(msg);
    }
  }

  // Pumps until done() holds or the deadline passes; returns done().
  bool PumpUntil(const std::function<bool()>& done,
                 int timeoutMs = kDeadlineMs) {
    return testsupport::PumpUntil(
        [&] {
          TakeMessages();
          return done();
        },
        std::chrono::milliseconds(timeoutMs));
  }

  // Pumps for a while whatever happens (to show that nothing does).
  void PumpFor(int ms) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) PumpOnce();
  }

  int Count(platform::UINT id) const {
    int n = 0;
    for (const platform::MSG& m : messages) n += m.message == id ? 1 : 0;
    return n;
  }

  // The lParams of the messages with this id, in order.
  std::vector<platform::LPARAM> Params(platform::UINT id) const {
    std::vector<platform::LPARAM> params;
    for (const platform::MSG& m : messages) {
      if (m.message == id) params.push_back(m.lParam);
    }
    return params;
  }

  platform::HWND window;
  std::vector<platform::MSG> messages;
};

// A control on a NumberedFrames file (or any file), with its frames
// recorded as painted. The recorder lives outside the control, so it can be
// looked at after the control is gone.
struct PaintLog {
  std::vector<int> shown;     // Shown() at each Paint, in order
  std::vector<bool> visible;  // Visible() at each Paint
  int paints() const { return static_cast<int>(shown.size()); }
  void clear() {
    shown.clear();
    visible.clear();
  }
};

class Player {
 public:
  // beforeOpen runs on the new control before its Open.
  Player(Host& host, const std::string& fileName,
         const std::function<void(TZoetra&)>& beforeOpen = {})
      : host_(host), log_(std::make_shared<PaintLog>()) {
    control = std::make_unique<TZoetra>(nullptr);
    control->SetCallbackWindow(host.window);
    Attach();
    if (beforeOpen) beforeOpen(*control);
    control->FileName = fileName;
    control->Open();
    openPaints = log_->paints();
    log_->clear();  // Open's own paint is not a frame of play
  }
  ~Player() { Destroy(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  void Attach() {
    std::weak_ptr<PaintLog> log = log_;
    TZoetra* z = control.get();
    control->OnPaint = [log, z](platform::TObject*) {
      if (auto l = log.lock()) {
        l->shown.push_back(Shown(*z));
        l->visible.push_back(z->Visible());
      }
    };
  }

  // Ends any play the way a host would, then destroys the control.
  void Destroy() {
    if (!control) return;
    if (control->GetStatus() == ZoetraStatus::Playing) control->Stop();
    control.reset();
  }

  // Plays and pumps until "Zoetra Stop" arrives; false on the deadline.
  bool PlayToEnd() {
    const int before = host_.Count(control->StopMessage);
    control->Play();
    return host_.PumpUntil(
        [&] { return host_.Count(control->StopMessage) > before; });
  }

  // Pumps until at least n frames have been painted since the log was
  // last cleared.
  bool PumpUntilPaints(int n) {
    return host_.PumpUntil([&] { return log_->paints() >= n; });
  }

  PaintLog& log() { return *log_; }
  std::shared_ptr<PaintLog> shared_log() { return log_; }

  std::unique_ptr<TZoetra> control;
  int openPaints = 0;  // paints made by Open

 private:
  Host& host_;
  std::shared_ptr<PaintLog> log_;
};

inline std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int k = from; k <= to; ++k) v.push_back(k);
  return v;
}

inline std::vector<int> Concat(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace playtest
