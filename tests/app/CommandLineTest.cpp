// The program's command line: help for every command, and one clear line
// on standard error, exit status 1, for arguments that make no sense.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "flic/Writer.h"
#include "tests/support/TestSupport.h"

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;

namespace {

const char* const kCommands[] = {"info", "framemd5", "bench", "play", "export", "thumbnail"};

TEST(CommandLine, GivesHelpOnTheProgramAndOnEveryCommand) {
  for (const char* ask : {"--help", "-h", "help"}) {
    SCOPED_TRACE(ask);
    const RunResult run = RunZoetra({ask});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("usage: zoetra COMMAND"), std::string::npos) << run.out;
    for (const char* command : kCommands) {
      EXPECT_NE(run.out.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
  }
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const std::string usage = std::string("usage: zoetra ") + command + " ";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{command, "--help"}, std::vector<std::string>{"help", command}}) {
      const RunResult run = RunZoetra(args);
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.out.rfind(usage, 0), 0u) << run.out;
    }
  }
}

TEST(CommandLine, RefusesBadArgumentsInOneLine) {
  zoetra::flic::FlicWriter writer(8, 4);
  for (int k = 1; k <= 3; ++k) writer.AddImageFrame(zoetra::flic::Image(8, 4, static_cast<std::uint8_t>(k)));
  const testsupport::TempFile three(writer.AddRingFrame().Build());
  const std::string f = three.path();
  apptest::TempDir dir;
  const std::string out = dir.path() + "/out";

  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {{"nosuch"}, "no command nosuch"},
      {{"help", "nosuch"}, "no command nosuch"},
      {{"info"}, "missing arguments"},
      {{"framemd5", f, f}, "too many arguments"},
      {{"info", "--bogus", f}, "unknown option --bogus"},
      {{"info", "-x", f}, "unknown option -x"},
      {{"thumbnail", "-sx", f, out}, "--size \"x\""},
      {{"thumbnail", f, out, "-s"}, "--size needs a value"},
      {{"bench", f, "--loops"}, "--loops needs a value"},
      {{"bench", f, "--loops", "0"}, "--loops \"0\": not a whole number from 1"},
      {{"bench", f, "--loops", "3x"}, "--loops \"3x\""},
      {{"bench", f, "--paint=yes"}, "--paint takes no value"},
      {{"play", "--headless", f, "--frames", "4"}, "--frames 4"},
      {{"play", "--headless", f, "--speed", "65536"}, "--speed \"65536\""},
      {{"play", "--headless", f, "--loops", "-1"}, "--loops \"-1\""},
      {{"export", f}, "missing arguments"},
      {{"export", f, out, "--frames", "3-1"}, "--frames 3-1"},
      {{"export", f, out, "--frames", "0-2"}, "--frames 0-2"},
      {{"export", f, out, "--frames", "2-4"}, "--frames 2-4"},
      {{"export", f, out, "--frames", "a-b"}, "--frames \"a-b\""},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& arg : c.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    const RunResult run = RunZoetra(c.args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> err = Lines(run.err);
    ASSERT_EQ(err.size(), 1u) << run.err;
    EXPECT_EQ(err[0].rfind("zoetra", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(c.says), std::string::npos) << err[0];
  }
  // Nothing was exported by the refused exports.
  EXPECT_FALSE(std::filesystem::exists(out));

  const RunResult bare = RunZoetra({});
  EXPECT_EQ(bare.exitCode, 1);
  EXPECT_NE(bare.err.find("usage: zoetra COMMAND"), std::string::npos);
}

}  // namespace
