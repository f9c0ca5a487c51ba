// A host that stops, ejects or destroys the control from its own OnPaint,
// that is from inside a frame of play: Stop cannot wait for that frame to
// end, so play ends right after it; the file or the control may go at once.
#include <gtest/gtest.h>

#include <memory>

#include "PlaybackHarness.h"

namespace playtest {
namespace {

using testsupport::TempFile;

class FromOnPaint : public ::testing::Test {
 protected:
  void SetUp() override {
    file = std::make_unique<TempFile>(NumberedFrames(6));
    control = std::make_unique<TZoetra>(nullptr);
    control->SetCallbackWindow(host.window);
    control->FileName = file->path();
    control->Open();
    ASSERT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
    control->SetSpeed(0);
  }

  // Plays endlessly; at the third frame painted, runs action from OnPaint.
  void PlayAndAtThirdFrame(const std::function<void()>& action) {
    control->OnPaint = [this, action](platform::TObject*) {
      if (++paints == 3) action();
    };
    control->Play();
    ASSERT_TRUE(host.PumpUntil([&] { return paints >= 3; }));
  }

  Host host;
  std::unique_ptr<TempFile> file;
  std::unique_ptr<TZoetra> control;
  int paints = 0;
};

TEST_F(FromOnPaint, StopEndsPlayRightAfterThatFrame) {
  PlayAndAtThirdFrame([&] { control->Stop(); });
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(control->StopMessage) == 1; }));
  EXPECT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
  EXPECT_EQ(paints, 3);
  EXPECT_EQ(control->GetCurrentFrame(), 4);  // the third frame of play from frame 1
  EXPECT_EQ(Shown(*control), 4);
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(kDeadlineMs));
  // The control plays again as usual.
  control->OnPaint = nullptr;
  control->SetPlayFrames(6);
  control->Play();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(control->StopMessage) == 2; }));
  EXPECT_EQ(control->GetCurrentFrame(), 6);
  EXPECT_EQ(Shown(*control), 6);
}

TEST_F(FromOnPaint, EjectReleasesTheFileAndPlayNeverComesBack) {
  PlayAndAtThirdFrame([&] { control->Eject(); });
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(kDeadlineMs));
  host.PumpFor(50);
  EXPECT_EQ(control->GetStatus(), ZoetraStatus::NoFile);
  EXPECT_FALSE(control->GetOpened());
  EXPECT_EQ(control->GetCurrentFrame(), 0);
  EXPECT_EQ(control->GetCurrentLoop(), 0);
  EXPECT_EQ(control->FileData(), nullptr);
  EXPECT_EQ(control->GetFileSize(), 0);
  EXPECT_EQ(host.Count(control->StopMessage), 0) << "the abandoned play ended with \"Zoetra Stop\"";
  EXPECT_EQ(paints, 3);
  // Opening again works as from a fresh control.
  control->OnPaint = nullptr;
  control->FileName = file->path();
  control->Open();
  EXPECT_EQ(control->GetStatus(), ZoetraStatus::Loaded);
  EXPECT_EQ(control->GetCurrentFrame(), 1);
  control->Step();
  EXPECT_EQ(Shown(*control), 2);
}

TEST_F(FromOnPaint, DestroyingTheControlLeavesNoThreadBehind) {
  PlayAndAtThirdFrame([&] { control.reset(); });
  EXPECT_EQ(control, nullptr);
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(kDeadlineMs));
  host.PumpFor(50);
  EXPECT_EQ(paints, 3);
}

}  // namespace
}  // namespace playtest
