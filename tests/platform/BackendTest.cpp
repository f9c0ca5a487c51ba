// The display back-end's slot: what a program starts on, and a stand-in
// with no back-end installed at all, which keeps its windows in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/application.h"
#include "platform/backend.h"
#include "platform/controls.h"
#include "platform/dib.h"
#include "platform/threads.h"
#include "platform/windows.h"

using namespace platform;

namespace {

TEST(DisplayBackend, ProgramsStartOnTheHeadlessBackEnd) {
  DisplayBackend* backend = CurrentDisplayBackend();
  ASSERT_NE(backend, nullptr);
  EXPECT_STREQ(backend->Name(), "headless");
}

class HandOver : public TThread {
 public:
  HandOver() : TThread(true) {}
  std::atomic<bool> ran{false};

 protected:
  void Execute() override { Synchronize([this] { ran = true; }); }
};

TEST(DisplayBackend, WithNoneInstalledWindowsMessagesAndHandOversWorkInMemory) {
  std::unique_ptr<DisplayBackend> previous = SetDisplayBackend(nullptr);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(CurrentDisplayBackend(), nullptr);
  {
    TForm form(nullptr, 6, 4, "no back-end");
    form.Color = static_cast<TColor>(RGB(0x11, 0x22, 0x33));
    form.Show();
    EXPECT_TRUE(form.Showing());
    form.SetCaption("renamed");
    EXPECT_EQ(form.Caption(), "renamed");
    form.SetClientSize(8, 5);
    form.PaintAll();
    Framebuffer fb;
    ASSERT_TRUE(GetFramebuffer(form.Handle(), &fb));
    EXPECT_EQ(fb.width, 8);
    EXPECT_EQ(fb.height, 5);
    EXPECT_EQ(fb.pixels[4 * fb.pitch + 7], 0x112233u) << "the last pixel painted";
    TBitmapPixels icon;
    icon.width = icon.height = 1;
    icon.pixels = {0xFF000000u};
    EXPECT_TRUE(SetWindowIcon(form.Handle(), icon));
    EXPECT_FALSE(SetWindowFullscreen(form.Handle(), true)) << "no back-end to ask";

    // The UI thread's waits end at a post and at a hand-over.
    const HWND inbox = CreateMessageWindow();
    const UINT message = RegisterWindowMessage("backend_test message");
    ASSERT_TRUE(PostMessage(inbox, message, 1, 2));
    MSG msg;
    ASSERT_TRUE(GetMessage(&msg, inbox, 0, 0));
    EXPECT_EQ(msg.message, message);
    EXPECT_EQ(msg.lParam, 2);
    EXPECT_FALSE(WaitMessageFor(&msg, inbox, 0, 0, 10)) << "nothing more was posted";
    HandOver thread;
    thread.Resume();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!thread.ran && std::chrono::steady_clock::now() < deadline)
      Application->HandleMessage(50);
    EXPECT_TRUE(thread.ran) << "the hand-over never ran";
    thread.WaitFor();
    form.Hide();
    EXPECT_FALSE(form.Showing());
    DestroyWindow(inbox);
  }
  SetDisplayBackend(std::move(previous));
  ASSERT_NE(CurrentDisplayBackend(), nullptr);
  EXPECT_STREQ(CurrentDisplayBackend()->Name(), "headless");
}

}  // namespace
