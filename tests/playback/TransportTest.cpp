// Play, Pause, Resume and Stop: the three limit modes and their frame
// counts, the end of play, pausing, playing again while paused, and leaving
// a play behind by ejecting, reopening or destroying the control.
#include <unistd.h>

#include <cstdio>
#include <thread>

#include "tests/playback/PlaybackHarness.h"

namespace {

using namespace playtest;
using platform::MSG;
using platform::PM_REMOVE;

constexpr int F = 8;  // frames of the fixture

class Transport : public ::testing::Test {
 protected:
  void TearDown() override {
    // Every play thread, finished or abandoned, is gone in the end.
    EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
  }

  // The whole picture sequence of an endless play from frame 1 loop 1.
  static std::vector<int> Cycle(int paints, int first = 2) {
    std::vector<int> v;
    for (int i = 0; i < paints; ++i) v.push_back((first - 1 + i) % F + 1);
    return v;
  }

  Host host;
  testsupport::TempFile file{NumberedFrames(F)};
};

struct LimitCase {
  const char* name;
  std::int32_t playLoops;
  std::int32_t playFrames;
  std::int32_t startFrame;
  std::int32_t startLoop;
  std::vector<int> shown;  // frames rendered, in order
  std::int32_t endFrame;
  std::int32_t endLoop;
};

TEST_F(Transport, LimitModesRenderExactlyTheirFrames) {
  const std::vector<int> loop = Concat(Range(2, F), {1});
  const LimitCase cases[] = {
      {"two loops from frame 1", 2, 0, 1, 1, Concat(loop, loop), 1, 3},
      {"loop limit already passed", 2, 0, 1, 3, {}, 1, 3},
      {"loop limit from mid loop", 3, 0, 4, 2,
       Concat(Concat(Range(5, F), {1}), loop), 1, 4},
      {"frame limit 5 from frame 1", 0, 5, 1, 1, Range(2, 5), 5, 1},
      {"frame limit up to the last frame", 0, F, 1, 1, Range(2, F), F, 1},
      {"frame limit at the current frame", 0, 5, 5, 1, {}, 5, 1},
      {"frame limit below the current frame", 0, 3, 6, 2, {}, 6, 2},
      // Loop 2 is past PlayLoops 1, yet the frame limit decides.
      {"frame limit wins over loop limit", 1, 5, 1, 2, Range(2, 5), 5, 2},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Player p(host, file.path());
    TZoetra& z = *p.control;
    ASSERT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
    z.SetSpeed(0);
    z.SetCurrentFrame(c.startFrame);
    z.SetCurrentLoop(c.startLoop);
    z.SetPlayLoops(c.playLoops);
    z.SetPlayFrames(c.playFrames);
    p.log().clear();
    host.messages.clear();

    ASSERT_TRUE(p.PlayToEnd()) << "no \"Zoetra Stop\" within the deadline";
    EXPECT_EQ(p.log().shown, c.shown);
    EXPECT_EQ(z.GetCurrentFrame(), c.endFrame);
    EXPECT_EQ(z.GetCurrentLoop(), c.endLoop);
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
    EXPECT_EQ(Shown(z), c.endFrame);
    host.PumpFor(50);
    EXPECT_EQ(host.Count(z.StopMessage), 1);
    EXPECT_EQ(p.log().paints(), static_cast<int>(c.shown.size()));
  }
}

TEST_F(Transport, StalePlayFramesGoesRoundTheRing) {
  // PlayFrames 7 is accepted for the 8-frame file and kept when a 3-frame
  // file is opened: the play then runs through the ring twice.
  testsupport::TempFile shortFile(NumberedFrames(3));
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetPlayFrames(7);
  z.FileName = shortFile.path();
  z.Open();
  ASSERT_EQ(z.GetFlicFrames(), 3);
  EXPECT_EQ(z.GetPlayFrames(), 7);
  z.SetSpeed(0);
  p.log().clear();

  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(p.log().shown, (std::vector<int>{2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(z.GetCurrentFrame(), 1);
  EXPECT_EQ(z.GetCurrentLoop(), 3);
}

TEST_F(Transport, LimitSettersAndTheirRanges) {
  TZoetra z(nullptr);
  z.SetPlayFrames(3);  // nothing open: ignored
  EXPECT_EQ(z.GetPlayFrames(), 0);
  z.SetPlayLoops(4);
  z.SetPlayLoops(-1);
  EXPECT_EQ(z.GetPlayLoops(), 4);

  z.FileName = file.path();
  z.Open();
  EXPECT_EQ(z.GetPlayFrames(), 0);
  z.SetPlayFrames(F);
  z.SetPlayFrames(F + 1);
  z.SetPlayFrames(-1);
  EXPECT_EQ(z.GetPlayFrames(), F);
  z.Eject();
  EXPECT_EQ(z.GetPlayFrames(), 0);  // kept, but not shown with no file
  EXPECT_EQ(z.GetPlayLoops(), 4);
  z.FileName = file.path();
  z.Open();
  EXPECT_EQ(z.GetPlayFrames(), F);
}

TEST_F(Transport, EndlessPlayRunsUntilStopAndStopPostsBeforeReturning) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSpeed(1);
  z.Play();
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  ASSERT_TRUE(p.PumpUntilPaints(2 * F + 3));
  EXPECT_EQ(host.Count(z.StopMessage), 0);

  z.Stop();
  // The end-of-play steps have run before Stop returns.
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  MSG msg{};
  ASSERT_TRUE(platform::PeekMessage(&msg, host.window, z.StopMessage,
                                    z.StopMessage, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);

  const int paints = p.log().paints();
  EXPECT_EQ(p.log().shown, Cycle(paints));
  EXPECT_EQ(z.GetCurrentFrame(), paints % F + 1);
  EXPECT_EQ(z.GetCurrentLoop(), paints / F + 1);
  host.PumpFor(100);
  EXPECT_EQ(p.log().paints(), paints);
  EXPECT_EQ(host.Count(z.StopMessage), 0);  // only the one taken above
}

TEST_F(Transport, NoStopMessageWithoutStatusMessagesOrCallbackWindow) {
  for (bool statusMessages : {false, true}) {
    SCOPED_TRACE(statusMessages ? "no callback window" : "StatusMessages off");
    Player p(host, file.path());
    TZoetra& z = *p.control;
    if (statusMessages) {
      z.SetCallbackWindow(platform::HWND{});
    } else {
      z.SetStatusMessages(false);
    }
    z.SetSpeed(0);
    z.SetPlayFrames(3);
    host.messages.clear();
    z.Play();
    ASSERT_TRUE(host.PumpUntil(
        [&] { return z.GetStatus() == ZoetraStatus::Loaded; }));
    host.PumpFor(50);
    EXPECT_EQ(p.log().shown, (std::vector<int>{2, 3}));
    EXPECT_TRUE(host.messages.empty());
  }
}

TEST_F(Transport, TransportRefusedWithoutFileOrInTheWrongStatus) {
  platform::RecordingSoundBackend* sound = Recorder();
  ASSERT_NE(sound, nullptr);
  sound->Clear();
  {
    TZoetra z(nullptr);
    z.SetSound("x.wav");
    z.Play();
    z.Pause();
    z.Resume();
    z.Stop();
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
    EXPECT_EQ(platform::TThread::LiveThreads(), 0);
    EXPECT_TRUE(sound->Calls().empty());
  }

  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSpeed(1);
  z.Pause();
  z.Resume();
  z.Stop();
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  EXPECT_EQ(platform::TThread::LiveThreads(), 0);
  EXPECT_EQ(p.log().paints(), 0);

  z.SetSound("x.wav");
  z.Play();
  ASSERT_TRUE(p.PumpUntilPaints(2));
  z.Play();  // already playing: no second thread, no second sound
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  EXPECT_EQ(platform::TThread::LiveThreads(), 1);
  EXPECT_EQ(sound->Calls().size(), 1u);
  z.Resume();  // not paused: nothing
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  z.Stop();
  EXPECT_EQ(p.log().shown, Cycle(p.log().paints()));
}

TEST_F(Transport, NothingIsRenderedWhilePausedAndResumeContinues) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSpeed(1);
  z.Play();
  ASSERT_TRUE(p.PumpUntilPaints(3));
  z.Pause();
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Paused);
  const int paints = p.log().paints();
  const std::int32_t frame = z.GetCurrentFrame();

  host.PumpFor(300);
  EXPECT_EQ(p.log().paints(), paints);
  EXPECT_EQ(z.GetCurrentFrame(), frame);
  EXPECT_EQ(Shown(z), frame);

  z.Pause();  // already paused
  z.Stop();   // a paused play is not stopped
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Paused);
  host.PumpFor(50);
  EXPECT_EQ(p.log().paints(), paints);
  EXPECT_EQ(host.Count(z.StopMessage), 0);

  z.Resume();
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  ASSERT_TRUE(p.PumpUntilPaints(paints + 2 * F));
  z.Stop();
  // The picture sequence goes on from the paused frame, without a gap.
  EXPECT_EQ(p.log().shown, Cycle(p.log().paints()));
  host.TakeMessages();
  EXPECT_EQ(host.Count(z.StopMessage), 1);
}

TEST_F(Transport, PlayWhilePausedContinuesOnANewThreadAlone) {
  platform::RecordingSoundBackend* sound = Recorder();
  ASSERT_NE(sound, nullptr);
  sound->Clear();
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSound("x.wav");
  z.SetSpeed(1);
  z.SetPlayFrames(F);
  z.Play();
  ASSERT_TRUE(p.PumpUntilPaints(3));
  z.Pause();
  const std::int32_t frame = z.GetCurrentFrame();
  ASSERT_LT(frame, F) << "the play ended before it could be paused";

  z.Play();
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  EXPECT_EQ(sound->Calls().size(), 2u);
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(z.StopMessage) > 0; }));
  // The new thread rendered frame+1 to F, the abandoned one nothing more.
  EXPECT_EQ(p.log().shown, Range(2, F));
  EXPECT_EQ(z.GetCurrentFrame(), F);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);

  // The abandoned thread never runs its frame call or its end of play.
  EXPECT_FALSE(platform::CheckSynchronize(300));
  host.PumpFor(100);
  EXPECT_EQ(host.Count(z.StopMessage), 1);
  EXPECT_EQ(p.log().paints(), F - 1);
}

TEST_F(Transport, PlayWhilePausedTakesTheCurrentSettings) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSpeed(1);
  z.Play();
  ASSERT_TRUE(p.PumpUntilPaints(2));
  z.Pause();
  const std::int32_t frame = z.GetCurrentFrame();
  ASSERT_LT(frame, F - 1);
  z.SetPlayFrames(frame + 1);  // one more frame, then the end
  z.Play();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(z.StopMessage) > 0; }));
  EXPECT_EQ(p.log().shown, Range(2, frame + 1));
  EXPECT_EQ(z.GetCurrentFrame(), frame + 1);
}

TEST_F(Transport, RepeatedPlayWhilePausedAbandonsEveryThreadCleanly) {
  // Each Play abandons a thread that was paused a moment before, often
  // before it has reached the point where it blocks.
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSpeed(0);
  z.Play();
  for (int i = 1; i <= 1000; ++i) {
    ASSERT_TRUE(p.PumpUntilPaints(i)) << "round " << i;
    z.Pause();
    const int paints = p.log().paints();
    platform::CheckSynchronize(0);
    ASSERT_EQ(p.log().paints(), paints) << "painted while paused, round " << i;
    z.Play();
    ASSERT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  }
  z.Stop();
  EXPECT_EQ(p.log().shown, Cycle(p.log().paints()));
  EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
}

enum class Leave { Eject, Close, OpenOther, ReLoad, Destroy };

TEST_F(Transport, LeavingAPausedPlayLeavesNoThreadBehind) {
  testsupport::TempFile other(NumberedFrames(5));
  const std::pair<Leave, const char*> cases[] = {
      {Leave::Eject, "Eject"},         {Leave::Close, "Close"},
      {Leave::OpenOther, "Open"},      {Leave::ReLoad, "ReLoad"},
      {Leave::Destroy, "destruction"},
  };
  for (const auto& [how, name] : cases) {
    SCOPED_TRACE(name);
    host.messages.clear();
    Player p(host, file.path());
    std::shared_ptr<PaintLog> log = p.shared_log();
    TZoetra& z = *p.control;
    z.SetSpeed(1);
    z.Play();
    ASSERT_TRUE(p.PumpUntilPaints(3));
    z.Pause();
    const int paints = log->paints();

    switch (how) {
      case Leave::Eject: z.Eject(); break;
      case Leave::Close: z.Close(); break;
      case Leave::OpenOther:
        z.FileName = other.path();
        z.Open();
        break;
      case Leave::ReLoad: z.ReLoad(); break;
      case Leave::Destroy: p.control.reset(); break;
    }

    // No hand-over of the paused thread runs, now or later.
    EXPECT_FALSE(platform::CheckSynchronize(300));
    EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
    host.PumpFor(50);
    EXPECT_EQ(host.Count(platform::RegisterWindowMessage("Zoetra Stop")), 0);
    const bool reopened = how == Leave::OpenOther || how == Leave::ReLoad;
    EXPECT_EQ(log->paints(), paints + (reopened ? 1 : 0));  // Open paints
    if (how == Leave::Destroy) continue;

    if (!reopened) {
      EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
      EXPECT_FALSE(z.GetOpened());
      continue;
    }
    // The control plays its new file on its own.
    EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
    EXPECT_EQ(z.GetCurrentFrame(), 1);
    EXPECT_EQ(z.GetCurrentLoop(), 1);
    EXPECT_EQ(Shown(z), 1);
    z.SetSpeed(0);
    z.SetPlayFrames(3);
    log->clear();
    ASSERT_TRUE(p.PlayToEnd());
    EXPECT_EQ(log->shown, (std::vector<int>{2, 3}));
    EXPECT_EQ(host.Count(z.StopMessage), 1);
  }
}

TEST_F(Transport, EjectOpenOrDestroyWhilePlayingStopsFirst) {
  testsupport::TempFile other(NumberedFrames(5));
  const platform::UINT stop = platform::RegisterWindowMessage("Zoetra Stop");
  for (Leave how : {Leave::Eject, Leave::OpenOther, Leave::Destroy}) {
    SCOPED_TRACE(static_cast<int>(how));
    host.messages.clear();
    Player p(host, file.path());
    std::shared_ptr<PaintLog> log = p.shared_log();
    TZoetra& z = *p.control;
    z.SetSpeed(1);
    z.Play();
    ASSERT_TRUE(p.PumpUntilPaints(3));

    if (how == Leave::Eject) z.Eject();
    if (how == Leave::OpenOther) {
      z.FileName = other.path();
      z.Open();
    }
    if (how == Leave::Destroy) p.control.reset();

    // The play was stopped: its end-of-play message is already queued.
    MSG msg{};
    EXPECT_TRUE(platform::PeekMessage(&msg, host.window, stop, stop, PM_REMOVE));
    const int paints = log->paints();
    EXPECT_FALSE(platform::CheckSynchronize(200));
    EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
    EXPECT_EQ(log->paints(), paints);
    host.TakeMessages();
    EXPECT_EQ(host.Count(stop), 0);

    if (how == Leave::Eject) {
      EXPECT_EQ(z.GetStatus(), ZoetraStatus::NoFile);
      EXPECT_FALSE(z.GetOpened());
      EXPECT_TRUE(z.FileName.empty());
      EXPECT_EQ(z.GetCurrentFrame(), 0);
      EXPECT_EQ(z.GetCurrentLoop(), 0);
    }
    if (how == Leave::OpenOther) {
      EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
      EXPECT_EQ(z.GetFlicFrames(), 5);
      EXPECT_EQ(Shown(z), 1);
    }
  }
}

// Letting a playing file go stops its play, and the frame that play still
// had pending may set an error code; a file opened over it starts clean.
TEST_F(Transport, AFileOpenedOverAPlayingDamagedOneStartsWithoutItsErrorCode) {
  // Every frame after the first runs out of data (a DELTA_FLC chunk that
  // counts lines it does not hold), so every frame of play sets 772.
  zoetra::flic::FlicWriter cut(8, 4);
  cut.AddImageFrame(zoetra::flic::Image(8, 4, 1));
  for (int k = 0; k < 3; ++k) {
    cut.AddFrame({zoetra::flic::Chunk::Raw(zoetra::flic::FlicChunk::DeltaFlc, {5, 0})});
  }
  const zoetra::flic::Bytes frames = NumberedFrames(3);
  struct Case {
    const char* name;
    zoetra::flic::Bytes bytes;
  } cases[] = {
      {"frames whose data ends", cut.Build()},
      {"a header without frames",
       zoetra::flic::Bytes(frames.begin(), frames.begin() + zoetra::flic::FlicHeaderSize)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFile damaged(c.bytes);
    Player p(host, damaged.path());
    TZoetra& z = *p.control;
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      z.FileName = damaged.path();
      z.Open();
      ASSERT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
      z.SetSpeed(0);
      z.Play();
      ASSERT_TRUE(host.PumpUntil([&] { return z.ErrorCode == ZoetraError::Damaged; }));
      // Time for the play thread to hand over its next frame, which Open's
      // stop then runs.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      z.FileName = file.path();
      z.Open();
      EXPECT_EQ(z.ErrorCode, ZoetraError::None);
      EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
      EXPECT_EQ(Shown(z), 1);
    }
  }
}

// A regular file is mapped: another program that cuts it while it plays
// ends the play at the cut (772, "Zoetra Stop"), and the control holds
// what is left; nothing of the fault reaches the host.
TEST_F(Transport, AFileCutWhilePlayingEndsPlayAtTheCut) {
  // Frames of 64 KB each, so that the cut leaves whole pages out.
  zoetra::flic::FlicWriter w(256, 256);
  for (int k = 0; k < 6; ++k) {
    w.AddFrame({zoetra::flic::Chunk::FliCopy(testsupport::Pattern(256, 256, k))});
  }
  const zoetra::flic::Bytes bytes = w.Build();
  const std::string path = ::testing::TempDir() + "zoetra-cut-while-playing.flc";
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
  }
  const std::int64_t cut = w.FrameOffset(2) + 100;  // frames 1 and 2 and a little
  Player p(host, path);
  TZoetra& z = *p.control;
  ASSERT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  ASSERT_EQ(z.GetFileSize(), static_cast<std::int32_t>(bytes.size()));
  z.SetSpeed(0);
  const int stops = host.Count(z.StopMessage);
  // Cut at play's first frame, long before its frames repeat and are put
  // back without reading the file.
  bool truncated = false;
  z.OnPaint = [&](platform::TObject*) {
    if (!truncated) truncated = ::truncate(path.c_str(), static_cast<off_t>(cut)) == 0;
  };
  z.Play();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(z.StopMessage) > stops; }));
  EXPECT_TRUE(truncated);
  z.OnPaint = nullptr;
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  EXPECT_EQ(z.ErrorCode, ZoetraError::Damaged);
  EXPECT_EQ(z.GetFileSize(), static_cast<std::int32_t>(cut));
  // Stepping goes on through what is left.
  for (int i = 0; i < 8; ++i) z.Step();
  EXPECT_EQ(z.GetFileSize(), static_cast<std::int32_t>(cut));
  std::remove(path.c_str());
}

enum class Cut { Stop, PauseResumeStop, Eject, PauseEject, Destroy };

TEST_F(Transport, ALongFrameDelayIsCutShortByTheTransport) {
  // A minute a frame: the play thread sleeps out its delay after the first
  // frame, and every way of ending or pausing the play must wake it.
  const std::pair<Cut, const char*> cases[] = {
      {Cut::Stop, "Stop"},
      {Cut::PauseResumeStop, "Pause, Resume, Stop"},
      {Cut::Eject, "Eject"},
      {Cut::PauseEject, "Pause, Eject"},
      {Cut::Destroy, "destruction"},
  };
  for (const auto& [how, name] : cases) {
    SCOPED_TRACE(name);
    Player p(host, file.path());
    std::shared_ptr<PaintLog> log = p.shared_log();
    TZoetra& z = *p.control;
    z.SetSpeed(60000);
    z.Play();
    ASSERT_TRUE(p.PumpUntilPaints(1));

    const auto start = std::chrono::steady_clock::now();
    switch (how) {
      case Cut::Stop: z.Stop(); break;
      case Cut::PauseResumeStop:
        z.Pause();
        host.PumpFor(50);
        z.Resume();
        // The deadline stays where it was: a minute away, not now.
        host.PumpFor(200);
        EXPECT_EQ(log->paints(), 1);
        z.Stop();
        break;
      case Cut::Eject: z.Eject(); break;
      case Cut::PauseEject:
        z.Pause();
        z.Eject();
        break;
      case Cut::Destroy: p.control.reset(); break;
    }
    EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(log->paints(), 1);
  }
}

TEST_F(Transport, SettingsChangedDuringPlayWaitForTheNextPlay) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSpeed(1);
  z.SetPlayFrames(F);
  z.Play();
  ASSERT_TRUE(p.PumpUntilPaints(2));
  ASSERT_EQ(z.GetStatus(), ZoetraStatus::Playing);
  // Read now, these would end the play early or stall it for a minute.
  z.SetPlayFrames(3);
  z.SetPlayLoops(1);
  z.SetSpeed(65535);
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(z.StopMessage) > 0; }))
      << "the running play took up the new Speed";
  EXPECT_EQ(p.log().shown, Range(2, F));
}

TEST_F(Transport, StepsAndTableChangesAreIgnoredWhilePlayingOrPaused) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.Notify(9, 9, 1);
  z.SetSpeed(1);
  z.Play();
  ASSERT_TRUE(p.PumpUntilPaints(3));
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    if (paused) z.Pause();
    // No hand-over runs between these calls, so nothing may move.
    const std::int32_t frame = z.GetCurrentFrame();
    const std::int32_t loop = z.GetCurrentLoop();
    const int paints = p.log().paints();
    z.Step();
    z.Back();
    z.Next();
    z.Previous();
    z.SetCurrentFrame(frame == 1 ? 2 : 1);
    z.SetCurrentLoop(loop + 5);
    z.Notify(1, 2, 3);
    z.Cancel(100, 100, 0, 0);
    z.Notify(1, 2, 3);
    z.CancelAll();
    EXPECT_EQ(z.GetCurrentFrame(), frame);
    EXPECT_EQ(z.GetCurrentLoop(), loop);
    EXPECT_EQ(p.log().paints(), paints);
    EXPECT_EQ(Shown(z), frame);
    EXPECT_EQ(z.GetNotifyCount(), 1);
  }
  z.Resume();
  z.Stop();
}

TEST_F(Transport, ShowingAndHidingAroundPlay) {
  struct Flags {
    bool noPaintLoad, hide;
    int paintsAtPlay;
  };
  for (const Flags f : {Flags{false, false, 0}, Flags{true, false, 1},
                        Flags{false, true, 1}, Flags{true, true, 2}}) {
    SCOPED_TRACE(testing::Message() << "NoPaintLoad " << f.noPaintLoad
                                    << " HideFlicWindow " << f.hide);
    Player p(host, file.path());
    TZoetra& z = *p.control;
    z.SetNoPaintLoad(f.noPaintLoad);
    z.SetHideFlicWindow(f.hide);
    EXPECT_TRUE(z.Visible());  // the setters only store
    z.SetPlayFrames(1);        // at frame 1: no frame call at all
    ASSERT_TRUE(p.PlayToEnd());
    EXPECT_EQ(p.log().paints(), f.paintsAtPlay);
    EXPECT_EQ(z.Visible(), !f.hide);
  }

  // Hidden by Open, shown for the whole play, hidden at its end.
  Player p(host, file.path(), [](TZoetra& z) { z.SetHideFlicWindow(true); });
  TZoetra& z = *p.control;
  EXPECT_FALSE(z.Visible());
  EXPECT_EQ(p.openPaints, 0);
  z.SetSpeed(0);
  z.SetPlayFrames(4);
  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(p.log().shown, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(p.log().visible, std::vector<bool>(4, true));
  EXPECT_FALSE(z.Visible());
}

TEST_F(Transport, AFrameCallThatThrowsEndsThePlayWithErrorCode773) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  ASSERT_EQ(z.ErrorCode, ZoetraError::None);
  int calls = 0;
  z.OnPaint = [&](platform::TObject*) {
    if (++calls == 3) throw std::runtime_error("host fault in OnPaint");
  };
  z.SetSpeed(0);
  z.Play();
  bool ended = false;
  EXPECT_NO_THROW(ended = host.PumpUntil(
                      [&] { return z.GetStatus() != ZoetraStatus::Playing; }));
  ASSERT_TRUE(ended);
  EXPECT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
  EXPECT_EQ(host.Count(z.StopMessage), 1);
  EXPECT_EQ(z.ErrorCode, ZoetraError::FrameFailed);
  host.PumpFor(50);
  EXPECT_EQ(calls, 3);

  // The next play of the same file plays on; the code stays until Open.
  z.OnPaint = nullptr;
  z.SetPlayFrames(z.GetCurrentFrame() + 1);
  z.Play();
  ASSERT_TRUE(host.PumpUntil([&] { return host.Count(z.StopMessage) == 2; }));
  EXPECT_EQ(z.ErrorCode, ZoetraError::FrameFailed);
  z.ReLoad();
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

TEST_F(Transport, TwoControlsPlayEachTheirOwnFrames) {
  Host otherHost;
  testsupport::TempFile otherFile(NumberedFrames(5));
  Player a(host, file.path());
  Player b(otherHost, otherFile.path());
  for (Player* p : {&a, &b}) {
    p->control->SetSpeed(1);
    p->control->SetPlayFrames(p->control->GetFlicFrames());
  }
  a.control->Play();
  b.control->Play();
  ASSERT_TRUE(host.PumpUntil([&] {
    otherHost.TakeMessages();
    return host.Count(a.control->StopMessage) == 1 &&
           otherHost.Count(b.control->StopMessage) == 1;
  }));
  EXPECT_EQ(a.log().shown, Range(2, F));
  EXPECT_EQ(b.log().shown, Range(2, 5));
}

}  // namespace
