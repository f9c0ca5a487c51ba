// The X server as a test sees it, through a connection of its own: what a
// window shows, its title and icon, and the events a pointer, a keyboard or
// a window manager would send. Xlib stays inside XServer.cpp (its macros
// clash with ordinary names such as Status and None).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct SDL_Window;

namespace windowtest {

// A picture as 0x00RRGGBB values, top line first.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

using XWindow = unsigned long;  // an X11 window id; 0 is none

// The X11 window behind an SDL window; 0 when it has none.
XWindow X11WindowOf(SDL_Window* window);

// A desktop of the test's own: an X server (Xvfb) of width x height with a
// window manager on it (openbox), which frames windows, carries out
// fullscreen and keeps a work area: the screen less a strip of
// kPanelHeight rows at the top, as a panel would take. $DISPLAY names it
// while it lives; both programs are stopped when it goes.
class Desktop {
 public:
  static constexpr int kPanelHeight = 30;
  Desktop(int width, int height);
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;
  // Whether both run and the window manager has taken the screen; if not,
  // WhyNot says why in one line.
  bool Running() const;
  const std::string& WhyNot() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A rectangle on the screen.
struct Area {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window manager's frame around a window: rows and columns on each side.
struct Frame {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

class XServer {
 public:
  XServer();  // connects to $DISPLAY
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool Connected() const;

  // The window's client area as the server holds it (after every request
  // sent so far has been carried out).
  std::optional<Picture> Read(XWindow window, int width, int height) const;
  std::string Title(XWindow window) const;
  // The first window below the root whose title starts with `prefix`; 0.
  XWindow FindByTitle(const std::string& prefix) const;
  // _NET_WM_ICON as 0xAARRGGBB values, width x height; empty when unset.
  Picture Icon(XWindow window) const;

  // As a pointer would: (x, y) in the window.
  void Motion(XWindow window, int x, int y) const;
  void Button(XWindow window, int x, int y, bool press) const;
  // As a keyboard would; key is an X keysym name ("space", "Right", "q").
  void Key(XWindow window, const char* key, bool press) const;
  // As a window manager would.
  void Close(XWindow window) const;  // WM_DELETE_WINDOW
  void Resize(XWindow window, int width, int height) const;
  void Move(XWindow window, int x, int y) const;
  void Focus(XWindow window) const;
  // The window's size as the server holds it; 0 x 0 when it has none.
  std::pair<int, int> Size(XWindow window) const;
  // The window's top left on the screen.
  std::pair<int, int> Position(XWindow window) const;
  // The window manager's _NET_WORKAREA, and the frame it puts around the
  // window (_NET_FRAME_EXTENTS); nullopt while it has said none.
  std::optional<Area> WorkArea() const;
  std::optional<Frame> FrameOf(XWindow window) const;
  std::pair<int, int> ScreenSize() const;
  // Drops the file on the window as a file manager would (the XDND
  // protocol, version 5, offering text/uri-list): true once the window
  // has taken the drop and said it is finished, false after the deadline.
  bool DropFile(XWindow window, const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace windowtest
