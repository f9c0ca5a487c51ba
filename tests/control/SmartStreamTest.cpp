// TSmartFileStream: the six typed reads, little-endian, each advancing the
// position by its width; bytes the file does not have read as 0; the file
// held open while the stream lives, and no longer.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "ControlFixtures.h"
#include "Zoetra/SmartFileStream.h"
#include "platform/system.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

namespace {

using Read = std::function<std::int64_t(TSmartFileStream&)>;

// Each read is wrapped to return a 64-bit signed value, so signed, unsigned and boolean results
// can share one table and be compared with plain expected numbers.
struct TypedRead {
  const char* name;
  // Bytes the position moves when the file holds them all; a read cut short by the end moves less.
  int width;
  Read read;
};

// The loops over past-the-end and empty-file reads walk this table, so a read added here joins
// them at once, while its value cases need rows of their own. The braces in the lambdas reject
// narrowing: a return type that might not fit std::int64_t would not compile.
const TypedRead kReads[] = {
    {"ReadBoolean", 1, [](TSmartFileStream& s) { return std::int64_t{s.ReadBoolean()}; }},
    {"ReadByte", 1, [](TSmartFileStream& s) { return std::int64_t{s.ReadByte()}; }},
    {"ReadShortInt", 1, [](TSmartFileStream& s) { return std::int64_t{s.ReadShortInt()}; }},
    {"ReadWord", 2, [](TSmartFileStream& s) { return std::int64_t{s.ReadWord()}; }},
    {"ReadSmallInt", 2, [](TSmartFileStream& s) { return std::int64_t{s.ReadSmallInt()}; }},
    {"ReadInteger", 4, [](TSmartFileStream& s) { return std::int64_t{s.ReadInteger()}; }},
};

// Throws on an unknown name, so a misspelt case fails its test instead of being skipped.
const TypedRead& Named(const std::string& name) {
  for (const TypedRead& r : kReads)
    if (name == r.name) return r;
  throw std::logic_error("no read " + name);
}

//                             0     1     2     3     4     5     6     7
const zoetra::flic::Bytes kData = {0x00, 0x01, 0xFF, 0x80, 0x34, 0x12, 0xFE, 0xFF,
                                 // 8  9     10    11    12    13    14    15    16
                                 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80, 0xAB};

TEST(SmartFileStream, TypedReadsAreLittleEndian) {
  testsupport::TempFile file(kData, ".bin");
  TSmartFileStream s(file.path(), platform::fmOpenRead);
  struct Case {
    const char* read;
    std::int64_t position;
    // The low byte comes first, at odd positions too: ReadWord at 3 takes 80 34 and gives 0x3480.
    // ReadSmallInt at 2 takes FF 80, which is 33023 unsigned, and less 65536 that is -32513.
    std::int64_t value;
  } cases[] = {
      {"ReadBoolean", 0, 0},       {"ReadBoolean", 1, 1},          {"ReadBoolean", 2, 1},
      {"ReadByte", 2, 0xFF},       {"ReadByte", 3, 0x80},          {"ReadShortInt", 2, -1},
      {"ReadShortInt", 3, -128},   {"ReadShortInt", 1, 1},         {"ReadWord", 4, 0x1234},
      {"ReadWord", 6, 0xFFFE},     {"ReadWord", 3, 0x3480},        {"ReadSmallInt", 4, 0x1234},
      {"ReadSmallInt", 6, -2},     {"ReadSmallInt", 2, -32513},    {"ReadInteger", 8, 0x12345678},
      {"ReadInteger", 12, -2147483647LL - 1}, {"ReadInteger", 5, 0x78FFFE12},
      {"ReadInteger", 4, 0xFFFE1234 - 0x100000000LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.read) + " at " + std::to_string(c.position));
    const TypedRead& r = Named(c.read);
    // One stream serves all the cases, so each must set its own position and none depends on the
    // order of the rows.
    s.SetPosition(c.position);
    EXPECT_EQ(r.read(s), c.value);
    EXPECT_EQ(s.Position(), c.position + r.width);
  }
}

// No seek between the reads: they start at 0, 1, 2, 4, 6 and 8, so a wrong advance in one shifts
// the bytes that the next sees.
TEST(SmartFileStream, ConsecutiveReadsAdvanceByTheirWidths) {
  testsupport::TempFile file(kData, ".bin");
  TSmartFileStream s(file.path(), platform::fmOpenRead);
  EXPECT_EQ(s.ReadByte(), 0x00);
  EXPECT_EQ(s.ReadByte(), 0x01);
  EXPECT_EQ(s.ReadWord(), 0x80FF);
  EXPECT_EQ(s.ReadSmallInt(), 0x1234);
  EXPECT_EQ(s.ReadSmallInt(), -2);
  EXPECT_EQ(s.ReadInteger(), 0x12345678);
  EXPECT_EQ(s.Position(), 12);
}

TEST(SmartFileStream, ReadsAtOrPastTheEndGiveZero) {
  testsupport::TempFile file(kData, ".bin");
  TSmartFileStream s(file.path(), platform::fmOpenRead);
  const auto size = static_cast<std::int64_t>(kData.size());
  for (const TypedRead& r : kReads) {
    // With 17 bytes of data these are 17, 18 and 1017. The stream has to keep a position beyond
    // the end as it was set, not pull it back to the size.
    for (std::int64_t position : {size, size + 1, size + 1000}) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(position));
      s.SetPosition(position);
      EXPECT_EQ(r.read(s), 0);
      EXPECT_EQ(s.Position(), position) << "nothing was read, the position stays";
    }
  }
}

TEST(SmartFileStream, AReadCutByTheEndKeepsTheBytesThereAreAndZeroesTheRest) {
  testsupport::TempFile file(kData, ".bin");
  TSmartFileStream s(file.path(), platform::fmOpenRead);
  const auto last = static_cast<std::int64_t>(kData.size()) - 1;  // holds 0xAB
  struct Case {
    const char* read;
    std::int64_t position;
    // The missing bytes are the high ones: ReadInteger at 14 finds 00 80 AB and takes 00 as the
    // fourth, giving 0x00AB8000. ReadSmallInt at 16 gives 171, positive because its high byte is
    // zero.
    std::int64_t value;
  } cases[] = {
      {"ReadWord", last, 0x00AB},
      {"ReadSmallInt", last, 0x00AB},
      {"ReadInteger", last, 0x000000AB},
      {"ReadInteger", last - 2, 0x00AB8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.read) + " at " + std::to_string(c.position));
    s.SetPosition(c.position);
    EXPECT_EQ(Named(c.read).read(s), c.value);
    // The position moves by the bytes found, not by the width: one from 16, three from 14, both
    // ending at 17.
    EXPECT_EQ(s.Position(), last + 1);
  }
}

TEST(SmartFileStream, AnEmptyFileReadsZero) {
  testsupport::TempFile file({}, ".bin");
  TSmartFileStream s(file.path(), platform::fmOpenRead);
  for (const TypedRead& r : kReads) {
    SCOPED_TRACE(r.name);
    s.SetPosition(0);
    EXPECT_EQ(r.read(s), 0);
  }
}

TEST(SmartFileStream, HoldsOneDescriptorOnItsFileWhileItLives) {
  testsupport::TempFile file(kData, ".bin");
  EXPECT_EQ(ctl::ReadersOf(file.path()), 0);
  {
    // The inner block ends the stream's life before the last count, while the temporary file still
    // exists.
    TSmartFileStream s(file.path(), platform::fmOpenRead);
    EXPECT_EQ(ctl::ReadersOf(file.path()), 1);
    s.ReadInteger();
  }
  EXPECT_EQ(ctl::ReadersOf(file.path()), 0);
}

// The constructor itself must throw, so a failed open leaves no stream object to use.
TEST(SmartFileStream, AFileThatCannotBeOpenedThrows) {
  EXPECT_THROW(TSmartFileStream("/nonexistent-dir/zoetra.flc", platform::fmOpenRead), platform::EFOpenError);
}

}  // namespace
