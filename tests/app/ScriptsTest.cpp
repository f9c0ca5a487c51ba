// The scripts answer -h and --help with their usage and do nothing else:
// every program they would install, build or run with is, on the PATH they
// are given here, a stand-in that writes down that it was called.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"

namespace {

// What a script printed on standard output and how it ended; its standard
// error goes to a file.
struct ScriptRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScriptRun RunScript(const std::string& stubs, const std::string& script, const std::string& ask) {
  ScriptRun run;
  const std::string err = stubs + "/stderr";
  // The paths are the test's own: a scratch folder and the source tree.
  const std::string command = "PATH='" + stubs + "':\"$PATH\" bash '" ZOETRA_SOURCE_DIR "/scripts/" +
                              script + "' " + ask + " </dev/null 2>'" + err + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.err = Slurp(err);
  return run;
}

TEST(Scripts, AnswerHelpWithTheirUsageAndDoNothingElse) {
  apptest::TempDir stubs;
  ASSERT_FALSE(stubs.path().empty());
  const std::string calls = stubs.path() + "/calls";
  for (const char* program : {"cmake", "ctest", "make", "apt-get", "sudo", "dpkg-query", "clang",
                              "clang++", "g++", "Xvfb", "node", "npm", "emcc", "emcmake", "git",
                              "nproc", "timeout"}) {
    const std::string path = stubs.path() + "/" + program;
    std::ofstream(path) << "#!/bin/sh\necho " << program << " \"$@\" >>'" << calls << "'\nexit 1\n";
    ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  }
  for (const char* script : {"test", "play", "deps", "fuzz", "test-install", "web", "compare-outputs"}) {
    for (const char* ask : {"--help", "-h"}) {
      SCOPED_TRACE(std::string(script) + " " + ask);
      const ScriptRun run = RunScript(stubs.path(), script, ask);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(run.out.rfind(std::string("usage: scripts/") + script + " ", 0), 0u) << run.out;
      EXPECT_GT(apptest::Lines(run.out).size(), 5u) << "a usage line alone: " << run.out;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(Slurp(calls), "") << "it ran what it should not have";
    }
  }
  // play's options go to the player, so --help after them is still its own.
  const ScriptRun late = RunScript(stubs.path(), "play", "some.flc --loops 2 --help");
  EXPECT_EQ(late.exitCode, 0);
  EXPECT_EQ(late.out.rfind("usage: scripts/play ", 0), 0u) << late.out;
  EXPECT_EQ(Slurp(calls), "");
  // An argument scripts/test does not know is refused before anything runs.
  const ScriptRun unknown = RunScript(stubs.path(), "test", "--bogus");
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_NE(unknown.err.find("--bogus"), std::string::npos) << unknown.err;
  EXPECT_EQ(Slurp(calls), "");
}

}  // namespace
