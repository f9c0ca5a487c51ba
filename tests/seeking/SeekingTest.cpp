// Step, Back, Next, Previous and the CurrentFrame/CurrentLoop setters:
// where each move lands, what the surface shows afterwards, that each paints
// once, and that they do nothing without a stopped file.
#include <fstream>
#include <map>
#include <sstream>

#include "tests/playback/PlaybackHarness.h"

namespace {

using namespace playtest;

// Frames in the test file, not counting the ring frame: a step from frame 8 lands on frame 1 of
// the next loop.
constexpr int F = 8;

class Seeking : public ::testing::Test {
 protected:
  // A player at frame k of loop L, its paint log cleared.
  std::unique_ptr<Player> At(std::int32_t frame, std::int32_t loop) {
    // The loop is set last because SetCurrentLoop leaves the frame alone, while SetCurrentFrame to
    // an earlier frame puts the loop back to 1.
    auto p = std::make_unique<Player>(host, file.path());
    p->control->SetCurrentFrame(frame);
    p->control->SetCurrentLoop(loop);
    EXPECT_EQ(p->control->GetCurrentFrame(), frame);
    EXPECT_EQ(p->control->GetCurrentLoop(), loop);
    EXPECT_EQ(Shown(*p->control), frame);
    // Setting the frame has painted; without clearing, that paint would be counted as part of the
    // move under test.
    p->log().clear();
    return p;
  }

  Host host;
  testsupport::TempFile file{NumberedFrames(F)};
};

struct Move {
  const char* name;
  std::int32_t frame, loop;  // before
  // A plain function pointer, so the lambdas in the table cannot capture; they can use F because
  // it is a namespace constant.
  void (*op)(TZoetra&);
  std::int32_t endFrame, endLoop;
  int paints;
};

TEST_F(Seeking, EachMoveLandsOnItsFrameAndLoop) {
  // Moves forward keep the loop, but a move to an earlier frame ends in loop 1: Back from frame 5
  // of loop 3 gives frame 4 of loop 1. Back from frame 1 goes to frame F of the loop before, and
  // in loop 1 it stays put yet still paints. Next and Previous end in loop 1 from anywhere. A
  // frame outside 1..F or a loop below 1 changes nothing and paints nothing.
  const Move moves[] = {
      {"Step", 3, 2, [](TZoetra& z) { z.Step(); }, 4, 2, 1},
      {"Step at the last frame", F, 2, [](TZoetra& z) { z.Step(); }, 1, 3, 1},
      {"Back at frame 5 of loop 3", 5, 3, [](TZoetra& z) { z.Back(); }, 4, 1, 1},
      {"Back at frame 2", 2, 1, [](TZoetra& z) { z.Back(); }, 1, 1, 1},
      {"Back at frame 1 of loop 3", 1, 3, [](TZoetra& z) { z.Back(); }, F, 2, 1},
      {"Back at frame 1 of loop 1", 1, 1, [](TZoetra& z) { z.Back(); }, 1, 1, 1},
      {"Next", 3, 2, [](TZoetra& z) { z.Next(); }, F, 1, 1},
      {"Next at the last frame of loop 4", F, 4, [](TZoetra& z) { z.Next(); }, F, 1, 1},
      {"Previous", 5, 2, [](TZoetra& z) { z.Previous(); }, 1, 1, 1},
      {"Previous at frame 1 of loop 4", 1, 4, [](TZoetra& z) { z.Previous(); }, 1, 1, 1},
      {"SetCurrentFrame back", 7, 2, [](TZoetra& z) { z.SetCurrentFrame(3); }, 3, 1, 1},
      {"SetCurrentFrame forward", 1, 2, [](TZoetra& z) { z.SetCurrentFrame(3); }, 3, 2, 1},
      {"SetCurrentFrame to the last frame", 2, 3, [](TZoetra& z) { z.SetCurrentFrame(F); }, F, 3, 1},
      {"SetCurrentFrame to the current frame", 4, 3, [](TZoetra& z) { z.SetCurrentFrame(4); }, 4, 3, 1},
      {"SetCurrentFrame 0", 4, 2, [](TZoetra& z) { z.SetCurrentFrame(0); }, 4, 2, 0},
      {"SetCurrentFrame -1", 4, 2, [](TZoetra& z) { z.SetCurrentFrame(-1); }, 4, 2, 0},
      {"SetCurrentFrame past the end", 4, 2, [](TZoetra& z) { z.SetCurrentFrame(F + 1); }, 4, 2, 0},
      {"SetCurrentLoop", 4, 2, [](TZoetra& z) { z.SetCurrentLoop(7); }, 4, 7, 0},
      {"SetCurrentLoop 0", 4, 2, [](TZoetra& z) { z.SetCurrentLoop(0); }, 4, 2, 0},
      {"SetCurrentLoop -3", 4, 2, [](TZoetra& z) { z.SetCurrentLoop(-3); }, 4, 2, 0},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    std::unique_ptr<Player> p = At(m.frame, m.loop);
    TZoetra& z = *p->control;
    m.op(z);
    EXPECT_EQ(z.GetCurrentFrame(), m.endFrame);
    EXPECT_EQ(z.GetCurrentLoop(), m.endLoop);
    EXPECT_EQ(Shown(z), m.endFrame);
    EXPECT_EQ(p->log().paints(), m.paints);
    // Refused moves and SetCurrentLoop leave the log empty, and back() must not be called on an
    // empty list.
    if (m.paints > 0) {
      EXPECT_EQ(p->log().shown.back(), m.endFrame);
    }
    // The decoder is where the counters say: the next frame follows.
    z.Step();
    // Right counters and a right picture could still hide a decoder at another position; one more
    // step shows it. From frame 4 it must show 5, from frame 8 it wraps to 8 % 8 + 1 = 1.
    EXPECT_EQ(Shown(z), m.endFrame % F + 1);
  }
}

TEST_F(Seeking, StepsRoundTheRingAgainAndAgain) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  // Starting at frame 1, step 7 shows frame 8 and step 8 shows frame 1 again. After 24 steps the
  // control has gone round three times and stands at frame 1 of loop 4.
  for (int i = 1; i <= 3 * F; ++i) {
    z.Step();
    ASSERT_EQ(Shown(z), i % F + 1) << "after step " << i;
  }
  EXPECT_EQ(z.GetCurrentFrame(), 1);
  EXPECT_EQ(z.GetCurrentLoop(), 4);
  for (int i = 1; i <= F; ++i) {
    z.Back();
    ASSERT_EQ(Shown(z), z.GetCurrentFrame()) << "after back " << i;
  }
  // Back from frame 1 of loop 4 lands on frame F of loop 3, then loop 1.
  EXPECT_EQ(z.GetCurrentFrame(), 1);
  EXPECT_EQ(z.GetCurrentLoop(), 1);
  // The log was never cleared, so it covers the player's whole life: 24 steps and 8 moves back,
  // one paint each, make 32.
  EXPECT_EQ(p.log().paints(), 4 * F);
}

TEST_F(Seeking, NothingMovesWithoutAFile) {
  // Frame 1 and loop 2 would be accepted with a file loaded, so what stops these calls is the
  // missing file and not a range check.
  const auto tryAll = [](TZoetra& z) {
    z.Step();
    z.Back();
    z.Next();
    z.Previous();
    z.SetCurrentFrame(1);
    z.SetCurrentLoop(2);
  };
  TZoetra fresh(nullptr);
  int paints = 0;
  fresh.OnPaint = [&](platform::TObject*) { ++paints; };
  tryAll(fresh);
  EXPECT_EQ(fresh.GetCurrentFrame(), 0);
  EXPECT_EQ(fresh.GetCurrentLoop(), 0);
  EXPECT_EQ(paints, 0);

  Player p(host, file.path());
  TZoetra& z = *p.control;
  // Moves away from the start first, so that the zeros after Eject show a real reset of both
  // counters.
  z.SetCurrentFrame(5);
  z.SetCurrentLoop(3);
  z.Eject();
  EXPECT_EQ(z.GetCurrentFrame(), 0);
  EXPECT_EQ(z.GetCurrentLoop(), 0);
  p.log().clear();
  tryAll(z);
  EXPECT_EQ(z.GetCurrentFrame(), 0);
  EXPECT_EQ(z.GetCurrentLoop(), 0);
  EXPECT_EQ(p.log().paints(), 0);
}

TEST_F(Seeking, MovesPostNoNotification) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  // Fills loops 1 and 2 completely, 16 entries, so that wherever the moves below land there is an
  // entry that could be posted.
  for (std::int32_t frame = 1; frame <= F; ++frame) {
    z.Notify(1, frame, frame);
    z.Notify(2, frame, 100 + frame);
  }
  host.messages.clear();
  z.Step();
  z.Step();
  // From frame 3 this lands on frame 2; Next then goes to frame 8 of loop 1, which puts the
  // following Step into loop 2.
  z.Back();
  z.Next();
  z.Step();  // frame 1 of loop 2
  z.SetCurrentFrame(4);
  z.Back();
  z.Previous();
  z.SetCurrentLoop(2);
  // Gives a posted message time to arrive; checking at once could miss one still on its way.
  host.PumpFor(50);
  EXPECT_TRUE(host.messages.empty());
}

// The expected pictures of the real samples, by file and frame (1-based;
// entry FlicFrames + 1 is the ring frame).
using Expected = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

// Digests are stored in the order of the lines, and the frame column is read but not used, so the
// lines of a file must run from frame 1 up to the ring frame. Lines with fewer than four fields
// are skipped. A file that cannot be opened gives an empty map, which the caller notices when it
// looks up a sample.
Expected ReadExpected(const std::string& samples) {
  Expected expected;
  std::ifstream in(samples + "/expected.tsv");
  std::string line;
  std::getline(in, line);  // the column names
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, frame, index, palette;
    if (fields >> name >> frame >> index >> palette) {
      expected[name].emplace_back(index, palette);
    }
  }
  return expected;
}

TEST(SeekingSamples, EveryMoveShowsTheFrameTheCountersName) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const Expected expected = ReadExpected(samples);
  for (const char* name : {"2422.flc", "a.fli"}) {
    SCOPED_TRACE(name);
    const auto frames = expected.find(name);
    ASSERT_NE(frames, expected.end()) << "no digests in expected.tsv";
    TZoetra z(nullptr);
    z.FileName = samples + "/real/" + name;
    z.Open();
    ASSERT_EQ(z.GetStatus(), ZoetraStatus::Loaded);
    const int f = z.GetFlicFrames();
    // One digest per frame plus one for the ring frame. This also keeps the index k - 1 in check
    // within the list.
    ASSERT_EQ(static_cast<int>(frames->second.size()), f + 1);

    int moves = 0;
    // An ASSERT in here leaves just this lambda, not the test: the bounds on k protect the lookups
    // below, and the moves after a failure still run.
    const auto check = [&](const char* what) {
      ++moves;
      const std::int32_t k = z.GetCurrentFrame();
      ASSERT_GE(k, 1);
      ASSERT_LE(k, f);
      const std::vector<std::uint8_t> plane = zoetra::tools::IndexPlane(z);
      const std::vector<std::uint8_t> colours = zoetra::tools::PaletteBytes(z);
      EXPECT_EQ(zoetra::tools::Md5Hex(plane.data(), plane.size()),
                frames->second[k - 1].first)
          << what << " (move " << moves << ") at frame " << k;
      EXPECT_EQ(zoetra::tools::Md5Hex(colours.data(), colours.size()),
                frames->second[k - 1].second)
          << what << " (move " << moves << ") at frame " << k;
    };
    check("Open");
    // The first f steps go round to frame 1 of loop 2 and three more reach frame 4, so both moves
    // back start inside the second loop.
    for (int i = 0; i < f + 3; ++i) {
      z.Step();
      check("Step");
    }
    ASSERT_EQ(z.GetCurrentLoop(), 2);
    z.Back();
    check("Back");
    z.Back();
    check("Back");
    z.SetCurrentFrame(f - 1);
    check("SetCurrentFrame forward");
    z.SetCurrentFrame(2);
    check("SetCurrentFrame back");
    // Ends on the last frame, so that the next Step has to go through the ring frame to reach
    // frame 1.
    z.Next();
    check("Next");
    z.Step();
    check("Step through the ring");
    // The control is at frame 1 here; with the loop set to 3, Back must cross into loop 2 and show
    // its last frame.
    z.SetCurrentLoop(3);
    z.Back();
    check("Back over the start of a loop");
    EXPECT_EQ(z.GetCurrentFrame(), f);
    EXPECT_EQ(z.GetCurrentLoop(), 2);
    z.Previous();
    check("Previous");
    z.Back();
    check("Back at frame 1 of loop 1");
    EXPECT_EQ(z.ErrorCode, ZoetraError::None);
  }
}

// A file that claims far more frames than its records hold: after the first
// rounds its frames are put back rather than decoded, and moves pass whole
// rounds. Every move and every frame of play shows what a decoder that
// decodes every frame shows after as many frames.
class ClaimedFrames : public ::testing::Test {
 protected:
  static constexpr int kClaimed = 60000;
  static zoetra::flic::Bytes File() {
    zoetra::flic::FlicWriter writer(23, 9);
    const std::vector<zoetra::flic::Rgb> palette(256, {9, 80, 200});
    // The palette comes with the first frame alone; the later ones rely on it staying in force.
    for (int k = 0; k < 5; ++k)
      writer.AddImageFrame(testsupport::Pattern(23, 9, k), k == 0 ? &palette : nullptr);
    writer.AddRingFrame();
    return writer.Frames(kClaimed).Build();
  }

  // The plain decode, `frames` frames on.
  void Decode(std::int64_t frames) {
    // The decoder and the picture keep their state between calls, so `frames` counts on from
    // wherever the last call stopped.
    for (std::int64_t i = 0; i < frames; ++i) decoder.DecodeFrame(picture.View());
  }
  void ExpectShows(const TZoetra& z, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(zoetra::tools::IndexPlane(z), zoetra::tools::IndexPlane(picture));
    EXPECT_EQ(zoetra::tools::PaletteBytes(z), zoetra::tools::PaletteBytes(decoder.GetPalette()));
  }

  Host host;
  // Members are built in this order, and the decoder reads through a pointer into `bytes`, so
  // `bytes` has to come before it and stay unchanged. The picture needs the same 23 x 9 size as
  // the file.
  zoetra::flic::Bytes bytes = File();
  testsupport::TempFile file{bytes};
  zoetra::flic::FlicDecoder decoder{bytes.data(), static_cast<std::int64_t>(bytes.size())};
  zoetra::flic::Image picture{23, 9};
};

TEST_F(ClaimedFrames, MovesShowTheFramesADecodeOfEveryFrameShows) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  ASSERT_EQ(z.GetFlicFrames(), kClaimed);
  // Open already shows frame 1, so the reference decodes one frame to stand level with the
  // control.
  Decode(1);
  ExpectShows(z, "Open");
  struct Move {
    const char* name;
    void (*op)(TZoetra&);
    // The reference can only go forward, so a move back is counted as the rest of the round. From
    // frame 59990 to frame 3 that is 10 frames to the end, 1 through the ring to frame 1 and 2
    // more: 13. One frame back, from 3 to 2, takes 59999.
    std::int64_t decodes;  // frames rendered on the way, round the ring
  };
  const Move moves[] = {
      {"SetCurrentFrame far ahead", [](TZoetra& z) { z.SetCurrentFrame(kClaimed - 10); },
       kClaimed - 11},
      {"SetCurrentFrame back", [](TZoetra& z) { z.SetCurrentFrame(3); }, 13},
      {"Back", [](TZoetra& z) { z.Back(); }, kClaimed - 1},
      {"Previous", [](TZoetra& z) { z.Previous(); }, kClaimed - 1},
      {"Next", [](TZoetra& z) { z.Next(); }, kClaimed - 1},
      {"Step through the end", [](TZoetra& z) { z.Step(); }, 1},
      {"Step", [](TZoetra& z) { z.Step(); }, 1},
  };
  // One control and one reference run through the whole table. Each count depends on the frame
  // where the row before ended, so rows cannot be moved, added or dropped without working out the
  // counts again.
  for (const Move& m : moves) {
    m.op(z);
    Decode(m.decodes);
    ExpectShows(z, m.name);
  }
  EXPECT_EQ(z.ErrorCode, ZoetraError::None);
}

TEST_F(ClaimedFrames, PlayShowsEveryFrameAsDecoded) {
  Player p(host, file.path());
  TZoetra& z = *p.control;
  Decode(1);
  int frames = 0, wrong = 0;
  // Takes each paint as exactly one frame further. A missing or doubled paint would leave the
  // reference out of step from there on. Mismatches are counted here and judged once after play.
  z.OnPaint = [&](platform::TObject*) {
    Decode(1);
    ++frames;
    if (zoetra::tools::IndexPlane(z) != zoetra::tools::IndexPlane(picture) ||
        zoetra::tools::PaletteBytes(z) != zoetra::tools::PaletteBytes(decoder.GetPalette()))
      ++wrong;
  };
  z.SetSpeed(0);
  // Play has to end within the first loop: past the ring the frame counter starts again at 1, and
  // the number of paints would no longer be the current frame less one.
  z.SetPlayFrames(3000);
  ASSERT_TRUE(p.PlayToEnd());
  EXPECT_EQ(frames, z.GetCurrentFrame() - 1) << "every frame from frame 1 on";
  // Guards against a play that stops early: zero mismatches say little unless the few stored
  // frames have been gone through many times.
  EXPECT_GT(frames, 2000);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
