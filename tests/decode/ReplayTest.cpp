// FlicReplay against a plain decode: frame after frame, the picture (row
// padding included), the colours, what each frame did and where the walk
// stands are those of a decoder that decodes every frame, over files whose
// frames repeat in different ways (a ring frame, none, colours set part by
// part, BLACK, damage, a picture larger than its chunks draw) and over the
// samples; what it passes and what a rewind or a budget do to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "flic/Format.h"
#include "flic/Replay.h"
#include "tests/decode/DecodeSupport.h"
#include "tests/support/VariantFixtures.h"

namespace decodetest {
namespace {

using zoetra::flic::Chunk;
using zoetra::flic::CountFlicFrameRecords;
using zoetra::flic::FlicFrameInfo;
using zoetra::flic::FlicFramesHeld;
using zoetra::flic::FlicReplay;
using zoetra::flic::PalettePacket;
using zoetra::flic::RgbImage;

// One decode of a file: plain, or through a replay.
struct Decoding {
  explicit Decoding(const Bytes& file, std::size_t budget = FlicReplay::kDefaultBudget)
      : held(file),
        picture(held.decoder.Width(), held.decoder.Height(), Rows::BottomUp, 0),
        replay(budget) {}
  const FlicFrameInfo& Plain() { return held.decoder.DecodeFrame(picture.View()); }
  const FlicFrameInfo& Replayed() { return replay.DecodeFrame(held.decoder, picture.View()); }

  HeldFile held;
  Surface picture;
  FlicReplay replay;
};

void ExpectSame(const Decoding& plain, const Decoding& replayed, std::int64_t frame) {
  SCOPED_TRACE("frame " + std::to_string(frame));
  const FlicFrameInfo& a = plain.held.decoder.Frame();
  const FlicFrameInfo& b = replayed.held.decoder.Frame();
  EXPECT_EQ(a.offset, b.offset);
  EXPECT_EQ(a.lines, b.lines);
  EXPECT_EQ(a.paletteChanged, b.paletteChanged);
  EXPECT_EQ(a.wraps, b.wraps);
  EXPECT_EQ(a.ring, b.ring);
  EXPECT_EQ(a.issue, b.issue);
  EXPECT_EQ(a.damaged, b.damaged);
  EXPECT_EQ(plain.held.decoder.LastIssue(), replayed.held.decoder.LastIssue());
  EXPECT_TRUE(plain.held.decoder.GetPalette() == replayed.held.decoder.GetPalette());
  EXPECT_TRUE(plain.picture.SameMemory(replayed.picture));
}

// Frame 1 a step at a time, as the control decodes it; then `frames` more
// frames both ways. Stops at the first frame that differs.
void ExpectReplayMatches(Decoding& plain, Decoding& replayed, std::int64_t frames) {
  for (std::int64_t frame = 1; frame <= frames; ++frame) {
    plain.Plain();
    if (frame == 1)
      replayed.held.decoder.DecodeFrame(replayed.picture.View());
    else
      replayed.Replayed();
    ExpectSame(plain, replayed, frame);
    if (::testing::Test::HasFailure()) return;
  }
}

std::vector<Rgb> Colours(int first, int count, int salt) {
  std::vector<Rgb> colours;
  for (int i = 0; i < count; ++i)
    colours.push_back({static_cast<std::uint8_t>(first + i + salt),
                       static_cast<std::uint8_t>(3 * i + salt), static_cast<std::uint8_t>(salt)});
  return colours;
}

// Records of pictures, each frame setting colours 0-3 its own way and some
// others of its own; no ring frame, so the second round draws on another
// picture than the first.
Bytes NoRingPartColours() {
  FlicWriter w(21, 9);
  Image before(21, 9);
  for (int k = 0; k < 5; ++k) {
    const Image after = Pattern(21, 9, k);
    std::vector<Chunk> chunks = {
        Chunk::Color256({{0, Colours(0, 4, k)}, {2 + 10 * k, Colours(10 * k, 2, k)}})};
    chunks.push_back(k == 0 ? Chunk::ByteRunFrom(after) : Chunk::DeltaFlcFrom(before, after));
    w.AddFrame(chunks);
    before = after;
  }
  return w.Frames(300).Build();
}

// BLACK in the middle, a frame that changes nothing and a damaged chunk.
Bytes BlackEmptyAndDamage() {
  FlicWriter w(16, 12);
  const std::vector<Rgb> palette = TestPalette();
  const Image one = Pattern(16, 12, 1), two = Pattern(16, 12, 2);
  w.AddImageFrame(one, &palette);
  w.AddFrame({Chunk::Black()});
  w.AddFrame({Chunk::DeltaFlcFrom(Image(16, 12), two)});
  w.AddFrame(std::vector<Chunk>{});
  Chunk cut = Chunk::DeltaFlcFrom(two, one);
  cut.sizeOverride = static_cast<std::int64_t>(cut.data.size()) + 40;  // runs past its frame
  w.AddFrame({cut, Chunk::Raw(0x99, {1, 2, 3})});
  return w.Frames(500).Build();
}

// The header's picture made larger than its chunks draw: the data of
// 40 x 30 pictures read as lines of 200.
Bytes Widened() {
  Bytes bytes = Animation(40, 30, 6).Frames(700).Build();
  Poke16(bytes, 8, 200);
  Poke16(bytes, 10, 64);
  return bytes;
}

struct Case {
  const char* name;
  Bytes file;
  std::int64_t frames;
};

TEST(Replay, PutsBackEveryFrameAsADecodeMakesIt) {
  const std::vector<Case> cases = {
      {"ring frame", Animation(24, 16, 4).Frames(400).Build(), 400},
      {"odd width, two records", Animation(23, 7, 2).Frames(90).Build(), 90},
      {"no ring, colours part by part", NoRingPartColours(), 300},
      {"BLACK, empty frame, damage", BlackEmptyAndDamage(), 500},
      {"picture larger than its chunks", Widened(), 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decoding plain(c.file), replayed(c.file);
    ExpectReplayMatches(plain, replayed, c.frames);
    EXPECT_TRUE(replayed.replay.Replaying()) << "the frames repeat, so they are put back";
  }
}

// Hi-colour pictures are watched and put back as their bytes: each
// fixture of true colours, claiming far more frames than it holds, against
// a decoder that decodes every frame.
TEST(Replay, PutsBackHiColourFramesAsADecodeMakesThem) {
  int files = 0;
  for (const testsupport::VariantFixture& fixture : testsupport::VariantFixtures()) {
    if (!fixture.trueColour) continue;
    SCOPED_TRACE(fixture.name);
    Bytes file = fixture.bytes;
    Poke16(file, 6, 300);
    HeldFile plain(file), replayed(file);
    RgbImage plainPicture(plain.decoder.Width(), plain.decoder.Height());
    RgbImage replayedPicture = plainPicture;
    FlicReplay replay;
    for (int frame = 1; frame <= 300 && !::testing::Test::HasFailure(); ++frame) {
      SCOPED_TRACE("frame " + std::to_string(frame));
      const FlicFrameInfo& a = plain.decoder.DecodeFrame(plainPicture.View());
      const FlicFrameInfo& b = frame == 1
                                   ? replayed.decoder.DecodeFrame(replayedPicture.View())
                                   : replay.DecodeFrame(replayed.decoder, replayedPicture.View());
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.lines, b.lines);
      EXPECT_EQ(a.wraps, b.wraps);
      EXPECT_EQ(a.issue, b.issue);
      EXPECT_TRUE(plainPicture == replayedPicture);
    }
    EXPECT_TRUE(replay.Replaying()) << "the frames repeat, so they are put back";
    ++files;
  }
  EXPECT_GT(files, 0);
}

TEST(Replay, SamplesPutBackAsDecoded) {
  const std::string samples = SamplesDir();
  if (samples.empty()) return MissingSamples();
  int files = 0, replaying = 0;
  for (const char* folder : {"real", "generated", "malformed"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(samples + "/" + folder, ec)) {
      if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
      SCOPED_TRACE(entry.path().string());
      const Bytes file = ReadFileBytes(entry.path().string());
      Decoding plain(file), replayed(file);
      const FlicDecoder& d = plain.held.decoder;
      const std::int32_t held =
          FlicFramesHeld(d.Frames(), CountFlicFrameRecords(d.File(), d.FileSize(),
                                                           d.FirstFrameOffset()));
      // Four rounds: the repeat shows by the third wrap, the fourth is put
      // back; fewer of a picture of many million pixels.
      const std::int64_t pixels = std::max<std::int64_t>(std::int64_t{d.Width()} * d.Height(), 1);
      // Two pictures of 100 million pixels cost more than they show; the
      // conformance tests decode those.
      if (pixels > (std::int64_t{1} << 24)) continue;
      const std::int64_t frames = std::min<std::int64_t>(
          {4 * (held + 1) + 3, 2000, std::max<std::int64_t>((std::int64_t{1} << 27) / pixels, 3)});
      ExpectReplayMatches(plain, replayed, frames);
      ++files;
      if (replayed.replay.Replaying()) ++replaying;
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_GT(replaying, 0);
}

TEST(Replay, PassesWholeRoundsAndLeavesOneToDecode) {
  const Bytes file = Animation(24, 16, 4).Frames(60000).Build();
  Decoding plain(file), replayed(file);
  ExpectReplayMatches(plain, replayed, 30);
  ASSERT_TRUE(replayed.replay.Replaying());
  const std::int64_t period = replayed.replay.Period();
  ASSERT_GT(period, 0);
  EXPECT_EQ(replayed.replay.PassRounds(2 * period - 1), 0) << "fewer than two rounds";
  for (const std::int64_t ahead : {2 * period, 5 * period + 3, std::int64_t{50001}}) {
    SCOPED_TRACE("ahead " + std::to_string(ahead));
    const std::int64_t passed = replayed.replay.PassRounds(ahead);
    EXPECT_EQ(passed % period, 0);
    EXPECT_GE(ahead - passed, period);
    EXPECT_LT(ahead - passed, 2 * period);
    for (std::int64_t i = 0; i < ahead; ++i) plain.Plain();
    for (std::int64_t i = passed; i < ahead; ++i) replayed.Replayed();
    ExpectSame(plain, replayed, ahead);
  }
}

TEST(Replay, AfterARewindChecksBeforeItPutsBack) {
  // Colours set part by part: after a rewind, frame 1 starts from the
  // colours the last frame left, not from black.
  const Bytes file = NoRingPartColours();
  Decoding plain(file), replayed(file);
  ExpectReplayMatches(plain, replayed, 40);
  ASSERT_TRUE(replayed.replay.Replaying());
  for (int rewind = 0; rewind < 2; ++rewind) {
    plain.held.decoder.Rewind(plain.picture.View());
    replayed.held.decoder.Rewind(replayed.picture.View());
    if (rewind == 1) {
      // Colours no frame sets, other than those the frames were kept with.
      zoetra::flic::Palette colours{};
      const std::vector<Rgb> others = TestPalette(5);
      std::copy(others.begin(), others.end(), colours.begin());
      plain.held.decoder.SetPalette(colours);
      replayed.held.decoder.SetPalette(colours);
    }
    for (int frame = 1; frame <= 60; ++frame) {
      plain.Plain();
      replayed.Replayed();
      ExpectSame(plain, replayed, frame);
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST(Replay, ARoundOverTheBudgetIsDecodedEveryFrame) {
  const Bytes file = Animation(24, 16, 4).Frames(200).Build();
  Decoding plain(file), replayed(file, /*budget=*/64);
  ExpectReplayMatches(plain, replayed, 200);
  EXPECT_FALSE(replayed.replay.Replaying());
  EXPECT_EQ(replayed.replay.PassRounds(1000), 0);
}

TEST(Replay, APictureOverTheLargestWatchedIsDecodedEveryFrame) {
  // Frames that change one pixel each of a 200 x 100 picture: a round
  // keeps little, but watching copies the picture.
  FlicWriter w(200, 100);
  const std::vector<Rgb> palette = TestPalette();
  for (int k = 0; k < 4; ++k) {
    Image image(200, 100);
    image.at(10 * k, 5 * k) = static_cast<std::uint8_t>(k + 1);
    w.AddImageFrame(image, k == 0 ? &palette : nullptr);
  }
  const Bytes file = w.AddRingFrame().Frames(100).Build();
  for (const std::size_t largest : {std::size_t{20000 - 1}, std::size_t{20000}}) {
    SCOPED_TRACE("largest picture " + std::to_string(largest));
    Decoding plain(file), replayed(file);
    replayed.replay = FlicReplay(FlicReplay::kDefaultBudget, largest);
    ExpectReplayMatches(plain, replayed, 100);
    EXPECT_EQ(replayed.replay.Replaying(), largest >= 20000);
  }
}

TEST(Replay, ForgetsWhenThePictureChanges) {
  const Bytes file = Animation(24, 16, 4).Frames(200).Build();
  Decoding plain(file), replayed(file);
  ExpectReplayMatches(plain, replayed, 30);
  ASSERT_TRUE(replayed.replay.Replaying());
  // The same pixels through another view: nothing kept is trusted.
  Surface other(24, 16, Rows::BottomUp, 0);
  replayed.replay.DecodeFrame(replayed.held.decoder, other.View());
  EXPECT_FALSE(replayed.replay.Replaying());
}

}  // namespace
}  // namespace decodetest
