// Windows, their framebuffers and the process's message queue.
//
// One table, under one mutex, holds every window; a handle carries its kind
// in the top bits and a serial that is never reused, so a stale handle or a
// GDI handle passed as a raw value names nothing. Posted messages wait in
// one queue in posting order; each window's share of it is bounded, as a
// real queue is, so a host that never reads cannot make it grow for ever.
//
// Choices beyond windows.h:
//  - Registered message names compare without regard to ASCII case, as the
//    real call does: "zoetra stop" and "Zoetra Stop" are one message.
//  - WM_QUIT (after PostQuitMessage) is taken once no posted message
//    matches, whatever the window filter, so a loop filtering on its own
//    window still ends.
//  - Sizes below 0 count as 0; a top-level window larger than
//    kMaxFramebufferSide on a side is not made (or not resized).
//  - Top-level windows start hidden, child windows visible.
#include "platform/windows.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/backend.h"
#include "platform/dib.h"
#include "platform/internal.h"
#include "platform/threads.h"

namespace platform {
namespace {

constexpr std::uintptr_t kWindowKindBits = std::uintptr_t{4} << 48;
constexpr int kMaxFramebufferSide = 16384;
constexpr int kMaxQueuedPerWindow = 10000;
constexpr UINT kFirstRegisteredMessage = 0xC000;
constexpr UINT kLastRegisteredMessage = 0xFFFF;
// Longest single wait while GetMessage waits: a wake-up lost to a race
// costs at most this much.
constexpr int kWaitSliceMs = 50;

enum class WindowKind { kTopLevel, kChild, kMessageOnly };

struct Window {
  WindowKind kind = WindowKind::kChild;
  std::uintptr_t parent = 0;
  std::vector<std::uintptr_t> children;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool visible = false;
  std::string title;
  std::vector<std::uint32_t> pixels;  // top-level windows only
  int queued = 0;
};

struct WindowTable {
  std::mutex mutex;
  std::condition_variable posted;
  std::unordered_map<std::uintptr_t, Window> windows;
  std::uintptr_t serial = 0;
  std::deque<MSG> queue;
  bool quit = false;
  int quit_code = 0;
  std::unordered_map<std::string, UINT> names;
  UINT next_message = kFirstRegisteredMessage;
};

// Never destroyed: threads still posting at exit find it intact.
WindowTable& Table() {
  static WindowTable* table = new WindowTable;
  return *table;
}

Window* Find(WindowTable& t, HWND handle) {
  if (!handle) return nullptr;
  auto it = t.windows.find(handle.value);
  return it == t.windows.end() ? nullptr : &it->second;
}

bool IsTopLevel(HWND window) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  const Window* w = Find(t, window);
  return w && w->kind == WindowKind::kTopLevel;
}

int NotNegative(int v) { return v < 0 ? 0 : v; }

// Rectangles far outside any framebuffer keep their side, as an int.
int ToInt(std::int64_t v) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 30;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

bool FramebufferSizeOk(int width, int height) {
  return width <= kMaxFramebufferSide && height <= kMaxFramebufferSide;
}

HWND Insert(WindowTable& t, Window window) {
  const HWND handle{kWindowKindBits | ++t.serial};
  t.windows.emplace(handle.value, std::move(window));
  return handle;
}

// The top-level window above (or at) the window; 0 when there is none.
std::uintptr_t TopOf(WindowTable& t, std::uintptr_t id) {
  while (id) {
    auto it = t.windows.find(id);
    if (it == t.windows.end()) return 0;
    if (it->second.kind == WindowKind::kTopLevel) return id;
    id = it->second.parent;
  }
  return 0;
}

void CollectSubtree(WindowTable& t, std::uintptr_t id,
                    std::vector<std::uintptr_t>* out) {
  out->push_back(id);
  auto it = t.windows.find(id);
  if (it == t.windows.end()) return;
  for (std::uintptr_t child : it->second.children)
    CollectSubtree(t, child, out);
}

bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
  if (window && m.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return m.message >= filterMin && m.message <= filterMax;
}

bool QuitMatches(UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) ||
         (WM_QUIT >= filterMin && WM_QUIT <= filterMax);
}

// PeekMessage with the table locked.
BOOL PeekLocked(WindowTable& t, MSG* msg, HWND window, UINT filterMin,
                UINT filterMax, UINT removeFlag) {
  for (auto it = t.queue.begin(); it != t.queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    *msg = *it;
    if (removeFlag & PM_REMOVE) {
      if (Window* w = Find(t, it->hwnd)) --w->queued;
      t.queue.erase(it);
    }
    return TRUE;
  }
  if (t.quit && QuitMatches(filterMin, filterMax)) {
    *msg = MSG{HWND{}, WM_QUIT, static_cast<WPARAM>(t.quit_code), 0,
               GetTickCount()};
    if (removeFlag & PM_REMOVE) t.quit = false;
    return TRUE;
  }
  return FALSE;
}

// No back-end, or the headless one: nothing to pump, nothing to wait on but
// the UI thread's own work.
bool BackendIsHeadless(DisplayBackend* backend) {
  return !backend || std::string_view(backend->Name()) == "headless";
}

// One wait of the UI thread for something to do: hand-overs run, the
// back-end pumps, and a post (NotifyUIWork) ends the wait.
void WaitOnUIThread(int sliceMs) {
  CheckSynchronize(0);
  DisplayBackend* backend = CurrentDisplayBackend();
  if (BackendIsHeadless(backend)) {
    if (backend) backend->PumpEvents(0);
    internal::WaitForUIWork(sliceMs);
  } else {
    const bool announced = internal::WaitForUIWork(0);
    backend->PumpEvents(announced ? 0 : sliceMs);
  }
  CheckSynchronize(0);
}

// GetMessage and WaitMessageFor; timeoutMs < 0 waits for ever.
BOOL WaitForMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                    int timeoutMs) {
  if (!msg) return FALSE;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(
                                           timeoutMs < 0 ? 0 : timeoutMs);
  WindowTable& t = Table();
  const bool ui = IsUIThread();
  for (;;) {
    std::unique_lock lock(t.mutex);
    if (PeekLocked(t, msg, window, filterMin, filterMax, PM_REMOVE))
      return msg->message == WM_QUIT ? FALSE : TRUE;
    int slice = kWaitSliceMs;
    if (timeoutMs >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - Clock::now())
                            .count();
      if (left <= 0) {
        *msg = MSG{HWND{}, WM_NULL, 0, 0, GetTickCount()};
        return FALSE;
      }
      slice = static_cast<int>(std::min<long long>(left, kWaitSliceMs));
    }
    if (ui) {
      lock.unlock();
      WaitOnUIThread(slice);
    } else {
      t.posted.wait_for(lock, std::chrono::milliseconds(slice));
    }
  }
}

std::string FoldCase(const std::string& name) {
  std::string folded = name;
  for (char& c : folded)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

UINT RegisterWindowMessage(const std::string& name) {
  if (name.empty()) return 0;
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  const std::string key = FoldCase(name);
  auto it = t.names.find(key);
  if (it != t.names.end()) return it->second;
  if (t.next_message > kLastRegisteredMessage) return 0;  // all ids taken
  const UINT id = t.next_message++;
  t.names.emplace(key, id);
  return id;
}

HWND CreateTopLevelWindow(int width, int height, const std::string& title) {
  width = NotNegative(width);
  height = NotNegative(height);
  if (!FramebufferSizeOk(width, height)) return HWND{};
  Window w;
  w.kind = WindowKind::kTopLevel;
  w.width = width;
  w.height = height;
  w.title = title;
  try {
    w.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  } catch (const std::bad_alloc&) {
    return HWND{};
  }
  HWND handle;
  {
    WindowTable& t = Table();
    std::lock_guard lock(t.mutex);
    handle = Insert(t, std::move(w));
  }
  if (DisplayBackend* backend = CurrentDisplayBackend()) backend->WindowCreated(handle);
  return handle;
}

HWND CreateChildWindow(HWND parent, int x, int y, int width, int height) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  if (parent) {
    Window* p = Find(t, parent);
    if (!p || p->kind == WindowKind::kMessageOnly) return HWND{};
  }
  Window w;
  w.kind = WindowKind::kChild;
  w.parent = parent.value;
  w.x = x;
  w.y = y;
  w.width = NotNegative(width);
  w.height = NotNegative(height);
  w.visible = true;
  const HWND handle = Insert(t, std::move(w));
  if (parent) Find(t, parent)->children.push_back(handle.value);
  return handle;
}

HWND CreateMessageWindow() {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  Window w;
  w.kind = WindowKind::kMessageOnly;
  return Insert(t, std::move(w));
}

bool DestroyWindow(HWND window) {
  WindowTable& t = Table();
  std::vector<std::uintptr_t> doomed;
  {
    std::lock_guard lock(t.mutex);
    if (!Find(t, window)) return false;
    CollectSubtree(t, window.value, &doomed);
  }
  // The back-end lets go of its real windows while the framebuffers exist.
  for (std::uintptr_t id : doomed) {
    bool top;
    {
      std::lock_guard lock(t.mutex);
      Window* w = Find(t, HWND{id});
      top = w && w->kind == WindowKind::kTopLevel;
    }
    DisplayBackend* backend = CurrentDisplayBackend();
    if (top && backend) backend->WindowDestroyed(HWND{id});
  }
  std::lock_guard lock(t.mutex);
  Window* w = Find(t, window);
  if (!w) return false;  // destroyed meanwhile
  if (Window* p = Find(t, HWND{w->parent})) std::erase(p->children, window.value);
  for (std::uintptr_t id : doomed) t.windows.erase(id);
  std::erase_if(t.queue, [&](const MSG& m) {
    return std::find(doomed.begin(), doomed.end(), m.hwnd.value) !=
           doomed.end();
  });
  return true;
}

bool IsWindow(HWND window) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  return Find(t, window) != nullptr;
}

bool SetWindowPos(HWND window, int x, int y, int width, int height) {
  WindowTable& t = Table();
  width = NotNegative(width);
  height = NotNegative(height);
  bool resized = false;
  {
    std::lock_guard lock(t.mutex);
    Window* w = Find(t, window);
    if (!w || w->kind == WindowKind::kMessageOnly) return false;
    if (w->kind == WindowKind::kChild) {
      w->x = x;
      w->y = y;
      w->width = width;
      w->height = height;
      return true;
    }
    if (width == w->width && height == w->height) return true;
    if (!FramebufferSizeOk(width, height)) return false;
    std::vector<std::uint32_t> pixels;
    try {
      pixels.assign(static_cast<std::size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    const int keepW = std::min(width, w->width);
    const int keepH = std::min(height, w->height);
    for (int row = 0; row < keepH; ++row)
      std::copy_n(w->pixels.begin() + static_cast<std::ptrdiff_t>(row) * w->width,
                  keepW,
                  pixels.begin() + static_cast<std::ptrdiff_t>(row) * width);
    w->pixels = std::move(pixels);
    w->width = width;
    w->height = height;
    resized = true;
  }
  DisplayBackend* backend = CurrentDisplayBackend();
  if (resized && backend) backend->WindowResized(window);
  return true;
}

bool ShowWindow(HWND window, bool visible) {
  WindowTable& t = Table();
  bool tellBackend = false;
  {
    std::lock_guard lock(t.mutex);
    Window* w = Find(t, window);
    if (!w || w->kind == WindowKind::kMessageOnly) return false;
    tellBackend = w->kind == WindowKind::kTopLevel && w->visible != visible;
    w->visible = visible;
  }
  DisplayBackend* backend = CurrentDisplayBackend();
  if (tellBackend && backend) backend->WindowShown(window, visible);
  return true;
}

bool IsWindowVisible(HWND window) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  for (Window* w = Find(t, window); w; w = Find(t, HWND{w->parent})) {
    if (!w->visible) return false;
    if (w->kind == WindowKind::kTopLevel) return true;
  }
  return false;  // no window, or one in no top-level window
}

bool SetWindowTitle(HWND window, const std::string& title) {
  WindowTable& t = Table();
  bool top;
  {
    std::lock_guard lock(t.mutex);
    Window* w = Find(t, window);
    if (!w) return false;
    w->title = title;
    top = w->kind == WindowKind::kTopLevel;
  }
  DisplayBackend* backend = CurrentDisplayBackend();
  if (top && backend) backend->TitleChanged(window);
  return true;
}

std::string GetWindowTitle(HWND window) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  Window* w = Find(t, window);
  return w ? w->title : std::string();
}

HWND GetParent(HWND window) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  Window* w = Find(t, window);
  return w ? HWND{w->parent} : HWND{};
}

HWND GetTopLevel(HWND window) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  if (!Find(t, window)) return HWND{};
  return HWND{TopOf(t, window.value)};
}

bool GetWindowRectInTop(HWND window, TRect* rect) {
  internal::WindowPlacement placement;
  if (!rect || !internal::GetWindowPlacement(window, &placement)) return false;
  *rect = placement.rect;
  return true;
}

bool GetFramebuffer(HWND topLevel, Framebuffer* framebuffer) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  Window* w = Find(t, topLevel);
  if (!framebuffer || !w || w->kind != WindowKind::kTopLevel) return false;
  framebuffer->pixels = w->pixels.empty() ? nullptr : w->pixels.data();
  framebuffer->width = w->width;
  framebuffer->height = w->height;
  framebuffer->pitch = w->width;
  return true;
}

bool FramebufferRgb(HWND topLevel, int width, int height, std::vector<std::uint8_t>* rgb) {
  Framebuffer fb;
  if (!rgb || width < 0 || height < 0 || !GetFramebuffer(topLevel, &fb) || fb.width < width ||
      fb.height < height)
    return false;
  rgb->resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::uint8_t* out = rgb->data();
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = fb.pixels + static_cast<std::size_t>(y) * fb.pitch;
    for (int x = 0; x < width; ++x) {
      *out++ = static_cast<std::uint8_t>(row[x] >> 16);
      *out++ = static_cast<std::uint8_t>(row[x] >> 8);
      *out++ = static_cast<std::uint8_t>(row[x]);
    }
  }
  return true;
}

bool SetWindowIcon(HWND topLevel, const TBitmapPixels& icon) {
  if (!IsTopLevel(topLevel) || icon.width < 1 || icon.height < 1 ||
      icon.pixels.size() != static_cast<std::size_t>(icon.width) * icon.height)
    return false;
  if (DisplayBackend* backend = CurrentDisplayBackend()) backend->IconChanged(topLevel, icon);
  return true;
}

bool SetWindowFullscreen(HWND topLevel, bool fullscreen) {
  DisplayBackend* backend = CurrentDisplayBackend();
  return IsTopLevel(topLevel) && backend && backend->SetFullscreen(topLevel, fullscreen);
}

bool GetWorkArea(HWND topLevel, TRect* area) {
  return area && IsTopLevel(topLevel) && CurrentDisplayBackend()->WorkArea(topLevel, area);
}

bool GetWindowScreenRect(HWND topLevel, TRect* rect) {
  return rect && IsTopLevel(topLevel) && CurrentDisplayBackend()->ScreenRect(topLevel, rect);
}

bool MoveWindowOnScreen(HWND topLevel, int x, int y) {
  return IsTopLevel(topLevel) && CurrentDisplayBackend()->MoveOnScreen(topLevel, x, y);
}

UINT GetDoubleClickTime() {
  return static_cast<UINT>(std::max(CurrentDisplayBackend()->DoubleClickTime(), 0));
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowTable& t = Table();
  {
    std::lock_guard lock(t.mutex);
    Window* w = Find(t, window);
    if (!w || w->queued >= kMaxQueuedPerWindow) return FALSE;
    ++w->queued;
    t.queue.push_back(MSG{window, message, wParam, lParam, GetTickCount()});
  }
  t.posted.notify_all();
  internal::NotifyUIWork();
  return TRUE;
}

BOOL PeekMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                 UINT removeFlag) {
  if (!msg) return FALSE;
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  return PeekLocked(t, msg, window, filterMin, filterMax, removeFlag);
}

BOOL GetMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
  return WaitForMessage(msg, window, filterMin, filterMax, -1);
}

BOOL WaitMessageFor(MSG* msg, HWND window, UINT filterMin, UINT filterMax,
                    int timeoutMs) {
  return WaitForMessage(msg, window, filterMin, filterMax,
                        timeoutMs < 0 ? 0 : timeoutMs);
}

void PostQuitMessage(int exitCode) {
  WindowTable& t = Table();
  {
    std::lock_guard lock(t.mutex);
    t.quit = true;
    t.quit_code = exitCode;
  }
  t.posted.notify_all();
  internal::NotifyUIWork();
}

namespace internal {

bool GetWindowPlacement(HWND window, WindowPlacement* placement) {
  WindowTable& t = Table();
  std::lock_guard lock(t.mutex);
  Window* w = Find(t, window);
  if (!placement || !w || w->kind == WindowKind::kMessageOnly) return false;
  // Walk up to the top level, moving the rectangle into each parent's
  // coordinates and clipping it to each parent below the top level. 64-bit
  // sums: positions far out must not overflow.
  std::int64_t left = 0, top = 0, right = w->width, bottom = w->height;
  std::int64_t cl = left, ct = top, cr = right, cb = bottom;
  bool shown = true;
  while (w->kind != WindowKind::kTopLevel) {
    Window* parent = Find(t, HWND{w->parent});
    if (!parent) return false;  // a parentless child lies in no framebuffer
    shown = shown && w->visible;
    left += w->x, right += w->x, cl += w->x, cr += w->x;
    top += w->y, bottom += w->y, ct += w->y, cb += w->y;
    if (parent->kind != WindowKind::kTopLevel) {
      cl = std::max<std::int64_t>(cl, 0);
      ct = std::max<std::int64_t>(ct, 0);
      cr = std::min<std::int64_t>(cr, parent->width);
      cb = std::min<std::int64_t>(cb, parent->height);
    }
    w = parent;
  }
  placement->top = HWND{TopOf(t, window.value)};
  placement->rect = {ToInt(left), ToInt(top), ToInt(right), ToInt(bottom)};
  placement->clip = {ToInt(cl), ToInt(ct), ToInt(cr), ToInt(cb)};
  placement->shown = shown;
  return true;
}

}  // namespace internal

}  // namespace platform
