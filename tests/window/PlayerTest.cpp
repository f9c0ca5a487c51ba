// The windowed player on a desktop of the test's own (Xvfb with openbox,
// XServer.h: windows framed, fullscreen and a work area as a person's
// desktop has them), run inside the test on its UI thread while a second
// thread works it as a person would: it reads the window's title, picture,
// icon, size and place from the server and sends keys, clicks and resizes
// through it. Each test runs in a process of its own (as ctest runs them),
// whose SDL stays on that desktop.
// Built with the SDL back-ends only (tests/CMakeLists.txt).
#if ZOETRA_HAVE_SDL

#include <signal.h>

#include <algorithm>
#include <atomic>

#include "SoundTestSupport.h"
#include "WindowTestSupport.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/Demo.h"
#include "apps/zoetra/PlayerOverlay.h"
#include "apps/zoetra/WindowedPlayer.h"
#include "flic/Check.h"
#include "platform/windows.h"
#include "tests/app/PngRead.h"

namespace windowtest {
namespace {

using zoetra::app::WindowedPlayerOptions;

// The picture of frame n (1-based) as the control shows it.
Picture FrameOf(const std::string& path, int n) {
  TZoetra player(nullptr);
  player.FileName = path;
  player.Open();
  EXPECT_EQ(player.GetStatus(), ZoetraStatus::Loaded) << path;
  for (int i = 1; i < n; ++i) player.Step();
  return ExpectedPicture(player);
}

// The picture stretched to width x height, nearest-neighbour, as the
// control stretches.
Picture Stretched(const Picture& picture, int width, int height) {
  Picture out;
  out.width = width;
  out.height = height;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out.pixels.push_back(picture.at(x * picture.width / width, y * picture.height / height));
  return out;
}

// The picture n times as large, each pixel an n x n square.
Picture Scaled(const Picture& picture, int n) {
  return Stretched(picture, picture.width * n, picture.height * n);
}

// A black picture of width x height with `picture` at (left, top).
Picture Placed(const Picture& picture, int width, int height, int left, int top) {
  Picture out;
  out.width = width;
  out.height = height;
  out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      out.pixels[static_cast<std::size_t>(top + y) * width + left + x] = picture.at(x, y);
  return out;
}

// The picture as large as fits in width x height with its aspect kept,
// centred on black.
Picture Letterboxed(const Picture& picture, int width, int height) {
  int w = width;
  int h = width * picture.height / picture.width;
  if (h > height) {
    h = height;
    w = height * picture.width / picture.height;
  }
  return Placed(Stretched(picture, w, h), width, height, (width - w) / 2, (height - h) / 2);
}

// Frame n of the file with the player's on-screen line over it, for the
// state given, as a control of the picture's size shows it.
Picture WithOverlay(const std::string& path, int n, const zoetra::app::OverlayState& state) {
  TZoetra probe(nullptr);
  probe.FileName = path;
  probe.Open();
  platform::TForm form(nullptr, probe.GetFlicWidth(), probe.GetFlicHeight(), "overlay probe");
  probe.SetParent(&form);
  for (int i = 1; i < n; ++i) probe.Step();
  probe.OnPaint = [&](platform::TObject*) {
    zoetra::app::DrawOverlay(*probe.Canvas(), probe.Width(), probe.Height(), state);
  };
  form.PaintAll();
  std::vector<std::uint8_t> rgb;
  EXPECT_TRUE(platform::FramebufferRgb(form.Handle(), form.ClientWidth(), form.ClientHeight(), &rgb));
  Picture picture;
  picture.width = form.ClientWidth();
  picture.height = form.ClientHeight();
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    picture.pixels.push_back((std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) |
                             rgb[i + 2]);
  probe.OnPaint = nullptr;
  return picture;
}

bool Same(const std::optional<Picture>& shown, const Picture& expected) {
  std::string ignored;
  return shown && CountDifferences(*shown, expected, &ignored) == 0;
}

// Works the player from a second thread through the X server.
class Person {
 public:
  explicit Person(std::atomic<bool>& playerDone) : done_(playerDone) {}

  // Waits for the window with this title; 0 after the deadline.
  XWindow WaitForTitle(const std::string& title) {
    const auto end = Clock::now() + kDeadline;
    for (;;) {
      if (const XWindow w = x_.FindByTitle(title); w && x_.Title(w) == title) return window_ = w;
      if (Clock::now() > end) {
        ADD_FAILURE() << "no window titled \"" << title << "\"; the player's is \""
                      << (window_ ? x_.Title(window_) : std::string("(none seen)")) << "\"";
        return 0;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Waits for a window whose title starts with `prefix`; 0 after the
  // deadline.
  XWindow WaitForTitleStart(const std::string& prefix) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      if (const XWindow w = x_.FindByTitle(prefix)) return window_ = w;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "no window titled \"" << prefix << "...\"";
    return 0;
  }

  void Press(const char* key) {
    x_.Key(window_, key, true);
    x_.Key(window_, key, false);
  }

  void Click(int x, int y) {
    x_.Motion(window_, x, y);
    x_.Button(window_, x, y, true);
    x_.Button(window_, x, y, false);
  }

  // Reads the window until it shows `expected` at its top left.
  bool WaitForPicture(const Picture& expected) {
    const auto end = Clock::now() + kDeadline;
    while (!Same(x_.Read(window_, expected.width, expected.height), expected)) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Reads the window until its size is width x height.
  bool WaitForSize(int width, int height) {
    const auto end = Clock::now() + kDeadline;
    while (x_.Size(window_) != std::make_pair(width, height)) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Reads the window until it shows `expected`, pressing `key` again
  // whenever `shown` has passed without it: for what shows only for a
  // while after a key, on a machine that may be slow to look.
  bool WaitForPictureAfter(const char* key, const Picture& expected,
                           std::chrono::milliseconds shown) {
    const auto end = Clock::now() + kDeadline;
    while (Clock::now() < end) {
      Press(key);
      const auto again = Clock::now() + shown;
      while (Clock::now() < again) {
        if (Same(x_.Read(window_, expected.width, expected.height), expected)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    return false;
  }

  // The pointer over (x, y), then a press and a release there twice, at
  // once: a double click.
  void DoubleClick(int x, int y) {
    x_.Motion(window_, x, y);
    for (int i = 0; i < 2; ++i) {
      x_.Button(window_, x, y, true);
      x_.Button(window_, x, y, false);
    }
  }

  void Hover(int x, int y) { x_.Motion(window_, x, y); }

  // A press at (from, y), the pointer moved to (to, y) with the button
  // down, and the release there.
  void Drag(int from, int to, int y) {
    x_.Motion(window_, from, y);
    x_.Button(window_, from, y, true);
    const int steps = 4;
    for (int i = 1; i <= steps; ++i) x_.Motion(window_, from + (to - from) * i / steps, y);
    x_.Button(window_, to, y, false);
  }

  // Whether the window and its frame lie inside the work area, which the
  // window manager has said; the first fault in *why.
  bool InsideWorkArea(std::string* why) {
    const std::optional<Area> area = x_.WorkArea();
    const std::optional<Frame> frame = x_.FrameOf(window_);
    if (!area || !frame) {
      *why = "the window manager tells no work area or no frame";
      return false;
    }
    const auto [x, y] = x_.Position(window_);
    const auto [w, h] = x_.Size(window_);
    const bool inside = x - frame->left >= area->x && y - frame->top >= area->y &&
                        x + w + frame->right <= area->x + area->width &&
                        y + h + frame->bottom <= area->y + area->height;
    if (!inside) {
      *why = "the window, framed, is " + std::to_string(w + frame->left + frame->right) + " x " +
             std::to_string(h + frame->top + frame->bottom) + " at (" +
             std::to_string(x - frame->left) + ", " + std::to_string(y - frame->top) +
             "); the work area " + std::to_string(area->width) + " x " +
             std::to_string(area->height) + " at (" + std::to_string(area->x) + ", " +
             std::to_string(area->y) + ")";
    }
    return inside;
  }

  // Waits for the player to end by itself; false after the deadline.
  bool WaitUntilDone() {
    const auto end = Clock::now() + kDeadline;
    while (!done_.load() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done_.load();
  }

  // Escape, as a person would; Ctrl-C if the player does not go.
  void Quit() {
    if (window_ && !done_.load()) Press("Escape");
    const auto end = Clock::now() + kDeadline;
    while (!done_.load() && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (!done_.load()) {
      ADD_FAILURE() << "the player did not quit on Escape";
      kill(getpid(), SIGINT);
    }
  }

  XServer& x() { return x_; }
  XWindow window() const { return window_; }

 private:
  XServer x_;
  XWindow window_ = 0;
  std::atomic<bool>& done_;
};

// The desktop's screen: small, so that three times 2422.flc (960 x 600)
// does not fit in its work area.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

class Player : public WindowTest {
 protected:
  // One desktop for the process, started by its first test and stopped as
  // it ends (each test runs in a process of its own under ctest).
  void SetUp() override {
    static Desktop desktop(kScreenWidth, kScreenHeight);
    if (!desktop.Running()) {
      if (std::getenv("CI")) FAIL() << "no desktop for the player: " << desktop.WhyNot();
      GTEST_SKIP() << "no desktop for the player: " << desktop.WhyNot();
    }
    // SDL's window surface through OpenGL (Mesa's software renderer here)
    // now and then leaves SDL's own per-thread error text behind, which the
    // leak checker reports, on this desktop under load (in 1 to 3 runs in
    // 10 of these tests; in none of 10 with this). The window tests are
    // about what the window shows, not how SDL gets it there.
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 0);
    WindowTest::SetUp();
  }

  // Runs the player here while `script` works it from another thread.
  int Run(const WindowedPlayerOptions& options, const std::function<void(Person&)>& script) {
    std::atomic<bool> done{false};
    std::thread person([&] {
      Person p(done);
      script(p);
      p.Quit();
    });
    const int code = zoetra::app::RunWindowedPlayer(options);
    done.store(true);
    person.join();
    return code;
  }

  // Runs a player that ends by itself; nobody touches it.
  int RunAlone(const WindowedPlayerOptions& options) { return zoetra::app::RunWindowedPlayer(options); }
};

std::string SamplePath(const char* name) {
  const std::string dir = testsupport::SamplesDir();
  return dir.empty() ? "" : dir + "/" + name;
}

#define SAMPLE_OR_SKIP(var, name)           \
  const std::string var = SamplePath(name); \
  if (var.empty()) return testsupport::MissingSamples()

TEST_F(Player, ShowsTheFileInAWindowTitledWithItsStateAndWithTheControlsIcon) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;  // frame 2 comes at once, frame 3 only after a minute
  std::optional<Picture> shown;
  Picture icon;
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    shown = p.x().Read(p.window(), 320, 200);
    icon = p.x().Icon(p.window());
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
  ASSERT_TRUE(shown) << "the window could not be read";
  std::string where;
  EXPECT_EQ(CountDifferences(*shown, FrameOf(path, 2), &where), 0)
      << "the server does not show frame 2:" << where;

  // The palette bitmap: light grey border, black strip, aqua and white
  // frames, the top of the picture at the top.
  ASSERT_EQ(icon.width, 24);
  ASSERT_EQ(icon.height, 24);
  EXPECT_EQ(icon.at(0, 0), 0xFFC0C0C0u) << "border";
  EXPECT_EQ(icon.at(23, 23), 0xFFC0C0C0u) << "border";
  EXPECT_EQ(icon.at(3, 1), 0xFF000000u) << "strip";
  EXPECT_EQ(icon.at(7, 3), 0xFF00FFFFu) << "top frame's first square";
  EXPECT_EQ(icon.at(7, 20), 0xFFFFFFFFu) << "bottom frame's first square";
}

// Each key, then the title it leads to. At speed 65535 a play shows the
// next frame at once and the one after only a minute later, so every
// title is certain.
TEST_F(Player, KeysAndClicksDriveTheControlAndSteppingStopsPlayFirst) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  bool quitOnQ = false;
  const int code = Run(options, [&](Person& p) {
    struct Step {
      const char* key;  // nullptr: a click on the picture
      const char* title;
    };
    const Step steps[] = {
        {nullptr, "2/27 loop 1"},                // (waits for play to start)
        {"Right", "3/27 loop 1 stopped"},        // while playing: stops, then steps
        {"space", "4/27 loop 1"},                // plays on from there
        {"space", "4/27 loop 1 paused"},         //
        {"p", "4/27 loop 1"},                    // P as Space
        {"p", "4/27 loop 1 paused"},             //
        {"period", "5/27 loop 1 stopped"},       // while paused: stops, then steps
        {"comma", "4/27 loop 1 stopped"},        //
        {"Left", "3/27 loop 1 stopped"},         //
        {nullptr, "4/27 loop 1"},                // a click plays
        {"space", "4/27 loop 1 paused"},         // (a second click would be a double one)
        {"End", "27/27 loop 1 stopped"},         //
        {"Return", "1/27 loop 2"},               // through the ring frame
        {"Home", "1/27 loop 1 stopped"},         //
        {"space", "2/27 loop 1"},                //
        {"comma", "1/27 loop 1 stopped"},        //
        {"Return", "2/27 loop 1"},               //
        {nullptr, "2/27 loop 1 paused"},         // a click pauses
        {"s", "2/27 loop 1 stopped"},            //
        {"s", "2/27 loop 1 stopped"},            // stopping twice is nothing
    };
    bool first = true;
    for (const Step& step : steps) {
      SCOPED_TRACE(step.title);
      if (step.key)
        p.Press(step.key);
      else if (!first)
        p.Click(100, 100);
      first = false;
      if (!p.WaitForTitle(std::string(step.title) + " - 2422.flc")) return;
    }
    EXPECT_TRUE(p.WaitForPicture(FrameOf(path, 2))) << "the window does not show frame 2";
    p.Press("q");
    quitOnQ = p.WaitUntilDone();
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
  EXPECT_TRUE(quitOnQ) << "Q does not quit";
}

// However the window is sized, the picture is as large as fits with its
// aspect kept, centred on black; A stretches it over the whole window and
// back.
TEST_F(Player, ThePictureFitsTheWindowKeepingItsAspectOrFillsItOnA) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  const Picture frame2 = FrameOf(path, 2);
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    // Near the screen's top left, so that the server has all of it to read.
    p.x().Move(p.window(), 10, 40);
    struct Case {
      const char* what;
      int width, height;
    };
    const Case cases[] = {
        {"wider than the picture", 640, 300},
        {"taller than the picture", 300, 400},
        {"larger with the picture's aspect", 480, 300},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      p.x().Resize(p.window(), c.width, c.height);
      ASSERT_TRUE(p.WaitForSize(c.width, c.height)) << "the window manager did not resize it";
      EXPECT_TRUE(p.WaitForPicture(Letterboxed(frame2, c.width, c.height)))
          << "the picture does not fit with its aspect, centred";
      p.Press("a");
      EXPECT_TRUE(p.WaitForPicture(Stretched(frame2, c.width, c.height)))
          << "A does not stretch it over the window";
      p.Press("a");
      EXPECT_TRUE(p.WaitForPicture(Letterboxed(frame2, c.width, c.height)))
          << "A again does not fit it back";
    }
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// 1, 2 and 3 size the window to that many times the picture, filled by it,
// unless that does not fit in the work area (the screen less the panel's
// strip, less the window's frame): then as large as fits with the
// picture's aspect. The window, frame and all, stays inside the work area.
TEST_F(Player, ZoomKeysSizeTheWindowWithinTheWorkArea) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  const Picture frame2 = FrameOf(path, 2);
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    const std::optional<Area> area = p.x().WorkArea();
    const std::optional<Frame> frame = p.x().FrameOf(p.window());
    ASSERT_TRUE(area && frame) << "the window manager tells no work area or no frame";
    ASSERT_LT(area->height, kScreenHeight) << "the panel's strip is not left out";
    // The room for the client area, and three times the picture fitted in
    // it: by its width on this screen.
    const int roomW = area->width - frame->left - frame->right;
    const int roomH = area->height - frame->top - frame->bottom;
    ASSERT_LT(roomW, 960) << "three times the picture would fit: nothing to clamp";
    const int w3 = roomW;
    const int h3 = roomW * 200 / 320;
    ASSERT_LE(h3, roomH);
    struct Case {
      const char* key;
      int width, height;
    };
    const Case cases[] = {{"2", 640, 400}, {"3", w3, h3}, {"1", 320, 200}, {"3", w3, h3}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string("zoom ") + c.key);
      p.Press(c.key);
      EXPECT_TRUE(p.WaitForSize(c.width, c.height))
          << "the window is not " << c.width << " x " << c.height;
      std::string why;
      EXPECT_TRUE(p.InsideWorkArea(&why)) << why;
      EXPECT_TRUE(p.WaitForPicture(Letterboxed(frame2, c.width, c.height)))
          << "the picture does not fill the window";
    }
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// A picture larger than the work area opens in a window as large as fits
// in it, frame and all, with the picture's aspect; 1 keeps that size.
TEST_F(Player, APictureLargerThanTheWorkAreaOpensFittedInIt) {
  zoetra::flic::Image stripes(1000, 700);
  for (int y = 0; y < 700; ++y)
    for (int x = 0; x < 1000; ++x) stripes.at(x, y) = static_cast<std::uint8_t>((x / 7 + y / 5) % 4);
  zoetra::flic::FlicWriter writer(1000, 700);
  writer.AddImageFrame(stripes);
  writer.AddRingFrame();
  const testsupport::TempFile large(writer.Build());
  const Picture picture = FrameOf(large.path(), 1);
  WindowedPlayerOptions options;
  options.path = large.path();
  options.speed = 65535;
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitleStart("1/1 loop 2 - ")) return;
    const std::optional<Area> area = p.x().WorkArea();
    ASSERT_TRUE(area);
    // The frame is known once the window is on the screen.
    std::optional<Frame> frame;
    for (const auto end = Clock::now() + kDeadline; !frame && Clock::now() < end;)
      frame = p.x().FrameOf(p.window());
    ASSERT_TRUE(frame) << "the window manager tells no frame";
    const int roomW = area->width - frame->left - frame->right;
    const int roomH = area->height - frame->top - frame->bottom;
    int w = roomW, h = roomW * 700 / 1000;
    if (h > roomH) {
      h = roomH;
      w = roomH * 1000 / 700;
    }
    for (const char* key : {"", "1"}) {
      SCOPED_TRACE(*key ? "after 1" : "at the start");
      if (*key) p.Press(key);
      EXPECT_TRUE(p.WaitForSize(w, h)) << "the window is not " << w << " x " << h;
      std::string why;
      EXPECT_TRUE(p.InsideWorkArea(&why)) << why;
      // (The size rounds the aspect: the picture fits in it, maybe a line short.)
      EXPECT_TRUE(p.WaitForPicture(Letterboxed(picture, w, h)));
    }
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// F or a double click asks the window manager for fullscreen: the window
// then covers the screen, the picture as large as fits with its aspect
// kept, centred on black; F, Escape or a double click again gives the
// window back its size. The first click of a double click does not pause.
TEST_F(Player, FullscreenFitsThePictureAndEscapeOrADoubleClickLeavesIt) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  const Picture frame2 = FrameOf(path, 2);
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    const auto [screenW, screenH] = p.x().ScreenSize();
    const Picture screen = Letterboxed(frame2, screenW, screenH);
    struct Case {
      const char* in;   // a key, or nullptr: a double click
      const char* out;
    };
    const Case cases[] = {{"f", "f"}, {"f", "Escape"}, {nullptr, nullptr}, {nullptr, "Escape"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.in ? c.in : "a double click") + ", then " +
                   (c.out ? c.out : "a double click"));
      if (c.in)
        p.Press(c.in);
      else
        p.DoubleClick(160, 100);
      ASSERT_TRUE(p.WaitForSize(screenW, screenH)) << "the window does not cover the screen";
      EXPECT_TRUE(p.WaitForPicture(screen)) << "the picture is not fitted with its aspect";
      if (c.out)
        p.Press(c.out);
      else
        p.DoubleClick(screenW / 2, screenH / 2);
      ASSERT_TRUE(p.WaitForSize(320, 200)) << "the window does not get its size back";
      EXPECT_TRUE(p.WaitForPicture(frame2));
    }
    // Twice the double-click time (SDL's, 500 ms) later no click has paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(p.x().Title(p.window()), "2/27 loop 1 - 2422.flc")
        << "a click of a double click paused";

    // A zoom key in fullscreen leaves it, and then zooms.
    p.Press("f");
    ASSERT_TRUE(p.WaitForSize(screenW, screenH));
    p.Press("2");
    EXPECT_TRUE(p.WaitForSize(640, 400)) << "2 in fullscreen does not end at twice the picture";
    EXPECT_TRUE(p.WaitForPicture(Scaled(frame2, 2)));
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// While the line shows (after a key, or while the pointer moves), a press
// on the bar at its bottom goes to the frame under it, and a drag follows
// the pointer; play goes on as it was, and the press pauses nothing. The
// bar's 320 columns share the 27 frames: column 0 is frame 1, column 160
// frame 14, column 319 frame 27.
TEST_F(Player, APressOrADragOnTheProgressBarSeeks) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    const int bar = 195;  // a row of the bar
    p.Hover(100, 100);
    p.Click(160, bar);
    ASSERT_TRUE(p.WaitForTitle("14/27 loop 1 - 2422.flc")) << "a press on the bar while playing";
    p.Hover(110, 100);
    p.Drag(160, 319, bar);
    ASSERT_TRUE(p.WaitForTitle("27/27 loop 1 - 2422.flc")) << "a drag to the bar's end";
    p.Press("space");
    ASSERT_TRUE(p.WaitForTitle("27/27 loop 1 paused - 2422.flc"));
    p.Click(0, bar);
    ASSERT_TRUE(p.WaitForTitle("1/27 loop 1 paused - 2422.flc")) << "a press while paused";
    p.Press("s");
    ASSERT_TRUE(p.WaitForTitle("1/27 loop 1 stopped - 2422.flc"));
    p.Click(160, bar);
    ASSERT_TRUE(p.WaitForTitle("14/27 loop 1 stopped - 2422.flc")) << "a press while stopped";
    // No press on the bar is also a click that pauses or plays.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_EQ(p.x().Title(p.window()), "14/27 loop 1 stopped - 2422.flc");
    // The line gone, the same press is a click on the picture: it plays.
    EXPECT_TRUE(p.WaitForPicture(FrameOf(path, 14))) << "the line does not go";
    p.x().Button(p.window(), 160, bar, true);
    p.x().Button(p.window(), 160, bar, false);
    EXPECT_TRUE(p.WaitForTitle("15/27 loop 1 - 2422.flc")) << "a click under the hidden bar";
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// ] doubles the speed: at eight times, a frame the file's delay keeps for
// 30 s comes within the test's deadline (20 s). A play that goes faster
// by the keys goes on from its frame without skipping any.
TEST_F(Player, SpeedKeysHalveAndDoubleTheSpeed) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 30000;
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    // Down to 1/8x and back up: nothing comes early, and the title still
    // says it plays.
    for (const char* key : {"bracketleft", "bracketleft", "bracketleft", "bracketleft",
                            "bracketright", "bracketright", "bracketright", "bracketright"})
      p.Press(key);
    EXPECT_EQ(p.x().Title(p.window()), "2/27 loop 1 - 2422.flc");
    for (int i = 0; i < 3; ++i) p.Press("bracketright");
    EXPECT_TRUE(p.WaitForTitle("3/27 loop 1 - 2422.flc")) << "8x does not bring frame 3";
    EXPECT_TRUE(p.WaitForTitle("4/27 loop 1 - 2422.flc"));
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// After a key the line "frame F/N   loop L   STATUS   SPEED" and the
// progress bar show over the picture, and go once they are due.
TEST_F(Player, AKeyShowsTheOnScreenLineForAWhile) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  const Picture overlaid = WithOverlay(path, 3, {3, 27, 1, ZoetraStatus::Loaded, 0});
  const Picture frame3 = FrameOf(path, 3);
  ASSERT_NE(overlaid.pixels, frame3.pixels) << "the line draws nothing";
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    p.Press("Right");
    if (!p.WaitForTitle("3/27 loop 1 stopped - 2422.flc")) return;
    // S while stopped changes nothing but shows the line again.
    EXPECT_TRUE(p.WaitForPictureAfter("s", overlaid, std::chrono::milliseconds(1500)))
        << "no line over frame 3 after a key";
    EXPECT_TRUE(p.WaitForPicture(frame3)) << "the line does not go";
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
}

// A file of delay 0 (here a still picture, one frame a loop) plays at 60
// frames a second at most, not as fast as it can: after a generous time
// its loops are no more than that time allows.
TEST_F(Player, AFileOfDelayZeroDoesNotSpin) {
  zoetra::flic::FlicWriter writer(64, 40);
  writer.Speed(0);
  writer.AddImageFrame(zoetra::flic::Image(64, 40, 7));
  writer.AddRingFrame();
  const testsupport::TempFile still(writer.Build());
  WindowedPlayerOptions options;
  options.path = still.path();
  int loops = -1;
  std::int64_t ms = 0;
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitleStart("1/1 loop ")) return;
    const auto loopOf = [&] {
      const std::string title = p.x().Title(p.window());
      return std::atoi(title.substr(title.find("loop ") + 5).c_str());
    };
    const int first = loopOf();
    const auto from = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    loops = loopOf() - first;
    ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - from).count();
  });
  EXPECT_EQ(code, zoetra::app::kExitOk);
  ASSERT_GT(loops, 0) << "it does not play";
  // 17 ms a frame at the least (and the title may lag a UI turn behind).
  EXPECT_LE(loops, ms / 16 + 2) << "loops in " << ms << " ms";
}

TEST_F(Player, AFileDroppedOnTheWindowPlaysInstead) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  const std::string hopper = Sample("real/hopper.fli");
  testsupport::TempFile junk(zoetra::flic::Bytes(300, 'x'), ".flc");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 65535;
  testing::internal::CaptureStderr();
  const int code = Run(options, [&](Person& p) {
    if (!p.WaitForTitle("2/27 loop 1 - 2422.flc")) return;
    ASSERT_TRUE(p.x().DropFile(p.window(), hopper)) << "the window did not take the drop";
    // One frame a loop: play goes on through the ring frame at once.
    if (!p.WaitForTitle("1/1 loop 2 - hopper.fli")) return;
    EXPECT_TRUE(p.WaitForSize(128, 128)) << "the window does not take the new picture's size";
    EXPECT_TRUE(p.WaitForPicture(FrameOf(hopper, 1)));
    // A file that is no FLIC file is refused; the one playing plays on.
    ASSERT_TRUE(p.x().DropFile(p.window(), junk.path()));
    p.Press("s");
    EXPECT_TRUE(p.WaitForTitle("1/1 loop 2 stopped - hopper.fli"));
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, zoetra::app::kExitOk);
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(junk.path()), std::string::npos) << err;
  EXPECT_NE(err.find("not a FLIC file"), std::string::npos) << err;
}

TEST_F(Player, QuitsAtTheEndOfALimitedPlayAndWritesTheScreenshot) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  testsupport::TempFile png(zoetra::flic::Bytes{}, ".png");
  WindowedPlayerOptions options;
  options.path = path;
  options.speed = 1;
  options.frames = 5;
  options.screenshot = png.path();
  ASSERT_EQ(RunAlone(options), zoetra::app::kExitOk);
  const apptest::DecodedPng decoded = apptest::ReadPng(png.path());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.width, 320);
  ASSERT_EQ(decoded.height, 200);
  const Picture expected = FrameOf(path, 5);
  int differ = 0;
  for (int i = 0; i < 320 * 200; ++i) {
    const std::uint32_t rgb = (std::uint32_t{decoded.rgb[i * 3]} << 16) |
                              (std::uint32_t{decoded.rgb[i * 3 + 1]} << 8) | decoded.rgb[i * 3 + 2];
    differ += rgb != expected.pixels[static_cast<std::size_t>(i)];
  }
  EXPECT_EQ(differ, 0) << "the screenshot is not frame 5";
}

TEST_F(Player, WithoutAFileItPlaysTheDemo) {
  testsupport::TempFile png(zoetra::flic::Bytes{}, ".png");
  WindowedPlayerOptions options;
  options.loops = 1;
  options.speed = 1;
  options.screenshot = png.path();
  ASSERT_EQ(RunAlone(options), zoetra::app::kExitOk);
  const apptest::DecodedPng decoded = apptest::ReadPng(png.path());
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.width, zoetra::app::kDemoWidth);
  ASSERT_EQ(decoded.height, zoetra::app::kDemoHeight);
  // One loop ends on frame 1 again, through the ring frame.
  testsupport::TempFile demo(zoetra::app::DemoAnimation());
  const Picture expected = FrameOf(demo.path(), 1);
  int differ = 0;
  for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
    const std::uint32_t rgb = (std::uint32_t{decoded.rgb[i * 3]} << 16) |
                              (std::uint32_t{decoded.rgb[i * 3 + 1]} << 8) | decoded.rgb[i * 3 + 2];
    differ += rgb != expected.pixels[i];
  }
  EXPECT_EQ(differ, 0) << "the screenshot is not the demo's frame 1";
}

TEST_F(Player, AMissingFileIsRefusedAndADamagedOnePlaysAfterOneWarning) {
  const testsupport::Bytes bytes = testsupport::DamagedFourFrames(64, 40);
  const testsupport::TempFile damaged(bytes);
  const zoetra::flic::FlicReport report = zoetra::flic::CheckFlicFile(bytes.data(), bytes.size());
  ASSERT_TRUE(report.Damaged()) << "the fixture is not damaged";
  struct Case {
    const char* what;
    std::string path;
    int code;
    std::string says;
  };
  const Case cases[] = {
      {"a missing file", "/nonexistent/zoetra.flc", zoetra::app::kExitError, "/nonexistent/zoetra.flc"},
      {"a damaged file", damaged.path(), zoetra::app::kExitOk, report.damage.front()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WindowedPlayerOptions options;
    options.path = c.path;
    options.loops = 1;
    options.speed = 1;
    testing::internal::CaptureStderr();
    const int code = RunAlone(options);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("zoetra play: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.path), std::string::npos) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

// --sound through the disk audio driver, in the window and headless: the
// sound's samples are played; a sound that is missing is refused in one
// line on standard error before play, and nothing plays.
TEST_F(Player, PlaysItsSoundOrRefusesAMissingOne) {
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  std::string why;
  const std::string output = soundtest::DiskAudio(&why);
  if (output.empty()) GTEST_SKIP() << "SDL's disk audio driver is not available: " << why;
  const std::vector<std::int16_t> burst = soundtest::Burst(880, 0.3, 10000);
  testsupport::TempFile wav(soundtest::DeviceWav(burst), ".wav");
  struct Case {
    const char* what;
    std::string sound;
    bool heard;
    bool headless;
  };
  const Case cases[] = {
      {"a sound", wav.path(), true, false},
      {"a missing sound", "/nonexistent/zoetra-missing.wav", false, false},
      {"a sound, headless", wav.path(), true, true},
      {"a missing sound, headless", "/nonexistent/zoetra-missing.wav", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::int64_t from = soundtest::FileSize(output);
    testing::internal::CaptureStderr();
    int code = -1;
    if (c.headless) {
      zoetra::app::Arguments args;
      args.positional = {path};
      args.options = {{"headless", ""}, {"speed", "20"}, {"frames", "10"}, {"sound", c.sound}};
      testing::internal::CaptureStdout();
      code = zoetra::app::kPlayCommand.run(zoetra::app::kPlayCommand.cmd, args);
      const std::string out = testing::internal::GetCapturedStdout();
      if (c.heard)
        EXPECT_NE(out.find("stopped at frame 10 loop 1"), std::string::npos) << out;
      else
        EXPECT_EQ(out, "");
    } else {
      WindowedPlayerOptions options;
      options.path = path;
      options.speed = 20;
      options.frames = 10;
      options.sound = c.sound;
      code = RunAlone(options);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::vector<std::int16_t> heard;
    if (c.heard) {
      EXPECT_EQ(code, zoetra::app::kExitOk) << "play did not go on to its end";
      EXPECT_EQ(err, "");
      EXPECT_GE(soundtest::WaitForSamples(output, from, burst, &heard), 0)
          << "the sound's samples are not in the output";
    } else {
      EXPECT_EQ(code, zoetra::app::kExitError) << "a missing sound is not refused";
      heard = soundtest::ListenOn(output, from, 0, 0.8);
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find("--sound \"/nonexistent/zoetra-missing.wav\""), std::string::npos)
          << err;
      EXPECT_TRUE(soundtest::Silent(heard, 0, heard.size())) << "something was heard";
    }
  }
}

// Without a display the player opens nothing and says so by its exit code
// (the caller then names --headless). Run in a fresh process, as SDL's video
// is set up once a process.
TEST(PlayerWithoutDisplay, ReturnsTheNoDisplayCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SAMPLE_OR_SKIP(path, "real/2422.flc");
  // No display named, and one named that is not there: SDL would fall back
  // to a driver that shows nothing.
  for (const char* display : {"", ":9999"}) {
    SCOPED_TRACE(std::string("DISPLAY=") + display);
    EXPECT_EXIT(
        {
          setenv("DISPLAY", display, 1);
          unsetenv("WAYLAND_DISPLAY");
          unsetenv("SDL_VIDEODRIVER");
          WindowedPlayerOptions options;
          options.path = path;
          std::exit(zoetra::app::RunWindowedPlayer(options));
        },
        testing::ExitedWithCode(zoetra::app::kExitNoDisplay), "");
  }
}

TEST(StretchOption, TakesWidthByHeightAndNothingElse) {
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  };
  const Case cases[] = {
      {"640x400", true, 640, 400}, {"1x1", true, 1, 1},       {"16384x2", true, 16384, 2},
      {"0x10", false, 0, 0},       {"16385x2", false, 0, 0},  {"640", false, 0, 0},
      {"x400", false, 0, 0},       {"640x", false, 0, 0},     {"640x400x2", false, 0, 0},
      {"-1x5", false, 0, 0},       {"64 0x400", false, 0, 0}, {"640X400", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int width = -7, height = -7;
    EXPECT_EQ(zoetra::app::ParseStretch(c.text, &width, &height), c.ok);
    EXPECT_EQ(width, c.ok ? c.width : -7);
    EXPECT_EQ(height, c.ok ? c.height : -7);
  }
}

// The demo as the description of the program promises it.
TEST(Demo, IsALoopOfByteRunAndLineSkippingDeltaFramesWithAPaletteChange) {
  const zoetra::flic::Bytes bytes = zoetra::app::DemoAnimation();
  const zoetra::flic::FlicReport report = zoetra::flic::CheckFlicFile(bytes.data(), bytes.size());
  ASSERT_TRUE(report.isFlic) << report.notFlic;
  EXPECT_FALSE(report.Damaged()) << report.damage.front();
  EXPECT_EQ(report.width, 320);
  EXPECT_EQ(report.height, 200);
  EXPECT_EQ(report.frames, zoetra::app::kDemoFrames);
  EXPECT_GE(report.frames * report.playSpeedMs, 2000) << "a few seconds a loop";
  ASSERT_EQ(report.records.size(), static_cast<std::size_t>(zoetra::app::kDemoFrames) + 1);

  auto types = [&](std::size_t record) {
    std::vector<std::uint16_t> t;
    for (const zoetra::flic::ChunkRecord& chunk : report.records[record].chunks) t.push_back(chunk.type);
    return t;
  };
  using V = std::vector<std::uint16_t>;
  EXPECT_EQ(types(0), (V{zoetra::flic::FlicChunk::Color256, zoetra::flic::FlicChunk::ByteRun}));
  EXPECT_EQ(types(1), V{zoetra::flic::FlicChunk::DeltaFlc});
  EXPECT_EQ(types(zoetra::app::kDemoPaletteFrame - 1), (V{zoetra::flic::FlicChunk::Color256, zoetra::flic::FlicChunk::DeltaFlc}));
  EXPECT_EQ(types(zoetra::app::kDemoFrames), (V{zoetra::flic::FlicChunk::Color256, zoetra::flic::FlicChunk::DeltaFlc})) << "ring";

  // Frame 2's delta starts by skipping the lines above the ball.
  const zoetra::flic::ChunkRecord& delta = report.records[1].chunks.front();
  const std::size_t data = static_cast<std::size_t>(delta.offset) + 6;
  ASSERT_LT(data + 4, bytes.size());
  const std::uint16_t firstOp =
      static_cast<std::uint16_t>(bytes[data + 2] | (bytes[data + 3] << 8));
  EXPECT_EQ(firstOp & 0xC000, 0xC000) << "no line skip";
  EXPECT_GT(0x10000 - firstOp, 20) << "skips only " << (0x10000 - firstOp) << " lines";

  // The palette changes half-way, and the ring frame brings back frame 1.
  testsupport::TempFile demo(bytes);
  const std::vector<zoetra::tools::FrameDigest> digests = zoetra::tools::FrameMd5(demo.path());
  ASSERT_EQ(digests.size(), static_cast<std::size_t>(zoetra::app::kDemoFrames) + 1);
  EXPECT_EQ(digests[zoetra::app::kDemoPaletteFrame - 2].paletteMd5, digests[0].paletteMd5);
  EXPECT_NE(digests[zoetra::app::kDemoPaletteFrame - 1].paletteMd5, digests[0].paletteMd5);
  EXPECT_EQ(digests.back().paletteMd5, digests[0].paletteMd5);
  EXPECT_EQ(digests.back().indexMd5, digests[0].indexMd5);
  EXPECT_NE(digests[1].indexMd5, digests[0].indexMd5) << "nothing moves";
}

}  // namespace
}  // namespace windowtest

#endif  // ZOETRA_HAVE_SDL
