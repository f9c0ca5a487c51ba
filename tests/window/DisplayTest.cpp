// The SDL display back-end on a real X server: what the control paints is
// what the server shows, resizes and input come back as the stand-in's
// calls, and play runs through the UI loop without waiting on events.
// Built with the SDL back-ends only (tests/CMakeLists.txt).
#if ZOETRA_HAVE_SDL

#include <SDL.h>

#include <cstdlib>

#include "WindowTestSupport.h"
#include "platform/controls.h"

namespace windowtest {
namespace {

using platform::TForm;
using platform::TShiftState;

class SdlDisplay : public WindowTest {
 protected:
  // A shown form of formW x formH with the control at (left, top) on the
  // sample; stretched over the form when `stretch`.
  void Stage(int formW, int formH, int left, int top, bool stretch) {
    const std::string path = Sample("real/2422.flc");
    if (path.empty()) return testsupport::MissingSamples();
    form_ = std::make_unique<TForm>(nullptr, formW, formH, "zoetra window test");
    form_->Color = platform::clBlack;
    player_ = std::make_unique<TZoetra>(nullptr);
    player_->SetParent(form_.get());
    player_->SetStretchable(stretch);
    player_->SetBounds(left, top, stretch ? formW : 128, stretch ? formH : 128);
    player_->FileName = path;
    player_->Open();
    ASSERT_EQ(player_->GetStatus(), ZoetraStatus::Loaded) << "ErrorCode " << player_->ErrorCode;
    form_->Show();
    window_ = X11WindowOf(platform::SdlWindowOf(form_->Handle()));
    ASSERT_NE(window_, 0u) << "the form has no X11 window";
  }

  std::optional<Picture> Shown(int width, int height) { return x_->Read(window_, width, height); }

  void TearDown() override {
    player_.reset();
    form_.reset();
  }

  std::unique_ptr<TForm> form_;
  std::unique_ptr<TZoetra> player_;
  XWindow window_ = 0;
};

TEST_F(SdlDisplay, ServerShowsTheFirstFrameAndEveryDirectPaintAtOnce) {
  Stage(320, 200, 0, 0, false);
  if (IsSkipped() || HasFailure()) return;
  std::optional<Picture> shown = Shown(320, 200);
  ASSERT_TRUE(shown) << "XGetImage failed";
  std::string where;
  EXPECT_EQ(CountDifferences(*shown, ExpectedPicture(*player_), &where), 0)
      << "frame 1 on the server differs:" << where;

  // Step paints directly; nothing is pumped before the server is read.
  player_->Step();
  ASSERT_EQ(player_->GetCurrentFrame(), 2);
  shown = Shown(320, 200);
  ASSERT_TRUE(shown);
  where.clear();
  EXPECT_EQ(CountDifferences(*shown, ExpectedPicture(*player_), &where), 0)
      << "frame 2 is not on the server when Step returns:" << where;

  // The title goes to the server on SDL's connection and is read on the
  // test's own: the server may answer the read before it has taken the
  // change, so the test waits for the title.
  form_->SetCaption("zoetra: frame 2");
  EXPECT_TRUE(PumpUntil([&] { return x_->Title(window_) == "zoetra: frame 2"; }))
      << "the server's title is \"" << x_->Title(window_) << "\"";
}

// Every frame after the first is painted and presented as the rows it
// changed; after each, the server shows the whole picture.
TEST_F(SdlDisplay, ServerShowsEveryFramePaintedAsItsChangedRows) {
  for (bool stretch : {false, true}) {
    SCOPED_TRACE(stretch ? "stretched twice" : "one to one");
    Stage(stretch ? 640 : 320, stretch ? 400 : 200, 0, 0, stretch);
    if (IsSkipped() || HasFailure()) return;
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));  // the first exposes
    const int frames = player_->GetFlicFrames();
    for (int step = 1; step <= frames; ++step) {
      SCOPED_TRACE(step);
      player_->Step();
      const Picture frame = ExpectedPicture(*player_);
      Picture expected = frame;
      if (stretch) {
        expected.width = 640;
        expected.height = 400;
        expected.pixels.clear();
        for (int y = 0; y < 400; ++y)
          for (int x = 0; x < 640; ++x) expected.pixels.push_back(frame.at(x / 2, y / 2));
      }
      const std::optional<Picture> shown = Shown(expected.width, expected.height);
      ASSERT_TRUE(shown) << "XGetImage failed";
      std::string where;
      ASSERT_EQ(CountDifferences(*shown, expected, &where), 0) << "the server shows:" << where;
    }
    TearDown();
  }
}

// SDL shows the window through the video driver's own surface (X11: an
// image in shared memory, sent a rectangle at a time), not through an
// OpenGL texture that a renderer uploads whole at every present.
TEST_F(SdlDisplay, TheWindowShowsTheDriversOwnSurfaceNotATexture) {
  if (std::getenv("SDL_FRAMEBUFFER_ACCELERATION"))
    GTEST_SKIP() << "SDL_FRAMEBUFFER_ACCELERATION is set: the environment chooses the surface";
  Stage(320, 200, 0, 0, false);
  if (IsSkipped() || HasFailure()) return;
  if (std::string(SDL_GetCurrentVideoDriver()) != "x11")
    GTEST_SKIP() << "SDL's " << SDL_GetCurrentVideoDriver() << " driver has no surface of its own";
  const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
  EXPECT_STREQ(hint ? hint : "(none)", "0");
  EXPECT_EQ(SDL_GetRenderer(platform::SdlWindowOf(form_->Handle())), nullptr)
      << "SDL made a renderer for the window: its surface is a texture";
  player_->Step();
  const std::optional<Picture> shown = Shown(320, 200);
  ASSERT_TRUE(shown) << "XGetImage failed";
  std::string where;
  EXPECT_EQ(CountDifferences(*shown, ExpectedPicture(*player_), &where), 0)
      << "frame 2 on the server differs:" << where;
}

TEST_F(SdlDisplay, ResizingTheWindowStretchesTheStretchableControl) {
  Stage(320, 200, 0, 0, true);
  if (IsSkipped() || HasFailure()) return;
  form_->OnResize = [this](platform::TObject*) {
    player_->SetBounds(0, 0, form_->ClientWidth(), form_->ClientHeight());
  };
  // As a window manager or the user would: from outside the program.
  x_->Resize(window_, 640, 400);
  ASSERT_TRUE(PumpUntil([&] {
    return form_->ClientWidth() == 640 && form_->ClientHeight() == 400;
  })) << "the form is still "
      << form_->ClientWidth() << " x " << form_->ClientHeight();
  EXPECT_EQ(player_->Width(), 640);
  EXPECT_EQ(player_->Height(), 400);

  // The grown window is painted when its expose comes, which a busy server
  // may send late: the test waits for the picture.
  const Picture frame = ExpectedPicture(*player_);
  Picture doubled;
  doubled.width = 640;
  doubled.height = 400;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) doubled.pixels.push_back(frame.at(x / 2, y / 2));
  std::string where = " (nothing read)";
  EXPECT_TRUE(PumpUntil([&] {
    const std::optional<Picture> shown = Shown(640, 400);
    if (!shown) return false;
    where.clear();
    return CountDifferences(*shown, doubled, &where) == 0;
  })) << "the server does not show the picture doubled:" << where;
}

// What the control hears, one line an event.
class MouseLog {
 public:
  explicit MouseLog(TZoetra& control) {
    control.OnMouseDown = [this](platform::TObject*, platform::TMouseButton b, TShiftState s, int x,
                                 int y) { Add("down", b, s, x, y); };
    control.OnMouseUp = [this](platform::TObject*, platform::TMouseButton b, TShiftState s, int x,
                               int y) { Add("up", b, s, x, y); };
    control.OnMouseMove = [this](platform::TObject*, TShiftState s, int x, int y) {
      lines.push_back("move " + Where(x, y) + Shift(s));
    };
    control.OnClick = [this](platform::TObject*) { lines.push_back("click"); };
    control.OnDblClick = [this](platform::TObject*) { lines.push_back("dblclick"); };
  }
  std::vector<std::string> lines;

 private:
  static std::string Where(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  static std::string Shift(TShiftState s) {
    std::string text = " [";
    if (s & platform::ssShift) text += "shift ";
    if (s & platform::ssLeft) text += "left ";
    if (s & platform::ssRight) text += "right ";
    if (s & platform::ssDouble) text += "double ";
    if (text.back() == ' ') text.pop_back();
    return text + "]";
  }
  void Add(const char* what, platform::TMouseButton b, TShiftState s, int x, int y) {
    const char* button = b == platform::TMouseButton::mbLeft    ? "left"
                         : b == platform::TMouseButton::mbRight ? "right"
                                                                : "middle";
    lines.push_back(std::string(what) + " " + button + " " + Where(x, y) + Shift(s));
  }
};

TEST_F(SdlDisplay, PointerEventsReachTheControlInItsOwnCoordinates) {
  Stage(400, 260, 40, 30, false);
  if (IsSkipped() || HasFailure()) return;
  MouseLog log(*player_);

  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"a click, after one on the form around the control",
       [&] {
         x_->Motion(window_, 5, 5);
         x_->Button(window_, 5, 5, true);
         x_->Button(window_, 5, 5, false);
         x_->Motion(window_, 50, 45);
         x_->Button(window_, 50, 45, true);
         x_->Button(window_, 50, 45, false);
       },
       {"move 10,15 []", "down left 10,15 [left]", "click", "up left 10,15 []"}},
      {"a press dragged off the control: moves and release still come, no click",
       [&] {
         x_->Motion(window_, 100, 100);
         x_->Button(window_, 100, 100, true);
         x_->Motion(window_, 10, 8);
         x_->Button(window_, 10, 8, false);
       },
       {"move 60,70 []", "down left 60,70 [left]", "move -30,-22 [left]", "up left -30,-22 []"}},
      {"a click with Shift held",
       [&] {
         x_->Key(window_, "Shift_L", true);
         x_->Motion(window_, 60, 50);
         x_->Button(window_, 60, 50, true);
         x_->Button(window_, 60, 50, false);
         x_->Key(window_, "Shift_L", false);
       },
       {"move 20,20 [shift]", "down left 20,20 [shift left]", "click", "up left 20,20 [shift]"}},
      {"a double click",
       [&] {
         x_->Motion(window_, 41, 31);
         x_->Button(window_, 41, 31, true);
         x_->Button(window_, 41, 31, false);
         x_->Button(window_, 41, 31, true);
         x_->Button(window_, 41, 31, false);
       },
       {"move 1,1 []", "down left 1,1 [left]", "click", "up left 1,1 []", "dblclick",
        "down left 1,1 [left double]", "up left 1,1 []"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    // Leave the window first, so every case starts from the same state.
    x_->Motion(window_, 399, 259);
    PumpUntil([] { return false; }, std::chrono::milliseconds(600));  // past the double-click time
    log.lines.clear();
    c.act();
    PumpUntil([&] { return log.lines.size() >= c.heard.size(); });
    PumpUntil([] { return false; }, std::chrono::milliseconds(100));  // nothing more comes
    EXPECT_EQ(log.lines, c.heard);
  }
}

TEST_F(SdlDisplay, KeysReachTheFormWithTheirCodes) {
  Stage(320, 200, 0, 0, false);
  if (IsSkipped() || HasFailure()) return;
  SDL_Window* sdl = platform::SdlWindowOf(form_->Handle());
  x_->Focus(window_);
  ASSERT_TRUE(PumpUntil([&] { return SDL_GetKeyboardFocus() == sdl; }))
      << "SDL never saw the focus arrive";

  std::vector<std::string> heard;
  form_->OnKeyDown = [&](TForm* sender, int key, TShiftState shift) {
    EXPECT_EQ(sender, form_.get());
    heard.push_back(std::to_string(key) + ((shift & platform::ssShift) ? "+shift" : ""));
  };
  const char* const keys[] = {"space", "Return", "s",  "Right", "Left",  "Home",
                              "End",   "f",      "F1", "q",     "Escape"};
  for (const char* key : keys) {
    x_->Key(window_, key, true);
    x_->Key(window_, key, false);
  }
  x_->Key(window_, "Shift_L", true);
  x_->Key(window_, "Right", true);
  x_->Key(window_, "Right", false);
  x_->Key(window_, "Shift_L", false);
  using namespace platform;
  const std::vector<std::string> expected = {std::to_string(VK_SPACE),
                                             std::to_string(VK_RETURN),
                                             std::to_string(VK_S),
                                             std::to_string(VK_RIGHT),
                                             std::to_string(VK_LEFT),
                                             std::to_string(VK_HOME),
                                             std::to_string(VK_END),
                                             std::to_string(VK_F),
                                             std::to_string(VK_Q),
                                             std::to_string(VK_ESCAPE),
                                             std::to_string(VK_RIGHT) + "+shift"};
  PumpUntil([&] { return heard.size() >= expected.size(); });
  EXPECT_EQ(heard, expected) << "F1 has no code and is not reported";
}

TEST_F(SdlDisplay, CloseButtonCallsOnClose) {
  Stage(320, 200, 0, 0, false);
  if (IsSkipped() || HasFailure()) return;
  int closes = 0;
  form_->OnClose = [&](platform::TObject* sender) {
    EXPECT_EQ(sender, form_.get());
    ++closes;
  };
  x_->Close(window_);
  EXPECT_TRUE(PumpUntil([&] { return closes > 0; }));
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(form_->Showing()) << "closing is the handler's choice";
}

// Each frame's hand-over must end the UI thread's wait for events; with a
// wait of seconds a turn, a stalled loop could not finish in time.
TEST_F(SdlDisplay, PlayRunsThroughTheUiLoopWithoutWaitingForEvents) {
  Stage(320, 200, 0, 0, false);
  if (IsSkipped() || HasFailure()) return;
  player_->SetSpeed(1);
  player_->SetPlayFrames(27);
  player_->Play();
  ASSERT_EQ(player_->GetStatus(), ZoetraStatus::Playing);
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (player_->GetStatus() != ZoetraStatus::Loaded && Clock::now() < end)
    platform::Application->HandleMessage(5000);
  ASSERT_EQ(player_->GetStatus(), ZoetraStatus::Loaded)
      << "play did not end; frame " << player_->GetCurrentFrame();
  EXPECT_EQ(player_->GetCurrentFrame(), 27);
  std::optional<Picture> shown = Shown(320, 200);
  ASSERT_TRUE(shown);
  std::string where;
  EXPECT_EQ(CountDifferences(*shown, ExpectedPicture(*player_), &where), 0)
      << "the last frame played is not on the server:" << where;
}

}  // namespace
}  // namespace windowtest

#endif  // ZOETRA_HAVE_SDL
