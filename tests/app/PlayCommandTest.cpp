// `zoetra play --headless`: the frames it names are the ones shown, in the
// order shown, and it stops where the control says play stopped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "tests/app/AppRun.h"
#include "tests/app/PngRead.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/DisplayTurn.h"
#include "tests/window/SoundTestSupport.h"
#include "platform/controls.h"

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;

namespace {

// "frame F loop L" for `count` frames shown from frame 1 of loop 1 of an
// animation of `frames` frames a loop.
std::vector<std::string> ShownFrom1(int frames, int count) {
  std::vector<std::string> lines;
  // Frame 1 is on show before play begins, so the first line names frame 2. With 3 frames and a
  // count of 6 the list is 2 and 3 of loop 1, 1, 2 and 3 of loop 2, then 1 of loop 3: the loop
  // number goes up as frame 1 comes round again.
  int frame = 1;
  int loop = 1;
  for (int i = 0; i < count; ++i) {
    if (++frame > frames) {
      frame = 1;
      ++loop;
    }
    lines.push_back("frame " + std::to_string(frame) + " loop " + std::to_string(loop));
  }
  return lines;
}

// Takes the list by value and returns the longer copy, so a call can stand inside an expected
// value.
std::vector<std::string> Then(std::vector<std::string> lines, const std::string& last) {
  lines.push_back(last);
  return lines;
}

// A short tone as a WAV file any sound device plays.
zoetra::flic::Bytes ToneWav() { return soundtest::DeviceWav(soundtest::Burst(440, 0.05, 1000)); }

zoetra::flic::Bytes ThreeFrames() {
  zoetra::flic::FlicWriter writer(8, 4);
  for (int k = 1; k <= 3; ++k) writer.AddImageFrame(zoetra::flic::Image(8, 4, static_cast<std::uint8_t>(k)));
  writer.AddRingFrame();
  return writer.Build();
}

TEST(PlayCommand, NamesEveryFrameShownThenWherePlayStopped) {
  const testsupport::TempFile three(ThreeFrames());
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> out;
  };
  // Two loops of 3 frames show 6 frames and end on frame 1 of loop 3, as a loop is over only when
  // frame 1 is back. A limit of frame 3 shows 2 frames, because frame 1 was already there.
  std::vector<Case> cases = {
      {"two loops", {"--loops", "2", "--speed", "0"},
       Then(ShownFrom1(3, 6), "stopped at frame 1 loop 3")},
      {"to frame 3", {"--frames", "3", "--speed", "0"},
       Then(ShownFrom1(3, 2), "stopped at frame 3 loop 1")},
      // A limit at the frame on show renders nothing.
      {"to frame 1", {"--frames", "1"}, {"stopped at frame 1 loop 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"play", "--headless", three.path()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.out), c.out);
  }
}

TEST(PlayCommand, PlaysTheRealSampleToItsLimits) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const std::string file = samples + "/real/2422.flc";

  // Stopping at frame 5 means that 4 frames were rendered, 2 to 5.
  const RunResult frames = RunZoetra({"play", "--headless", file, "--frames", "5"});
  EXPECT_EQ(frames.exitCode, 0) << frames.err;
  EXPECT_EQ(Lines(frames.out), Then(ShownFrom1(27, 4), "stopped at frame 5 loop 1"));

  // One loop of the 27 frames renders 27 times: frames 2 to 27, then frame 1, which already counts
  // as loop 2.
  const RunResult loop = RunZoetra({"play", "--headless", file, "--loops", "1", "--speed", "0"});
  EXPECT_EQ(loop.exitCode, 0) << loop.err;
  const std::vector<std::string> lines = Lines(loop.out);
  EXPECT_EQ(lines, Then(ShownFrom1(27, 27), "stopped at frame 1 loop 2"));
}

TEST(PlayCommand, CtrlCStopsPlayCleanly) {
  const testsupport::TempFile three(ThreeFrames());
  // The callback can run many times while output comes in; the flag makes sure that only one
  // signal is sent.
  bool interrupted = false;
  // Endless play; interrupt it once a few frames have been shown.
  const RunResult run =
      RunZoetra({"play", "--headless", three.path(), "--speed", "2"},
                [&](const std::string& out, pid_t pid) {
                  // Five lines show that play is under way and has passed the end of the first
                  // loop, which comes at the third line.
                  if (!interrupted && Lines(out).size() >= 5) {
                    interrupted = true;
                    kill(pid, SIGINT);
                  }
                });
  ASSERT_TRUE(interrupted);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  // The five frames seen before the signal and the line that says where play stopped.
  ASSERT_GE(lines.size(), 6u);
  // Copied, not referenced, because the next line removes it from the list.
  const std::string stopped = lines.back();
  lines.pop_back();
  // Every frame shown, in order, and play stopped on the last of them.
  EXPECT_EQ(lines, ShownFrom1(3, static_cast<int>(lines.size())));
  EXPECT_EQ(stopped, "stopped at " + lines.back());
}

// The first "damage: " line of `zoetra info FILE`.
std::string FirstDamageOfInfo(const std::string& file) {
  // 8 is the length of "damage: ", so the damage comes back in the bare words that play has to
  // repeat.
  for (const std::string& line : Lines(RunZoetra({"info", file}).out))
    if (line.rfind("damage: ", 0) == 0) return line.substr(8);
  // An empty result means that info found no damage, and the caller ends its test on it.
  return "";
}

TEST(PlayCommand, PlaysADamagedFileAfterOneWarningInTheWordsOfInfo) {
  const testsupport::TempFile fixture(testsupport::DamagedFourFrames(8, 4));
  // The built fixture is tried even without the samples; the sample file joins it only when the
  // folder is there.
  std::vector<std::string> files = {fixture.path()};
  const std::string samples = testsupport::SamplesDir();
  if (!samples.empty()) files.push_back(samples + "/malformed/oob-02r00.fli");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string firstDamage = FirstDamageOfInfo(file);
    ASSERT_FALSE(firstDamage.empty()) << "info finds no damage";
    const RunResult run = RunZoetra({"play", "--headless", file, "--frames", "3", "--speed", "0"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The 1000 is no frame count of either file. It only has to be above the 2 frames shown, so
    // that the expected list does not come round to frame 1.
    EXPECT_EQ(Lines(run.out), Then(ShownFrom1(1000, 2), "stopped at frame 3 loop 1"));
    // However many damage lines info has for the file, play gives one warning, and it does not
    // change the exit status.
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(file), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(firstDamage), std::string::npos) << run.err;
  }
}

// Damage inside a later frame's chunk, which the walk of the records does
// not see: play starts without reading every packet and says it when it
// meets it, once, in the words of info; a play that ends before it says
// nothing.
TEST(PlayCommand, SaysDamageInsideAFrameWhenPlayMeetsIt) {
  zoetra::flic::FlicWriter writer(8, 4);
  const zoetra::flic::Image one = testsupport::Pattern(8, 4, 1), two = testsupport::Pattern(8, 4, 2);
  writer.AddImageFrame(one);
  writer.AddImageFrame(two);
  zoetra::flic::Chunk delta = zoetra::flic::Chunk::DeltaFlcFrom(two, one);
  delta.data[0] = 200;  // lines of packets the chunk does not hold
  writer.AddFrame({delta});
  writer.AddRingFrame();
  const testsupport::TempFile file(writer.Build());
  const std::string firstDamage = FirstDamageOfInfo(file.path());
  ASSERT_NE(firstDamage.find("frame 3"), std::string::npos) << firstDamage;

  const RunResult met = RunZoetra({"play", "--headless", file.path(), "--loops", "2", "--speed", "0"});
  EXPECT_EQ(met.exitCode, 0) << met.err;
  ASSERT_EQ(Lines(met.err).size(), 1u) << met.err;
  EXPECT_NE(met.err.find(firstDamage), std::string::npos) << met.err;

  const RunResult before = RunZoetra({"play", "--headless", file.path(), "--frames", "2", "--speed", "0"});
  EXPECT_EQ(before.exitCode, 0) << before.err;
  EXPECT_EQ(before.err, "");
}

TEST(PlayCommand, RefusesWhatWillNotPlayInOneLineNamingIt) {
  const testsupport::TempFile three(ThreeFrames());
  const testsupport::TempFile junk(zoetra::flic::Bytes(300, 'x'));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> says;
    int code;  // 2: the command line cannot be done as written
  };
  const Case cases[] = {
      {"no such file", {"--headless", "/nonexistent/zoetra.flc"}, {"/nonexistent/zoetra.flc"}, 1},
      {"no FLIC file", {"--headless", junk.path()}, {junk.path(), "not a FLIC file"}, 1},
      {"more frames than the file has",
       {"--headless", three.path(), "--frames", "4"},
       {three.path(), "--frames 4", "has frames 1 to 3"}, 2},
      {"--stretch headless",
       {"--headless", three.path(), "--stretch", "64x40"},
       {"--stretch needs a window", "--headless"}, 2},
      {"--hide and --screenshot headless",
       {"--headless", three.path(), "--hide", "--screenshot", "x.png"},
       {"--hide and --screenshot need a window", "--headless"}, 2},
      {"all three headless",
       {"--headless", three.path(), "--hide", "--screenshot", "x.png", "--stretch", "2x2"},
       {"--stretch, --hide and --screenshot need a window"}, 2},
      {"headless without a file", {"--headless"}, {"--headless needs a FILE"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"play"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, c.code);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(run.err.rfind("zoetra play: ", 0), 0u) << run.err;
    for (const std::string& part : c.says) EXPECT_NE(run.err.find(part), std::string::npos) << run.err;
  }
}

// Refused before any window is opened: with no display to open one on,
// the line is still about the screenshot, and nothing is left behind.
TEST(PlayCommand, AScreenshotThatCannotBeWrittenIsRefusedBeforePlay) {
  const testsupport::TempFile three(ThreeFrames());
  const apptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string kept = dir.path() + "/kept.png";
  { std::ofstream(kept) << "keep me"; }
  struct Case {
    const char* what;
    std::string path;
    bool refused;
  };
  // The rows that are not refused still end with status 1, because there is no display. That the
  // message then speaks of the display shows that the path passed its check, and that the check
  // came first.
  const Case cases[] = {
      {"in a folder that is not there", dir.path() + "/missing/shot.png", true},
      {"a folder", dir.path(), true},
      {"a file that is there", kept, false},
      {"a file that is not there yet", dir.path() + "/new.png", false},
  };
  // Set to empty so that the program does not pick up the display the tests themselves may be
  // running on.
  const apptest::Environment noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                          {"SDL_VIDEODRIVER", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult run = RunZoetra({"play", three.path(), "--screenshot", c.path}, {}, noDisplay);
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    if (c.refused) {
      EXPECT_NE(run.err.find("--screenshot \"" + c.path + "\""), std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    }
  }
  // Checking whether a path can be written must leave no trace: an existing file keeps its content
  // and a new one is not left behind.
  std::ifstream in(kept);
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "keep me") << "the check wrote into a file that was there";
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/new.png")) << "the check left a file";
}

// The commands that open no window load no SDL; a window or a sound loads
// it, from the module beside the program or where the build wrote it.
TEST(PlayCommand, OnlyAWindowOrASoundLoadsSdl) {
  const testsupport::TempFile three(ThreeFrames());
  const testsupport::TempFile wav(ToneWav(), ".wav");
  const apptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  struct Case {
    std::vector<std::string> args;
    bool loadsSdl;
  };
  const Case cases[] = {
      {{"info", three.path()}, false},
      {{"framemd5", three.path()}, false},
      {{"bench", three.path(), "--loops", "1"}, false},
      {{"export", three.path(), dir.path()}, false},
      {{"play", "--headless", three.path(), "--loops", "1"}, false},
      // A sound is loaded to be checked even with no device to play it on.
      {{"play", "--headless", three.path(), "--loops", "1", "--sound", wav.path()}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + (c.loadsSdl ? " with a sound" : ""));
    const RunResult run = RunZoetra(c.args, {}, {{"LD_DEBUG", "libs"}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("libSDL2") != std::string::npos, c.loadsSdl)
        << (c.loadsSdl ? "SDL was not loaded" : "SDL was loaded");
  }
}

// The program and the module it loads find their libraries where the
// system keeps them, never in the folder they are run in: files of those
// names there, which are no libraries at all, change nothing.
TEST(PlayCommand, LibrariesAreNotLookedForInTheFolderItRunsIn) {
  const testsupport::TempFile three(ThreeFrames());
  const testsupport::TempFile wav(ToneWav(), ".wav");
  const apptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const char* name : {"libc.so.6", "libm.so.6", "libgcc_s.so.1", "libstdc++.so.6",
                           "libimagequant.so.0", "libSDL2-2.0.so.0", "libpng16.so.16"}) {
    std::ofstream(dir.path() + "/" + name) << "not a library\n";
  }
  apptest::RunOptions options;
  options.folder = dir.path();
  // Every file the loader tries (LD_DEBUG=libs: "trying file=PATH") is in
  // a folder named from the root.
  const auto expectOnlyFullPaths = [](const std::string& debug) {
    int tried = 0;
    for (const std::string& line : Lines(debug)) {
      const std::size_t at = line.find("trying file=");
      if (at == std::string::npos) continue;
      ++tried;
      EXPECT_EQ(line.compare(at + 12, 1, "/"), 0) << line;
    }
    EXPECT_GT(tried, 0) << "the loader said nothing";
  };
  const RunResult info = RunZoetra({"info", three.path()}, {}, {{"LD_DEBUG", "libs"}}, options);
  EXPECT_EQ(info.exitCode, 0) << info.err;
  expectOnlyFullPaths(info.err);
  // A sound loads the SDL module, and SDL behind it.
  const RunResult play = RunZoetra(
      {"play", "--headless", three.path(), "--loops", "1", "--sound", wav.path()}, {},
      {{"LD_DEBUG", "libs"}}, options);
  EXPECT_EQ(play.exitCode, 0) << play.err;
  EXPECT_NE(play.err.find("libSDL2"), std::string::npos) << "SDL was not loaded";
  expectOnlyFullPaths(play.err);
}

TEST(PlayCommand, WithoutTheSdlModuleAWindowIsRefusedInOneLineAndASoundIsLeftOut) {
  const testsupport::TempFile three(ThreeFrames());
  const testsupport::TempFile wav(ToneWav(), ".wav");
  const testsupport::TempFile notAModule(zoetra::flic::Bytes(64, 'x'), ".so");
  struct Case {
    const char* what;
    std::string module;
    const char* says;
  };
  const Case cases[] = {
      {"no module", "/nonexistent/zoetra-sdl.so", "not installed"},
      {"a file that is no module", notAModule.path(), "cannot load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const apptest::Environment env = {{"ZOETRA_SDL_MODULE", c.module}};
    const RunResult window = RunZoetra({"play", three.path(), "--loops", "1"}, {}, env);
    EXPECT_EQ(window.exitCode, 1);
    ASSERT_EQ(Lines(window.err).size(), 1u) << window.err;
    EXPECT_NE(window.err.find(three.path()), std::string::npos) << window.err;
    EXPECT_NE(window.err.find(c.says), std::string::npos) << window.err;
    EXPECT_NE(window.err.find(c.module), std::string::npos) << window.err;

    const RunResult sound = RunZoetra(
        {"play", "--headless", three.path(), "--loops", "1", "--speed", "0", "--sound", wav.path()},
        {}, env);
    EXPECT_EQ(sound.exitCode, 0) << sound.err;
    EXPECT_EQ(Lines(sound.out), Then(ShownFrom1(3, 3), "stopped at frame 1 loop 2"));
    ASSERT_EQ(Lines(sound.err).size(), 1u) << sound.err;
    EXPECT_NE(sound.err.find("without sound"), std::string::npos) << sound.err;
  }
}

// With no device to play on: one line, in our words only (alsa-lib, which
// SDL's ALSA driver loads, prints its own lines unless told not to), and
// play goes on. A machine whose ALSA does play says nothing at all.
TEST(PlayCommand, HeadlessSoundWithoutADeviceIsOneLineAndPlayGoesOn) {
  const testsupport::TempFile three(ThreeFrames());
  const testsupport::TempFile wav(ToneWav(), ".wav");
  for (const char* driver : {"zoetra-no-such-driver", "alsa"}) {
    SCOPED_TRACE(std::string("SDL_AUDIODRIVER=") + driver);
    const RunResult run = RunZoetra(
        {"play", "--headless", three.path(), "--loops", "1", "--speed", "0", "--sound", wav.path()},
        {}, {{"SDL_AUDIODRIVER", driver}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Lines(run.out), Then(ShownFrom1(3, 3), "stopped at frame 1 loop 2"));
    EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
    if (std::string(driver) == "alsa" && run.err.empty()) continue;  // it played
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find(wav.path()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(three.path()), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("without sound"), std::string::npos) << run.err;
  }
}

// A --sound that cannot be played is refused before play, in one line
// naming it and why, with a window (refused before any is opened, so even
// with no display to open one on) or headless.
TEST(PlayCommand, ASoundThatCannotBePlayedIsRefusedBeforePlay) {
  const testsupport::TempFile three(ThreeFrames());
  const apptest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  // A WAV file of a format SDL does not know (tag 0x1234 for PCM's 1).
  zoetra::flic::Bytes odd = ToneWav();
  odd[20] = 0x34;
  odd[21] = 0x12;
  const testsupport::TempFile oddWav(odd, ".wav");
  const testsupport::TempFile short4(zoetra::flic::Bytes{'R', 'I', 'F', 'F'}, ".wav");
  struct Case {
    const char* what;
    std::string path;
    const char* says;
  };
  const Case cases[] = {
      {"a missing file", dir.path() + "/missing.wav", "No such file or directory"},
      {"a folder", dir.path(), "it is a folder"},
      {"a FLIC file", three.path(), "not a WAV file"},
      {"a file too short for a WAV header", short4.path(), "not a WAV file"},
      {"a device", "/dev/null", "not a regular file"},
      {"a WAV file of a format SDL does not play", oddWav.path(), "SDL cannot play"},
  };
  const apptest::Environment noDisplay = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                          {"SDL_VIDEODRIVER", ""}};
  for (const Case& c : cases) {
    for (const bool headless : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (headless ? ", headless" : ", in a window"));
      std::vector<std::string> args = {"play", three.path(), "--loops", "1", "--sound", c.path};
      if (headless) args.push_back("--headless");
      const RunResult run = RunZoetra(args, {}, noDisplay);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_EQ(run.out, "");
      ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
      EXPECT_EQ(run.err.rfind("zoetra play: --sound \"" + c.path + "\": ", 0), 0u) << run.err;
      EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
  }
}

TEST(PlayCommand, ASoundThatCannotBeReadIsRefusedBeforePlayUnlessRoot) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const testsupport::TempFile three(ThreeFrames());
  const testsupport::TempFile wav(ToneWav(), ".wav");
  ASSERT_EQ(chmod(wav.path().c_str(), 0), 0);
  const RunResult run =
      RunZoetra({"play", "--headless", three.path(), "--loops", "1", "--sound", wav.path()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_NE(run.err.find("--sound \"" + wav.path() + "\": Permission denied"), std::string::npos)
      << run.err;
}

// A file of delay 0 (a still picture, one frame a loop) played headless
// without a limit plays at 60 frames a second, not as fast as it can: after
// a generous time its loops are no more than that time allows. With a
// limit it plays as fast as it can, as does --speed 0 (the other tests).
TEST(PlayCommand, AFileOfDelayZeroWithoutALimitDoesNotSpin) {
  zoetra::flic::FlicWriter writer(8, 4);
  writer.Speed(0);
  writer.AddImageFrame(zoetra::flic::Image(8, 4, 5));
  writer.AddRingFrame();
  const testsupport::TempFile still(writer.Build());
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first;
  bool interrupted = false;
  const RunResult run =
      RunZoetra({"play", "--headless", still.path()}, [&](const std::string& out, pid_t pid) {
        if (out.empty() || interrupted) return;
        if (!first) first = Clock::now();
        if (Clock::now() - *first < std::chrono::milliseconds(1500)) return;
        interrupted = true;
        kill(pid, SIGINT);
      });
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *first).count();
  ASSERT_TRUE(interrupted) << run.err;
  EXPECT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u);
  lines.pop_back();  // "stopped at ..."
  EXPECT_EQ(lines, ShownFrom1(1, static_cast<int>(lines.size())));
  // 17 ms a frame at the least, from the first line to the end.
  EXPECT_LE(static_cast<std::int64_t>(lines.size()), ms / 16 + 2)
      << lines.size() << " frames in " << ms << " ms";
}

// Frame n as the control paints it: R, G, B a pixel.
std::vector<std::uint8_t> PictureOf(const std::string& path, int n) {
  TZoetra player(nullptr);
  player.FileName = path;
  player.Open();
  for (int i = 1; i < n; ++i) player.Step();
  const std::vector<std::uint8_t> plane = zoetra::tools::IndexPlane(player);
  const std::vector<std::uint8_t> palette = zoetra::tools::PaletteBytes(player);
  std::vector<std::uint8_t> rgb;
  for (const std::uint8_t index : plane)
    rgb.insert(rgb.end(), palette.begin() + index * 3, palette.begin() + index * 3 + 3);
  return rgb;
}

// The program itself, not the tests' own player: its window comes through
// the module the build wrote.
TEST(PlayCommand, TheProgramOpensItsWindowThroughTheModule) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "DISPLAY is not set: no X server to open a window on";
  // A named local, so that it lasts to the end of the test and covers the whole run of the program
  // that opens the window.
  const windowtest::DisplayTurn turn;
  const testsupport::TempFile three(ThreeFrames());
  const apptest::TempDir dir;
  const std::string png = dir.path() + "/shot.png";
  const RunResult run =
      RunZoetra({"play", three.path(), "--frames", "3", "--speed", "1", "--screenshot", png});
  // DISPLAY can be set while nothing answers there. Only that failure skips the test; any other
  // one goes on to the ASSERT below and fails.
  if (run.exitCode == 1 && run.err.find("no display") != std::string::npos)
    GTEST_SKIP() << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const apptest::DecodedPng shot = apptest::ReadPng(png);
  ASSERT_TRUE(shot.ok) << shot.error;
  // The size is settled first, so the comparison of pixels below is between pictures of equal
  // size.
  ASSERT_EQ(shot.width, 8);
  ASSERT_EQ(shot.height, 4);
  EXPECT_EQ(shot.rgb, PictureOf(three.path(), 3)) << "the screenshot is not frame 3";
  // If both frames looked the same, the check above would also pass for a screenshot of the wrong
  // frame.
  EXPECT_NE(shot.rgb, PictureOf(three.path(), 1)) << "frames 1 and 3 look the same";
}

// A frame of play that fails (here a host's OnPaint that throws) is one
// line from the program naming the file, the code and where play ended;
// a play that ended well says nothing.
TEST(PlayCommand, AFrameOfPlayThatFailedIsOneLineNamingTheFileAndWherePlayEnded) {
  const testsupport::TempFile fixture(ThreeFrames());
  platform::TForm form(nullptr, 8, 4, "failing frames");
  auto* player = new TZoetra(&form);
  player->SetParent(&form);
  player->FileName = fixture.path();
  player->Open();
  ASSERT_EQ(player->GetStatus(), ZoetraStatus::Loaded);
  player->SetSpeed(0);
  player->SetPlayFrames(3);
  const auto playAndSay = [&] {
    player->Play();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return player->GetStatus() != ZoetraStatus::Playing; }));
    testing::internal::CaptureStderr();
    const bool said = zoetra::app::SayIfAFrameFailed(zoetra::app::kPlayCommand.cmd, *player, fixture.path());
    return std::make_pair(said, testing::internal::GetCapturedStderr());
  };

  const auto [quiet, nothing] = playAndSay();
  EXPECT_FALSE(quiet);
  EXPECT_EQ(nothing, "");

  player->SetCurrentFrame(1);
  player->OnPaint = [](platform::TObject*) { throw std::runtime_error("host fault"); };
  const auto [said, line] = playAndSay();
  EXPECT_TRUE(said);
  EXPECT_EQ(player->ErrorCode, ZoetraError::FrameFailed);
  EXPECT_EQ(line, "zoetra play: \"" + fixture.path() +
                      "\": a frame of play failed (error code 773), so play ended at frame " +
                      std::to_string(player->GetCurrentFrame()) + " loop 1\n");
}

}  // namespace
