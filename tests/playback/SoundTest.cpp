// The wave sound: started at every Play with SND_ASYNC | SND_NODEFAULT,
// never at Resume, switched off by an empty name and by closing the file.
#include "tests/playback/PlaybackHarness.h"

namespace {

using namespace playtest;
using Calls = std::vector<platform::RecordingSoundBackend::Call>;

constexpr platform::DWORD kFlags =
    platform::SND_ASYNC | platform::SND_NODEFAULT;

class Sound : public ::testing::Test {
 protected:
  void SetUp() override {
    // Recorder() gives null when the current back-end is of another type; the fatal assert then
    // keeps the test body, which dereferences this pointer, from running.
    sound = Recorder();
    ASSERT_NE(sound, nullptr) << "the recording sound back-end is not in place";
    sound->Clear();
  }
  void TearDown() override {
    // The Player is a local of the test body, so its control is already destroyed here, while host
    // and file still exist.
    EXPECT_TRUE(platform::TThread::WaitForAllThreads(10000));
  }

  // Also checks the flags of each recorded call, so a test that compares names covers the flags
  // too.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& call : sound->Calls()) {
      EXPECT_EQ(call.flags, kFlags) << call.name;
      names.push_back(call.name);
    }
    return names;
  }

  // A play that renders nothing and ends at once (frame limit 1 at frame 1).
  static void PlayNothing(Player& p) {
    // Previous goes back to frame 1, where a limit of 1 is already met, so the stop message comes
    // without a new frame. PlayToEnd waits for that message, so the Play call has been made by the
    // time the names are read.
    p.control->Previous();
    p.control->SetPlayFrames(1);
    ASSERT_TRUE(p.PlayToEnd());
  }

  platform::RecordingSoundBackend* sound = nullptr;
  Host host;
  testsupport::TempFile file{NumberedFrames(6)};
};

TEST_F(Sound, StartsAtEveryPlayAndNotAtResume) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSound("x.wav");
  EXPECT_TRUE(sound->Calls().empty());  // setting the name plays nothing
  z.SetSpeed(1);
  z.Play();
  // Read before any pumping: the sound must have been started by the time Play returns.
  EXPECT_EQ(Names(), (std::vector<std::string>{"x.wav"}));
  ASSERT_TRUE(p.PumpUntilPaints(1));
  z.Pause();
  z.Resume();
  // The paint count runs on from Open, so 2 includes the paint awaited before Pause.
  ASSERT_TRUE(p.PumpUntilPaints(2));
  z.Stop();
  EXPECT_EQ(Names().size(), 1u);

  PlayNothing(p);
  EXPECT_EQ(Names(), (std::vector<std::string>{"x.wav", "x.wav"}));
}

TEST_F(Sound, TrailingBlanksAreTrimmedForGetSoundOnly) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSound("drum roll.wav  \t");
  EXPECT_EQ(z.GetSound(), "drum roll.wav");
  PlayNothing(p);
  // The back-end gets the name untrimmed, blanks and tab included.
  EXPECT_EQ(Names(), (std::vector<std::string>{"drum roll.wav  \t"}));
}

TEST_F(Sound, AnEmptyNameSwitchesTheSoundOff) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  z.SetSound("x.wav");
  z.SetSound("");
  EXPECT_EQ(z.GetSound(), "");
  PlayNothing(p);
  EXPECT_TRUE(sound->Calls().empty());
}

TEST_F(Sound, ClosingTheFileSwitchesTheSoundOffButKeepsTheName) {
  testsupport::TempFile other(NumberedFrames(3));
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the other file's path comes
    // in as an argument.
    void (*close)(TZoetra&, const std::string& other);
  };
  const Case cases[] = {
      {"Open of another file",
       [](TZoetra& z, const std::string& o) {
         z.FileName = o;
         z.Open();
       }},
      {"ReLoad", [](TZoetra& z, const std::string&) { z.ReLoad(); }},
      {"Eject, then Open",
       [](TZoetra& z, const std::string& o) {
         z.Eject();
         z.FileName = o;
         z.Open();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder outlives each Player and would carry calls over from the case before.
    sound->Clear();
    Player p(host, file.path());
    TZoetra& z = *p.control;
    z.SetSound("x.wav");
    c.close(z, other.path());
    ASSERT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
    EXPECT_EQ(z.GetSound(), "x.wav");
    PlayNothing(p);
    EXPECT_TRUE(sound->Calls().empty());

    // Setting the same name again is enough to switch the sound back on.
    z.SetSound("x.wav");
    PlayNothing(p);
    EXPECT_EQ(Names(), (std::vector<std::string>{"x.wav"}));
  }
}

TEST_F(Sound, ANameSetBeforeTheFirstOpenPlays) {
  // Only ejecting a loaded file switches the sound off.
  Player p(host, file.path(), [](TZoetra& z) { z.SetSound("early.wav"); });
  // The list holds one entry, so neither SetSound nor Open started a sound.
  PlayNothing(p);
  EXPECT_EQ(Names(), (std::vector<std::string>{"early.wav"}));
}

}  // namespace
