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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/backends/sdl/SdlModule.h"

namespace windowtest {
namespace {

// The players run inside these tests use the back-ends linked into them,
// not the module the zoetra program loads.
const bool kLinkedBackends = (platform::UseSdlBackends(platform::LinkedSdlBackends()), true);

using Clock = std::chrono::steady_clock;

// False lets the server create an atom nobody has named yet, so a name that is new to a fresh
// server still gets a usable id.
Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// X errors (a window gone, a window not mapped yet) must not end the test
// program, as Xlib's default handler would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Takes one colour field out of a pixel and scales it to 0..255, whatever its width. With mask
// 0xF800 the shift is 11 and max is 31, so a field of 31 gives 255 and one of 16 gives 131. An
// empty mask must return first, since the loop looks for a set bit and would find none.
std::uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<std::uint32_t>(((pixel & mask) >> shift) * 255 / max);
}

// Fills the fields that motion, button and key events share. Xlib gives those structs the same
// member names but no common base, hence a template. The caller sets the type and whatever is
// particular to its event.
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
  // SDL compares info.version with its own before it fills the rest, so the version is set first.
  // The subsystem is checked because info.info is a union: under another video driver the x11
  // member would hold something else's bytes.
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

struct XServer::Impl {
  // Null when the connection could not be opened. The methods that talk to the server use it
  // unchecked, so a test asks Connected() first.
  Display* display = nullptr;

  // With an event mask, the event goes to the clients that selected that kind of event on the
  // window; with NoEventMask it goes to the client that created the window. The flush matters
  // because Xlib only queues the request, and the test may make no further X call while it waits
  // for a reaction.
  void Send(XWindow window, long mask, XEvent& e) const {
    XSendEvent(display, window, True, mask, &e);
    XFlush(display);
  }

  // Searches depth first, testing a window before its children. It has to descend because a window
  // manager may put a program's window inside a frame, below the root's direct children. Untitled
  // windows are passed over, so even an empty prefix matches only a window with a title.
  XWindow Find(XWindow at, const std::string& prefix, const XServer& server) const {
    const std::string title = server.Title(at);
    if (!title.empty() && title.rfind(prefix, 0) == 0) return at;
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    XWindow found = 0;
    // A window may vanish during the walk; the query then fails and that branch counts as holding
    // no match.
    if (XQueryTree(display, at, &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) found = Find(children[i], prefix, server);
    }
    if (children) XFree(children);
    return found;
  }
};

XServer::XServer() : impl_(std::make_unique<Impl>()) {
  impl_->display = XOpenDisplay(nullptr);
  // Xlib keeps one error handler for the whole process, so this one also covers the connection SDL
  // opens.
  if (impl_->display) XSetErrorHandler(IgnoreXError);
}

XServer::~XServer() {
  if (impl_->display) XCloseDisplay(impl_->display);
}

bool XServer::Connected() const { return impl_->display != nullptr; }

// The rectangle must lie within the window, and the window must be viewable. Otherwise the server
// answers XGetImage with an error, which IgnoreXError swallows, and the null image becomes
// nullopt.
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
      // XGetPixel hides the image's byte order and bits per pixel; the masks then say where each
      // colour sits, so the result is 0x00RRGGBB for different pixel layouts.
      const unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels.push_back((Channel(pixel, image->red_mask) << 16) |
                               (Channel(pixel, image->green_mask) << 8) |
                               Channel(pixel, image->blue_mask));
    }
  }
  XDestroyImage(image);
  return picture;
}

// Reads WM_NAME. A window without a title and a failed request both give an empty string, which
// Find relies on to skip them.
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
  // The length limit counts 32-bit items, so at most 65536 are fetched, the width and height among
  // them. A 255 x 255 icon needs 65027 and fits; one of 256 x 256 needs 65538, fails the count
  // check below and comes back empty.
  if (XGetWindowProperty(impl_->display, window, property, 0, 1 << 16, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= 2) {
    const long* values = reinterpret_cast<const long*>(data);  // 32-bit items, one a long
    const unsigned long w = static_cast<unsigned long>(values[0]);
    const unsigned long h = static_cast<unsigned long>(values[1]);
    // The sides are bounded before they are multiplied, so a garbled size, including a negative
    // one turned huge by the cast, cannot overflow w * h. Only the first picture in the property
    // is read; further sizes after it are ignored.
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
  // An X event's state tells which buttons were down just before it: none before the press, button
  // 1 before the release.
  e.xbutton.state = press ? 0 : Button1Mask;
  impl_->Send(window, press ? ButtonPressMask : ButtonReleaseMask, e);
}

void XServer::Key(XWindow window, const char* key, bool press) const {
  XEvent e{};
  e.xkey.type = press ? KeyPress : KeyRelease;
  Place(impl_->display, e.xkey, window, 1, 1);
  // The keysym is turned into the key that carries it, and no modifier is set in the event. A name
  // Xlib does not know becomes NoSymbol, which has no keycode.
  e.xkey.keycode = XKeysymToKeycode(impl_->display, XStringToKeysym(key));
  impl_->Send(window, press ? KeyPressMask : KeyReleaseMask, e);
}

// Asks the program to close its window, as a title bar's close button does; nothing is destroyed
// here. The program sees a WM_PROTOCOLS message whose first item is WM_DELETE_WINDOW and decides
// for itself.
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

// Only sends the request. A window manager may intercept and adjust it, so a test should poll
// Size() until the change shows instead of expecting it on return.
void XServer::Resize(XWindow window, int width, int height) const {
  XResizeWindow(impl_->display, window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  XFlush(impl_->display);
}

void XServer::Move(XWindow window, int x, int y) const {
  XMoveWindow(impl_->display, window, x, y);
  XFlush(impl_->display);
}

// The server refuses focus to a window that is not viewable. That error is ignored, so the focus
// then simply stays where it was.
void XServer::Focus(XWindow window) const {
  XSetInputFocus(impl_->display, window, RevertToParent, CurrentTime);
  XFlush(impl_->display);
}

std::pair<int, int> XServer::Size(XWindow window) const {
  XWindowAttributes attributes;
  XSync(impl_->display, False);
  if (!XGetWindowAttributes(impl_->display, window, &attributes)) return {0, 0};
  return {attributes.width, attributes.height};
}

// Translates the window's own origin to root coordinates. The x and y in its attributes would not
// do, as they are relative to the parent, which may be the manager's frame.
std::pair<int, int> XServer::Position(XWindow window) const {
  int x = 0;
  int y = 0;
  Window child;
  XSync(impl_->display, False);
  XTranslateCoordinates(impl_->display, window, DefaultRootWindow(impl_->display), 0, 0, &x, &y,
                        &child);
  return {x, y};
}

namespace {

// The first `want` 32-bit items of a CARDINAL property; empty when unset.
std::vector<long> Cardinals(Display* display, XWindow window, const char* name,
                            unsigned long want) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  // `want` is both the most items fetched and the fewest accepted, so a shorter property counts as
  // unset. A property of another type yields no items and ends the same way.
  if (XGetWindowProperty(display, window, Intern(display, name), 0, static_cast<long>(want), False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count >= want) {
    const long* items = reinterpret_cast<const long*>(data);  // 32-bit items, one a long
    values.assign(items, items + want);
  }
  if (data) XFree(data);
  return values;
}

}  // namespace

// The property lists x, y, width and height for each desktop in turn; the first four items are
// those of the first desktop.
std::optional<Area> XServer::WorkArea() const {
  XSync(impl_->display, False);
  const std::vector<long> v =
      Cardinals(impl_->display, DefaultRootWindow(impl_->display), "_NET_WORKAREA", 4);
  if (v.empty()) return std::nullopt;
  return Area{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
              static_cast<int>(v[3])};
}

std::optional<Frame> XServer::FrameOf(XWindow window) const {
  XSync(impl_->display, False);
  const std::vector<long> v = Cardinals(impl_->display, window, "_NET_FRAME_EXTENTS", 4);
  if (v.empty()) return std::nullopt;
  // The property's order is left, right, top, bottom. Frame declares its fields in that order, and
  // this initialisation depends on it.
  return Frame{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
               static_cast<int>(v[3])};
}

std::pair<int, int> XServer::ScreenSize() const {
  // These macros read what Xlib stored about the screen when the connection opened, so there is no
  // round trip and no XSync.
  const int screen = DefaultScreen(impl_->display);
  return {DisplayWidth(impl_->display, screen), DisplayHeight(impl_->display, screen)};
}

namespace {

// One allowance for a whole drop: both waits in DropFile share the same end time.
constexpr auto kDropDeadline = std::chrono::seconds(10);

// "file:///..." with every byte outside the unreserved set %-escaped.
std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (const unsigned char c : path) {
    if (std::isalnum(c) || std::strchr("/-._~", c)) {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "\r\n";
}

// One side of a drag and drop: the source, a window of our own that owns
// the XdndSelection and answers for it.
class DropSource {
 public:
  DropSource(Display* display, XWindow target)
      : display_(display),
        target_(target),
        window_(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {
    // The selection is owned before the first message goes out, since the target may ask for the
    // data as soon as it learns of the drag. The window is never mapped and selects no events:
    // selection requests go to the owner and the target's replies to the window's creator
    // regardless.
    XSetSelectionOwner(display_, Intern(display_, "XdndSelection"), window_, CurrentTime);
  }
  // Destroying the window also ends its ownership of the selection. The display must still be open
  // here.
  ~DropSource() { XDestroyWindow(display_, window_); }
  DropSource(const DropSource&) = delete;
  DropSource& operator=(const DropSource&) = delete;

  void Send(const char* type, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target_;
    e.xclient.message_type = Intern(display_, type);
    e.xclient.format = 32;
    // The messages a drag source sends carry its window first; that is where the target addresses
    // its replies.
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
      // XPending does not block, unlike XNextEvent on an empty queue, so the deadline is still
      // looked at when the target stays silent. Events of other kinds are taken off the queue and
      // dropped.
      while (XPending(display_)) {
        XEvent e;
        XNextEvent(display_, &e);
        // The target fetches the file list while the source waits for its reply, so requests must
        // be answered inside this loop or both sides would wait for each other.
        if (e.type == SelectionRequest) Answer(e.xselectionrequest, uris);
        if (e.type == ClientMessage && e.xclient.message_type == wanted) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  void Answer(const XSelectionRequestEvent& request, const std::string& uris) {
    // The data is stored on the requestor's window before the notification is sent, because the
    // requestor reads the property as soon as it is told.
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
  // XdndPosition carries screen coordinates, so a point 10 pixels inside the window is translated
  // to the root first.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 10, 10, &x, &y, &child);
  DropSource source(display, window);
  const std::string uris = FileUri(path);
  const long uriList = static_cast<long>(Intern(display, "text/uri-list"));
  const long copy = static_cast<long>(Intern(display, "XdndActionCopy"));
  // The top byte holds the protocol version, 5. Bit 0 stays clear, which says that the offered
  // types, three at most, are all in the message itself.
  source.Send("XdndEnter", 5L << 24, uriList, 0, 0);
  // x goes in the high 16 bits and y in the low 16: (110, 240) is sent as 7209200.
  source.Send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime, copy);
  // The drop may follow only once the target has answered the position. `source` lives until the
  // function returns, so it still owns the selection while the target reads the list after
  // XdndDrop.
  if (!source.WaitFor("XdndStatus", uris, end)) return false;
  source.Send("XdndDrop", 0, CurrentTime, 0, 0);
  return source.WaitFor("XdndFinished", uris, end);
}

namespace {

// Openbox as a plain desktop's window manager: one desktop, new windows
// focused, and the top strip kept free as a panel would keep it.
std::string OpenboxConfig() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
         "  <margins><top>" +
         std::to_string(Desktop::kPanelHeight) +
         "</top><bottom>0</bottom><left>0</left><right>0</right></margins>\n"
         "  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>\n"
         "  <placement><policy>Smart</policy></placement>\n"
         "  <desktops><number>1</number></desktops>\n"
         "</openbox_config>\n";
}

// Starts args[0] from PATH with its output on /dev/null and the
// descriptor closeInChild closed in it (-1: none); -1 with *error when it
// cannot start. It is sent SIGTERM when the test's process ends, however
// it ends (a crash, a timeout), so no server outlives its test.
pid_t Spawn(const std::vector<std::string>& args, int closeInChild, std::string* error) {
  // Built before the fork, so the child need not allocate. The pointers lead into `args`, and
  // execvp does not write through them.
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int report[2];  // the child's errno when exec fails; closed by exec
  // Close-on-exec makes this pipe tell success from failure: a successful exec closes the child's
  // end and the parent reads end of file, while a failed one leaves the child to write its errno.
  if (pipe2(report, O_CLOEXEC) != 0) {
    *error = std::string("no pipe: ") + std::strerror(errno);
    return -1;
  }
  // Taken before the fork, so the child can notice that it already has a new parent.
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Linux sends this signal when the thread that forked ends, not just the process, so a Desktop
    // should be made on a thread that outlives it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(1);  // the test ended before the line above
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
      // If the test runs with its output closed, open may itself return 1 or 2; closing that would
      // undo the redirection.
      if (null > 2) close(null);
    }
    if (closeInChild >= 0) close(closeInChild);
    execvp(argv[0], argv.data());
    const int failed = errno;
    // _exit, not exit: the child holds copies of the test's stdio buffers and exit handlers, which
    // must not run twice.
    if (write(report[1], &failed, sizeof failed) < 0) _exit(127);
    _exit(127);
  }
  // Without this the parent would hold a write end itself, and the read below would never see end
  // of file.
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    *error = std::string("cannot fork: ") + std::strerror(errno);
    return -1;
  }
  int failed = 0;
  ssize_t got;
  do got = read(report[0], &failed, sizeof failed);
  while (got < 0 && errno == EINTR);
  close(report[0]);
  if (got != static_cast<ssize_t>(sizeof failed)) return pid;  // exec closed the pipe
  // Reaps the child that failed to exec, so no zombie is left.
  waitpid(pid, nullptr, 0);
  *error = args[0] + " cannot start (" + std::strerror(failed) +
           (failed == ENOENT ? "; scripts/deps installs it)" : ")");
  return -1;
}

void Stop(pid_t* pid) {
  // Guards more than a process that never started: kill with -1 would signal every process the
  // user may signal.
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  // Blocks without a deadline until the process has ended.
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

// A true answer also reaps the child, so asking again about the same pid gives false.
bool Exited(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; }

// The display number Xvfb writes to `fd` once it listens; "" after the
// deadline or when it ends first.
std::string ReadDisplayNumber(int fd, pid_t server, Clock::time_point end) {
  // Collects digits up to the newline, "99\n" giving "99"; a number cut off before its newline is
  // not returned. Polling in steps of 100 ms lets the loop notice the deadline or the server's
  // end.
  std::string number;
  while (Clock::now() < end && !Exited(server)) {
    pollfd in{fd, POLLIN, 0};
    if (poll(&in, 1, 100) <= 0) continue;
    char c;
    const ssize_t n = read(fd, &c, 1);
    if (n <= 0) break;
    if (c == '\n') return number;
    number += c;
  }
  return "";
}

// Whether the window manager has taken the screen: its check window and
// the work area are on the root window.
bool ManagerReady(Display* display) {
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Any type is accepted because the two properties differ: the check window is a WINDOW, the
    // work area a CARDINAL.
    const bool set =
        XGetWindowProperty(display, DefaultRootWindow(display), Intern(display, name), 0, 16,
                           False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data && count > 0;
    if (data) XFree(data);
    if (!set) return false;
  }
  return true;
}

}  // namespace

struct Desktop::Impl {
  pid_t server = -1;
  pid_t manager = -1;
  std::string config;
  std::string whyNot;
  bool running = false;
  std::optional<std::string> displayBefore;

  // Each early return leaves `running` false and a reason in `whyNot`. Processes already started
  // stay in `server` and `manager` for the destructor to stop.
  void Start(int width, int height) {
    // Covers both waits together, for Xvfb's number and for openbox.
    const auto end = Clock::now() + std::chrono::seconds(20);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
      whyNot = std::string("no pipe: ") + std::strerror(errno);
      return;
    }
    // Only the read end is closed on exec. Xvfb must inherit the write end, whose number it gets
    // through -displayfd.
    fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
    // With -displayfd Xvfb picks a free display number itself, so tests running side by side do
    // not collide. -noreset keeps it from resetting when its last client disconnects.
    server = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                    std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten",
                    "tcp", "-noreset"},
                   pipeFds[0], &whyNot);
    // Leaves Xvfb with the write end, so its death shows up as end of file in ReadDisplayNumber.
    close(pipeFds[1]);
    const std::string number = server > 0 ? ReadDisplayNumber(pipeFds[0], server, end) : "";
    close(pipeFds[0]);
    if (server <= 0) return;
    if (number.empty()) {
      whyNot = "Xvfb did not start";
      return;
    }
    if (const char* before = std::getenv("DISPLAY")) displayBefore = before;
    // Set before openbox starts and before XOpenDisplay(nullptr), since both find the new server
    // through this variable.
    setenv("DISPLAY", (":" + number).c_str(), 1);

    char name[] = "/tmp/zoetra-openbox-XXXXXX.xml";
    // The 4 is the length of ".xml", which mkstemps keeps after the part it makes unique.
    const int fd = mkstemps(name, 4);
    if (fd < 0) {
      whyNot = std::string("no openbox configuration file: ") + std::strerror(errno);
      return;
    }
    // Recorded as soon as the file exists, so the destructor removes it if a later step returns
    // early.
    config = name;
    const std::string text = OpenboxConfig();
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) {
      whyNot = "the openbox configuration file could not be written";
      return;
    }
    manager = Spawn({"openbox", "--sm-disable", "--config-file", config}, -1, &whyNot);
    if (manager <= 0) return;

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
      whyNot = "cannot connect to the new X server :" + number;
      return;
    }
    // Readiness is tested before the deadline, so there is at least one check even if starting
    // Xvfb used up the time.
    while (!(running = ManagerReady(display)) && Clock::now() < end && !Exited(manager))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XCloseDisplay(display);
    if (!running) whyNot = "openbox did not take the screen of :" + number;
    // Read at its start: a test killed later leaves no file behind.
    unlink(config.c_str());
    // Tells the destructor that no file is left to remove.
    config.clear();
  }
};

Desktop::Desktop(int width, int height) : impl_(std::make_unique<Impl>()) {
  // A failed start does not throw; the test finds out through Running() and WhyNot().
  impl_->Start(width, height);
}

Desktop::~Desktop() {
  // The manager is a client of the server, so it is stopped while its connection still exists.
  Stop(&impl_->manager);
  Stop(&impl_->server);
  if (!impl_->config.empty()) unlink(impl_->config.c_str());
  if (impl_->displayBefore)
    setenv("DISPLAY", impl_->displayBefore->c_str(), 1);
  else
    unsetenv("DISPLAY");
}

bool Desktop::Running() const { return impl_->running; }

const std::string& Desktop::WhyNot() const { return impl_->whyNot; }

}  // namespace windowtest


#endif  // ZOETRA_HAVE_SDL
