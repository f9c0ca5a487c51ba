// zoetra: the command-line host of the Zoetra control.
//
//   zoetra info FILE                 what the file holds, and its damage
//   zoetra framemd5 FILE             a digest of every frame
//   zoetra bench FILE                rendering speed
//   zoetra play [--headless] FILE    plays the file through the control
//   zoetra export FILE OUT           frames of one loop as PNG, or a GIF
//   zoetra thumbnail FILE OUT.png    a still picture for file managers
//   zoetra make OUT INPUT...         a FLIC file from PNG, GIF or FLIC
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/zoetra/Commands.h"

namespace {

using zoetra::app::kExitOk;
using zoetra::app::kExitUsage;

const zoetra::app::Command* const kCommands[] = {
    &zoetra::app::kInfoCommand, &zoetra::app::kFrameMd5Command, &zoetra::app::kBenchCommand,
    &zoetra::app::kPlayCommand, &zoetra::app::kExportCommand, &zoetra::app::kThumbnailCommand,
    &zoetra::app::kMakeCommand,
};

const zoetra::app::Command* FindCommand(const std::string& name) {
  for (const zoetra::app::Command* command : kCommands) {
    if (name == command->cmd.name) return command;
  }
  return nullptr;
}

// The program's help, its commands listed from their definitions.
std::string UsageText() {
  std::string text =
      "usage: zoetra COMMAND [ARGUMENTS]\n\n"
      "Plays and examines FLIC animations (.fli, .flc) through the Zoetra control.\n\n"
      "commands:\n";
  const auto row = [&text](const std::string& left, const std::string& right) {
    text += "  " + left + std::string(left.size() < 11 ? 11 - left.size() : 1, ' ') + right + "\n";
  };
  for (const zoetra::app::Command* command : kCommands) row(command->cmd.name, command->cmd.summary);
  row("help", "help on a command: zoetra help COMMAND");
  text +=
      "\noptions:\n"
      "  -h, --help     this help\n"
      "      --version  the program's version\n\n"
      "FILE - reads standard input. zoetra COMMAND --help tells more about a command,\n"
      "its options and its exit status; a usage error is exit status 2.\n";
  return text;
}

// What help writes is output too: one that cannot be written says so.
const zoetra::app::CommandDef kHelpCommand = {"help", "", "[COMMAND]", "", {}, 0, 1};

int Help(const std::vector<std::string>& args) {
  if (args.empty()) {
    zoetra::app::Print("%s", UsageText().c_str());
    return kExitOk;
  }
  if (args.size() > 1) {
    std::fprintf(stderr, "zoetra help: too many arguments, from \"%s\" (see zoetra --help)\n",
                 args[1].c_str());
    return kExitUsage;
  }
  const zoetra::app::Command* command = FindCommand(args[0]);
  if (!command) {
    std::fprintf(stderr, "zoetra help: no command %s (zoetra --help lists them)\n",
                 args[0].c_str());
    return kExitUsage;
  }
  zoetra::app::PrintHelp(command->cmd);
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "%s", UsageText().c_str());
    return kExitUsage;
  }
  const std::string name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (name == "--help" || name == "-h" || name == "help") {
    return zoetra::app::EndOutput(kHelpCommand, Help(args));
  }
  if (name == "--version") {
    zoetra::app::Print("zoetra %s\n", zoetra::app::Version());
    return zoetra::app::EndOutput(kHelpCommand, kExitOk);
  }

  const zoetra::app::Command* command = FindCommand(name);
  if (!command) {
    if (name.size() > 1 && name[0] == '-')
      std::fprintf(stderr, "zoetra: unknown option %s (see zoetra --help)\n", name.c_str());
    else
      std::fprintf(stderr, "zoetra: no command %s (zoetra --help lists them)\n", name.c_str());
    return kExitUsage;
  }
  zoetra::app::Arguments parsed;
  const int result = zoetra::app::ParseArguments(command->cmd, args, &parsed);
  if (result != zoetra::app::kParsed) return zoetra::app::EndOutput(command->cmd, result);
  // Every command's output is checked once more at the end.
  return zoetra::app::EndOutput(command->cmd, command->run(command->cmd, parsed));
}
