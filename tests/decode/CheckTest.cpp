// The checking pass's damage lines and the frame records they are about
// (FlicReport::damageFrames): a line about a frame record names it first
// ("frame N ..."), and is about record N; a line about the header or the
// file as a whole is about record 0.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "flic/Check.h"
#include "tests/decode/DecodeSupport.h"

namespace decodetest {
namespace {

using zoetra::flic::Chunk;
using zoetra::flic::CheckFlicFile;
using zoetra::flic::FlicReport;
using zoetra::flic::Frame;

FlicReport Check(const Bytes& bytes) {
  const HeldBytes held(bytes);
  return CheckFlicFile(held.data(), static_cast<std::size_t>(held.size()));
}

// The record a line's words name: N of "frame N:" or "frame N ", or 0.
int FrameNamed(const std::string& line) {
  if (line.rfind("frame ", 0) != 0) return 0;
  std::size_t end = 6;
  while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]))) ++end;
  if (end == 6 || end == line.size() || (line[end] != ':' && line[end] != ' ')) return 0;
  return std::stoi(line.substr(6, end - 6));
}

// What holds for every report: one record a damage line, the one its words
// name, in file order, and one that the walk met.
void ExpectDamageNamesItsRecord(const FlicReport& report) {
  ASSERT_EQ(report.damageFrames.size(), report.damage.size());
  int last = 0;
  for (std::size_t i = 0; i < report.damage.size(); ++i) {
    const std::string& line = report.damage[i];
    const int frame = report.damageFrames[i];
    SCOPED_TRACE(line);
    EXPECT_EQ(frame, FrameNamed(line));
    if (frame == 0) continue;
    EXPECT_GE(frame, last) << "frame records in file order";
    last = frame;
    // A record the walk read, or the one after them whose header it could not.
    ASSERT_LE(static_cast<std::size_t>(frame), report.records.size() + 1);
    if (static_cast<std::size_t>(frame) <= report.records.size()) {
      EXPECT_EQ(report.records[static_cast<std::size_t>(frame - 1)].number, frame);
    }
  }
}

// Frames 1, 2 and 3 and the ring frame, all sound.
FlicWriter Good() { return Animation(8, 4, 3); }

Bytes WithFrame(int at, Frame frame) {
  FlicWriter w(8, 4);
  const std::vector<Rgb> palette = TestPalette();
  for (int k = 1; k <= 4; ++k) {
    if (k == at) {
      w.AddFrame(frame);
    } else {
      w.AddFrame({k == 1 ? Chunk::Color256({{0, palette}}) : Chunk::PStamp(), Chunk::Black()});
    }
  }
  w.Frames(3);
  return w.Build();
}

TEST(CheckDamageFrames, EachDamageLineIsAboutTheRecordItNames) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::vector<std::pair<std::string, int>> lines;  // words in a damage line, and its record
  };
  Chunk longBlack = Chunk::Black();
  longBlack.sizeOverride = 1 << 20;
  Chunk tinyChunk = Chunk::Black();
  tinyChunk.sizeOverride = 2;
  Frame shortFrame{{Chunk::Black()}};
  shortFrame.sizeOverride = 8;
  Frame extraChunks{{Chunk::Black()}};
  extraChunks.chunkCountOverride = 3;
  Bytes cut = Good().Build();
  cut.resize(cut.size() - 4);
  const Case cases[] = {
      {"a chunk past its frame", WithFrame(3, Frame{{longBlack}}),
       {{"chunk 1 (BLACK) runs past the end of its frame", 3}}},
      {"a frame smaller than its header", WithFrame(3, shortFrame),
       {{"frame 3: size field says 8 bytes", 3}}},
      {"a chunk smaller than its header", WithFrame(2, Frame{{tinyChunk}}),
       {{"frame 2: chunk 1: size field says 2 bytes", 2}}},
      {"more chunks than the frame holds", WithFrame(4, extraChunks),
       {{"frame 4: chunk 2 lies outside its frame", 4}}},
      {"an unknown chunk", WithFrame(2, Frame{{Chunk::Raw(5, {})}}),
       {{"frame 2: chunk 1 has the unknown type 5", 2}}},
      {"a delta in frame 1", WithFrame(1, Frame{{Chunk::DeltaFlcFrom(Image(8, 4), Pattern(8, 4))}}),
       {{"which a first frame cannot hold", 1}}},
      {"bytes after the ring frame", Good().AppendRaw({1, 2, 3, 4, 5}).Build(),
       {{"frame 5 header lies outside the file", 5}}},
      {"cut short", cut,
       {{"frame 4: chunk 1 (DELTA_FLC) runs past the end of the file", 4},
        {"header: size field says", 0}}},
      {"the frame count", Good().Frames(5).Build(), {{"header says 5 frames", 0}}},
      {"no ring frame", Good().Frames(4).Build(), {{"the file has no ring frame", 0}}},
      {"the second frame offset", Good().SecondFrameOffset(static_cast<std::int32_t>(Good().FrameOffset(2))).Build(),
       {{"header: frame 2 offset is", 0}}},
      {"frame 1 inside the header", Good().FirstFrameOffset(64).Build(),
       {{"lies inside the 128-byte header", 0}}},
      {"frame 1 outside the file", Good().FirstFrameOffset(1 << 20).Build(),
       {{"frame 1 header lies outside the file", 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FlicReport report = Check(c.bytes);
    ASSERT_TRUE(report.isFlic) << report.notFlic;
    ExpectDamageNamesItsRecord(report);
    for (const auto& [words, frame] : c.lines) {
      bool found = false;
      for (std::size_t i = 0; i < report.damage.size(); ++i) {
        if (report.damage[i].find(words) == std::string::npos) continue;
        found = true;
        EXPECT_EQ(report.damageFrames[i], frame) << report.damage[i];
      }
      EXPECT_TRUE(found) << "no damage line with \"" << words << "\"";
    }
  }
}

// Damage in several frames: one record a line, in order.
TEST(CheckDamageFrames, DamageInSeveralFramesNamesEach) {
  FlicWriter w(8, 4);
  Chunk tinyChunk = Chunk::Black();
  tinyChunk.sizeOverride = 3;
  w.AddFrame({Chunk::DeltaFliFrom(Image(8, 4), Pattern(8, 4))});
  w.AddFrame({Chunk::Raw(5, {}), Chunk::Raw(6, {})});
  w.AddFrame({tinyChunk});
  w.AddFrame({Chunk::Black()});
  w.Frames(2);
  const FlicReport report = Check(w.Build());
  ExpectDamageNamesItsRecord(report);
  EXPECT_EQ(report.damageFrames, (std::vector<int>{1, 2, 2, 3, 0})) << [&] {
    std::string all;
    for (const std::string& line : report.damage) all += "\n  " + line;
    return all;
  }();
}

TEST(CheckDamageFrames, ASoundFileHasNone) {
  const FlicReport report = Check(Good().Build());
  EXPECT_TRUE(report.damage.empty());
  EXPECT_TRUE(report.damageFrames.empty());
}

TEST(CheckDamageFrames, SamplesNameTheRecordsOfTheirDamage) {
  const std::string samples = SamplesDir();
  if (samples.empty()) return MissingSamples();
  int files = 0, damaged = 0;
  for (const char* folder : {"real", "generated", "malformed"}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(samples + "/" + folder, ec)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      const FlicReport report = Check(ReadFileBytes(entry.path().string()));
      ExpectDamageNamesItsRecord(report);
      ++files;
      if (report.Damaged()) ++damaged;
    }
  }
  EXPECT_GT(files, 0);
  EXPECT_GT(damaged, 0) << "the malformed samples are damaged";
}

}  // namespace
}  // namespace decodetest
