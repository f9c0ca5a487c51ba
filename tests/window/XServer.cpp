// Xlib behind XServer.h. Events go out with XSendEvent to the window
// itself, so they arrive through the server on SDL's own connection and
// take the path real input takes inside SDL.
#include "tests/window/XServer.h"

#if ZOETRA_HAVE_SDL

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace windowtest {
namespace {

// X errors (a window gone, a window not mapped yet) must not end the test
// program, as Xlib's default handler would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

template <class Event>
void Place(Display* display, Event& e, XWindow window, int x, int y) {
  e.window = window;
  e.root = DefaultRootWindow(display);
  e.subwindow = None;
  e.time = CurrentTime;
  e.x = x;
  e.y = y;
  e.x_root = x;
  e.y_root = y;
  e.same_screen = True;
}

}  // namespace

XWindow X11WindowOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

struct XServer::Impl {
  Display* display = nullptr;

  void Send(XWindow window, long mask, XEvent& e) const {
    XSendEvent(display, window, True, mask, &e);
    XFlush(display);
  }

  XWindow Find(XWindow at, const std::string& prefix, const XServer& server) const {
    const std::string title = server.Title(at);
    if (!title.empty() && title.rfind(prefix, 0) == 0) return at;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    XWindow found = 0;
    if (XQueryTree(display, at, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) found = Find(children[i], prefix, server);
    }
    if (children) XFree(children);
    return found;
  }
};

XServer::XServer() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (impl_->display) XSetErrorHandler(IgnoreXError);
}

XServer::~XServer() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XServer::Connected() const { return impl_->display != nullptr; }

std::optional<Picture> XServer::Read(XWindow window, int width, int height) const {
  XSync(impl_->display, False);
  XImage* image = XGetImage(impl_->display, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels.push_back((Channel(pixel, image->red_mask) << 16) |
                               (Channel(pixel, image->green_mask) << 8) |
                               Channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

std::string XServer::Title(XWindow window) const {
  char* name = nullptr;
  std::string title;
  if (XFetchName(impl_->display, window, &name) && name) title = name;
  if (name) XFree(name);
  return title;
}

XWindow XServer::FindByTitle(const std::string& prefix) const {
  return impl_->Find(DefaultRootWindow(impl_->display), prefix, *this);
}

Picture XServer::Icon(XWindow window) const {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Picture icon;
  const Atom property = XInternAtom(impl_->display, "_NET_WM_ICON", False);
  if (XGetWindowProperty(impl_->display, window, property, 0, 1 << 16, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 2) {
    const long* values = reinterpret_cast<const long*>(data);  // 32-bit items, one a long
    const unsigned long w = static_cast<unsigned long>(values[0]);
    const unsigned long h = static_cast<unsigned long>(values[1]);
    if (w > 0 && h > 0 && w <= 1024 && h <= 1024 && count >= 2 + w * h) {
      icon.width = static_cast<int>(w);
      icon.height = static_cast<int>(h);
      for (unsigned long i = 0; i < w * h; ++i)
        icon.pixels.push_back(static_cast<std::uint32_t>(values[2 + i]));
    }
  }
  if (data) XFree(data);
  return icon;
}

void XServer::Motion(XWindow window, int x, int y) const {
  XEvent e{};
  e.xmotion.type = MotionNotify;
  Place(impl_->display, e.xmotion, window, x, y);
  e.xmotion.is_hint = NotifyNormal;
  impl_->Send(window, PointerMotionMask, e);
}

void XServer::Button(XWindow window, int x, int y, bool press) const {
  XEvent e{};
  e.xbutton.type = press ? ButtonPress : ButtonRelease;
  Place(impl_->display, e.xbutton, window, x, y);
  e.xbutton.button = Button1;
  e.xbutton.state = press ? 0 : Button1Mask;
  impl_->Send(window, press ? ButtonPressMask : ButtonReleaseMask, e);
}

void XServer::Key(XWindow window, const char* key, bool press) const {
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  Place(impl_->display, e.xkey, window, 1, 1);
  e.xkey.keycode = XKeysymToKeycode(impl_->display, XStringToKeysym(key));
  impl_->Send(window, press ? KeyPressMask : KeyReleaseMask, e);
}

void XServer::Close(XWindow window) const {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(impl_->display, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(impl_->display, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  impl_->Send(window, NoEventMask, e);
}

void XServer::Resize(XWindow window, int width, int height) const {
  XResizeWindow(impl_->display, window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XFlush(impl_->display);
}

void XServer::Focus(XWindow window) const {
  XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
  XFlush(impl_->display);
}

}  // namespace windowtest

#endif  // ZOETRA_HAVE_SDL
