// The windowed player (see WindowedPlayer.h).
//
// Everything runs on the UI thread. The loop waits in the application's
// HandleMessage, which carries out the play thread's hand-overs and the
// window's events (keys, clicks, resizes and drops reach the handlers below
// from there); the control's stop message reaches the play session, read
// after every turn. Handlers act on the control only through its own
// operations and the session's, so the control's rules decide what a key
// does in each state.
#include "apps/zoetra/WindowedPlayer.h"

#include <charconv>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "ZoetraReg/ZoetraReg.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/Demo.h"
#include "apps/zoetra/PlayerOverlay.h"
#include "apps/zoetra/tools/Png.h"
#include "platform/application.h"
#include "platform/backends/sdl/SdlBackends.h"
#include "platform/backends/sdl/SdlDisplay.h"
#include "platform/controls.h"
#include "platform/dib.h"
#include "platform/threads.h"
#include "platform/windows.h"

namespace zoetra::app {

bool ParseStretch(const std::string& text, int* width, int* height) {
  constexpr int kMaxSide = 16384;
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  int w = 0;
  int h = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto first = std::from_chars(begin, begin + x, w);
  const auto second = std::from_chars(begin + x + 1, end, h);
  if (first.ec != std::errc() || first.ptr != begin + x || second.ec != std::errc() ||
      second.ptr != end || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) {
    return false;
  }
  *width = w;
  *height = h;
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTurnMs = 50;  // longest wait of one UI turn
constexpr auto kOverlayTime = std::chrono::seconds(2);
constexpr int kMaxZoom = 3;
constexpr int kMaxSpeedStep = 3;  // 1/8x to 8x
constexpr auto kSettleTime = std::chrono::seconds(2);

// The delay at 2^step times the speed of `base` ms: never 0 (as fast as it
// can) unless base is, never above the control's 65535.
std::uint16_t DelayAt(std::uint16_t base, int step) {
  if (base == 0 || step == 0) return base;
  if (step > 0) {
    const int divisor = 1 << step;
    return static_cast<std::uint16_t>(std::max(1, (base + divisor / 2) / divisor));
  }
  return static_cast<std::uint16_t>(std::min(65535, base << -step));
}

std::string& NoDisplayText() {
  static auto* text = new std::string;
  return *text;
}

// Where the demo animation is: beside the program, where the build wrote
// it, or else a scratch file written now (kept in *scratch). "" with
// *error when it cannot be had.
std::string DemoPath(std::unique_ptr<ScratchDemo>* scratch, std::string* error) {
  std::error_code ignored;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
  const std::filesystem::path beside = self.parent_path() / "demo.flc";
  if (!self.empty() && std::filesystem::is_regular_file(beside, ignored)) return beside.string();
#ifdef ZOETRA_DEMO_FILE
  if (std::filesystem::is_regular_file(ZOETRA_DEMO_FILE, ignored)) return ZOETRA_DEMO_FILE;
#endif
  try {
    *scratch = std::make_unique<ScratchDemo>();
  } catch (const std::exception& e) {
    *error = e.what();
    return "";
  }
  return (*scratch)->path();
}

std::string TitleName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The largest rectangle of the picture's aspect that fits, centred.
platform::TRect FitKeepingAspect(int width, int height, int roomWidth, int roomHeight) {
  if (width < 1 || height < 1) return {0, 0, roomWidth, roomHeight};
  int w = roomWidth;
  int h = static_cast<int>(std::int64_t{roomWidth} * height / width);
  if (h > roomHeight) {
    h = roomHeight;
    w = static_cast<int>(std::int64_t{roomHeight} * width / height);
  }
  const int left = (roomWidth - w) / 2;
  const int top = (roomHeight - h) / 2;
  return {left, top, left + w, top + h};
}

// The window's client size: --stretch's, or the picture's.
int WindowWidth(const WindowedPlayerOptions& options, const PlayFile& file) {
  return options.stretchWidth > 0 ? options.stretchWidth : file.width;
}
int WindowHeight(const WindowedPlayerOptions& options, const PlayFile& file) {
  return options.stretchHeight > 0 ? options.stretchHeight : file.height;
}

class PlayerWindow {
 public:
  PlayerWindow(const WindowedPlayerOptions& options, const PlayFile& file, std::string name)
      : options_(options),
        name_(std::move(name)),
        form_(nullptr, WindowWidth(options, file), WindowHeight(options, file), name_),
        backdrop_(nullptr),
        player_(nullptr),
        session_(kPlayCommand.cmd, player_, options),
        fill_(options.stretchWidth > 0 && options.stretchHeight > 0) {
    form_.Color = platform::clBlack;
    backdrop_.SetParent(&form_);  // first: the picture lies over it
    player_.SetParent(&form_);
    player_.SetHideFlicWindow(options.hide);
    SetIcon();
  }

  // Before Open: the sound is set on the control as it opens.
  void SetUpSound(const std::string& path) { session_.SetUpSound(path); }

  bool Open(const PlayFile& file) {
    if (!session_.Open(file)) return false;
    TakeSpeed();
    FitControl();
    form_.OnKeyDown = [this](platform::TForm*, int key, platform::TShiftState) { OnKey(key); };
    form_.OnClose = [this](platform::TObject*) { quit_ = true; };
    form_.OnResize = [this](platform::TObject*) { OnResize(); };
    form_.OnDropFiles = [this](platform::TForm*, const std::vector<std::string>& files) {
      OpenDropped(files.front());
    };
    // The picture and the black around it take the same clicks.
    for (platform::TControl* control : {static_cast<platform::TControl*>(&backdrop_),
                                        static_cast<platform::TControl*>(&player_)}) {
      control->OnClick = [this](platform::TObject*) { Clicked(); };
      control->OnMouseDown = [this](platform::TObject* sender, platform::TMouseButton button,
                                    platform::TShiftState shift, int x, int y) {
        Pressed(sender, button, shift, x, y);
      };
      control->OnMouseMove = [this, control](platform::TObject*, platform::TShiftState shift,
                                             int x, int y) {
        PointerMoved(control, shift, x, y);
      };
      control->OnMouseUp = [this](platform::TObject*, platform::TMouseButton button,
                                  platform::TShiftState, int, int) { Released(button); };
    }
    player_.OnPaint = [this](platform::TObject*) { PaintOverlay(); };
    return true;
  }

  // Shows the window and plays until told to quit (or, with a limit or a
  // screenshot, until play ends by itself); then stops play.
  void Run() {
    if (!fill_) FitWindowToPicture(player_.GetFlicWidth(), player_.GetFlicHeight());
    form_.Show();
    StartSettling();
    StartPlay(true);
    const bool quitAtEnd =
        options_.loops > 0 || options_.frames > 0 || !options_.screenshot.empty();
    InterruptGuard interrupt;
    while (!quit_) {
      UpdateTitle();
      platform::Application->HandleMessage(TurnMs());
      ClickIfDue();
      PlayOnIfDue();
      Settle();
      ExpireOverlay();
      if (session_.Ended() && quitAtEnd) break;
      if (InterruptGuard::Interrupted()) quit_ = true;
    }
    Stop();
    UpdateTitle();
    SayIfAFrameFailed(kPlayCommand.cmd, player_, player_.FileName);
    // The play thread deletes itself after its last hand-over; let it be
    // gone before the window and the program's statics go.
    platform::TThread::WaitForAllThreads(10000);
  }

  // What the window shows, painted afresh, as a PNG.
  bool WriteScreenshot(const CommandDef& cmd, const std::string& path) {
    Repaint([&] { form_.PaintAll(); });
    std::vector<std::uint8_t> rgb;
    const int width = form_.ClientWidth();
    const int height = form_.ClientHeight();
    if (!platform::FramebufferRgb(form_.Handle(), width, height, &rgb)) {
      Fail(cmd, "--screenshot " + Quoted(path) + ": the window has no picture");
      return false;
    }
    std::string error;
    if (tools::WritePng(path, width, height, rgb.data(), &error)) return true;
    Fail(cmd, "--screenshot: " + error);
    return false;
  }

 private:

  void SetIcon() {
    platform::TBitmapPixels icon;
    if (platform::DecodeDib(ZoetraReg::TZoetraBitmap(), &icon))
      platform::SetWindowIcon(form_.Handle(), icon);
  }

  void OnKey(int key) {
    if (!Act(key)) return;
    ShowOverlay();
  }

  // Carries out a key; false for a key that means nothing here.
  bool Act(int key) {
    switch (key) {
      case platform::VK_SPACE:
      case platform::VK_P:
        TogglePause();
        return true;
      case platform::VK_RETURN:
        playOnAt_.reset();
        heldPaused_ = false;
        player_.Play();
        runningDelay_ = player_.GetSpeed();
        return true;
      case platform::VK_S:
        Stop();
        return true;
      case platform::VK_RIGHT:
      case platform::VK_OEM_PERIOD:
        return Move(&TZoetra::Step);
      case platform::VK_LEFT:
      case platform::VK_OEM_COMMA:
        return Move(&TZoetra::Back);
      case platform::VK_HOME:
        return Move(&TZoetra::Previous);
      case platform::VK_END:
        return Move(&TZoetra::Next);
      case platform::VK_OEM_4:
        ChangeSpeed(-1);
        return true;
      case platform::VK_OEM_6:
        ChangeSpeed(+1);
        return true;
      case platform::VK_F:
        ToggleFullscreen();
        return true;
      case platform::VK_A:
        ToggleFill();
        return true;
      case '1':
      case '2':
      case '3':
        Zoom(key - '0');
        return true;
      case platform::VK_ESCAPE:
        if (fullscreen_) {
          ToggleFullscreen();
          return true;
        }
        quit_ = true;
        return false;
      case platform::VK_Q:
        quit_ = true;
        return false;
      default:
        return false;
    }
  }

  // --- play ---

  // Play from the current frame, with the sound started again or not (a
  // seek, a change of speed), remembering the delay it plays at.
  void StartPlay(bool withSound) {
    if (withSound)
      session_.Play();
    else
      session_.PlayOn();
    runningDelay_ = player_.GetSpeed();
  }

  // Ends play whatever its state.
  void Stop() {
    playOnAt_.reset();
    heldPaused_ = false;
    session_.Stop();
  }

  // The control's state, as a person sees it. A play waiting until its
  // next frame is due (after a seek or at a new speed) is playing; a stopped
  // control held for a pause after a seek is paused; a seek under way keeps
  // the state play goes on in. (A pause after a seek keeps the control
  // stopped: a paused play may hold its next frame already, which stopping
  // it later would show.)
  std::uint16_t Status() const {
    if (seeking_) return seekFrom_;
    if (playOnAt_) return ZoetraStatus::Playing;
    if (heldPaused_) return ZoetraStatus::Paused;
    return player_.GetStatus();
  }

  void TogglePause() {
    if (playOnAt_) {  // the control is paused or stopped already
      playOnAt_.reset();
      heldPaused_ = player_.GetStatus() == ZoetraStatus::Loaded;
      return;
    }
    if (heldPaused_) {
      heldPaused_ = false;
      StartPlay(false);
      return;
    }
    switch (player_.GetStatus()) {
      case ZoetraStatus::Playing:
        player_.Pause();
        break;
      case ZoetraStatus::Paused:
        // The paused play keeps the delay it started with (ChangeSpeed).
        if (player_.GetSpeed() != runningDelay_)
          PlayOnAfter(lastFrameAt_);
        else
          player_.Resume();
        break;
      case ZoetraStatus::Loaded:
        player_.Play();
        runningDelay_ = player_.GetSpeed();
        break;
      default:
        break;
    }
  }

  // The control steps only while stopped: play stops first, and Space
  // plays on from the frame reached.
  bool Move(void (TZoetra::*move)()) {
    Stop();
    (player_.*move)();
    return true;
  }

  // The file's delay (or --speed's, or the floor of a delay 0) is the
  // speed 1x; the step chosen stays from file to file.
  void TakeSpeed() {
    baseDelay_ = player_.GetSpeed();
    if (baseDelay_ == 0) speedStep_ = 0;  // as fast as it can: no faster, no slower
    player_.SetSpeed(DelayAt(baseDelay_, speedStep_));
  }

  // A play keeps the delay it started with, and a new one shows its first
  // frame at once. So a play under way pauses, and plays on at the new
  // delay when its next frame is due at it: the new speed starts with the
  // next frame, and no frame comes early.
  void ChangeSpeed(int by) {
    if (baseDelay_ == 0) return;
    speedStep_ = std::clamp(speedStep_ + by, -kMaxSpeedStep, kMaxSpeedStep);
    const std::uint16_t delay = DelayAt(baseDelay_, speedStep_);
    if (delay == player_.GetSpeed()) return;
    player_.SetSpeed(delay);
    if (Status() != ZoetraStatus::Playing) return;
    if (!playOnAt_) player_.Pause();
    PlayOnAfter(lastFrameAt_);
  }

  // The paused or stopped play plays on once the delay has passed since
  // `shown`.
  void PlayOnAfter(Clock::time_point shown) {
    playOnAt_ = std::max(Clock::now(), shown + std::chrono::milliseconds(player_.GetSpeed()));
  }

  void PlayOnIfDue() {
    if (!playOnAt_ || Clock::now() < *playOnAt_) return;
    playOnAt_.reset();
    StartPlay(false);  // from paused (a change of speed) or stopped (a seek)
  }

  // --- the window ---

  void ToggleFullscreen() {
    const bool wanted = !fullscreen_;
    if (!platform::SetWindowFullscreen(form_.Handle(), wanted)) return;
    fullscreen_ = wanted;
    leavingFullscreen_ = !wanted;
    // The window manager's resize fits the picture (OnResize).
  }

  void ToggleFill() {
    fill_ = !fill_;
    FitControl();
    Repaint([&] { form_.PaintAll(); });
  }

  // The window at n times the picture. In fullscreen the window first goes
  // back, and takes the size once it is back.
  void Zoom(int n) {
    zoom_ = std::clamp(n, 1, kMaxZoom);
    if (fullscreen_) {
      ToggleFullscreen();
      if (!fullscreen_) {
        resizeWhenBack_ = true;
        return;
      }
    }
    ResizeToZoom();
  }

  // The client size for n times a picture of width x height, or, when that
  // does not fit the screen's work area, the largest that does with the
  // picture's aspect (where the back-end can tell).
  std::pair<int, int> ZoomedSize(int width, int height, int n) const {
    int w = width * n;
    int h = height * n;
    platform::TRect room;
    if (platform::GetWorkArea(form_.Handle(), &room) &&
        (w > room.Width() || h > room.Height())) {
      const platform::TRect fit = FitKeepingAspect(width, height, room.Width(), room.Height());
      w = std::max(fit.Width(), 1);
      h = std::max(fit.Height(), 1);
    }
    return {w, h};
  }

  void FitWindowToPicture(int width, int height) {
    const auto [w, h] = ZoomedSize(width, height, zoom_);
    if (w != form_.ClientWidth() || h != form_.ClientHeight()) form_.SetClientSize(w, h);
    KeepOnScreen(w, h);
    FitControl();
  }

  void ResizeToZoom() {
    FitWindowToPicture(player_.GetFlicWidth(), player_.GetFlicHeight());
    Repaint([&] { form_.PaintAll(); });
  }

  // A window grown past the work area's edge moves back inside it, so its
  // frame and close button stay on the screen. One not shown yet was
  // centred for the size it was made with: it is centred again.
  void KeepOnScreen(int width, int height) {
    platform::TRect room;
    platform::TRect at;
    if (!platform::GetWorkArea(form_.Handle(), &room) ||
        !platform::GetWindowScreenRect(form_.Handle(), &at))
      return;
    const bool shown = form_.Showing();
    if (!shown) {
      at.Left = room.Left + (room.Width() - width) / 2;
      at.Top = room.Top + (room.Height() - height) / 2;
    }
    const int x = std::clamp(at.Left, room.Left, std::max(room.Left, room.Right - width));
    const int y = std::clamp(at.Top, room.Top, std::max(room.Top, room.Bottom - height));
    if (!shown || x != at.Left || y != at.Top) platform::MoveWindowOnScreen(form_.Handle(), x, y);
  }

  // The window manager tells the window's frame only once the window is
  // on the screen, so the size made before it may not fit with it: for a
  // while after the window shows, a window still of the size it was given
  // is fitted again when the room for it changes.
  void StartSettling() {
    settleUntil_ = Clock::now() + kSettleTime;
    platform::GetWorkArea(form_.Handle(), &settledRoom_);
    settledSize_ = {form_.ClientWidth(), form_.ClientHeight()};
  }

  void Settle() {
    if (Clock::now() >= settleUntil_ || fullscreen_ || fill_ || leavingFullscreen_) return;
    platform::TRect room;
    if (!platform::GetWorkArea(form_.Handle(), &room) || room == settledRoom_) return;
    settledRoom_ = room;
    if (settledSize_ != std::make_pair(form_.ClientWidth(), form_.ClientHeight())) return;
    ResizeToZoom();
    settledSize_ = {form_.ClientWidth(), form_.ClientHeight()};
  }

  void OnResize() {
    // The first size after leaving fullscreen is the one the window had.
    if (leavingFullscreen_) {
      leavingFullscreen_ = false;
      if (resizeWhenBack_) {
        resizeWhenBack_ = false;
        ResizeToZoom();
        return;
      }
    }
    FitControl();
  }

  // The picture as large as the window holds with its aspect kept, centred
  // (the form's black around it); filled: over the whole window.
  void FitControl() {
    const int width = player_.GetFlicWidth();
    const int height = player_.GetFlicHeight();
    const int roomWidth = form_.ClientWidth();
    const int roomHeight = form_.ClientHeight();
    platform::TRect at = fill_ ? platform::TRect{0, 0, roomWidth, roomHeight}
                               : FitKeepingAspect(width, height, roomWidth, roomHeight);
    at.Right = std::max(at.Right, at.Left + 1);
    at.Bottom = std::max(at.Bottom, at.Top + 1);
    backdrop_.SetBounds(0, 0, roomWidth, roomHeight);
    player_.SetStretchable(at.Width() != width || at.Height() != height);
    player_.SetBounds(at.Left, at.Top, at.Width(), at.Height());
  }

  // A file dropped on the window plays instead of the one playing, once it
  // has been checked as the first was; one that will not play is refused
  // in one line and the file playing goes on.
  void OpenDropped(const std::string& path) {
    const std::optional<PlayFile> file = session_.Check(path);
    if (!file) return;
    const bool resize = !fullscreen_ && !fill_;
    const auto [w, h] = resize ? ZoomedSize(file->width, file->height, zoom_)
                               : std::make_pair(form_.ClientWidth(), form_.ClientHeight());
    if (!CheckFormSize(kPlayCommand.cmd, path, w, h)) return;
    Stop();
    name_ = TitleName(path);
    if (!session_.Open(*file)) return;
    TakeSpeed();
    if (resize)
      FitWindowToPicture(file->width, file->height);
    else
      FitControl();
    Repaint([&] { form_.PaintAll(); });
    StartPlay(true);
    ShowOverlay();
  }

  // --- the pointer ---
  //
  // A click pauses or plays once the double-click time has passed without
  // a second press; a second press in time (the back-end's double click)
  // toggles fullscreen instead, and the click that began it does nothing.
  // A press on the bar while it shows seeks instead, and is no click.

  void Clicked() {
    if (seeking_) return;
    clickDue_ = Clock::now() + std::chrono::milliseconds(platform::GetDoubleClickTime());
  }

  void ClickIfDue() {
    if (!clickDue_ || Clock::now() < *clickDue_) return;
    clickDue_.reset();
    TogglePause();
    ShowOverlay();
  }

  // The wait of one UI turn: shorter when a click or a play falls due
  // sooner.
  int TurnMs() const {
    std::int64_t ms = kTurnMs;
    for (const auto& due : {clickDue_, playOnAt_}) {
      if (!due) continue;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*due - Clock::now()).count();
      ms = std::min<std::int64_t>(ms, std::max<std::int64_t>(left + 1, 1));
    }
    return static_cast<int>(ms);
  }

  void Pressed(platform::TObject* sender, platform::TMouseButton button,
               platform::TShiftState shift, int x, int y) {
    if (button != platform::TMouseButton::mbLeft) return;
    if (sender == &player_ && overlayShown_ &&
        OnOverlayBar(player_.Width(), player_.Height(), y)) {
      StartSeek(x);
      return;
    }
    if (!(shift & platform::ssDouble)) return;
    clickDue_.reset();
    ToggleFullscreen();
  }

  // A move of the pointer on the screen shows the line. The window system
  // also reports a pointer that stands still while the window comes, goes
  // or changes under it (as a move in the window's coordinates), so moves
  // are told by the point on the screen, and the first only marks it.
  void PointerMoved(platform::TControl* control, platform::TShiftState shift, int x, int y) {
    if (seeking_) {
      if (control == &player_ && (shift & platform::ssLeft)) SeekTo(x);
      return;
    }
    platform::TRect window;  // (all 0 when the back-end cannot tell)
    platform::GetWindowScreenRect(form_.Handle(), &window);
    const platform::TPoint at{window.Left + control->Left() + x, window.Top + control->Top() + y};
    const bool moved = pointer_ && (std::abs(at.X - pointer_->X) > 1 || std::abs(at.Y - pointer_->Y) > 1);
    pointer_ = at;
    if (moved) KeepOverlay();
  }

  void Released(platform::TMouseButton button) {
    if (button == platform::TMouseButton::mbLeft && seeking_) EndSeek();
  }

  // A seek stops play for as long as the button is down; then play goes on
  // as it was (playing, paused or stopped) from the frame reached.
  void StartSeek(int x) {
    seekFrom_ = Status();  // before seeking_, which Status reads
    seeking_ = true;
    clickDue_.reset();
    // Stopping a paused play may show the frame it held, and count a loop.
    const std::int32_t loop = player_.GetCurrentLoop();
    Stop();
    player_.SetCurrentLoop(loop);
    SeekTo(x);
  }

  void SeekTo(int x) {
    const int frame = OverlayBarFrame(player_.Width(), player_.GetFlicFrames(), x);
    overlayUntil_ = Clock::now() + kOverlayTime;
    if (frame != player_.GetCurrentFrame())
      Repaint([&] { player_.SetCurrentFrame(frame); });
  }

  // A play that was paused stays so; one that was playing plays on once
  // the frame reached has had its time.
  void EndSeek() {
    seeking_ = false;
    heldPaused_ = seekFrom_ == ZoetraStatus::Paused;
    lastFrameAt_ = Clock::now();  // the frame reached is on show from now
    if (seekFrom_ == ZoetraStatus::Playing) PlayOnAfter(lastFrameAt_);
    ShowOverlay();
  }

  // --- the on-screen line ---

  void ShowOverlay() {
    overlayUntil_ = Clock::now() + kOverlayTime;
    overlayShown_ = true;
    Repaint([&] { player_.Repaint(); });
  }

  // As ShowOverlay, with no paint when it shows already.
  void KeepOverlay() {
    if (!overlayShown_) return ShowOverlay();
    overlayUntil_ = Clock::now() + kOverlayTime;
  }

  void ExpireOverlay() {
    if (!overlayShown_ || seeking_ || Clock::now() < overlayUntil_) return;
    overlayShown_ = false;
    Repaint([&] { player_.Repaint(); });
  }

  // A paint of ours, not a frame of play (see ShownState).
  template <class Paint>
  void Repaint(const Paint& paint) {
    ownPaint_ = true;
    paint();
    ownPaint_ = false;
  }

  // During play a frame is painted before the control's counters move on
  // to it, so a paint while playing that is none of ours shows the frame
  // after the counters. (A paint the window system asks for during play,
  // rare, then names the next frame for one frame's time.)
  OverlayState ShownState() const {
    OverlayState state{player_.GetCurrentFrame(), player_.GetFlicFrames(),
                       player_.GetCurrentLoop(), Status(), speedStep_};
    if (player_.GetStatus() == ZoetraStatus::Playing && !ownPaint_ &&
        ++state.frame > state.frames) {
      state.frame = 1;
      state.loop += 1;
    }
    return state;
  }

  void PaintOverlay() {
    session_.Shown();
    if (player_.GetStatus() == ZoetraStatus::Playing && !ownPaint_) lastFrameAt_ = Clock::now();
    if (!overlayShown_) return;
    DrawOverlay(*player_.Canvas(), player_.Width(), player_.Height(), ShownState());
  }

  // The frame first: a narrow title bar cuts the end.
  void UpdateTitle() {
    const std::uint16_t status = Status();
    const std::string state =
        status == ZoetraStatus::Playing ? "" : std::string(" ") + StatusWord(status);
    const std::string title = std::to_string(player_.GetCurrentFrame()) + "/" +
                              std::to_string(player_.GetFlicFrames()) + " loop " +
                              std::to_string(player_.GetCurrentLoop()) + state + " - " + name_;
    if (title != form_.Caption()) form_.SetCaption(title);
  }

  const WindowedPlayerOptions& options_;
  std::string name_;
  platform::TForm form_;
  platform::TControl backdrop_;  // the whole client area, under the picture
  TZoetra player_;               // after the form: leaves it before the form goes
  PlaySession session_;          // after the control it plays
  bool quit_ = false;
  int zoom_ = 1;
  bool fill_;
  bool fullscreen_ = false;
  bool leavingFullscreen_ = false;
  bool resizeWhenBack_ = false;
  std::uint16_t baseDelay_ = 0;     // the delay at 1x
  int speedStep_ = 0;               // the speed is 2^speedStep_ times 1x
  std::uint16_t runningDelay_ = 0;  // the delay the play under way started at
  Clock::time_point lastFrameAt_{};  // when play last showed a frame
  // A play paused for a change of speed, or stopped for a seek, plays on
  // then.
  std::optional<Clock::time_point> playOnAt_;
  bool heldPaused_ = false;  // stopped, and paused for a person
  std::optional<Clock::time_point> clickDue_;  // a click waiting to pause
  std::optional<platform::TPoint> pointer_;  // on the screen, as last seen
  Clock::time_point settleUntil_{};
  platform::TRect settledRoom_{};
  std::pair<int, int> settledSize_{0, 0};
  bool seeking_ = false;
  std::uint16_t seekFrom_ = 0;  // the state play was in when the seek began
  bool overlayShown_ = false;
  Clock::time_point overlayUntil_{};
  bool ownPaint_ = false;
};

}  // namespace

int RunWindowedPlayer(const WindowedPlayerOptions& options) {
  const CommandDef& cmd = kPlayCommand.cmd;
  std::unique_ptr<ScratchDemo> scratch;
  std::string path = options.path;
  std::string name = TitleName(path);
  if (path.empty()) {
    std::string error;
    path = DemoPath(&scratch, &error);
    if (path.empty()) return Fail(cmd, "cannot write the demo animation: " + error);
    name = "Zoetra demo";
  }
  int refused = kExitError;
  const std::optional<PlayFile> file = PlaySession::Check(cmd, options, path, &refused);
  if (!file) return refused;
  std::string error;
  if (!options.screenshot.empty() && !CanWriteFile(options.screenshot, &error))
    return Fail(cmd, "--screenshot " + Quoted(options.screenshot) + ": " + error);
  if (!CheckFormSize(cmd, path, WindowWidth(options, *file), WindowHeight(options, *file)))
    return kExitError;
  if (!PlaySession::CheckSound(cmd, options)) return kExitError;

  const platform::SdlBackends* sdl = SdlBackendsForProgram(&error);
  if (!sdl) return Fail(cmd, "cannot open a window for " + Quoted(path) + ": " + error);
  if (!sdl->InstallDisplay()) {
    NoDisplayText() = sdl->DisplayError();
    return kExitNoDisplay;
  }
  PlayerWindow window(options, *file, name);
  window.SetUpSound(path);
  if (!window.Open(*file)) return kExitError;
  window.Run();
  if (!options.screenshot.empty() && !window.WriteScreenshot(cmd, options.screenshot))
    return kExitError;
  return kExitOk;
}

std::string NoDisplayReason() { return NoDisplayText(); }

}  // namespace zoetra::app
