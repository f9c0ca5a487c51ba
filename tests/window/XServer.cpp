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

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

#include "platform/backends/sdl/SdlModule.h"

namespace windowtest {
namespace {

// The players run inside these tests use the back-ends linked into them,
// not the module the zoetra program loads.
const bool kLinkedBackends = (platform::UseSdlBackends(platform::LinkedSdlBackends()), true);

// X errors (a window gone, a window not mapped yet) must not end the test
// program, as Xlib's default handler would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Scales one colour field of a pixel to 0..255, whatever its width. The mask's lowest set bit
// gives the shift, and the shifted mask is the field's largest value: mask 0xF800 gives shift 11
// and max 31, so a field of 16 becomes 16 * 255 / 31 = 131.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  // The loop below needs a set bit to stop at, and max would be a zero divisor.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

// Fills the fields that motion, button and key events have in common; a template because Xlib
// gives each its own struct. The caller zeroes the event and sets its type.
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
  // SDL reads the version from the struct to know its layout, so it must be filled in before the
  // call.
  SDL_VERSION(&info.version);
  // info.info is a union: its x11 member means something only when the subsystem is X11.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

// The display stays null when the connection fails. Every method but Connected hands it to Xlib as
// it is, so a caller must see Connected return true first.
struct XServer::Impl {
  Display* display = nullptr;

  // With propagation True, an event that no client selected on the window climbs to an ancestor
  // where one did; an empty mask instead sends it to the client that created the window. The flush
  // is needed because Xlib would otherwise keep the request in its buffer.
  void Send(XWindow window, long mask, XEvent& e) const {
    XSendEvent(display, window, True, mask, &e);
    XFlush(display);
  }

  // Depth first: the window itself, then its children from the bottom of the stack up, ending at
  // the first match. A window without a title never matches, even for an empty prefix.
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
    // The list belongs to Xlib's allocator, and the recursion above still walks it, so it is
    // released only here.
    if (children) XFree(children);
    return found;
  }
};

XServer::XServer() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  // The handler is global to the process, so it also covers errors on SDL's connection and on
  // FullscreenWindowManager's.
  if (impl_->display) XSetErrorHandler(IgnoreXError);
}

XServer::~XServer() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XServer::Connected() const { return impl_->display != nullptr; }

std::optional<Picture> XServer::Read(XWindow window, int width, int height) const {
  // Requests queued on this connection, such as a Resize, are carried out before the picture is
  // taken.
  XSync(impl_->display, False);
  // The server refuses a window that is not viewable, or a rectangle that reaches outside it.
  // IgnoreXError swallows that error, the image comes back null and the caller gets nullopt.
  XImage* image = XGetImage(impl_->display, window, 0, 0, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  Picture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // XGetPixel deals with the image's depth and byte order, and the masks come from the same
      // image, so the result is 0x00RRGGBB on any true-colour screen.
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels.push_back((Channel(pixel, image->red_mask) << 16) |
                               (Channel(pixel, image->green_mask) << 8) |
                               Channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

// An unset name gives an empty string, which Impl::Find takes as no match. The text is copied
// before Xlib's buffer is released.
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

// The property holds width, height and then the pixels, possibly for several icons; only the first
// is read. The length limit counts 32-bit items: 1 << 16 is 65536, so 255 x 255 (65027 with the
// two sizes) fits, while 256 x 256 (65538) is cut short, fails the count test and gives an empty
// picture.
Picture XServer::Icon(XWindow window) const {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Picture icon;
  const Atom property = XInternAtom(impl_->display, "_NET_WM_ICON", False);
  // Success is also returned for a property that does not exist, hence the tests of data, format
  // and count.
  if (XGetWindowProperty(impl_->display, window, property, 0, 1 << 16, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 2) {
    const long* values = reinterpret_cast<const long*>(data);  // 32-bit items, one a long
    const unsigned long w = static_cast<unsigned long>(values[0]);
    const unsigned long h = static_cast<unsigned long>(values[1]);
    // Bounding both sides first keeps w * h small, so the comparison with count cannot wrap.
    if (w > 0 && h > 0 && w <= 1024 && h <= 1024 && count >= 2 + w * h) {
      icon.width = static_cast<int>(w);
      icon.height = static_cast<int>(h);
      // A long may be 64 bits wide; the cast keeps the 32 bits that hold the pixel.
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
  // X reports the buttons as they were just before the event: none for a press, button 1 for its
  // release.
  e.xbutton.state = press ? 0 : Button1Mask;
  impl_->Send(window, press ? ButtonPressMask : ButtonReleaseMask, e);
}

// The name becomes a keysym and then a keycode of this server's keyboard map. No modifier is set,
// so "Q" is sent as the same plain key as "q".
void XServer::Key(XWindow window, const char* key, bool press) const {
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  Place(impl_->display, e.xkey, window, 1, 1);
  e.xkey.keycode = XKeysymToKeycode(impl_->display, XStringToKeysym(key));
  impl_->Send(window, press ? KeyPressMask : KeyReleaseMask, e);
}

// Asks the window to close and leaves the decision to its program; nothing is destroyed here. The
// empty mask routes the message to the client that created the window.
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

// Returns once the request is sent, without waiting for the window to change.
void XServer::Resize(XWindow window, int width, int height) const {
  XResizeWindow(impl_->display, window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XFlush(impl_->display);
}

void XServer::Move(XWindow window, int x, int y) const {
  XMoveWindow(impl_->display, window, x, y);
  XFlush(impl_->display);
}

void XServer::Focus(XWindow window) const {
  // The server refuses focus for a window that is not viewable, and IgnoreXError hides that, so
  // the window must be mapped first.
  XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
  XFlush(impl_->display);
}

// The sync makes a Resize sent earlier on this connection count.
std::pair<int, int> XServer::Size(XWindow window) const {
  XWindowAttributes attributes;
  XSync(impl_->display, False);
  if (!XGetWindowAttributes(impl_->display, window, &attributes)) return {0, 0};
  return {attributes.width, attributes.height};
}

namespace {

using Clock = std::chrono::steady_clock;
// One limit for a whole drop: both waits in DropFile share it.
constexpr auto kDropDeadline = std::chrono::seconds(10);

Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// "file:///..." with every byte outside the unreserved set %-escaped.
std::string FileUri(const std::string& path) {
  // An absolute path brings the third slash, which leaves the host part empty.
  std::string uri = "file://";
  // Unsigned, because std::isalnum is undefined for negative values. Escaping goes byte by byte: a
  // space becomes %20, and a two-byte UTF-8 letter becomes two escapes.
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  // Lines of text/uri-list end in CR LF, even a single one.
  return uri + "\r\n";
}

// One side of a drag and drop: the source, a window of our own that owns
// the XdndSelection and answers for it.
class DropSource {
 public:
  // The window is never mapped; it serves as selection owner and as the address for replies.
  // Ownership is taken before any message goes out, so the target can ask for the data as soon as
  // it hears of the drag.
  DropSource(Display* display, XWindow target)
      : display_(display),
        target_(target),
        window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {
    XSetSelectionOwner(display_, Intern(display_, "XdndSelection"), window_, CurrentTime);
  }
  ~DropSource() { XDestroyWindow(display_, window_); }
  DropSource(const DropSource&) = delete;
  DropSource& operator=(const DropSource&) = delete;

  // XDND messages carry the source window in the first item, which is where the target sends its
  // answers; the other four depend on the type.
  void Send(const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target_;
    e.xclient.message_type = Intern(display_, type);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(window_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(display_, target_, False, NoEventMask, &e);
    XFlush(display_);
  }

  // Serves the selection with `uris` until a client message of `type`
  // arrives; false after the deadline.
  bool WaitFor(const char* type, const std::string& uris, Clock::time_point end) {
    const Atom wanted = Intern(display_, type);
    while (Clock::now() < end) {
      // Other events are dropped. Those still queued when the wanted message returns stay there
      // for the next WaitFor.
      while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        // The target asks for the data while the source is waiting for it, so without an answer
        // here it could not finish the drop.
        if (e.type == SelectionRequest) Answer(e.xselectionrequest, uris);
        if (e.type == ClientMessage && e.xclient.message_type == wanted) return true;
      }
      // Polling instead of blocking in XNextEvent keeps the deadline in force when nothing
      // arrives.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  // The data goes into the requestor's property before the notification, because the requestor
  // reads it once notified.
  void Answer(const XSelectionRequestEvent& request, const std::string& uris) {
    XChangeProperty(display_, request.requestor, request.property, request.target, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(uris.data()),
                    static_cast<int>(uris.size()));
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.property = request.property;
    reply.xselection.time = request.time;
    XSendEvent(display_, request.requestor, False, NoEventMask, &reply);
    XFlush(display_);
  }

  // Borrowed from XServer::Impl; it must outlive this object, whose destructor still uses it.
  Display* display_;
  XWindow target_;
  Window window_;
};

}  // namespace

bool XServer::DropFile(XWindow window, const std::string& path) const {
  Display* display = impl_->display;
  const auto end = Clock::now() + kDropDeadline;
  int x = 0;
  int y = 0;
  Window child;
  // XDND positions are relative to the root. For a borderless window at (100, 50) the point is
  // (110, 60), packed below as 0x6E003C.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 10, 10, &x, &y, &child);
  DropSource source(display, window);
  const std::string uris = FileUri(path);
  const long uriList = static_cast<long>(Intern(display, "text/uri-list"));
  const long copy = static_cast<long>(Intern(display, "XdndActionCopy"));
  // The top byte is the protocol version. The low bit is clear, meaning that the offered types, at
  // most three, are all in this message.
  source.Send("XdndEnter", 5L << 24, uriList, 0, 0);
  source.Send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, copy);
  // The protocol allows the drop only after the target has answered the position.
  if (!source.WaitFor("XdndStatus", uris, end)) return false;
  source.Send("XdndDrop", 0, CurrentTime, 0, 0);
  return source.WaitFor("XdndFinished", uris, end);
}

// One thread at a time uses the connection: the constructor ends its Xlib calls before starting
// the thread, and the destructor joins it before closing. The screen size is fixed by then, so
// only the stop flag has to be atomic.
struct FullscreenWindowManager::Impl {
  Display* display = nullptr;
  std::pair<int, int> screen{0, 0};
  std::atomic<bool> stop{false};
  std::thread thread;
  std::map<Window, XWindowAttributes> before;  // the thread's own

  void Run() {
    const Atom state = Intern(display, "_NET_WM_STATE");
    const Atom fullscreen = Intern(display, "_NET_WM_STATE_FULLSCREEN");
    while (!stop.load()) {
      while (XPending(display)) {
        XEvent e;
        XNextEvent(display, &e);
        if (e.type != ClientMessage || e.xclient.message_type != state) continue;
        // One message can change two states, so fullscreen may be in either place.
        if (static_cast<Atom>(e.xclient.data.l[1]) != fullscreen &&
            static_cast<Atom>(e.xclient.data.l[2]) != fullscreen)
          continue;
        const long action = e.xclient.data.l[0];  // 0 remove, 1 add, 2 toggle
        const Window window = e.xclient.window;
        // A window is fullscreen exactly while it has an entry in before, so a first toggle enters
        // and a second one leaves.
        const bool on = action == 1 || (action == 2 && before.count(window) == 0);
        if (on)
          Enter(window, state, fullscreen);
        else
          Leave(window, state);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  void Enter(Window window, Atom state, Atom fullscreen) {
    XWindowAttributes attributes;
    // A repeated request must not replace the saved geometry with the fullscreen one.
    if (before.count(window) || !XGetWindowAttributes(display, window, &attributes)) return;
    before[window] = attributes;
    const int screen = DefaultScreen(display);
    XMoveResizeWindow(display, window, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)));
    // The property tells the window's program that the request was granted. Xlib reads 32-bit
    // items as longs, which is what an Atom is.
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&fullscreen), 1);
    XFlush(display);
  }

  // Saved position and new position are both relative to the parent, so the window returns to its
  // old place. The entry is erased last because the iterator is read until then.
  void Leave(Window window, Atom state) {
    const auto it = before.find(window);
    if (it == before.end()) return;
    XMoveResizeWindow(display, window, it->second.x, it->second.y,
                      static_cast<unsigned>(it->second.width),
                      static_cast<unsigned>(it->second.height));
    XDeleteProperty(display, window, state);
    XFlush(display);
    before.erase(it);
  }
};

FullscreenWindowManager::FullscreenWindowManager() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  if (!impl_->display) return;
  // What a window sends to ask for fullscreen goes to the root window, to
  // whoever listens there for changes of its children.
  XSelectInput(impl_->display, DefaultRootWindow(impl_->display), SubstructureNotifyMask);
  // The server has the selection before the constructor returns, so a window asking for fullscreen
  // right afterwards is heard.
  XSync(impl_->display, False);
  const int screen = DefaultScreen(impl_->display);
  impl_->screen = {DisplayWidth(impl_->display, screen), DisplayHeight(impl_->display, screen)};
  impl_->thread = std::thread([this] { impl_->Run(); });
}

// The thread sees the flag after its current batch and a sleep of 5 ms. It was never started when
// the connection failed, hence joinable.
FullscreenWindowManager::~FullscreenWindowManager() {
  impl_->stop.store(true);
  if (impl_->thread.joinable()) impl_->thread.join();
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool FullscreenWindowManager::Running() const { return impl_->display != nullptr; }

std::pair<int, int> FullscreenWindowManager::ScreenSize() const { return impl_->screen; }

}  // namespace windowtest

#endif  // ZOETRA_HAVE_SDL
