// The MD5 behind every frame digest is libmd's: these check that the
// digest tool calls it rightly (the RFC 1321 test suite, lowercase hex,
// empty input from a null pointer), and the digest tool's own failure.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "apps/zoetra/tools/FrameDigest.h"
#include "platform/system.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Md5, MatchesTheRfc1321TestSuite) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
      {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
  };
  for (const auto& [text, digest] : cases)
    EXPECT_EQ(zoetra::tools::Md5Hex(text.data(), text.size()), digest) << text.size() << " bytes";
}

TEST(Md5, EmptyInputMayComeFromANullPointer) {
  EXPECT_EQ(zoetra::tools::Md5Hex(nullptr, 0), "d41d8cd98f00b204e9800998ecf8427e");
}

// A file that cannot be read is the stand-in's error; one that is no FLIC
// file, an error of the digest tool's own: both name the file and the cause.
TEST(FrameMd5, MissingFileThrowsNamingFileAndCause) {
  try {
    zoetra::tools::FrameMd5("/nonexistent/zoetra.flc");
    FAIL() << "no exception";
  } catch (const platform::EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"/nonexistent/zoetra.flc\": No such file or directory");
  }
}

TEST(FrameMd5, AFileThatIsNoFlicThrowsNamingFileAndCause) {
  const testsupport::TempFile text(zoetra::flic::Bytes(300, 'x'));
  try {
    zoetra::tools::FrameMd5(text.path());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind(text.path() + ": not a FLIC file (", 0), 0u) << e.what();
  }
}

}  // namespace
