// Windows, framebuffers, registered messages and message queues.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/dib.h"
#include "platform/threads.h"
#include "platform/windows.h"

using namespace platform;

namespace {

// Drains whatever earlier tests left for any window.
void Drain() {
  // An empty HWND matches any window. The queue outlives a test, so tests that count on it being
  // empty drain it first; each turn removes one message until none is left.
  MSG m;
  while (PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE)) {
  }
}

TEST(RegisterWindowMessage, SameNameSameIdInOrderOfFirstRegistration) {
  const UINT a = RegisterWindowMessage("windows_test first");
  const UINT b = RegisterWindowMessage("windows_test second");
  EXPECT_GE(a, 0xC000u);
  EXPECT_LE(b, 0xFFFFu);
  // The ids are handed out in sequence, so the second new name gets the next number. This needs
  // both names to be new and nothing else registered between them.
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(RegisterWindowMessage("windows_test first"), a);
  EXPECT_EQ(RegisterWindowMessage("WINDOWS_TEST First"), a);  // case does not count
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
}

TEST(RegisterWindowMessage, TwoThreadsGetTheSameIds) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back("windows_test race " + std::to_string(i));
  // Each thread appends to its own vector, and the test reads them after both joins, so they need
  // no lock.
  std::vector<UINT> ids[2];
  std::atomic<bool> go{false};
  auto worker = [&](int n) {
    // Spinning here holds both threads back until the two exist, so that their registrations can
    // overlap.
    while (!go.load()) {
    }
    for (const std::string& name : names) ids[n].push_back(RegisterWindowMessage(name));
  };
  std::thread first(worker, 0), second(worker, 1);
  go.store(true);
  first.join();
  second.join();
  EXPECT_EQ(ids[0], ids[1]);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_GE(ids[0][i], 0xC000u);
    if (i > 0) {
      EXPECT_NE(ids[0][i], ids[0][i - 1]);
    }
  }
}

TEST(Messages, PostingOrderAndFilters) {
  Drain();
  const HWND one = CreateMessageWindow();
  const HWND two = CreateMessageWindow();
  // Posts to the two windows alternate, so that order by window and order by posting give
  // different answers below.
  ASSERT_TRUE(PostMessage(one, 0x401, 1, 10));
  ASSERT_TRUE(PostMessage(two, 0x402, 2, 20));
  ASSERT_TRUE(PostMessage(one, 0x403, 3, 30));
  ASSERT_TRUE(PostMessage(two, 0x404, 4, 40));

  MSG m;
  // PM_NOREMOVE leaves the message first in line.
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, 0x401u);
  // A window filter takes that window's first message.
  ASSERT_TRUE(PeekMessage(&m, two, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, two);
  EXPECT_EQ(m.message, 0x402u);
  EXPECT_EQ(m.wParam, 2u);
  EXPECT_EQ(m.lParam, 20);
  // A range filter skips what lies outside it.
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0x403, 0x404, PM_REMOVE));
  // 0x401 is still first in line but below the range, so the search passes over it and leaves it
  // queued.
  EXPECT_EQ(m.message, 0x403u);
  // Window one has just 0x401 left; 0x404 is in the range but belongs to two, and both filters
  // must match.
  EXPECT_FALSE(PeekMessage(&m, one, 0x402, 0x404, PM_REMOVE));
  // The rest comes in posting order.
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x401u);
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x404u);
  EXPECT_FALSE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  DestroyWindow(one);
  DestroyWindow(two);
}

TEST(Messages, DestroyedWindowsDropTheirQueueAndRefusePosts) {
  Drain();
  const HWND keep = CreateMessageWindow();
  const HWND top = CreateTopLevelWindow(4, 4, "doomed");
  const HWND child = CreateChildWindow(top, 0, 0, 2, 2);
  // The message for the surviving window sits between the two that must go, so the drop has to
  // pick them out by window.
  ASSERT_TRUE(PostMessage(child, 0x500, 0, 0));
  ASSERT_TRUE(PostMessage(keep, 0x501, 0, 0));
  ASSERT_TRUE(PostMessage(top, 0x502, 0, 0));
  ASSERT_TRUE(DestroyWindow(top));  // and its child with it
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(PostMessage(top, 0x503, 0, 0));
  EXPECT_FALSE(PostMessage(child, 0x503, 0, 0));
  EXPECT_FALSE(PostMessage(HWND{}, 0x503, 0, 0));
  EXPECT_FALSE(DestroyWindow(top));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, 0x501u);
  EXPECT_FALSE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
  DestroyWindow(keep);
}

TEST(Messages, AQueueThatIsNeverReadStopsGrowing) {
  Drain();
  const HWND w = CreateMessageWindow();
  // The bound of 20000 ends the loop even if no post is refused. The checks leave the exact limit
  // open: anything from 1001 to 19999 passes.
  int accepted = 0;
  while (accepted < 20000 && PostMessage(w, 0x600, 0, 0)) ++accepted;
  EXPECT_LT(accepted, 20000);
  EXPECT_GT(accepted, 1000);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
  EXPECT_TRUE(PostMessage(w, 0x600, 0, 0));  // room again
  // Destroying the window drops the messages still queued, more than a thousand, and the peek
  // after it checks that none stays for later tests.
  DestroyWindow(w);
  EXPECT_FALSE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));
}

TEST(Messages, GetMessageWaitsForAPostFromAnotherThread) {
  Drain();
  const HWND w = CreateMessageWindow();
  // The delay makes it likely that GetMessage is already waiting when the post comes. If it is
  // not, the message is queued and the result is the same.
  std::thread poster([w] {
    Sleep(20);
    PostMessage(w, 0x700, 7, 0);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, w, 0, 0));
  EXPECT_EQ(m.message, 0x700u);
  EXPECT_EQ(m.wParam, 7u);
  poster.join();
  // Nothing more: WaitMessageFor gives up.
  EXPECT_FALSE(WaitMessageFor(&m, w, 0, 0, 20));
  // A wait that gives up overwrites the message with WM_NULL, so the 0x700 from before does not
  // show through.
  EXPECT_EQ(m.message, WM_NULL);
  DestroyWindow(w);
}

// A thread whose hand-over posts the message the UI thread waits for: only
// a GetMessage that runs hand-overs while it waits can receive it.
class PostingThread : public TThread {
 public:
  // The base starts suspended, because it is constructed before window_: a thread already running
  // could read the handle before it is set. Resume starts it once the object is complete.
  explicit PostingThread(HWND window) : TThread(true), window_(window) {}

 protected:
  void Execute() override {
    Synchronize([this] { PostMessage(window_, 0x701, 0, 0); });
  }

 private:
  HWND window_;
};

TEST(Messages, GetMessageRunsHandOversWhileItWaits) {
  // Hand-overs run on the UI thread, so the wait below must happen there.
  ASSERT_TRUE(IsUIThread());
  Drain();
  const HWND w = CreateMessageWindow();
  PostingThread thread(w);
  thread.Resume();
  MSG m;
  // A wait with a limit makes a hand-over that is never run fail the test, where GetMessage would
  // hang.
  ASSERT_TRUE(WaitMessageFor(&m, w, 0, 0, 10000));
  EXPECT_EQ(m.message, 0x701u);
  thread.WaitFor();
  DestroyWindow(w);
}

TEST(Messages, QuitEndsGetMessageAfterThePostedMessages) {
  Drain();
  const HWND w = CreateMessageWindow();
  PostMessage(w, 0x800, 0, 0);
  PostQuitMessage(3);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, HWND{}, 0, 0));
  EXPECT_EQ(m.message, 0x800u);
  // WM_QUIT belongs to no window, yet the filter on w lets it through. GetMessage returns false
  // for it and puts the exit code, 3, in wParam.
  EXPECT_FALSE(GetMessage(&m, w, 0, 0));  // a window filter still sees it
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, HWND{}, 0, 0, PM_REMOVE));  // taken once
  DestroyWindow(w);
}

TEST(Windows, FramebufferResizeKeepsTheOverlap) {
  const HWND top = CreateTopLevelWindow(3, 2, "fb");
  Framebuffer fb;
  ASSERT_TRUE(GetFramebuffer(top, &fb));
  ASSERT_EQ(fb.width, 3);
  ASSERT_EQ(fb.height, 2);
  // The rows hold 100 101 102 and 103 104 105. Cut to width 2 they keep 100 101 and 103 104, and
  // the new third row is zero.
  for (int i = 0; i < 6; ++i) fb.pixels[i] = 100 + i;
  ASSERT_TRUE(SetWindowPos(top, 0, 0, 2, 3));
  ASSERT_TRUE(GetFramebuffer(top, &fb));
  ASSERT_EQ(fb.pitch, 2);
  const std::uint32_t expected[6] = {100, 101, 103, 104, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(fb.pixels[i], expected[i]) << i;
  EXPECT_FALSE(SetWindowPos(top, 0, 0, 100000, 100000));  // refused, kept
  ASSERT_TRUE(GetFramebuffer(top, &fb));
  EXPECT_EQ(fb.width, 2);
  DestroyWindow(top);
  EXPECT_FALSE(GetFramebuffer(top, &fb));
}

TEST(Windows, PlacementTitlesAndVisibility) {
  const HWND top = CreateTopLevelWindow(40, 30, "title");
  const HWND child = CreateChildWindow(top, 5, 6, 10, 8);
  const HWND grandchild = CreateChildWindow(child, 1, 2, 3, 4);
  const HWND loose = CreateChildWindow(HWND{}, 0, 0, 4, 4);
  const HWND messages = CreateMessageWindow();

  EXPECT_EQ(GetWindowTitle(top), "title");
  ASSERT_TRUE(SetWindowTitle(top, "renamed"));
  EXPECT_EQ(GetWindowTitle(top), "renamed");
  EXPECT_EQ(GetParent(grandchild), child);
  EXPECT_EQ(GetTopLevel(grandchild), top);
  EXPECT_EQ(GetTopLevel(top), top);
  EXPECT_FALSE(GetTopLevel(loose));

  TRect r;
  ASSERT_TRUE(GetWindowRectInTop(grandchild, &r));
  // Offsets add up along the parents: 5 + 1 = 6 across and 6 + 2 = 8 down. The top-level window
  // itself starts at 0, so its Right below equals its width.
  EXPECT_EQ(r.Left, 6);
  EXPECT_EQ(r.Top, 8);
  EXPECT_EQ(r.Width(), 3);
  EXPECT_EQ(r.Height(), 4);
  ASSERT_TRUE(GetWindowRectInTop(top, &r));
  EXPECT_EQ(r.Right, 40);
  EXPECT_FALSE(GetWindowRectInTop(loose, &r));
  EXPECT_FALSE(GetWindowRectInTop(messages, &r));

  // A window counts as visible when it and its parents up to a top-level window are shown, so the
  // child is hidden with top, the grandchild with child, and loose, with no top-level window,
  // stays invisible.
  EXPECT_FALSE(IsWindowVisible(child));  // top-level windows start hidden
  ShowWindow(top, true);
  EXPECT_TRUE(IsWindowVisible(grandchild));
  ShowWindow(child, false);
  EXPECT_FALSE(IsWindowVisible(grandchild));
  EXPECT_FALSE(IsWindowVisible(loose));

  DestroyWindow(child);
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_TRUE(IsWindow(top));
  DestroyWindow(top);
  DestroyWindow(loose);
  DestroyWindow(messages);
  EXPECT_FALSE(IsWindow(HWND{top.value}));
}

TEST(Windows, FramebufferRgbIsTheTopLeftOfTheFramebufferInBytes) {
  const HWND top = CreateTopLevelWindow(3, 2, "rgb");
  Framebuffer fb;
  ASSERT_TRUE(GetFramebuffer(top, &fb));
  // Pixel i is 0x102030 with i added to each channel, so a byte tells which pixel it came from:
  // pixel 4 is 0x142434.
  for (int i = 0; i < 6; ++i) fb.pixels[i] = 0x00102030u + 0x00010101u * i;
  std::vector<std::uint8_t> rgb;
  ASSERT_TRUE(FramebufferRgb(top, 2, 2, &rgb));
  // Two columns of a three-wide buffer are pixels 0, 1, 3 and 4. Pixel 2 is left out and the rows
  // follow each other without padding.
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0x11, 0x21, 0x31,  //
                                            0x13, 0x23, 0x33, 0x14, 0x24, 0x34}));
  ASSERT_TRUE(FramebufferRgb(top, 3, 2, &rgb));
  EXPECT_EQ(rgb.size(), 18u);
  EXPECT_FALSE(FramebufferRgb(top, 4, 2, &rgb)) << "wider than the framebuffer";
  EXPECT_FALSE(FramebufferRgb(top, 3, 3, &rgb)) << "taller than the framebuffer";
  EXPECT_FALSE(FramebufferRgb(CreateMessageWindow(), 1, 1, &rgb));
  DestroyWindow(top);
  EXPECT_FALSE(FramebufferRgb(top, 1, 1, &rgb));
}

// Records what reaches the back-end beyond what the headless one does.
class RecordingBackend : public DisplayBackend {
 public:
  const char* Name() const override { return "recording"; }
  void IconChanged(HWND top, const TBitmapPixels& icon) override {
    iconOf = top;
    iconWidth = icon.width;
  }
  bool SetFullscreen(HWND top, bool fullscreen) override {
    fullscreenOf = top;
    fullscreenAsked = fullscreen;
    return true;
  }
  HWND iconOf;
  int iconWidth = 0;
  HWND fullscreenOf;
  bool fullscreenAsked = false;
};

TEST(Windows, IconAndFullscreenGoToTheBackEndForTopLevelWindowsOnly) {
  const HWND top = CreateTopLevelWindow(8, 8, "icon");
  const HWND child = CreateChildWindow(top, 0, 0, 4, 4);
  TBitmapPixels icon;
  icon.width = 2;
  icon.height = 1;
  icon.pixels = {0xFF000000u, 0xFFFFFFFFu};

  // The headless back-end shows no icon and cannot go fullscreen.
  EXPECT_TRUE(SetWindowIcon(top, icon));
  EXPECT_FALSE(SetWindowFullscreen(top, true));

  // The raw pointer is kept for the checks, since ownership moves to SetDisplayBackend. It may be
  // used until the previous back-end is put back below, which must happen before later tests run.
  auto* recording = new RecordingBackend;
  std::unique_ptr<DisplayBackend> previous =
      SetDisplayBackend(std::unique_ptr<DisplayBackend>(recording));
  EXPECT_TRUE(SetWindowIcon(top, icon));
  EXPECT_EQ(recording->iconOf, top);
  EXPECT_EQ(recording->iconWidth, 2);
  EXPECT_TRUE(SetWindowFullscreen(top, true));
  EXPECT_EQ(recording->fullscreenOf, top);
  EXPECT_TRUE(recording->fullscreenAsked);

  // Emptied so that a refused call which still reached the back-end would show.
  recording->iconOf = HWND{};
  TBitmapPixels torn = icon;
  torn.pixels.pop_back();
  EXPECT_FALSE(SetWindowIcon(top, torn)) << "fewer pixels than width x height";
  EXPECT_FALSE(SetWindowIcon(top, TBitmapPixels{}));
  EXPECT_FALSE(SetWindowIcon(child, icon));
  EXPECT_FALSE(SetWindowFullscreen(child, true));
  EXPECT_FALSE(recording->iconOf) << "a refused icon reached the back-end";
  SetDisplayBackend(std::move(previous));
  DestroyWindow(top);
}

// Tells a work area, a place on the screen and a double-click time of its
// own, and records moves.
class ScreenBackend : public DisplayBackend {
 public:
  const char* Name() const override { return "screen"; }
  bool WorkArea(HWND top, TRect* area) override {
    asked = top;
    *area = TRect{0, 30, 800, 600};
    return true;
  }
  bool ScreenRect(HWND top, TRect* rect) override {
    asked = top;
    *rect = TRect{10, 40, 330, 240};
    return true;
  }
  bool MoveOnScreen(HWND top, int x, int y) override {
    movedOf = top;
    moved = {x, y};
    return true;
  }
  int DoubleClickTime() const override { return 250; }
  // WorkArea and ScreenRect both write asked, so it tells the window of the last call of either.
  HWND asked;
  HWND movedOf;
  TPoint moved;
};

TEST(Windows, TheScreenAndTheDoubleClickTimeComeFromTheBackEndForTopLevelWindowsOnly) {
  const HWND top = CreateTopLevelWindow(8, 8, "screen");
  const HWND child = CreateChildWindow(top, 0, 0, 4, 4);
  // Distinct starting values show that a failed call leaves the rectangle alone.
  TRect rect{1, 2, 3, 4};

  // The headless back-end has no screen, and SDL's double-click time.
  EXPECT_FALSE(GetWorkArea(top, &rect));
  EXPECT_FALSE(GetWindowScreenRect(top, &rect));
  EXPECT_FALSE(MoveWindowOnScreen(top, 5, 6));
  EXPECT_EQ(rect, (TRect{1, 2, 3, 4}));
  EXPECT_EQ(GetDoubleClickTime(), 500u);

  auto* screen = new ScreenBackend;
  std::unique_ptr<DisplayBackend> previous =
      SetDisplayBackend(std::unique_ptr<DisplayBackend>(screen));
  EXPECT_TRUE(GetWorkArea(top, &rect));
  EXPECT_EQ(rect, (TRect{0, 30, 800, 600}));
  EXPECT_TRUE(GetWindowScreenRect(top, &rect));
  EXPECT_EQ(rect, (TRect{10, 40, 330, 240}));
  EXPECT_EQ(screen->asked, top);
  EXPECT_TRUE(MoveWindowOnScreen(top, 5, 6));
  EXPECT_EQ(screen->movedOf, top);
  EXPECT_EQ(screen->moved.X, 5);
  EXPECT_EQ(screen->moved.Y, 6);
  EXPECT_EQ(GetDoubleClickTime(), 250u);

  screen->asked = screen->movedOf = HWND{};
  EXPECT_FALSE(GetWorkArea(child, &rect));
  EXPECT_FALSE(GetWindowScreenRect(child, &rect));
  EXPECT_FALSE(MoveWindowOnScreen(child, 1, 1));
  // asked was emptied above, so the check after this also shows that a null result pointer is
  // refused before the back-end is called.
  EXPECT_FALSE(GetWorkArea(top, nullptr));
  EXPECT_FALSE(screen->asked) << "a child window reached the back-end";
  EXPECT_FALSE(screen->movedOf) << "a child window reached the back-end";
  SetDisplayBackend(std::move(previous));
  DestroyWindow(top);
}

}  // namespace
