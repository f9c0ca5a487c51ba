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
        player_(nullptr),
        session_(kPlayCommand.cmd, player_, options),
        stretch_(options.stretchWidth > 0 && options.stretchHeight > 0) {
    form_.Color = platform::clBlack;
    player_.SetParent(&form_);
    player_.SetHideFlicWindow(options.hide);
    SetIcon();
  }

  // Before Open: the sound is set on the control as it opens.
  void SetUpSound(const std::string& path) { session_.SetUpSound(path); }

  bool Open(const PlayFile& file) {
    if (!session_.Open(file)) return false;
    FitControl();
    form_.OnKeyDown = [this](platform::TForm*, int key, platform::TShiftState) { OnKey(key); };
    form_.OnClose = [this](platform::TObject*) { quit_ = true; };
    form_.OnResize = [this](platform::TObject*) { OnResize(); };
    form_.OnDropFiles = [this](platform::TForm*, const std::vector<std::string>& files) {
      OpenDropped(files.front());
    };
    player_.OnClick = [this](platform::TObject*) {
      TogglePause();
      ShowOverlay();
    };
    player_.OnPaint = [this](platform::TObject*) { PaintOverlay(); };
    return true;
  }

  // Shows the window and plays until told to quit (or, with a limit or a
  // screenshot, until play ends by itself); then stops play.
  void Run() {
    form_.Show();
    session_.Play();
    const bool quitAtEnd =
        options_.loops > 0 || options_.frames > 0 || !options_.screenshot.empty();
    InterruptGuard interrupt;
    while (!quit_) {
      UpdateTitle();
      platform::Application->HandleMessage(kTurnMs);
      ExpireOverlay();
      if (session_.Ended() && quitAtEnd) break;
      if (InterruptGuard::Interrupted()) quit_ = true;
    }
    session_.Stop();
    UpdateTitle();
    SayIfAFrameFailed(kPlayCommand.cmd, player_, player_.FileName);
  }

  // What the window shows, painted afresh, as a PNG.
  bool WriteScreenshot(const CommandSpec& cmd, const std::string& path) {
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
        TogglePause();
        return true;
      case platform::VK_RETURN:
        player_.Play();
        return true;
      case platform::VK_S:
        session_.Stop();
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
      case platform::VK_F:
        ToggleFullscreen();
        return true;
      case platform::VK_A:
        ToggleStretch();
        return true;
      case '1':
      case '2':
      case '3':
        Zoom(key - '0');
        return true;
      case platform::VK_Q:
      case platform::VK_ESCAPE:
        quit_ = true;
        return false;
      default:
        return false;
    }
  }

  void TogglePause() {
    switch (player_.GetStatus()) {
      case ZoetraStatus::Playing:
        player_.Pause();
        break;
      case ZoetraStatus::Paused:
        player_.Resume();
        break;
      case ZoetraStatus::Loaded:
        player_.Play();
        break;
      default:
        break;
    }
  }

  // The control steps only while stopped: play stops first, and Space
  // plays on from the frame reached.
  bool Move(void (TZoetra::*move)()) {
    session_.Stop();
    (player_.*move)();
    return true;
  }

  void ToggleFullscreen() {
    const bool wanted = !fullscreen_;
    if (!platform::SetWindowFullscreen(form_.Handle(), wanted)) return;
    fullscreen_ = wanted;
    leavingFullscreen_ = !wanted;
    // The window manager's resize fits the picture (OnResize).
  }

  void ToggleStretch() {
    stretch_ = !stretch_;
    FitControl();
    Repaint([&] { form_.PaintAll(); });
  }

  // The window at n times the picture, which fills it. In fullscreen the
  // window first goes back, and takes the size once it is back.
  void Zoom(int n) {
    zoom_ = std::clamp(n, 1, kMaxZoom);
    stretch_ = false;
    if (fullscreen_) {
      ToggleFullscreen();
      if (!fullscreen_) {
        resizeWhenBack_ = true;
        return;
      }
    }
    ResizeToZoom();
  }

  void ResizeToZoom() {
    form_.SetClientSize(player_.GetFlicWidth() * zoom_, player_.GetFlicHeight() * zoom_);
    FitControl();
    Repaint([&] { form_.PaintAll(); });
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

  // Fullscreen: the picture fits the screen, aspect kept; stretched: it
  // covers the window; else it has its size times the zoom, at the top left.
  void FitControl() {
    const int width = player_.GetFlicWidth();
    const int height = player_.GetFlicHeight();
    platform::TRect at{0, 0, width * zoom_, height * zoom_};
    if (fullscreen_)
      at = FitKeepingAspect(width, height, form_.ClientWidth(), form_.ClientHeight());
    else if (stretch_)
      at = {0, 0, form_.ClientWidth(), form_.ClientHeight()};
    player_.SetStretchable(at.Width() != width || at.Height() != height);
    player_.SetBounds(at.Left, at.Top, at.Width(), at.Height());
  }

  // A file dropped on the window plays instead of the one playing, once it
  // has been checked as the first was; one that will not play is refused
  // in one line and the file playing goes on.
  void OpenDropped(const std::string& path) {
    const std::optional<PlayFile> file = session_.Check(path);
    if (!file) return;
    const int zoom = fullscreen_ || stretch_ ? 1 : zoom_;
    if (!CheckFormSize(kPlayCommand.cmd, path, file->width * zoom, file->height * zoom)) return;
    session_.Stop();
    name_ = TitleName(path);
    if (!session_.Open(*file)) return;
    if (!fullscreen_ && !stretch_)
      form_.SetClientSize(file->width * zoom_, file->height * zoom_);
    FitControl();
    Repaint([&] { form_.PaintAll(); });
    session_.Play();
    ShowOverlay();
  }

  // --- the on-screen line ---

  void ShowOverlay() {
    overlayUntil_ = Clock::now() + kOverlayTime;
    overlayShown_ = true;
    Repaint([&] { player_.Repaint(); });
  }

  void ExpireOverlay() {
    if (!overlayShown_ || Clock::now() < overlayUntil_) return;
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
                       player_.GetCurrentLoop(), player_.GetStatus()};
    if (state.status == ZoetraStatus::Playing && !ownPaint_ && ++state.frame > state.frames) {
      state.frame = 1;
      state.loop += 1;
    }
    return state;
  }

  void PaintOverlay() {
    if (!overlayShown_) return;
    DrawOverlay(*player_.Canvas(), player_.Width(), player_.Height(), ShownState());
  }

  void UpdateTitle() {
    const std::string title = name_ + " - frame " + std::to_string(player_.GetCurrentFrame()) +
                              "/" + std::to_string(player_.GetFlicFrames()) + " - loop " +
                              std::to_string(player_.GetCurrentLoop()) + " - " +
                              StatusWord(player_.GetStatus());
    if (title != form_.Caption()) form_.SetCaption(title);
  }

  const WindowedPlayerOptions& options_;
  std::string name_;
  platform::TForm form_;
  TZoetra player_;        // after the form: leaves it before the form goes
  PlaySession session_;   // after the control it plays
  bool quit_ = false;
  int zoom_ = 1;
  bool stretch_;
  bool fullscreen_ = false;
  bool leavingFullscreen_ = false;
  bool resizeWhenBack_ = false;
  bool overlayShown_ = false;
  Clock::time_point overlayUntil_{};
  bool ownPaint_ = false;
};

}  // namespace

int RunWindowedPlayer(const WindowedPlayerOptions& options) {
  const CommandSpec& cmd = kPlayCommand.cmd;
  std::unique_ptr<ScratchDemo> scratch;
  std::string path = options.path;
  std::string name = TitleName(path);
  if (path.empty()) {
    std::string error;
    path = DemoPath(&scratch, &error);
    if (path.empty()) return Fail(cmd, "cannot write the demo animation: " + error);
    name = "Zoetra demo";
  }
  const std::optional<PlayFile> file = PlaySession::Check(cmd, options, path);
  if (!file) return kExitError;
  std::string error;
  if (!options.screenshot.empty() && !CanWriteFile(options.screenshot, &error))
    return Fail(cmd, "--screenshot " + Quoted(options.screenshot) + ": " + error);
  if (!CheckFormSize(cmd, path, WindowWidth(options, *file), WindowHeight(options, *file)))
    return kExitError;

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
