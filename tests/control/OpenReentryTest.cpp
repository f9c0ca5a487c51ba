// A host whose OnPaint lets the file go, or deletes the control, while Open
// or ReLoad paints the first frame (status 2), or while Play paints before
// its thread starts: that call ends at once, and the state the inner call
// left stands. The sanitizer build is what shows that nothing touches the
// released buffer or the deleted control.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ControlFixtures.h"
#include "platform/threads.h"

using namespace ctl;

namespace {

constexpr int kW = 20;
constexpr int kH = 8;

// Frame 1 paints twice (BYTE_RUN, then FLI_COPY) and sets colours after
// each; an Open that went on after the first paint would show the second
// picture, the second palette or an error code.
Bytes TwoPaintFile(int width, int height, int salt) {
  FlicWriter w(width, height);
  w.AddFrame({Palette256(TestPalette(salt)), Chunk::ByteRunFrom(Pattern(width, height, salt)),
              Chunk::FliCopy(Pattern(width, height, salt + 1)), Palette256(TestPalette(salt + 1))});
  w.AddImageFrame(Pattern(width, height, salt + 2));
  return w.Build();
}

class OpenReentry : public ::testing::Test {
 protected:
  OpenReentry() : file(TwoPaintFile(kW, kH, 0)), other(TwoPaintFile(2 * kW, kH, 40)) {
    control->SetAutoPlay(true);  // an Open that went on would start play
  }

  // Opens `file`; at the first paint (status 2) runs action from OnPaint.
  void OpenAndAtFirstPaint(const std::function<void()>& action) {
    control->OnPaint = [this, action](platform::TObject*) {
      if (++paints == 1) {
        statusAtPaint = control->GetStatus();
        action();
      }
    };
    control->FileName = file.path();
    control->Open();
  }

  void ExpectNoFileOpen(const std::string& fileName, std::int32_t errorCode = ZoetraError::None) {
    EXPECT_EQ(statusAtPaint, ZoetraStatus::Loading);
    EXPECT_EQ(paints, 1) << "Open painted on after the file was let go";
    EXPECT_EQ(control->GetStatus(), ZoetraStatus::NoFile);
    EXPECT_FALSE(control->GetOpened());
    EXPECT_EQ(control->ErrorCode, errorCode);
    EXPECT_EQ(control->FileName, fileName);
    EXPECT_EQ(control->FileData(), nullptr);
    EXPECT_EQ(control->GetFileSize(), 0);
    EXPECT_EQ(platform::TThread::LiveThreads(), threads) << "a play was started";
  }

  // After an inner Open or ReLoad: that file open as it leaves it, frame 1
  // whole, playing (AutoPlay); nothing of the outer Open on top.
  void ExpectOpenedWhole(const testsupport::TempFile& opened, int width, int salt, int innerPaints) {
    EXPECT_EQ(statusAtPaint, ZoetraStatus::Loading);
    EXPECT_EQ(paints, 1 + innerPaints);
    EXPECT_EQ(control->ErrorCode, ZoetraError::None);
    EXPECT_EQ(control->FileName, opened.path());
    EXPECT_EQ(control->GetStatus(), ZoetraStatus::Playing);
    EXPECT_EQ(control->GetFlicWidth(), width);
    // Play renders nothing until the UI runs its hand-overs: the surface
    // shows frame 1 as Open left it.
    EXPECT_TRUE(SurfaceShows(control->GetSurface(), Pattern(width, kH, salt + 1)));
    EXPECT_EQ(control->GetFlicPalette().LogPalette.palPalEntry[9].peBlue,
              TestPalette(salt + 1)[9].b);
    control->OnPaint = nullptr;
    control->Stop();
    EXPECT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
  }

  const int threads = platform::TThread::LiveThreads();  // before any play of this test
  testsupport::TempFile file;
  testsupport::TempFile other;
  std::unique_ptr<TZoetra> control = std::make_unique<TZoetra>(nullptr);
  int paints = 0;
  std::uint16_t statusAtPaint = 0;
};

TEST_F(OpenReentry, EjectOrCloseLeavesNoFileOpen) {
  OpenAndAtFirstPaint([&] { control->Eject(); });
  ExpectNoFileOpen("");

  paints = 0;
  OpenAndAtFirstPaint([&] { control->Close(); });
  ExpectNoFileOpen("");
}

TEST_F(OpenReentry, AFailedOpenLeavesNoFileOpen) {
  OpenAndAtFirstPaint([&] {
    control->FileName = "/nonexistent/zoetra.flc";
    control->Open();
  });
  ExpectNoFileOpen("/nonexistent/zoetra.flc", ZoetraError::NoSuchFile);
}

TEST_F(OpenReentry, OpenOfAnotherFileLeavesThatFileOpen) {
  OpenAndAtFirstPaint([&] {
    control->FileName = other.path();
    control->Open();
  });
  ExpectOpenedWhole(other, 2 * kW, 40, 2);
}

TEST_F(OpenReentry, ReLoadLeavesTheFileOpenAgainFromFrameOne) {
  OpenAndAtFirstPaint([&] { control->ReLoad(); });
  ExpectOpenedWhole(file, kW, 0, 2);
}

TEST_F(OpenReentry, ReLoadItselfEndsAtOnceWhenItsFirstPaintEjects) {
  control->FileName = file.path();
  control->SetAutoPlay(false);
  control->Open();
  ASSERT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
  control->SetAutoPlay(true);
  control->OnPaint = [this](platform::TObject*) {
    if (++paints == 1) {
      statusAtPaint = control->GetStatus();
      control->Eject();
    }
  };
  control->ReLoad();
  ExpectNoFileOpen("");
}

TEST_F(OpenReentry, DeletingTheControlEndsOpenWithoutTouchingIt) {
  OpenAndAtFirstPaint([&] { control.reset(); });
  EXPECT_EQ(control, nullptr);
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(statusAtPaint, ZoetraStatus::Loading);
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000)) << "a play was started";
}

}  // namespace

namespace {

// Play paints before its thread starts (HideFlicWindow shows the control,
// NoPaintLoad paints what Open did not); the host's OnPaint may let the
// file go, delete the control or stop play from there too.
class PlayReentry : public ::testing::TestWithParam<bool> {
 protected:
  PlayReentry() : file(TwoPaintFile(kW, kH, 0)) {
    if (GetParam()) {
      control->SetHideFlicWindow(true);
    } else {
      control->SetNoPaintLoad(true);
    }
    control->FileName = file.path();
    control->Open();
  }

  void PlayAndAtFirstPaint(const std::function<void()>& action) {
    ASSERT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
    control->OnPaint = [this, action](platform::TObject*) {
      if (++paints == 1) action();
    };
    control->Play();
  }

  const int threads = platform::TThread::LiveThreads();  // before any play of this test
  testsupport::TempFile file;
  std::unique_ptr<TZoetra> control = std::make_unique<TZoetra>(nullptr);
  int paints = 0;
};

TEST_P(PlayReentry, EjectEndsPlayBeforeItStarts) {
  PlayAndAtFirstPaint([&] { control->Eject(); });
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(control->GetStatus(), ZoetraStatus::NoFile);
  EXPECT_EQ(platform::TThread::LiveThreads(), threads) << "a play thread was started";
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
}

TEST_P(PlayReentry, StopEndsPlayBeforeItStarts) {
  const platform::HWND inbox = platform::CreateMessageWindow();
  control->SetCallbackWindow(inbox);
  PlayAndAtFirstPaint([&] { control->Stop(); });
  EXPECT_EQ(paints, 1);
  EXPECT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
  EXPECT_EQ(platform::TThread::LiveThreads(), threads) << "a play thread was started";
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
  platform::MSG msg;
  int stops = 0;
  while (platform::PeekMessage(&msg, inbox, 0, 0, platform::PM_REMOVE))
    stops += msg.message == control->StopMessage;
  EXPECT_EQ(stops, 1) << "every play ends with one \"Zoetra Stop\"";
  platform::DestroyWindow(inbox);
}

TEST_P(PlayReentry, DeletingTheControlEndsPlayWithoutTouchingIt) {
  PlayAndAtFirstPaint([&] { control.reset(); });
  EXPECT_EQ(control, nullptr);
  EXPECT_EQ(paints, 1);
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
}

INSTANTIATE_TEST_SUITE_P(HideFlicWindowOrNoPaintLoad, PlayReentry, ::testing::Bool());

}  // namespace
