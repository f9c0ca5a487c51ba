// The SDL2 display back-end (see SdlDisplay.h).
//
// Everything but Wake runs on the UI thread, which is the thread that
// initialised SDL's video, as SDL requires. Handlers that the events call
// (OnKeyDown, Click, a Paint) may delete forms and controls, so every event
// finds its form again by window, and a control is used only while its form
// still lists it.
#include "platform/backends/sdl/SdlDisplay.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/backends/InputRouter.h"
#include "platform/controls.h"
#include "platform/dib.h"
#include "platform/windows.h"

namespace platform {
namespace {

// Events handled by one PumpEvents at most: handlers may cause new ones
// (a resize does), and the UI loop must get back to its hand-overs.
constexpr int kMaxEventsPerPump = 512;

std::string& ErrorText() {
  static auto* text = new std::string;
  return *text;
}

int KeyCode(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_LEFTBRACKET:
      return VK_OEM_4;
    case SDLK_RIGHTBRACKET:
      return VK_OEM_6;
    default:
      return 0;
  }
}

TShiftState ShiftOf(Uint16 mods) {
  TShiftState shift = 0;
  if (mods & KMOD_SHIFT) shift |= ssShift;
  if (mods & KMOD_ALT) shift |= ssAlt;
  if (mods & KMOD_CTRL) shift |= ssCtrl;
  return shift;
}

bool MouseButtonOf(Uint8 sdlButton, TMouseButton* button) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      *button = TMouseButton::mbLeft;
      return true;
    case SDL_BUTTON_RIGHT:
      *button = TMouseButton::mbRight;
      return true;
    case SDL_BUTTON_MIDDLE:
      *button = TMouseButton::mbMiddle;
      return true;
    default:
      return false;
  }
}

bool HasValue(const char* text) { return text && *text; }

// The video drivers whose windows have a surface of their own (X11: an
// image in shared memory, sent a rectangle at a time). SDL 2's others
// (Wayland, KMSDRM) have none: a window surface there is an OpenGL texture
// or nothing.
bool HasOwnSurface(const std::string& driver) { return driver == "x11" || driver == "offscreen"; }

class SdlDisplay;
SdlDisplay* g_installed = nullptr;  // UI thread

class SdlDisplay final : public DisplayBackend {
 public:
  explicit SdlDisplay(Uint32 wakeEvent) : wake_event_(wakeEvent) {}
  ~SdlDisplay() override {
    if (g_installed == this) g_installed = nullptr;
    closed_.store(true);
    for (const Entry& e : windows_) SDL_DestroyWindow(e.window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  const char* Name() const override { return "sdl"; }

  void WindowCreated(HWND top) override {
    Framebuffer fb;
    if (!GetFramebuffer(top, &fb)) return;
    SDL_Window* window = SDL_CreateWindow(
        GetWindowTitle(top).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
        std::max(fb.width, 1), std::max(fb.height, 1), SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!window) return;  // the window then exists only in memory
    windows_.push_back(Entry{top, window});
  }

  void WindowDestroyed(HWND top) override {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const Entry& e) { return e.top == top; });
    if (it == windows_.end()) return;
    SDL_DestroyWindow(it->window);
    windows_.erase(it);
    pointer_.Forget(top);
  }

  void WindowShown(HWND top, bool visible) override {
    SDL_Window* window = WindowOf(top);
    if (!window) return;
    if (visible) {
      SDL_ShowWindow(window);
      Present(top);
    } else {
      SDL_HideWindow(window);
    }
  }

  void WindowResized(HWND top) override {
    SDL_Window* window = WindowOf(top);
    Framebuffer fb;
    if (!window || !GetFramebuffer(top, &fb) || fb.width < 1 || fb.height < 1) return;
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w != fb.width || h != fb.height) SDL_SetWindowSize(window, fb.width, fb.height);
  }

  void TitleChanged(HWND top) override {
    if (SDL_Window* window = WindowOf(top)) SDL_SetWindowTitle(window, GetWindowTitle(top).c_str());
  }

  void IconChanged(HWND top, const TBitmapPixels& icon) override {
    SDL_Window* window = WindowOf(top);
    if (!window) return;
    // SDL copies the pixels; the surface only lends them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32,
        icon.width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
  }

  // The desktop's own resolution: the window manager makes the window
  // cover the screen, and the new size comes back as SIZE_CHANGED.
  bool SetFullscreen(HWND top, bool fullscreen) override {
    SDL_Window* window = WindowOf(top);
    return window &&
           SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
  }

  bool WorkArea(HWND top, TRect* area) override {
    SDL_Window* window = WindowOf(top);
    const int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
    SDL_Rect usable;
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return false;
    int frameTop = 0, frameLeft = 0, frameBottom = 0, frameRight = 0;
    if (SDL_GetWindowBordersSize(window, &frameTop, &frameLeft, &frameBottom, &frameRight) != 0)
      frameTop = frameLeft = frameBottom = frameRight = 0;  // not known (yet)
    *area = TRect{usable.x + frameLeft, usable.y + frameTop, usable.x + usable.w - frameRight,
                  usable.y + usable.h - frameBottom};
    return area->Width() > 0 && area->Height() > 0;
  }

  bool ScreenRect(HWND top, TRect* rect) override {
    SDL_Window* window = WindowOf(top);
    if (!window) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    *rect = TRect{x, y, x + w, y + h};
    return true;
  }

  bool MoveOnScreen(HWND top, int x, int y) override {
    SDL_Window* window = WindowOf(top);
    if (!window) return false;
    SDL_SetWindowPosition(window, x, y);
    return true;
  }

  // SDL counts a press as a second click within its hint's time, or else
  // 500 ms (its own default on X11 and Wayland).
  int DoubleClickTime() const override {
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    return HasValue(hint) ? std::max(std::atoi(hint), 0) : 500;
  }

  // Copies the framebuffer onto the window's surface and hands it to the
  // display server; SDL waits until the server has it.
  void Present(HWND top) override { PresentArea(top, nullptr); }

  // Only the rows that changed, while the window's surface is the one the
  // last presentation filled; a new surface (the window was resized) gets
  // everything.
  void PresentRect(HWND top, const TRect& changed) override {
    if (changed.Width() <= 0 || changed.Height() <= 0) return;  // nothing drawn
    PresentArea(top, &changed);
  }

  bool PumpEvents(int timeoutMs) override {
    SDL_Event event;
    const int got = timeoutMs > 0 ? SDL_WaitEventTimeout(&event, timeoutMs) : SDL_PollEvent(&event);
    if (!got) return false;
    bool handled = Handle(event);
    for (int n = 1; n < kMaxEventsPerPump && SDL_PollEvent(&event); ++n) handled |= Handle(event);
    return handled;
  }

  void Wake() override {
    if (closed_.load() || wake_pending_.exchange(true)) return;
    SDL_Event event{};
    event.type = wake_event_;
    if (SDL_PushEvent(&event) != 1) wake_pending_.store(false);
  }

  bool ShowMessageBox(const std::string& text) override {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Zoetra", text.c_str(), nullptr) ==
           0;
  }

  SDL_Window* WindowOf(HWND top) const {
    for (const Entry& e : windows_)
      if (e.top == top) return e.window;
    return nullptr;
  }

 private:
  struct Entry {
    HWND top;
    SDL_Window* window;
    // The window surface the last presentation filled, and its size.
    SDL_Surface* presented = nullptr;
    int presentedWidth = 0;
    int presentedHeight = 0;
  };

  Entry* EntryOf(HWND top) {
    for (Entry& e : windows_)
      if (e.top == top) return &e;
    return nullptr;
  }

  // Copies `changed` (all of it when null) of the framebuffer onto the
  // window's surface and hands that part to the display server.
  void PresentArea(HWND top, const TRect* changed) {
    Entry* entry = EntryOf(top);
    if (!entry || (SDL_GetWindowFlags(entry->window) & SDL_WINDOW_HIDDEN)) return;
    Framebuffer fb;
    if (!GetFramebuffer(top, &fb) || fb.width < 1 || fb.height < 1) return;
    SDL_Surface* screen = SDL_GetWindowSurface(entry->window);
    if (!screen) return;
    const bool whole = !changed || screen != entry->presented ||
                       screen->w != entry->presentedWidth || screen->h != entry->presentedHeight;
    SDL_Rect area{0, 0, fb.width, fb.height};
    if (!whole) {
      const int left = std::clamp(changed->Left, 0, fb.width);
      const int top = std::clamp(changed->Top, 0, fb.height);
      area = SDL_Rect{left, top, std::clamp(changed->Right, 0, fb.width) - left,
                      std::clamp(changed->Bottom, 0, fb.height) - top};
      if (area.w <= 0 || area.h <= 0) return;
    }
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(fb.pixels, fb.width, fb.height, 32,
                                                             fb.pitch * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    if (whole && (screen->w > fb.width || screen->h > fb.height))
      SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, 0));
    SDL_Rect at = area;
    SDL_BlitSurface(source, &area, screen, &at);
    SDL_FreeSurface(source);
    if (whole) {
      SDL_UpdateWindowSurface(entry->window);
    } else {
      SDL_UpdateWindowSurfaceRects(entry->window, &area, 1);
    }
    entry->presented = screen;
    entry->presentedWidth = screen->w;
    entry->presentedHeight = screen->h;
  }

  HWND TopOfWindowId(Uint32 id) const {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (!window) return HWND{};
    for (const Entry& e : windows_)
      if (e.window == window) return e.top;
    return HWND{};
  }

  // Key events name no window while SDL has not seen the focus arrive (no
  // window manager); with one window there is no doubt where they go.
  HWND TopForKeys(Uint32 id) const {
    if (HWND top = TopOfWindowId(id)) return top;
    return windows_.size() == 1 ? windows_.front().top : HWND{};
  }

  bool Handle(const SDL_Event& event) {
    if (event.type == wake_event_) {
      wake_pending_.store(false);
      return true;
    }
    switch (event.type) {
      case SDL_WINDOWEVENT:
        return OnWindowEvent(event.window);
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        return OnButton(event.button);
      case SDL_MOUSEMOTION:
        return OnMotion(event.motion);
      case SDL_KEYDOWN:
        return OnKey(event.key);
      case SDL_KEYUP:
        modifiers_ = event.key.keysym.mod;
        return false;
      case SDL_DROPBEGIN:
        dropped_.clear();
        return false;
      case SDL_DROPFILE:
        return OnDropFile(event.drop);
      case SDL_DROPCOMPLETE:
        return OnDropComplete(event.drop);
      default:
        return false;  // SDL_QUIT too: closing is per window
    }
  }

  bool OnWindowEvent(const SDL_WindowEvent& e) {
    const HWND top = TopOfWindowId(e.windowID);
    if (!top) return false;
    TForm* form = FindForm(top);
    switch (e.event) {
      case SDL_WINDOWEVENT_EXPOSED:
        if (form)
          form->PaintAll();
        else
          Present(top);
        return true;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (form) {
          form->SetClientSize(e.data1, e.data2);
          if ((form = FindForm(top)) != nullptr) form->PaintAll();
        } else {
          SetWindowPos(top, 0, 0, e.data1, e.data2);
          Present(top);
        }
        return true;
      case SDL_WINDOWEVENT_CLOSE:
        if (!form) return false;
        if (form->OnClose)
          form->OnClose(form);
        else
          form->Hide();
        return true;
      default:
        return false;
    }
  }

  // A second press within SDL's double-click time (SDL counts the clicks)
  // is the second of a double click.
  bool OnButton(const SDL_MouseButtonEvent& e) {
    const HWND top = TopOfWindowId(e.windowID);
    TMouseButton button;
    if (!top || !MouseButtonOf(e.button, &button)) return false;
    const TShiftState keys = ShiftOf(modifiers_);
    if (e.type == SDL_MOUSEBUTTONUP) return pointer_.Release(top, button, e.x, e.y, keys);
    const bool dbl = e.clicks >= 2 && e.clicks % 2 == 0;
    return pointer_.Press(top, button, dbl, e.x, e.y, keys);
  }

  bool OnMotion(const SDL_MouseMotionEvent& e) {
    const HWND top = TopOfWindowId(e.windowID);
    return top && pointer_.Move(top, e.x, e.y, ShiftOf(modifiers_));
  }

  bool OnKey(const SDL_KeyboardEvent& e) {
    modifiers_ = e.keysym.mod;
    const int key = KeyCode(e.keysym.sym);
    TForm* form = FindForm(TopForKeys(e.windowID));
    if (!key || !form || !form->OnKeyDown) return false;
    form->OnKeyDown(form, key, ShiftOf(modifiers_));
    return true;
  }

  // One file of a drop; the form hears of them all when the drop is over.
  bool OnDropFile(const SDL_DropEvent& e) {
    if (!e.file) return false;
    dropped_.emplace_back(e.file);
    SDL_free(e.file);
    return false;
  }

  bool OnDropComplete(const SDL_DropEvent& e) {
    std::vector<std::string> files;
    files.swap(dropped_);
    TForm* form = FindForm(TopForKeys(e.windowID));
    if (files.empty() || !form || !form->OnDropFiles) return false;
    form->OnDropFiles(form, files);
    return true;
  }

  const Uint32 wake_event_;
  std::atomic<bool> wake_pending_{false};
  std::atomic<bool> closed_{false};
  std::vector<Entry> windows_;
  InputRouter pointer_;
  // The modifier keys as of the last key event handled: SDL's own state
  // is already ahead by every event still queued.
  Uint16 modifiers_ = KMOD_NONE;
  std::vector<std::string> dropped_;  // the files of the drop under way
};

}  // namespace

bool InstallSdlDisplay() {
  if (g_installed && CurrentDisplayBackend() == g_installed) return true;
  // Ctrl-C belongs to the host, not to an SDL_QUIT event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // A click that focuses the window still reaches the control.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  // A window's surface: unless told otherwise SDL backs it with an OpenGL
  // texture, and then every update uploads and draws the whole surface
  // (on a desktop without a GPU through Mesa's software OpenGL, most of
  // the cost of play). The driver's own surface takes the rectangle
  // updated and nothing more, pixel for pixel. SDL reads the hint when it
  // makes the first surface; the user's environment has the last word.
  const bool surfaceChosen = std::getenv("SDL_FRAMEBUFFER_ACCELERATION") != nullptr;
  if (!surfaceChosen) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Unless told which driver to use, SDL falls back to drivers that show
  // nothing (offscreen, dummy) when there is no desktop to show a window
  // on; that is no display for us.
  const bool chosen = HasValue(std::getenv("SDL_VIDEODRIVER"));
  if (!chosen && !HasValue(std::getenv("DISPLAY")) && !HasValue(std::getenv("WAYLAND_DISPLAY"))) {
    ErrorText() = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    ErrorText() = SDL_GetError();
    return false;
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!chosen && (driver == "offscreen" || driver == "dummy")) {
    ErrorText() = "SDL found no display, only its " + driver + " driver";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (!surfaceChosen && !HasOwnSurface(driver)) {
#if SDL_VERSION_ATLEAST(2, 24, 0)
    SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
#else
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
#endif
  }
  const Uint32 wakeEvent = SDL_RegisterEvents(1);
  if (wakeEvent == static_cast<Uint32>(-1)) {
    ErrorText() = "no SDL user event left";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  auto display = std::make_unique<SdlDisplay>(wakeEvent);
  SdlDisplay* installed = display.get();
  SetDisplayBackend(std::move(display));
  g_installed = installed;
  return true;
}

const char* SdlDisplayError() { return ErrorText().c_str(); }

SDL_Window* SdlWindowOf(HWND topLevel) {
  if (!g_installed || CurrentDisplayBackend() != g_installed) return nullptr;
  return g_installed->WindowOf(topLevel);
}

}  // namespace platform
