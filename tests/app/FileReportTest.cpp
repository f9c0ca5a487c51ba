// The file walk behind `zoetra info`: what it lists, what it calls damage
// and what only a note, on fixtures and on the sample files.
#include "flic/Check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

using zoetra::flic::Bytes;
using zoetra::flic::Chunk;
using zoetra::flic::FlicWriter;
using zoetra::flic::Frame;
using zoetra::flic::Image;
using zoetra::flic::Rgb;

namespace {

// Builds small FLIC files in memory and checks the report that CheckFlicFile makes of their bytes:
// a list of frame records, lines of damage, lines of notes, or a refusal as no FLIC file.
// GoodWriter gives the sound base, and the tests change a header field, cut bytes or place a
// crafted record with WithSecondFrame. They then look for a telling part of the expected line in
// the report. Two tests also play the same bytes through TZoetra, which ties the walk to what the
// control does. The last two walk the sample files and end early through MissingSamples where
// there is no sample folder.
constexpr int kWidth = 10;
constexpr int kHeight = 6;

Image Picture(int seed) { return testsupport::Pattern(kWidth, kHeight, seed); }

// Built on the first call and kept for the whole run, so the pointer handed to AddImageFrame stays
// valid. The three channels differ, which lets a swapped or shifted entry show: entry 200 is {200,
// 100, 55}.
const std::vector<Rgb>& Palette() {
  static const std::vector<Rgb> palette = [] {
    std::vector<Rgb> p(256);
    for (int i = 0; i < 256; ++i) {
      p[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2),
              static_cast<std::uint8_t>(255 - i)};
    }
    return p;
  }();
  return palette;
}

// Three pictures and the ring frame.
FlicWriter GoodWriter(bool fli = false) {
  FlicWriter writer(kWidth, kHeight, fli);
  // Only the first picture brings the palette, so record 1 holds a colour chunk before its
  // BYTE_RUN, while the ring record is a lone delta.
  for (int k = 1; k <= 3; ++k) writer.AddImageFrame(Picture(k), k == 1 ? &Palette() : nullptr);
  writer.AddRingFrame();
  return writer;
}

// Callers pass temporaries and read the report after these are gone, so the tests count on a
// report that keeps nothing pointing into the bytes.
zoetra::flic::FlicReport Report(const Bytes& bytes) {
  return zoetra::flic::CheckFlicFile(bytes.data(), bytes.size());
}

// Matches a part of a line, so a case can leave out offsets and sizes that would change with the
// writer's output. One hit among several lines is enough.
bool HasLine(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

// Serves the failure messages only, to show what the report did say when an expected line is not
// in it.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// Keeps the chunks in file order, so comparing the whole list catches a missing, an extra and a
// swapped chunk alike.
std::vector<std::string> ChunkNames(const zoetra::flic::FrameRecord& frame) {
  std::vector<std::string> names;
  for (const zoetra::flic::ChunkRecord& chunk : frame.chunks)
    names.push_back(zoetra::flic::ChunkTypeName(chunk.type));
  return names;
}


TEST(FileReport, ListsTheFrameRecordsOfAGoodFileInFileOrder) {
  for (const bool fli : {false, true}) {
    SCOPED_TRACE(fli ? "FLI layout" : "FLC layout");
    const FlicWriter writer = GoodWriter(fli);
    const zoetra::flic::FlicReport report = Report(writer.Build());
    EXPECT_TRUE(report.isFlic);
    EXPECT_FALSE(report.Damaged()) << Joined(report.damage);
    EXPECT_TRUE(report.notes.empty()) << Joined(report.notes);
    // The header's count leaves the ring frame out: 3 frames here, but 4 records in the walk
    // below.
    EXPECT_EQ(report.frames, 3);
    // An ASSERT, as records 0 and 3 are indexed further down.
    ASSERT_EQ(report.records.size(), 4u);
    for (std::size_t i = 0; i < report.records.size(); ++i) {
      EXPECT_EQ(report.records[i].number, static_cast<int>(i) + 1);
      EXPECT_EQ(report.records[i].offset, writer.FrameOffset(i));
    }
    const std::vector<std::string> first = {fli ? "COLOR_64" : "COLOR_256", "BYTE_RUN"};
    EXPECT_EQ(ChunkNames(report.records[0]), first);
    const std::vector<std::string> delta = {fli ? "DELTA_FLI" : "DELTA_FLC"};
    EXPECT_EQ(ChunkNames(report.records[3]), delta);
    // The FLI layout stores no offsets: frame 1 follows the header.
    EXPECT_EQ(report.frame1Offset, fli ? 0 : 128);
    // This is the place frame 1 was found at, not the field as stored, so it is 128 in both
    // layouts even where the stored offset is 0.
    EXPECT_EQ(report.firstFrameAt, 128);
    EXPECT_EQ(report.secondFrameAt, writer.FrameOffset(1));
  }
}

TEST(FileReport, FrameOffsetsAndSpeedAreTheOnesTheControlPlaysBy) {
  struct Case {
    bool fli;
    std::uint32_t speed;
    std::uint16_t ms;
  };
  // An FLI speed of 5 gives 5 x 1000 / 70 = 71.4, so 71 ms, and 7 gives exactly 100. An FLC speed
  // is in ms already; 0x10028 is 65576, and its low 16 bits, 0x28, are 40.
  const Case cases[] = {
      {true, 5, 71},      // 1/70 s, rounded to the nearest ms
      {true, 7, 100},
      {true, 0, 0},
      {false, 40, 40},
      {false, 0x10028, 40},  // only the low 16 bits count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speed) + (c.fli ? " FLI" : " FLC"));
    FlicWriter writer = GoodWriter(c.fli);
    writer.Speed(c.speed);
    const Bytes bytes = writer.Build();
    const zoetra::flic::FlicReport report = Report(bytes);
    EXPECT_EQ(report.playSpeedMs, c.ms);

    // The control opens by file name, so the same bytes go to disk. Declared before the player,
    // the file is destroyed after it.
    testsupport::TempFile file(bytes, c.fli ? ".fli" : ".flc");
    TZoetra player(nullptr);
    player.FileName = file.path();
    player.Open();
    ASSERT_TRUE(player.GetOpened());
    EXPECT_EQ(player.GetSpeed(), report.playSpeedMs);
    EXPECT_EQ(player.GetFirstFrameOffset(), report.firstFrameAt);
    EXPECT_EQ(player.GetSecondFrameOffset(), report.secondFrameAt);
  }
}

// Works on its own copy and drops bytes from the end. The count must not pass the size: the
// unsigned subtraction would wrap and ask for an enormous vector.
Bytes Cut(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// A good first frame followed by one frame made of the given chunks and the
// ring frame's place taken by nothing: frames = 2 records = 2, no ring.
Bytes WithSecondFrame(Frame second) {
  FlicWriter writer(kWidth, kHeight);
  writer.AddImageFrame(Picture(1), &Palette());
  // Frame 1 is sound, so a damage line that names frame 2 can only come from the record given
  // here.
  writer.AddFrame(std::move(second));
  writer.Frames(1);  // frame 2 stands where the ring frame goes
  return writer.Build();
}

TEST(FileReport, NamesTheDamageOfBrokenFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* damage;
  };
  std::vector<Rgb> ten(10);
  // The overrides change only what a size or count field claims. The chunk claims 2 bytes where
  // its header alone takes 6, the frame 8 where its header takes 16, and the last frame claims 3
  // chunks but holds one, so the walk fails at chunk 2.
  Chunk tinyChunk = Chunk::Black();
  tinyChunk.sizeOverride = 2;
  Frame shortFrame{{Chunk::Black()}};
  shortFrame.sizeOverride = 8;
  Frame extraChunks{{Chunk::Black()}};
  extraChunks.chunkCountOverride = 3;
  // Lines 5 to 7 of a 6-line picture, each without packets.
  const Bytes deltaFli = {5, 0, 3, 0, 0, 0, 0};
  const Bytes deltaFlc = {1, 0, 0xF6, 0xFF, 0, 0};  // skip 10 lines, no packets

  // The counts are picked to pass a limit by a little. Ten colours from entry 250 reach 259; a run
  // of 12 pixels overshoots a line of 10; a copy of 5 bytes stands for a picture of 60. Five
  // frames are claimed where three and the ring make 4 records, and 5 bytes after the ring are too
  // few for a 16-byte frame header. The cut file stands twice because one cut must give two lines,
  // one for the data that runs out and one for the header's size field.
  const Case cases[] = {
      {"cut short", Cut(GoodWriter().Build(), 4), "runs past the end of the file"},
      {"cut short", Cut(GoodWriter().Build(), 4), "header: size field says"},
      {"frame 1 outside", GoodWriter().FirstFrameOffset(1 << 20).Build(),
       "frame 1 header lies outside the file"},
      {"frame 1 inside the header", GoodWriter().FirstFrameOffset(64).Build(),
       "lies inside the 128-byte header"},
      {"frame smaller than its header", WithSecondFrame(shortFrame),
       "frame 2: size field says 8 bytes, less than its 16-byte header"},
      {"chunk smaller than its header", WithSecondFrame(Frame{{tinyChunk}}),
       "frame 2: chunk 1: size field says 2 bytes, less than its 6-byte header"},
      {"more chunks than the frame holds", WithSecondFrame(extraChunks),
       "frame 2: chunk 2 lies outside its frame"},
      {"unknown chunk type", WithSecondFrame(Frame{{Chunk::Raw(5, {})}}),
       "frame 2: chunk 1 has the unknown type 5"},
      {"delta in frame 1",
       FlicWriter(kWidth, kHeight)
           .AddFrame(std::vector<Chunk>{Chunk::DeltaFlcFrom(Picture(1), Picture(2))})
           .Build(),
       "frame 1: chunk 1 is a DELTA_FLC, which a first frame cannot hold"},
      {"palette past 255", WithSecondFrame(Frame{{Chunk::Color256({{250, ten}})}}),
       "palette packets name entries past 255"},
      {"byte run past the edge", WithSecondFrame(Frame{{Chunk::Raw(15, {0, 12, 7})}}),
       "line 0: a run passes the right edge"},
      {"delta lines past the bottom", WithSecondFrame(Frame{{Chunk::Raw(12, deltaFli)}}),
       "lines 5 to 7 pass the bottom of the 6-line picture"},
      {"delta line skip past the bottom", WithSecondFrame(Frame{{Chunk::Raw(7, deltaFlc)}}),
       "line 10 lies below the 6-line picture"},
      {"copy shorter than the picture",
       WithSecondFrame(Frame{{Chunk::Raw(16, Bytes(5, 1)), Chunk::Black()}}),
       "chunk 1 (FLI_COPY) holds fewer bytes than its counts need"},
      {"no ring frame",
       FlicWriter(kWidth, kHeight)
           .AddImageFrame(Picture(1), &Palette())
           .AddImageFrame(Picture(2))
           .AddImageFrame(Picture(3))
           .Build(),
       "the file has no ring frame"},
      {"frame count", GoodWriter().Frames(5).Build(),
       "header says 5 frames, the file holds 4 frame records"},
      {"second frame offset", GoodWriter().SecondFrameOffset(GoodWriter().FrameOffset(2)).Build(),
       "header: frame 2 offset is"},
      {"bytes after the ring frame", GoodWriter().AppendRaw({1, 2, 3, 4, 5}).Build(),
       "frame 5 header lies outside the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const zoetra::flic::FlicReport report = Report(c.bytes);
    EXPECT_TRUE(report.isFlic) << report.notFlic;
    // A fault may bring further damage lines with it, so the test asks for the expected one and
    // does not count them.
    EXPECT_TRUE(HasLine(report.damage, c.damage)) << Joined(report.damage);
    // The lines `info` prints carry the same words.
    EXPECT_TRUE(HasLine(zoetra::flic::FormatFlicReport(report), std::string("damage: ")));
  }
}

TEST(FileReport, InconsistenciesThatPlayDoesNotFeelAreNotesOnly) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* note;
  };
  // Needed for its length alone, from which two of the cases work out their size field.
  const Bytes good = GoodWriter().Build();
  Frame oddType{{Chunk::Black()}};
  oddType.type = 0x1234;  // a record no reader knows: passed over
  FlicWriter odd(kWidth, kHeight);
  odd.AddImageFrame(Picture(1), &Palette()).AddFrame(oddType).Frames(1);

  // The size field decides how appended bytes are judged. Set back to the good length, it puts the
  // 10 extra bytes outside the animation, which is a note; the damage test appends 5 bytes without
  // setting the size and gets damage. A size one byte too large is also let pass, where a file cut
  // by 4 bytes is not.
  const Case cases[] = {
      {"size one byte above the file",
       GoodWriter().Size(static_cast<std::uint32_t>(good.size() + 1)).Build(),
       "header: size field says"},
      {"bytes after the size",
       GoodWriter().AppendRaw(Bytes(10, 0)).Size(static_cast<std::uint32_t>(good.size())).Build(),
       "the last 10 bytes are never read"},
      {"depth", GoodWriter().Depth(32).Build(), "depth 32"},
      {"record type", odd.Build(), "a record of type 0x1234 at offset"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const zoetra::flic::FlicReport report = Report(c.bytes);
    // Both halves matter: the oddity must not count as damage, and it must still be mentioned.
    EXPECT_FALSE(report.Damaged()) << Joined(report.damage);
    EXPECT_TRUE(HasLine(report.notes, c.note)) << Joined(report.notes);
  }
}

TEST(FileReport, TellsWhatIsNoFlicFileAtAll) {
  struct Case {
    const char* name;
    Bytes bytes;
    const char* says;
  };
  // The 300-byte files are longer than the 128-byte header, so it is the magic and not the length
  // that refuses them. The last two have a valid magic and fail on a zero width or height.
  const Case cases[] = {
      {"empty", {}, "too short for the 128-byte header"},
      {"zeros", Bytes(300, 0), "magic 0x0000 is neither"},
      {"text", Bytes(300, 0x41), "magic 0x4141 is neither"},
      // An unknown magic is refused even where frame 1 would draw.
      {"unknown magic", GoodWriter().Magic(0x1234).Build(), "magic 0x1234 is neither"},
      {"no width", FlicWriter(0, kHeight).AddImageFrame(Picture(1), &Palette()).Build(),
       "its header holds no picture: 0 x 6"},
      {"no height", FlicWriter(kWidth, 0).AddFrame({Chunk::Black()}).Build(),
       "its header holds no picture: 10 x 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const zoetra::flic::FlicReport report = Report(c.bytes);
    EXPECT_FALSE(report.isFlic);
    EXPECT_NE(report.notFlic.find("not a FLIC file ("), std::string::npos) << report.notFlic;
    EXPECT_NE(report.notFlic.find(c.says), std::string::npos) << report.notFlic;
    EXPECT_TRUE(report.records.empty()) << "nothing past the header is walked";
  }
}

TEST(FileReport, FormatsOneLineAFrameRecordAndMarksTheRing) {
  const zoetra::flic::FlicReport report = Report(GoodWriter().Build());
  const std::vector<std::string> lines = zoetra::flic::FormatFlicReport(report);
  int frameLines = 0;
  // Adds 1 for a line that begins with "frame " and 0 otherwise. The blank after the word keeps
  // the header's "frames:" line out of the count.
  for (const std::string& line : lines) frameLines += line.rfind("frame ", 0) == 0;
  EXPECT_EQ(frameLines, 4);
  EXPECT_TRUE(HasLine(lines, "frame 1: offset 128, size "));
  EXPECT_TRUE(HasLine(lines, "frame 4 (ring): offset "));
  EXPECT_TRUE(HasLine(lines, "magic: 0xAF12 (FLC)"));
  EXPECT_EQ(lines.back(), "no damage found");
}

// The header's 32-bit fields read as the unsigned values they hold, alike.
TEST(FileReport, PrintsTheHeadersFieldsUnsigned) {
  FlicWriter w = GoodWriter();
  // -1 has the same 32 bits as 4294967295, which is how the offset must be printed. The speed
  // prints whole too, but the delay takes its low 16 bits, 65535.
  w.Speed(0xFFFFFFFFu).Size(0xFFFFFFFFu).SecondFrameOffset(-1);
  const std::vector<std::string> lines = zoetra::flic::FormatFlicReport(Report(w.Build()));
  EXPECT_TRUE(HasLine(lines, "size: 4294967295 bytes")) << Joined(lines);
  EXPECT_TRUE(HasLine(lines, "speed: 4294967295, 65535 ms a frame")) << Joined(lines);
  EXPECT_TRUE(HasLine(lines, "oframe2: 4294967295")) << Joined(lines);
}

// Random damage to a good file: the walk stays inside the bytes, and
// whatever makes the control report an error is damage to the walk too.
TEST(FileReport, StaysInsideAnyBytesAndSeesWhatTheControlSees) {
  // A fixed seed gives the same damage on each run, so the round number in a failure message is
  // enough to find the case again.
  std::mt19937 random(20240611);
  const Bytes good = GoodWriter().Build();
  int errors = 0;
  for (int round = 0; round < 300; ++round) {
    Bytes bytes = good;
    const int flips = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < flips; ++i) {
      // Starts at byte 6 to spare the size field and the magic; with a broken magic the file would
      // be refused before any frame was walked.
      bytes[6 + random() % (bytes.size() - 6)] = static_cast<std::uint8_t>(random());
    }
    // The remainder runs from 0 to size - 128, so the new length lies between the bare 128-byte
    // header and the whole file.
    bytes.resize(128 + random() % (bytes.size() - 127));
    const zoetra::flic::FlicReport report = Report(bytes);
    // Each frame record needs a 16-byte header, so more records than this would mean that the walk
    // left the bytes or went round in circles. A file of 400 bytes may give 26 at most.
    EXPECT_LE(report.records.size(), bytes.size() / 16 + 1);
    EXPECT_FALSE(zoetra::flic::FormatFlicReport(report).empty());

    // The header's sizes stay as written, so the control's surface does.
    if (report.width != kWidth || report.height != kHeight) continue;
    testsupport::TempFile file(bytes);
    TZoetra player(nullptr);
    player.FileName = file.path();
    player.Open();
    // Renders once more than the header's frame count, 4 times for 3 frames, to get past the last
    // one. A damaged count can be very large, hence the limit of 64.
    for (int i = 0; i <= report.frames && i < 64; ++i) player.RenderNextFrame();
    // The check goes one way: the walk may find damage that the control plays over without an
    // error, but not the reverse.
    if (player.ErrorCode == ZoetraError::None) continue;
    ++errors;
    EXPECT_TRUE(report.Damaged()) << "round " << round << ": the control reports error "
                                  << player.ErrorCode << ", the walk finds no damage";
  }
  EXPECT_GT(errors, 0);  // the damage was of the kind the control notices
}

TEST(FileReport, SamplesAreGoodAndMalformedOnesDamaged) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  for (const char* folder : {"real", "generated"}) {
    for (const auto& entry : std::filesystem::directory_iterator(samples + "/" + folder)) {
      SCOPED_TRACE(entry.path().string());
      const zoetra::flic::FlicReport report = Report(testsupport::ReadFileBytes(entry.path()));
      EXPECT_TRUE(report.isFlic);
      EXPECT_FALSE(report.Damaged()) << Joined(report.damage);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(samples + "/malformed")) {
    SCOPED_TRACE(entry.path().string());
    const zoetra::flic::FlicReport report = Report(testsupport::ReadFileBytes(entry.path()));
    // Damaged is not the same as refused: these files must still be taken for FLIC files.
    EXPECT_TRUE(report.isFlic) << report.notFlic;
    EXPECT_TRUE(report.Damaged());
  }
}

TEST(FileReport, SampleFramesAreTheOnesTheFileHolds) {
  const std::string samples = testsupport::SamplesDir();
  if (samples.empty()) return testsupport::MissingSamples();
  const zoetra::flic::FlicReport report = Report(testsupport::ReadFileBytes(samples + "/real/2422.flc"));
  ASSERT_EQ(report.records.size(), 28u);
  const std::vector<std::string> first = {"PSTAMP", "COLOR_256", "BYTE_RUN"};
  EXPECT_EQ(ChunkNames(report.records[0]), first);
  // Frame 1 does not follow the 128-byte header here, so the walk has to go by the stored offset.
  EXPECT_EQ(report.records[0].offset, 2906);
  EXPECT_EQ(report.records[1].offset, 6508);
  // The ring record must end exactly where the file does, with no bytes left over and none
  // missing.
  EXPECT_EQ(report.records.back().offset + report.records.back().size, report.fileLength);
}

}  // namespace
