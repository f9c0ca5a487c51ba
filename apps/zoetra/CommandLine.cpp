// The commands' command lines, read by CLI11 from each command's definition
// (CommandDef): its options and their one-letter forms, the number of its
// other arguments, and the help made from the same definitions. Whatever
// is wrong is said in one line, exit status 2.
//
// Every value is taken as text here and checked by the command that reads
// it (IntOption, RangeOption), so that the words of a refusal are ours.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <memory>
#include <utility>

#include "apps/zoetra/Commands.h"

namespace zoetra::app {
namespace {

constexpr const char* kUsualExitStatus =
    "exit status: 0 done; 1 a file that does not open or cannot be written, or\n"
    "another failure; 2 a usage error: an unknown option, an option given twice,\n"
    "missing or extra arguments, a bad value, frames the file does not have.\n"
    "Each is said in one line on standard error.";

std::string SeeHelp(const CommandDef& cmd) {
  return std::string(" (see zoetra ") + cmd.name + " --help)";
}

const OptionDef* FindOption(const CommandDef& cmd, const std::string& name) {
  for (const OptionDef& option : cmd.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// The help of one command: the usage line, what it does, then its options
// from the parser's own list (ours, then -h and --version), each beside its
// help, and the exit status.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(const CommandDef& cmd) : cmd_(cmd) {}

  std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
    std::vector<const CLI::Option*> shown;
    for (const CLI::Option* option : app->get_options()) {
      if (!option->get_positional() && option != app->get_help_ptr() &&
          option != app->get_version_ptr()) {
        shown.push_back(option);
      }
    }
    for (const CLI::Option* option : {app->get_help_ptr(), app->get_version_ptr()}) {
      if (option) shown.push_back(option);
    }
    std::vector<std::pair<std::string, std::string>> rows;
    std::size_t width = 0;
    for (const CLI::Option* option : shown) {
      const std::vector<std::string>& letters = option->get_snames();
      std::string left = letters.empty() ? "    " : "-" + letters.front() + ", ";
      left += "--" + option->get_lnames().front();
      if (!option->get_type_name().empty()) left += " " + option->get_type_name();
      width = std::max(width, left.size());
      rows.emplace_back(std::move(left), option->get_description());
    }
    std::string text = std::string("usage: zoetra ") + cmd_.name + " [options]";
    if (*cmd_.arguments) text += std::string(" ") + cmd_.arguments;
    text += std::string("\n\n") + cmd_.help + "\n\noptions:\n";
    for (const auto& [left, help] : rows) {
      std::string line = "  " + left + std::string(width + 2 - left.size(), ' ');
      // Lines of an option's help after the first go under its first.
      for (const char c : help) {
        line += c;
        if (c == '\n') line += std::string(width + 4, ' ');
      }
      text += line + "\n";
    }
    text += std::string("\n") + (cmd_.exitStatus ? cmd_.exitStatus : kUsualExitStatus) + "\n";
    return text;
  }

 private:
  const CommandDef& cmd_;
};

// One command's parser; the values land in `positional` and the options.
struct Parser {
  explicit Parser(const CommandDef& cmd) : app(cmd.help, std::string("zoetra ") + cmd.name) {
    app.formatter(std::make_shared<HelpFormatter>(cmd));
    app.set_help_flag("-h,--help", "this help");
    app.set_version_flag("--version", std::string("zoetra ") + Version(), "the program's version");
    // Options it does not know are left to us to name (app.remaining()).
    app.allow_extras();
    app.add_option("arguments", positional)->expected(0, INT_MAX);
    for (const OptionDef& def : cmd.options) {
      std::string names = std::string("--") + def.name;
      if (def.letter != 0) names = std::string("-") + def.letter + "," + names;
      CLI::Option* option = nullptr;
      if (def.placeholder) {
        // A value that may be missing, so that a missing one is said in our
        // words; every one is kept, so that a repeat is seen.
        option = app.add_option(names, def.help)->type_name(def.placeholder);
        option->expected(0, 1)->take_all();
      } else {
        option = app.add_flag(names, def.help);
      }
      options.emplace_back(&def, option);
    }
  }

  CLI::App app;
  std::vector<std::string> positional;
  std::vector<std::pair<const OptionDef*, CLI::Option*>> options;
};

bool ParseWhole(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end && text[0] != '-';
}

// One end of a range: a whole number, or `open` when it is left out.
bool ParseEnd(const std::string& text, int open, int* value) {
  if (text.empty()) {
    *value = open;
    return true;
  }
  return ParseWhole(text, value);
}

}  // namespace

const char* const kInterruptibleExitStatus =
    "exit status: 0 written; 1 a file that does not open, an output that cannot be\n"
    "written, or another failure; 2 a usage error: an unknown option, an option\n"
    "given twice, missing or extra arguments, a bad value, frames the input does\n"
    "not have; 128 + N interrupted by signal N (Ctrl-C, SIGTERM, SIGHUP), with no\n"
    "half-written file left. Each is said in one line on standard error.";

const char* Version() { return ZOETRA_VERSION; }

int Usage(const CommandDef& cmd, const std::string& message) {
  std::fprintf(stderr, "zoetra %s: %s%s\n", cmd.name, message.c_str(), SeeHelp(cmd).c_str());
  return kExitUsage;
}

std::string HelpText(const CommandDef& cmd) { return Parser(cmd).app.help(); }

void PrintHelp(const CommandDef& cmd) { Print("%s", HelpText(cmd).c_str()); }

int ParseArguments(const CommandDef& cmd, const std::vector<std::string>& args,
                   Arguments* out) {
  // CLI11 takes "--flag=yes" and "--flag=false" as a flag's value; ours
  // take none.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    const std::size_t equals = arg.find('=');
    if (arg.rfind("--", 0) != 0 || equals == std::string::npos) continue;
    const OptionDef* option = FindOption(cmd, arg.substr(2, equals - 2));
    if (option && !option->placeholder) return Usage(cmd, arg.substr(0, equals) + " takes no value");
  }
  Parser parser(cmd);
  try {
    // CLI11 reads a vector from its end.
    parser.app.parse(std::vector<std::string>(args.rbegin(), args.rend()));
  } catch (const CLI::CallForHelp&) {
    Print("%s", parser.app.help().c_str());
    return kExitOk;
  } catch (const CLI::CallForVersion& version) {
    Print("%s\n", version.what());
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    return Usage(cmd, error.what());
  }
  for (const std::string& arg : parser.app.remaining()) {
    if (arg != "--") return Usage(cmd, "unknown option " + arg);
  }
  for (const auto& [def, option] : parser.options) {
    if (option->count() == 0) continue;
    const std::string name = std::string("--") + def->name;
    if (option->count() > 1) return Usage(cmd, name + " is given more than once");
    if (!def->placeholder) {
      out->options[def->name] = "";
      continue;
    }
    const std::string value = option->results().empty() ? "" : option->results().front();
    if (value.empty()) return Usage(cmd, name + " needs a value: " + name + " " + def->placeholder);
    out->options[def->name] = value;
  }
  out->positional = std::move(parser.positional);
  const int count = static_cast<int>(out->positional.size());
  if (count < cmd.minArgs) return Usage(cmd, std::string("missing arguments: ") + cmd.arguments);
  if (count > cmd.maxArgs) {
    return Usage(cmd, "too many arguments, from " + Quoted(out->positional[cmd.maxArgs]));
  }
  return kParsed;
}

bool IntOption(const CommandDef& cmd, const Arguments& args, const char* name,
               std::int64_t min, std::int64_t max, std::int64_t* value) {
  const auto found = args.options.find(name);
  if (found == args.options.end()) return true;
  const std::string& text = found->second;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < min ||
      number > max) {
    Usage(cmd, "--" + std::string(name) + " " + Quoted(text) + ": not a whole number from " +
                   std::to_string(min) + " to " + std::to_string(max));
    return false;
  }
  *value = number;
  return true;
}

bool RangeOption(const CommandDef& cmd, const Arguments& args, const char* name,
                 std::optional<FrameRange>* range) {
  const auto found = args.options.find(name);
  if (found == args.options.end()) return true;
  const std::string& text = found->second;
  const std::string option = "--" + std::string(name) + " " + Quoted(text);
  // "N" is both ends; "A-B", "A-" and "-B" name one or two.
  const std::size_t dash = text.find('-');
  const std::string from = dash == std::string::npos ? text : text.substr(0, dash);
  const std::string to = dash == std::string::npos ? text : text.substr(dash + 1);
  constexpr int kOpen = -1;
  int first = 0;
  int last = 0;
  if (text.empty() || text == "-" || !ParseEnd(from, 1, &first) || !ParseEnd(to, kOpen, &last)) {
    Usage(cmd, option + ": not a range A-B, A-, -B or a frame number N");
    return false;
  }
  if (first < 1 || last == 0) {
    Usage(cmd, option + ": frames count from 1");
    return false;
  }
  if (last != kOpen && first > last) {
    Usage(cmd, option + ": the first frame (" + std::to_string(first) + ") comes after the last (" +
                   std::to_string(last) + ")");
    return false;
  }
  *range = FrameRange{first, last == kOpen ? 0 : last};
  return true;
}

bool FitRange(const CommandDef& cmd, const Arguments& args, const char* name,
              const std::string& what, int frames, FrameRange* range) {
  if (range->last == 0) range->last = frames;
  if (range->first >= 1 && range->first <= range->last && range->last <= frames) return true;
  const std::string has =
      frames == 1 ? " has only frame 1" : " has frames 1 to " + std::to_string(frames);
  Usage(cmd, "--" + std::string(name) + " " + Quoted(args.options.at(name)) + ": " + what + has);
  return false;
}

std::string Counted(std::int64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " +
         (count == 1 ? singular : plural ? plural : std::string(singular) + "s");
}

}  // namespace zoetra::app
