// The windowed player (see WindowedPlayer.h).
//
// Everything runs on the UI thread. The loop waits in the application's
// HandleMessage, which carries out the play thread's hand-overs and the
// window's events (keys, clicks, resizes reach the handlers below from
// there); the control's stop message reaches a message-only window of ours,
// read after every turn. Handlers only act on the control through its own
// operations, so its preconditions decide what a key does in each status.
#include "apps/zoetra/WindowedPlayer.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/PlayerSupport.h"
#include "apps/zoetra/Demo.h"
#include "apps/zoetra/tools/Png.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/windows.h"

#if ZOETRA_HAVE_SDL
#include <SDL.h>

#include "ZoetraReg/ZoetraReg.h"
#include "platform/backends/sdl/SdlDisplay.h"
#include "platform/backends/sdl/SdlSound.h"
#endif

namespace app {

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

#if ZOETRA_HAVE_SDL

namespace {

constexpr int kTurnMs = 50;  // longest wait of one UI turn

std::uint32_t ReadLe(const std::uint8_t* p, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// The control's palette bitmap (a 4-bit DIB: header, colour table,
// bottom-up rows padded to 4 bytes) as an opaque ARGB surface; nullptr when
// the resource is not a DIB of that kind.
SDL_Surface* DecodeIcon(std::span<const std::uint8_t> dib) {
  if (dib.size() < 40) return nullptr;
  const std::uint32_t headerSize = ReadLe(&dib[0], 4);
  const auto width = static_cast<std::int32_t>(ReadLe(&dib[4], 4));
  const auto height = static_cast<std::int32_t>(ReadLe(&dib[8], 4));
  const std::uint32_t bitCount = ReadLe(&dib[14], 2);
  const std::uint32_t compression = ReadLe(&dib[16], 4);
  std::uint32_t colours = ReadLe(&dib[32], 4);
  if (colours == 0) colours = 16;
  if (headerSize < 40 || bitCount != 4 || compression != 0 || colours > 16 || width < 1 ||
      width > 256 || height == 0 || height < -256 || height > 256) {
    return nullptr;
  }
  const int rows = height < 0 ? -height : height;
  const std::size_t stride = (static_cast<std::size_t>(width) * 4 + 31) / 32 * 4;
  const std::size_t table = headerSize;
  const std::size_t bits = table + colours * 4;
  if (bits > dib.size() || stride * rows > dib.size() - bits) return nullptr;

  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, width, rows, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return nullptr;
  for (int y = 0; y < rows; ++y) {
    const int stored = height > 0 ? rows - 1 - y : y;  // bottom-up unless negative
    const std::uint8_t* row = &dib[bits + stride * stored];
    auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(icon->pixels) +
                                                 static_cast<std::size_t>(y) * icon->pitch);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t index = (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2]) & 0x0F;
      if (index >= colours) {
        out[x] = 0xFF000000;
        continue;
      }
      const std::uint8_t* quad = &dib[table + index * 4];  // B, G, R, reserved
      out[x] =
          0xFF000000u | (std::uint32_t{quad[2]} << 16) | (std::uint32_t{quad[1]} << 8) | quad[0];
    }
  }
  return icon;
}

void SetIcon(platform::HWND window) {
  SDL_Window* sdl = platform::SdlWindowOf(window);
  SDL_Surface* icon = DecodeIcon(ZoetraReg::TZoetraBitmap());
  if (sdl && icon) SDL_SetWindowIcon(sdl, icon);
  if (icon) SDL_FreeSurface(icon);
}

// Where the demo animation is: beside the program, where the build wrote
// it, or else a scratch file written now (kept in *scratch).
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

const char* StatusWord(std::uint16_t status) {
  switch (status) {
    case ZoetraStatus::NoFile:
      return "no file";
    case ZoetraStatus::Loaded:
      return "stopped";
    case ZoetraStatus::Loading:
      return "loading";
    case ZoetraStatus::Playing:
      return "playing";
    case ZoetraStatus::Paused:
      return "paused";
    default:
      return "?";
  }
}

// One line on standard error when the sound will not be heard.
void SetUpSound(const CommandSpec& cmd, const std::string& wav) {
  std::string error;
  if (!platform::CanPlayWav(wav, &error)) {
    std::fprintf(stderr, "zoetra %s: --sound %s: %s; playing without sound\n", cmd.name,
                 Quoted(wav).c_str(), error.c_str());
  } else if (!platform::InstallSdlSound()) {
    std::fprintf(stderr, "zoetra %s: no sound device (%s); playing without sound\n", cmd.name,
                 platform::SdlSoundError());
  }
}

class PlayerWindow {
 public:
  PlayerWindow(const WindowedPlayerOptions& options, std::string name, int width, int height,
               bool stretch)
      : options_(options),
        name_(std::move(name)),
        form_(nullptr, width, height, name_),
        player_(nullptr) {
    form_.Color = platform::clBlack;
    player_.SetParent(&form_);
    player_.SetStretchable(stretch);
    if (player_.GetStretchable()) player_.SetBounds(0, 0, width, height);
    player_.SetHideFlicWindow(options.hide);
  }

  bool Open(const CommandSpec& cmd, const std::string& path) {
    if (!OpenInPlayer(cmd, player_, path)) return false;
    player_.SetPlayLoops(options_.loops);
    player_.SetPlayFrames(options_.frames);
    if (options_.speed >= 0) player_.SetSpeed(static_cast<std::uint16_t>(options_.speed));
    if (!options_.sound.empty()) player_.SetSound(options_.sound);
    player_.SetCallbackWindow(messages_.Handle());
    form_.OnKeyDown = [this](platform::TForm*, int key, platform::TShiftState) { OnKey(key); };
    form_.OnClose = [this](platform::TObject*) { quit_ = true; };
    form_.OnResize = [this](platform::TObject*) { FitControl(); };
    player_.OnClick = [this](platform::TObject*) { TogglePause(); };
    return true;
  }

  // Shows the window and plays until told to quit (or, with a limit or a
  // screenshot, until play ends by itself); then stops play.
  void Run() {
    SetIcon(form_.Handle());
    if (SDL_Window* window = platform::SdlWindowOf(form_.Handle()))
      SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    form_.Show();
    player_.Play();
    const bool quitAtEnd =
        options_.loops > 0 || options_.frames > 0 || !options_.screenshot.empty();
    InterruptGuard interrupt;
    while (!quit_) {
      UpdateTitle();
      platform::Application->HandleMessage(kTurnMs);
      if (PlayEnded() && quitAtEnd) break;
      if (InterruptGuard::Interrupted()) quit_ = true;
    }
    StopPlay();
    UpdateTitle();
    SayIfAFrameFailed(kPlayCommand.cmd, player_, name_);
  }

  // What the window shows, painted afresh, as a PNG.
  bool WriteScreenshot(const CommandSpec& cmd, const std::string& path) {
    form_.PaintAll();
    platform::Framebuffer fb;
    if (!platform::GetFramebuffer(form_.Handle(), &fb)) {
      Fail(cmd, "--screenshot: the window has no picture");
      return false;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(fb.width) * fb.height * 3);
    std::uint8_t* out = rgb.data();
    for (int y = 0; y < fb.height; ++y) {
      for (int x = 0; x < fb.width; ++x) {
        const std::uint32_t pixel = fb.pixels[static_cast<std::size_t>(y) * fb.pitch + x];
        *out++ = static_cast<std::uint8_t>(pixel >> 16);
        *out++ = static_cast<std::uint8_t>(pixel >> 8);
        *out++ = static_cast<std::uint8_t>(pixel);
      }
    }
    std::string error;
    if (tools::WritePng(path, fb.width, fb.height, rgb.data(), &error)) return true;
    Fail(cmd, "--screenshot: " + error);
    return false;
  }

 private:
  void OnKey(int key) {
    switch (key) {
      case platform::VK_SPACE:
        TogglePause();
        break;
      case platform::VK_RETURN:
        player_.Play();
        break;
      case platform::VK_S:
        StopByUser();
        break;
      case platform::VK_RIGHT:
        player_.Step();
        break;
      case platform::VK_LEFT:
        player_.Back();
        break;
      case platform::VK_HOME:
        player_.Previous();
        break;
      case platform::VK_END:
        player_.Next();
        break;
      case platform::VK_F:
        ToggleStretch();
        break;
      case platform::VK_Q:
      case platform::VK_ESCAPE:
        quit_ = true;
        break;
      default:
        break;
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

  // A paused control does not stop (the control's rule): resume it first.
  void StopPlay() {
    if (player_.GetStatus() == ZoetraStatus::Paused) player_.Resume();
    if (player_.GetStatus() == ZoetraStatus::Playing) player_.Stop();
  }

  // A stop the user asked for does not end the player.
  void StopByUser() {
    if (player_.GetStatus() != ZoetraStatus::Playing && player_.GetStatus() != ZoetraStatus::Paused)
      return;
    StopPlay();
    ignore_stops_ += 1;
  }

  void ToggleStretch() {
    player_.SetStretchable(!player_.GetStretchable());
    FitControl();
    form_.PaintAll();
  }

  // Stretched, the control covers the window; else it has the picture's size.
  void FitControl() {
    if (player_.GetStretchable())
      player_.SetBounds(0, 0, form_.ClientWidth(), form_.ClientHeight());
    else
      player_.SetBounds(0, 0, player_.GetFlicWidth(), player_.GetFlicHeight());
  }

  // Reads our message window; true when a play ended by itself.
  bool PlayEnded() {
    bool ended = false;
    platform::MSG msg;
    while (platform::PeekMessage(&msg, messages_.Handle(), 0, 0, platform::PM_REMOVE)) {
      if (msg.message != player_.StopMessage) continue;
      if (ignore_stops_ > 0)
        ignore_stops_ -= 1;
      else
        ended = true;
    }
    return ended;
  }

  void UpdateTitle() {
    const std::string title = name_ + " - frame " + std::to_string(player_.GetCurrentFrame()) +
                              "/" + std::to_string(player_.GetFlicFrames()) + " - loop " +
                              std::to_string(player_.GetCurrentLoop()) + " - " +
                              StatusWord(player_.GetStatus());
    if (title != form_.Caption()) form_.SetCaption(title);
  }

  const WindowedPlayerOptions& options_;
  const std::string name_;
  platform::TForm form_;
  TZoetra player_;  // after the form: leaves it before the form goes
  MessageWindow messages_;
  bool quit_ = false;
  int ignore_stops_ = 0;
};

}  // namespace

int RunWindowedPlayer(const WindowedPlayerOptions& options) {
  const CommandSpec& cmd = kPlayCommand.cmd;
  std::unique_ptr<ScratchDemo> scratch;
  std::string path = options.path;
  std::string name = std::filesystem::path(path).filename().string();
  if (path.empty()) {
    std::string error;
    path = DemoPath(&scratch, &error);
    if (path.empty()) return Fail(cmd, "cannot write the demo animation: " + error);
    name = "Zoetra demo";
  }
  const std::optional<FlicFile> file = LoadFlic(cmd, path);
  if (!file || !AcceptUndamaged(cmd, *file)) return kExitError;
  if (options.frames > file->report.frames) {
    return Fail(cmd, "--frames " + std::to_string(options.frames) + ": " + Quoted(path) + " has " +
                          std::to_string(file->report.frames) + " frames");
  }
  const bool stretch = options.stretchWidth > 0 && options.stretchHeight > 0;
  const int width = stretch ? options.stretchWidth : file->report.width;
  const int height = stretch ? options.stretchHeight : file->report.height;
  if (!CheckFormSize(cmd, width, height)) return kExitError;

  if (!platform::InstallSdlDisplay()) return kExitNoDisplay;
  if (!options.sound.empty()) SetUpSound(cmd, options.sound);

  PlayerWindow window(options, name, width, height, stretch);
  if (!window.Open(cmd, path)) return kExitError;
  window.Run();
  if (!options.screenshot.empty() && !window.WriteScreenshot(cmd, options.screenshot))
    return kExitError;
  return kExitOk;
}

std::string NoDisplayReason() { return platform::SdlDisplayError(); }

#else  // no SDL in this build: there is never a window

int RunWindowedPlayer(const WindowedPlayerOptions&) { return kExitNoDisplay; }
std::string NoDisplayReason() { return "this zoetra was built without SDL2"; }

#endif

}  // namespace app
