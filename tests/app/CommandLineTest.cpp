// The program's command line: help made from every command's definition,
// the version, usage errors in one line with exit status 2, short options,
// open frame ranges, one PNG of one frame, bench's figures, info --brief
// and counts of one said in the singular.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/Png.h"
#include "flic/Writer.h"
#include "tests/app/AppRun.h"
#include "tests/support/TestSupport.h"

using apptest::Lines;
using apptest::RunResult;
using apptest::RunZoetra;
using zoetra::flic::FlicWriter;
using zoetra::flic::Image;

namespace fs = std::filesystem;

namespace {

// Runs the built program as a subprocess on many command lines and checks its exit status, what it
// printed and the files it left. Inputs are tiny animations built with FlicWriter and handed over
// as temporary files. The larger tests loop over a table of cases and set a trace for each row, so
// a failure names its command line. Where pictures, digests or fault counts are compared, the
// expected value comes from another run of the program, which shows that two ways agree. The table
// here feeds the help test from the commands' own definitions, so a command left out of it goes
// unchecked there.
const zoetra::app::Command* const kCommands[] = {
    &zoetra::app::kInfoCommand,   &zoetra::app::kFrameMd5Command,  &zoetra::app::kBenchCommand,
    &zoetra::app::kPlayCommand,   &zoetra::app::kExportCommand,    &zoetra::app::kThumbnailCommand,
    &zoetra::app::kMakeCommand,
};

// `frames` frames of 8 x 4, frame k all colour k, and the ring frame.
zoetra::flic::Bytes Distinct(int frames, std::uint32_t speed = 70) {
  // The 8 x 4 size and one flat colour a frame keep the file tiny while making the frames tell
  // apart: a picture or digest taken from the wrong frame differs. The colour is cast to eight
  // bits, so frames 1 to 255 get distinct colours and frame 257 would repeat frame 1.
  FlicWriter writer(8, 4);
  writer.Speed(speed);
  for (int k = 1; k <= frames; ++k) writer.AddImageFrame(Image(8, 4, static_cast<std::uint8_t>(k)));
  // The ring frame is a record of its own after the numbered ones. Distinct(3) is therefore a file
  // of frames 1 to 3 for ranges and messages, while framemd5 prints four lines for it.
  return writer.AddRingFrame().Build();
}

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, the same as an empty file, so callers must check existence some other way, as by the
// names in Files.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The files of a folder, name -> bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> files;
  std::error_code error;
  // With the error code passed in, a folder that cannot be opened gives an empty map instead of an
  // exception, and the comparison in the test then fails with a readable difference. Entries in
  // subfolders are not visited.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    files[entry.path().filename().string()] = Slurp(entry.path().string());
  }
  return files;
}

// Joins the arguments into one string for failure messages. Nothing is quoted, so an argument with
// a space in it looks like two.
std::string Shown(const std::vector<std::string>& args) {
  std::string shown;
  for (const std::string& arg : args) shown += arg + " ";
  return shown;
}

// The text is not compared with a stored copy. It is searched for the names, summaries and options
// in the linked definitions, so a new option is covered as soon as it is defined.
TEST(CommandLine, GivesHelpMadeFromEveryCommandsDefinition) {
  std::string programHelp;
  for (const char* ask : {"--help", "-h", "help"}) {
    SCOPED_TRACE(ask);
    const RunResult run = RunZoetra({ask});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // rfind with position 0 can match only at the very start, so a result of 0 means "starts
    // with". The same idiom is used for prefixes throughout these tests.
    EXPECT_EQ(run.out.rfind("usage: zoetra COMMAND", 0), 0u) << run.out;
    for (const zoetra::app::Command* command : kCommands) {
      // The two spaces before and the one after pin the whole name as a row of the list; a longer
      // word that merely starts with the name does not match.
      const std::string row = std::string(command->cmd.name) + " ";
      EXPECT_NE(run.out.find("  " + row), std::string::npos) << command->cmd.name;
      EXPECT_NE(run.out.find(command->cmd.summary), std::string::npos) << command->cmd.name;
    }
    // The first spelling's output becomes the reference, so its own comparison below is trivially
    // true; the check bites for the second and third spellings.
    if (programHelp.empty()) programHelp = run.out;
    EXPECT_EQ(run.out, programHelp);
  }
  for (const zoetra::app::Command* command : kCommands) {
    const zoetra::app::CommandDef& cmd = command->cmd;
    SCOPED_TRACE(cmd.name);
    const RunResult help = RunZoetra({cmd.name, "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind(std::string("usage: zoetra ") + cmd.name + " [options] " + cmd.arguments + "\n", 0),
              0u)
        << help.out;
    // Every option the command defines, with its one-letter form and its
    // value's name, and the two every command has.
    for (const zoetra::app::OptionDef& option : cmd.options) {
      // Builds the row's left column as the help prints it. A letter l, a name loops and a
      // placeholder N would give "  -l, --loops N". Without a letter, six spaces take the place of
      // "  -l, " so that the long names line up. Both the letter and the placeholder may be
      // absent.
      std::string name = std::string("--") + option.name;
      if (option.placeholder) name += std::string(" ") + option.placeholder;
      const std::string shown = option.letter ? std::string("  -") + option.letter + ", " + name
                                              : std::string("      ") + name;
      EXPECT_NE(help.out.find(shown + " "), std::string::npos) << shown << "\n" << help.out;
      // Twenty characters are enough to tie the text to its option, and leave the layout of a
      // longer help text free. substr takes a shorter text whole.
      EXPECT_NE(help.out.find(std::string(option.help).substr(0, 20)), std::string::npos) << option.name;
    }
    EXPECT_NE(help.out.find("  -h, --help "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("      --version "), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\nexit status: "), std::string::npos) << help.out;
    // The last form has a file that need not exist and an unknown option after --help. It must
    // still print the help and exit with 0, so a request for help goes before other complaints
    // about the line.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{cmd.name, "-h"}, std::vector<std::string>{"help", cmd.name},
          std::vector<std::string>{cmd.name, "a", "--help", "--no-such-option"}}) {
      SCOPED_TRACE(Shown(args));
      const RunResult same = RunZoetra(args);
      EXPECT_EQ(same.exitCode, 0);
      EXPECT_EQ(same.out, help.out);
    }
  }
  // info says both meanings of its exit status 2.
  const RunResult info = RunZoetra({"info", "--help"});
  EXPECT_NE(info.out.find("2 a damaged file that still opens, or a usage error"), std::string::npos)
      << info.out;
}

TEST(CommandLine, SaysTheProjectsVersion) {
  const std::string version = std::string("zoetra ") + ZOETRA_PROJECT_VERSION + "\n";
  // Several of these lines lack arguments their command needs, such as export with one of its two.
  // The version must be answered before the arguments are counted.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--version"}, {"info", "--version"}, {"play", "--version"},
                                             {"export", "x", "--version"}, {"make", "--version"}}) {
    SCOPED_TRACE(Shown(args));
    const RunResult run = RunZoetra(args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, version);
    EXPECT_EQ(run.err, "");
  }
}

// Whatever is wrong with a command line is one line on standard error that
// starts with the command, says what, and points to its help: exit status
// 2, for info as well, and nothing written.
TEST(CommandLine, RefusesUsageErrorsInOneLineWithExitStatus2) {
  // Three frames let the range cases fall off either end, and the one-frame file below brings out
  // the other wording, "has only frame 1".
  const testsupport::TempFile three(Distinct(3));
  const std::string f = three.path();
  const testsupport::TempFile one(Distinct(1));
  apptest::TempDir dir;
  // Nothing is created at this path. The cases use it bare or with an ending added, so whatever a
  // refused command did write would land in the folder checked after the loop.
  const std::string out = dir.path() + "/out";

  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Some rows settle how the line is split. In "-px" the p is bench's --paint, so the complaint is
  // about x alone. "--frames --force" leaves --frames without a value, but "--loops -1" and
  // "--frames -9" take the dash as part of the value and refuse it as a value.
  const Case cases[] = {
      // The program.
      {{"nosuch"}, "zoetra: no command nosuch"},
      {{"--bogus"}, "zoetra: unknown option --bogus"},
      {{"help", "nosuch"}, "zoetra help: no command nosuch"},
      {{"help", "info", "bench"}, "zoetra help: too many arguments"},
      // Arguments.
      {{"info"}, "zoetra info: missing arguments: FILE..."},
      {{"export", f}, "missing arguments: FILE OUT"},
      {{"framemd5", f, f}, "too many arguments, from \"" + f + "\""},
      // Options it does not know, or one without its value.
      {{"info", "--bogus", f}, "unknown option --bogus"},
      {{"info", "-x", f}, "unknown option -x"},
      {{"bench", f, "-px"}, "unknown option -x"},
      {{"thumbnail", f, out, "-s"}, "--size needs a value: --size SIZE"},
      {{"bench", f, "--loops"}, "--loops needs a value"},
      {{"export", f, out, "--frames", "--force"}, "--frames needs a value"},
      {{"bench", f, "--paint=yes"}, "--paint takes no value"},
      // An option given twice, in any of its forms.
      {{"bench", f, "--loops", "2", "--loops", "3"}, "--loops is given more than once"},
      {{"bench", f, "-l", "2", "--loops=2"}, "--loops is given more than once"},
      {{"bench", f, "--paint", "-p"}, "--paint is given more than once"},
      {{"info", "--json", "--json", f}, "--json is given more than once"},
      {{"export", f, out, "-F", "--force"}, "--force is given more than once"},
      // Values.
      {{"thumbnail", "-sx", f, out}, "--size \"x\""},
      {{"bench", f, "--loops", "0"}, "--loops \"0\": not a whole number from 1"},
      {{"bench", f, "-l", "3x"}, "--loops \"3x\""},
      {{"play", "--headless", f, "--speed", "65536"}, "--speed \"65536\""},
      {{"play", "--headless", f, "--loops", "-1"}, "--loops \"-1\""},
      {{"play", "--headless", f, "--stretch", "9x9"}, "--stretch needs a window"},
      {{"info", "-b", "--json", f}, "--brief and --json: give one"},
      {{"make", out + ".flc", f, "--speed", "10", "--fps", "5"}, "--speed and --fps both"},
      // Ranges that are none, and frames the file does not have.
      {{"export", f, out, "--frames", "3-1"}, "--frames \"3-1\": the first frame (3) comes after the last (1)"},
      {{"export", f, out, "--frames", "0-2"}, "--frames \"0-2\": frames count from 1"},
      {{"export", f, out, "-f", "2-0"}, "--frames \"2-0\": frames count from 1"},
      {{"export", f, out, "--frames", "a-b"}, "--frames \"a-b\": not a range"},
      {{"export", f, out, "--frames", "-"}, "--frames \"-\": not a range"},
      {{"export", f, out, "--frames", "2-3-4"}, "not a range"},
      {{"export", f, out, "--frames", "2-4"}, "--frames \"2-4\": \"" + f + "\" has frames 1 to 3"},
      {{"export", f, out, "--frames", "5-"}, "--frames \"5-\""},
      {{"export", f, out, "--frames", "-9"}, "--frames \"-9\""},
      {{"export", one.path(), out, "-f", "2"}, "has only frame 1"},
      {{"make", out + ".flc", f, "--frames", "4-"}, "--frames \"4-\": the input has frames 1 to 3"},
      {{"play", "--headless", f, "--frames", "4"}, "--frames 4: \"" + f + "\" has frames 1 to 3"},
      {{"play", "--headless", one.path(), "-f", "2"}, "has only frame 1"},
      // One PNG file is one frame; other pictures are no output of export.
      {{"export", f, out + ".png"}, "is one PNG file, and"},
      {{"export", f, out + ".png", "--frames", "2-3"}, "--frames \"2-3\" asks for 2 frames"},
      {{"export", f, out + ".png", "--frames", "2-"}, "asks for 2 frames"},
      {{"export", one.path(), out + ".png", "--name", "a%d.png"}, "--name is for a folder of PNG files"},
      {{"export", f, out + ".jpg"}, "not .jpg"},
      {{"export", f, out + ".JPEG", "-f", "1"}, "not .jpeg"},
      {{"export", f, out + ".bmp"}, "not .bmp"},
      {{"export", f, out + ".webp"}, "not .webp"},
      {{"export", f, out + ".flc"}, "not .flc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const RunResult run = RunZoetra(c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> err = Lines(run.err);
    // ASSERT, not EXPECT: the checks below read err[0], which does not exist if nothing was
    // written.
    ASSERT_EQ(err.size(), 1u) << run.err;
    // Errors found before a command is known start with plain "zoetra". So "--bogus" expects
    // "zoetra: ", while "info" expects "zoetra info: " and "help nosuch" expects "zoetra help: ".
    const std::string command =
        c.args[0][0] == '-' || c.args[0] == "nosuch" ? "zoetra" : "zoetra " + c.args[0];
    EXPECT_EQ(err[0].rfind(command + ": ", 0), 0u) << err[0];
    EXPECT_NE(err[0].find(c.says), std::string::npos) << err[0];
    EXPECT_NE(err[0].find("--help"), std::string::npos) << "no hint to the help: " << err[0];
  }
  // The folder is shared by the whole table, so one look at the end covers all the rows. It does
  // not tell which row wrote.
  EXPECT_TRUE(fs::is_empty(dir.path())) << "a refused command wrote something";

  // No arguments at all is the exception to the one-line rule: the usage text comes out, but on
  // standard error and with status 2, unlike the help that was asked for.
  const RunResult bare = RunZoetra({});
  EXPECT_EQ(bare.exitCode, 2);
  EXPECT_EQ(bare.out, "");
  EXPECT_EQ(bare.err.rfind("usage: zoetra COMMAND", 0), 0u) << bare.err;
}

// The one-letter forms, a value attached or after "=", give what the long
// forms give: the same output and the same files.
TEST(CommandLine, ShortOptionsDoWhatTheLongOnesDo) {
  // Some cases write PNG files, which the program cannot do without libpng, so the whole test is
  // skipped rather than those rows.
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  const testsupport::TempFile four(Distinct(4));
  const std::string f = four.path();
  struct Case {
    std::vector<std::string> longForm;
    std::vector<std::string> shortForm;  // "OUT/" is the run's folder
  };
  // The short forms mix the spellings on purpose: attached as in "-l2", separate as in "-s 0", and
  // "-f2-", where the value is the open range "2-". Some also move options before or between the
  // files, which must not change the result.
  const Case cases[] = {
      {{"play", "--headless", f, "--loops", "2", "--speed", "0"}, {"play", "--headless", f, "-l2", "-s", "0"}},
      {{"play", "--headless", f, "--frames", "3", "--speed", "0"}, {"play", "--headless", f, "-f", "3", "-s0"}},
      {{"info", "--brief", f, f}, {"info", f, "-b", f}},
      {{"export", f, "OUT/", "--frames", "2-3", "--force", "--threads", "2"},
       {"export", "-f", "2-3", "-F", "-j2", f, "OUT/"}},
      {{"export", f, "OUT/a.gif", "--loops", "3", "--force"}, {"export", f, "OUT/a.gif", "-l", "3", "-F"}},
      {{"make", "OUT/a.flc", f, "--speed", "50", "--frames", "2-", "--force", "--threads", "1"},
       {"make", "OUT/a.flc", f, "-s", "50", "-f2-", "-F", "-j", "1"}},
      {{"thumbnail", "--size", "4", f, "OUT/t.png"}, {"thumbnail", "-s4", f, "OUT/t.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.longForm));
    std::vector<std::string> outs;
    std::vector<std::map<std::string, std::string>> files;
    // A fresh folder for each form keeps one run's files out of the other's. The folder goes at
    // the end of the pass, so its contents are read into memory before that.
    for (const std::vector<std::string>& form : {c.longForm, c.shortForm}) {
      apptest::TempDir dir;
      // Something in the way that --force must replace.
      std::ofstream(dir.path() + "/frame-0002.png") << "old";
      std::ofstream(dir.path() + "/a.gif") << "old";
      std::ofstream(dir.path() + "/a.flc") << "old";
      std::vector<std::string> args = form;
      for (std::string& arg : args) {
        // Dropping three characters keeps the slash: "OUT/a.gif" becomes the folder's path plus
        // "/a.gif", and "OUT/" the folder with a slash at its end.
        if (arg.rfind("OUT/", 0) == 0) arg = dir.path() + arg.substr(3);
      }
      const RunResult run = RunZoetra(args);
      EXPECT_EQ(run.exitCode, 0) << Shown(args) << "\n" << run.err;
      // Standard error is kept out of the comparison because messages there can name the output
      // path, and the two runs have different folders.
      outs.push_back(run.out);
      files.push_back(Files(dir.path()));
    }
    EXPECT_EQ(outs[0], outs[1]);
    EXPECT_EQ(files[0], files[1]);
    const std::map<std::string, std::string> untouched = {
        {"a.flc", "old"}, {"a.gif", "old"}, {"frame-0002.png", "old"}};
    // Guards against two runs that agree because neither did anything. Commands that write no
    // file, such as play and info, must have printed something; the others must have changed the
    // folder from the three planted files.
    EXPECT_TRUE(!outs[0].empty() || files[0] != untouched) << "nothing to compare";
  }
}

// --frames A-B, A-, -B and N export exactly those frames, each the picture
// a whole export writes for it; make takes the same frames of its input.
TEST(CommandLine, OpenRangesTakeTheFramesTheyName) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  const testsupport::TempFile five(Distinct(5));
  apptest::TempDir whole;
  ASSERT_EQ(RunZoetra({"export", five.path(), whole.path()}).exitCode, 0);
  const std::map<std::string, std::string> every = Files(whole.path());
  // Five files, not six: the ring frame is not exported as a picture. The check must stop the
  // test, as every.at() below throws for a missing name.
  ASSERT_EQ(every.size(), 5u);
  const RunResult source = RunZoetra({"framemd5", five.path()});
  ASSERT_EQ(source.exitCode, 0);
  const std::vector<std::string> sourceDigests = Lines(source.out);

  // Both ends are counted from 1 and included, with the open ends already worked out for the
  // five-frame file: "3-" is 3 to 5 and "-2" is 1 to 2.
  struct Case {
    const char* range;
    int first;
    int last;
  };
  const Case cases[] = {{"2-4", 2, 4}, {"3-", 3, 5}, {"5-", 5, 5}, {"-2", 1, 2},
                        {"-5", 1, 5}, {"4", 4, 4}, {"1-5", 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    apptest::TempDir dir;
    const RunResult run = RunZoetra({"export", five.path(), dir.path(), "--frames", c.range});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, std::string> expected;
    // Exported files keep the source's frame numbers. "2-4" must give frame-0002.png to
    // frame-0004.png, not names that start again at 1. Comparing whole maps also catches a file
    // too many.
    for (int frame = c.first; frame <= c.last; ++frame) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%04d.png", frame);
      expected[name] = every.at(name);
    }
    EXPECT_EQ(Files(dir.path()), expected);

    // The made file's frames digest as the source's frames first to last.
    const std::string made = dir.path() + "/made.flc";
    // The made file goes into the same folder, so this has to come after the folder's files were
    // compared; earlier, made.flc would count as an unexpected file.
    const RunResult make = RunZoetra({"make", made, five.path(), "--frames", c.range});
    ASSERT_EQ(make.exitCode, 0) << make.err;
    const RunResult digests = RunZoetra({"framemd5", made});
    ASSERT_EQ(digests.exitCode, 0) << digests.err;
    const std::vector<std::string> lines = Lines(digests.out);
    // For "2-4" this is 4 - 2 + 1 = 3, so framemd5 must print 4 lines with the ring frame's.
    const int count = c.last - c.first + 1;
    ASSERT_EQ(static_cast<int>(lines.size()), count + 1) << digests.out;  // and the ring frame
    for (int k = 0; k < count; ++k) {
      const std::string& mine = lines[static_cast<std::size_t>(k)];
      // Turns a frame number into an index from 0. For "2-4" and k = 0 this is 2 - 1 + 0 = 1, the
      // line of source frame 2, which is frame 1 of the made file.
      const std::string& theirs = sourceDigests[static_cast<std::size_t>(c.first - 1 + k)];
      // Compares from the first tab on, so whatever stands before it may differ between the two
      // files. A line without a tab would make substr throw. The ring frame's line is counted
      // above but not compared.
      EXPECT_EQ(mine.substr(mine.find('\t')), theirs.substr(theirs.find('\t'))) << "frame " << k + 1;
    }
  }
}

// OUT.png is one PNG file: the frame --frames names, or a file's only
// frame; the same picture a folder export writes for that frame, and
// nothing else left in its folder.
TEST(CommandLine, ExportToOutPngWritesOneFrame) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  const testsupport::TempFile five(Distinct(5));
  const testsupport::TempFile single(Distinct(1));
  // The file is held by reference, so the temporary files must be declared before the table and
  // outlive it.
  struct Case {
    const testsupport::TempFile& file;
    std::vector<std::string> options;
    const char* out;
    const char* frame;  // the folder export's file of the same picture
    std::vector<std::string> more;  // the folder export's options
  };
  // The open range "5-" is accepted because it comes to one frame in a five-frame file, and
  // "ONE.PNG" shows that the ending counts in capitals too. The --rgb row passes the option to
  // both exports, since otherwise the two files need not match byte for byte.
  const Case cases[] = {
      {five, {"--frames", "3"}, "three.png", "frame-0003.png", {}},
      {five, {"-f", "5-"}, "last.png", "frame-0005.png", {}},
      {five, {"-f", "1-1", "--rgb"}, "rgb.png", "frame-0001.png", {"--rgb"}},
      {single, {}, "ONE.PNG", "frame-0001.png", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    apptest::TempDir reference;
    std::vector<std::string> folderArgs = {"export", c.file.path(), reference.path()};
    folderArgs.insert(folderArgs.end(), c.more.begin(), c.more.end());
    ASSERT_EQ(RunZoetra(folderArgs).exitCode, 0);
    apptest::TempDir dir;
    // The folder "sub" does not exist yet, so export has to create it.
    const std::string out = dir.path() + "/sub/" + c.out;
    std::vector<std::string> args = {"export", c.file.path(), out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = RunZoetra(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The expected map has one entry, so a leftover temporary file beside the picture fails this
    // as surely as wrong bytes do.
    EXPECT_EQ(Files(dir.path() + "/sub"),
              (std::map<std::string, std::string>{{c.out, Slurp(reference.path() + "/" + c.frame)}}));
    // Takes the four digits after "frame-": "frame-0003.png" gives "0003". stoi then drops the
    // zeros, and the message must say "wrote frame 3".
    const std::string frameNumber = std::string(c.frame).substr(6, 4);
    EXPECT_NE(run.err.find("wrote frame " + std::to_string(std::stoi(frameNumber)) + " as \"" + out + "\""),
              std::string::npos)
        << run.err;
  }
}

// The figures of bench's last line, over the whole run: frames counts those of all the loops
// together, not of one.
struct BenchLine {
  long long frames = 0;
  double seconds = 0;
  double fps = 0;
  double microseconds = 0;
};

// "frames F seconds S fps R us_per_frame U", and the frames of a loop from
// the first line.
bool ReadBench(const std::string& out, BenchLine* line, int* loopFrames) {
  // Demands exactly two lines. The first is searched, as other words surround the count, and the
  // second must match from end to end, so a changed format returns false. The loop's count may
  // already be set when that happens, so both results are to be used only after true.
  const std::vector<std::string> lines = Lines(out);
  if (lines.size() != 2) return false;
  std::smatch first;
  if (!std::regex_search(lines[0], first, std::regex(", ([0-9]+) frames? a loop, "))) return false;
  *loopFrames = std::stoi(first[1]);
  std::smatch last;
  if (!std::regex_match(lines[1], last,
                        std::regex("frames ([0-9]+) seconds ([0-9.]+) fps ([0-9.]+) us_per_frame ([0-9.]+)"))) {
    return false;
  }
  *line = {std::stoll(last[1]), std::stod(last[2]), std::stod(last[3]), std::stod(last[4])};
  return true;
}

// A relative tolerance of one part in 10,000, because the printed figures are rounded: 200.00 and
// 200.01 differ by 0.01 and pass, as about 0.02 is allowed. Two zeros are equal, but zero against
// another number is not.
bool Near(double a, double b) { return std::abs(a - b) <= 1e-4 * std::max(std::abs(a), std::abs(b)); }

// Without --loops, bench renders whole loops until half a second has gone:
// many loops of a tiny file; with --loops N, N loops. Either way its last
// line's figures agree with each other.
TEST(BenchCommand, RunsWholeLoopsAndItsFiguresAgree) {
  const testsupport::TempFile tiny(Distinct(3));
  const testsupport::TempFile damaged(testsupport::DamagedFourFrames(16, 8));
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> options;
    long long loops;  // 0: more than one, whole
  };
  // The damaged file must still finish with status 0 in bench, although info answers 2 for such a
  // file.
  const Case cases[] = {
      {"a tiny file", tiny.path(), {}, 0},
      {"a damaged file", damaged.path(), {}, 0},
      {"--loops 2", tiny.path(), {"--loops", "2"}, 2},
      {"-l 1, painted", tiny.path(), {"-l", "1", "--paint"}, 1},
      {"a damaged file, -l3", damaged.path(), {"-l3"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"bench", c.file};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = RunZoetra(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    BenchLine line;
    int loopFrames = 0;
    ASSERT_TRUE(ReadBench(run.out, &line, &loopFrames)) << run.out;
    // Has to stop the test here, because the next line divides by this count.
    ASSERT_GT(loopFrames, 0);
    // A remainder would mean that the clock stopped bench in the middle of a loop. With 3 frames a
    // loop, 300 passes and 301 does not.
    EXPECT_EQ(line.frames % loopFrames, 0) << "not whole loops: " << run.out;
    if (c.loops > 0) {
      EXPECT_EQ(line.frames, c.loops * loopFrames) << run.out;
    } else {
      // Strictly more than one loop: a file this small takes far less than the half second, so a
      // single loop would mean the time was not used up.
      EXPECT_GT(line.frames, loopFrames) << "one loop of a tiny file: " << run.out;
      EXPECT_NE(run.out.find("whole loops for half a second"), std::string::npos) << run.out;
    }
    EXPECT_GT(line.seconds, 0) << run.out;
    // The rate must follow from the two figures before it, and the time a frame from the rate: 500
    // frames a second is 1e6 / 500 = 2000 microseconds. The check that seconds is above zero is
    // not fatal, so a zero there fails this line as well.
    EXPECT_TRUE(Near(line.frames / line.seconds, line.fps)) << run.out;
    EXPECT_TRUE(Near(1e6 / line.fps, line.microseconds)) << run.out;
  }
}

// The four files cover a single frame, the older FLI layout, no delay and damage. All go through
// one call, so the order of the lines is checked too.
TEST(InfoCommand, BriefGivesOneLineAFile) {
  FlicWriter still(16, 8);
  still.Speed(70).AddFrame({zoetra::flic::Chunk::Black()});
  const testsupport::TempFile one(still.Build());
  FlicWriter fli(8, 4, /*fliLayout=*/true);
  // FLI counts its speed in 1/70 s, unlike FLC's milliseconds. 5 x 1000 / 70 is 71.4, shown as 71
  // ms; three frames make 0.213 s, and 1000 / 71 gives the 14.08 fps expected below.
  fli.Speed(5);
  for (int k = 1; k <= 3; ++k) fli.AddImageFrame(Image(8, 4, static_cast<std::uint8_t>(k)));
  const testsupport::TempFile three(fli.AddRingFrame().Build());
  const testsupport::TempFile fast(Distinct(2, /*speed=*/0));
  const testsupport::TempFile damaged(testsupport::DamagedFourFrames(16, 8));
  const RunResult info = RunZoetra({"info", damaged.path()});
  const std::vector<std::string> infoLines = Lines(info.out);
  // Counts the "damage: " lines of the full report, so the brief line is held to what info itself
  // finds and not to a number written here.
  const int faults = static_cast<int>(std::count_if(infoLines.begin(), infoLines.end(), [](const std::string& line) {
    return line.rfind("damage: ", 0) == 0;
  }));
  ASSERT_GT(faults, 0) << info.out;

  const RunResult run =
      RunZoetra({"info", "--brief", one.path(), three.path(), fast.path(), damaged.path()});
  // The status speaks for the whole call: one damaged file among three good ones makes it 2. The
  // damage is part of the normal output, so standard error stays empty.
  EXPECT_EQ(run.exitCode, 2) << "a damaged file is exit status 2";
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> expected = {
      one.path() + ": FLC 16x8, 1 frame, 70 ms a frame (14.29 fps), 0.070 s a loop, no damage",
      three.path() + ": FLI 8x4, 3 frames, 71 ms a frame (14.08 fps), 0.213 s a loop, no damage",
      fast.path() + ": FLC 8x4, 2 frames, 0 ms a frame (no delay), 0.000 s a loop, no damage",
  };
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
  // Built with the singular in mind: one fault ends in ", damaged (1 fault)", two in ", damaged (2
  // faults)".
  const std::string end = ", damaged (" + (faults == 1 ? std::string("1 fault") : std::to_string(faults) + " faults") + ")";
  EXPECT_EQ(lines[3].rfind(damaged.path() + ": FLC 16x8, 4 frames, ", 0), 0u) << lines[3];
  // The subtraction below is unsigned. On a line shorter than the ending it would wrap round to a
  // huge position and substr would throw.
  ASSERT_GE(lines[3].size(), end.size());
  EXPECT_EQ(lines[3].substr(lines[3].size() - end.size()), end) << lines[3];

  // A file that does not open: its one line on standard error, the others'
  // on standard output, exit status 1.
  const RunResult missing = RunZoetra({"info", "-b", one.path(), "/nonexistent/zoetra.flc"});
  // A file that does not open gives 1, which keeps it apart from the 2 of a damaged file or a
  // usage error. The good file before it is still reported.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(Lines(missing.out), std::vector<std::string>{expected[0]});
  ASSERT_EQ(Lines(missing.err).size(), 1u) << missing.err;
  EXPECT_NE(missing.err.find("/nonexistent/zoetra.flc"), std::string::npos) << missing.err;
}

// A count of one is said in the singular in every command's words.
TEST(Messages, SayACountOfOneInTheSingular) {
  if (!zoetra::tools::PngAvailable()) GTEST_SKIP() << "built without libpng";
  FlicWriter still(16, 8);
  still.Speed(70).AddFrame({zoetra::flic::Chunk::Black()});
  const testsupport::TempFile one(still.Build());
  FlicWriter claims(16, 8);
  // The header is made to claim one frame while three are added below, so the message holds a
  // singular and a plural count at once.
  claims.Frames(1);
  for (int k = 0; k < 3; ++k) claims.AddFrame({zoetra::flic::Chunk::Black()});
  const testsupport::TempFile wrong(claims.Build());
  apptest::TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> says;  // in what it prints, standard output or error
  };
  // The frame's offset and size follow from the format: the FLC header is 128 bytes, and a 16-byte
  // frame header with one 6-byte BLACK chunk, which has no data, makes 22.
  const Case cases[] = {
      {{"info", one.path()},
       {"frames: 1", "duration: 0.070 s (1 frame x 70 ms)", "frame 1: offset 128, size 22, 1 chunk: BLACK"}},
      {{"info", wrong.path()}, {"header says 1 frame, the file holds 3 frame records"}},
      {{"info", "-b", one.path()}, {", 1 frame, "}},
      {{"bench", one.path(), "-l", "1"}, {"1 frame a loop, 1 loop, render only", "frames 1 "}},
      {{"export", one.path(), dir.path() + "/frames"}, {"wrote 1 frame as PNG files in"}},
      {{"make", dir.path() + "/made.flc", one.path()}, {"\", 1 frame, "}},
      {{"play", "--headless", one.path(), "--frames", "2"}, {"has only frame 1"}},
  };
  // The word boundary keeps "11 frames" from matching, as there is none between the two ones. "1
  // frame records" is caught as well, since only the last word is plural there.
  const std::regex plural(R"(\b1 (frames|chunks|loops|bytes|records|frame records|faults)\b)");
  for (const Case& c : cases) {
    SCOPED_TRACE(Shown(c.args));
    const RunResult run = RunZoetra(c.args);
    // The rows do not share one status, as the last is a usage error, so this asks only that the
    // run ended normally.
    EXPECT_NE(run.exitCode, -1);
    const std::string all = run.out + run.err;
    for (const std::string& part : c.says) EXPECT_NE(all.find(part), std::string::npos) << part << "\n" << all;
    // Searches everything the run printed, not just the expected parts, so a wrong plural in
    // another line of the same output fails too.
    EXPECT_FALSE(std::regex_search(all, plural)) << all;
  }
}

}  // namespace
