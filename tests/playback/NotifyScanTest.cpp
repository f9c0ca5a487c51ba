// The notification scan during play: which entries post "Zoetra Notify",
// in which order and with which value, and when nothing is posted.
#include "tests/playback/PlaybackHarness.h"

namespace {

using namespace playtest;

constexpr int F = 8;

class NotifyScan : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
  }

  Host host;
  testsupport::TempFile file{NumberedFrames(F)};
};

TEST_F(NotifyScan, MatchingEntriesPostInTableOrderWithTheirParams) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.Notify(1, 3, 100);
  z.Notify(1, 3, 101);  // an equal entry: a message of its own
  z.Notify(1, 2, 50);
  z.Notify(2, 1, 7);    // frame 1 again, after the ring
  z.Notify(1, 1, 999);  // shown only before the first frame call: never
  z.Notify(1, F, 42);
  z.Notify(3, 2, 5);    // past the end of this play
  z.Notify(1, 3, -1);
  z.SetSpeed(0);
  z.SetPlayLoops(1);
  host.messages.clear();
  ASSERT_TRUE(p.PlayToEnd());

  // Frames 2, 3, ..., F, then 1 of loop 2, and the end of play last.
  std::vector<std::pair<platform::UINT, platform::LPARAM>> got;
  for (const platform::MSG& m : host.messages) {
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_EQ(m.hwnd, host.window);
    got.emplace_back(m.message, m.lParam);
  }
  const platform::UINT notify = platform::RegisterWindowMessage("Zoetra Notify");
  const platform::UINT stop = platform::RegisterWindowMessage("Zoetra Stop");
  EXPECT_EQ(z.NotifyMessage, notify);
  const std::vector<std::pair<platform::UINT, platform::LPARAM>> want = {
      {notify, 50}, {notify, 100}, {notify, 101}, {notify, -1},
      {notify, 42}, {notify, 7},   {stop, 0}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(z.GetNotifyCount(), 8);  // entries stay after firing
}

TEST_F(NotifyScan, EntriesFireAgainWhenPlayPassesAgainButNotAtTheStart) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  const platform::UINT notify = z.NotifyMessage;
  z.Notify(1, 3, 30);
  z.Notify(1, 5, 50);
  z.SetSpeed(0);
  z.SetPlayFrames(3);
  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(host.Params(notify), (std::vector<platform::LPARAM>{30}));

  // Back to frame 1 of loop 1: the same frames fire again.
  z.Previous();
  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(host.Params(notify), (std::vector<platform::LPARAM>{30, 30}));

  // Play from the frame of an entry: that frame is not scanned again.
  z.SetCurrentFrame(5);
  z.SetPlayFrames(6);
  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(host.Params(notify), (std::vector<platform::LPARAM>{30, 30}));

  // On through the ring to frame 1 of loop 2: nothing matches there.
  z.SetPlayFrames(0);
  z.SetPlayLoops(1);
  ASSERT_TRUE(p.PlayToEnd());
  ASSERT_EQ(z.GetCurrentFrame(), 1);
  ASSERT_EQ(z.GetCurrentLoop(), 2);
  EXPECT_EQ(host.Params(notify), (std::vector<platform::LPARAM>{30, 30}));

  // The loop label set back by the host: loop 1's entries fire again.
  z.SetCurrentLoop(1);
  z.SetPlayFrames(5);
  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(host.Params(notify),
            (std::vector<platform::LPARAM>{30, 30, 30, 50}));
}

TEST_F(NotifyScan, NothingIsPostedWhenSwitchedOffOrWithoutAWindow) {
  for (bool switchedOff : {true, false}) {
    SCOPED_TRACE(switchedOff ? "NotifyMessages off" : "CallbackWindow 0");
    host.messages.clear();
    Player p(host, file.path());
    TZoetra& z = *p.control;
    z.Notify(1, 2, 1);
    z.Notify(1, 3, 2);
    if (switchedOff) {
      z.SetNotifyMessages(false);
    } else {
      z.SetCallbackWindow(platform::HWND{});
    }
    z.SetSpeed(0);
    z.SetPlayFrames(4);
    z.Play();
    ASSERT_TRUE(host.PumpUntil(
        [&] { return z.GetStatus() == ZoetraStatus::Loaded; }));
    host.PumpFor(50);
    EXPECT_EQ(p.log().shown, Range(2, 4));
    EXPECT_EQ(host.Count(z.NotifyMessage), 0);
    EXPECT_EQ(host.Count(z.StopMessage), switchedOff ? 1 : 0);
    EXPECT_EQ(z.GetNotifyCount(), 2);
  }
}

}  // namespace
