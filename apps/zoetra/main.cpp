// zoetra: the command-line host of the Zoetra control.
//
//   zoetra info FILE                 what the file holds, and its damage
//   zoetra framemd5 FILE             a digest of every frame
//   zoetra bench FILE                rendering speed
//   zoetra play [--headless] FILE    plays the file through the control
//   zoetra export FILE OUTDIR        every frame of one loop as PNG
//   zoetra thumbnail FILE OUT.png    a still picture for file managers
//   zoetra make OUT INPUT...         a FLIC file from PNG, GIF or FLIC
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "apps/zoetra/Commands.h"

namespace {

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

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: zoetra COMMAND [ARGUMENTS]\n\n"
               "Plays and examines FLIC animations (.fli, .flc) through the Zoetra control.\n\n"
               "commands:\n");
  for (const zoetra::app::Command* command : kCommands) {
    std::fprintf(out, "  %-10s %s\n", command->cmd.name, command->cmd.summary);
  }
  std::fprintf(out,
               "  %-10s %s\n\n"
               "FILE - reads standard input. zoetra COMMAND --help tells more about a command.\n",
               "help", "help on a command: zoetra help COMMAND");
}

// What help writes is output too: one that cannot be written says so.
const zoetra::app::CommandSpec kHelpSpec = {"help", "", "", "", {}, 0, 1};

int Help(const std::vector<std::string>& args) {
  if (args.empty()) {
    PrintUsage(stdout);
    return zoetra::app::kExitOk;
  }
  const zoetra::app::Command* command = FindCommand(args[0]);
  if (!command) {
    std::fprintf(stderr, "zoetra help: no command %s (zoetra --help lists them)\n",
                 args[0].c_str());
    return zoetra::app::kExitError;
  }
  zoetra::app::PrintHelp(command->cmd);
  return zoetra::app::kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage(stderr);
    return zoetra::app::kExitError;
  }
  const std::string name = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (name == "--help" || name == "-h" || name == "help") {
    return zoetra::app::EndOutput(kHelpSpec, Help(args));
  }

  const zoetra::app::Command* command = FindCommand(name);
  if (!command) {
    std::fprintf(stderr, "zoetra: no command %s (zoetra --help lists them)\n", name.c_str());
    return zoetra::app::kExitError;
  }
  zoetra::app::Arguments parsed;
  const int result = zoetra::app::ParseArguments(command->cmd, args, &parsed);
  if (result != zoetra::app::kParsed) return zoetra::app::EndOutput(command->cmd, result);
  // Every command's output is checked once more at the end.
  return zoetra::app::EndOutput(command->cmd, command->run(command->cmd, parsed));
}
