// What the commands share: option parsing, reading and checking a file,
// opening it in a control, and error lines.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <exception>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "platform/system.h"

namespace app {
namespace {

const OptionSpec* FindOption(const CommandSpec& cmd, const std::string& name) {
  for (const OptionSpec& option : cmd.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

std::string SeeHelp(const CommandSpec& cmd) {
  return std::string(" (see zoetra ") + cmd.name + " --help)";
}

// Reads the whole file through the stand-in's stream, so a file that
// cannot be opened is refused in the same words as the control uses.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  platform::TFileStream stream(path, platform::fmOpenRead);
  const std::int64_t size = std::max<std::int64_t>(stream.Size(), 0);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t want = std::min<std::size_t>(bytes.size() - done, 1 << 30);
    const std::int32_t got = stream.Read(bytes.data() + done, static_cast<std::int32_t>(want));
    if (got <= 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

int Fail(const CommandSpec& cmd, const std::string& message) {
  std::fprintf(stderr, "zoetra %s: %s\n", cmd.name, message.c_str());
  return kExitError;
}

void Warn(const CommandSpec& cmd, const std::string& message) {
  std::fprintf(stderr, "zoetra %s: warning: %s\n", cmd.name, message.c_str());
}

void PrintHelp(const CommandSpec& cmd) {
  std::printf("usage: zoetra %s %s\n\n%s\n", cmd.name, cmd.usage, cmd.help);
}

int ParseArguments(const CommandSpec& cmd, const std::vector<std::string>& args,
                   Arguments* out) {
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnd || arg.size() < 2 || arg[0] != '-') {
      out->positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      PrintHelp(cmd);
      return kExitOk;
    }
    if (arg.rfind("--", 0) != 0) return Fail(cmd, "unknown option " + arg + SeeHelp(cmd));
    std::string name = arg.substr(2);
    std::optional<std::string> value;
    if (const std::size_t equals = name.find('='); equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const OptionSpec* option = FindOption(cmd, name);
    if (!option) return Fail(cmd, "unknown option --" + name + SeeHelp(cmd));
    if (!option->placeholder) {
      if (value) return Fail(cmd, "--" + name + " takes no value");
      out->options[name] = "";
      continue;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        return Fail(cmd, "--" + name + " needs a value (" + option->placeholder + ")");
      }
      value = args[++i];
    }
    out->options[name] = *value;
  }
  const int count = static_cast<int>(out->positional.size());
  if (count < cmd.minArgs) {
    return Fail(cmd, std::string("missing arguments: ") + cmd.usage + SeeHelp(cmd));
  }
  if (count > cmd.maxArgs) {
    return Fail(cmd, "too many arguments, from " + Quoted(out->positional[cmd.maxArgs]) +
                          SeeHelp(cmd));
  }
  return kParsed;
}

bool IntOption(const CommandSpec& cmd, const Arguments& args, const char* name,
               std::int64_t min, std::int64_t max, std::int64_t* value) {
  const auto found = args.options.find(name);
  if (found == args.options.end()) return true;
  const std::string& text = found->second;
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number < min ||
      number > max) {
    Fail(cmd, "--" + std::string(name) + " " + Quoted(text) + ": not a whole number from " +
                   std::to_string(min) + " to " + std::to_string(max));
    return false;
  }
  *value = number;
  return true;
}

std::optional<FlicFile> ReadFlic(const std::string& path, std::string* error) {
  FlicFile file;
  file.path = path;
  try {
    file.bytes = ReadWholeFile(path);
  } catch (const std::exception& e) {
    *error = e.what();
    return std::nullopt;
  }
  file.report = tools::ReportFile(file.bytes.data(), file.bytes.size());
  if (!file.report.isFlic) {
    *error = Quoted(path) + ": " + file.report.notFlic;
    return std::nullopt;
  }
  return file;
}

std::optional<FlicFile> LoadFlic(const CommandSpec& cmd, const std::string& path) {
  std::string error;
  std::optional<FlicFile> file = ReadFlic(path, &error);
  if (!file) Fail(cmd, error);
  return file;
}

bool AcceptUndamaged(const CommandSpec& cmd, const FlicFile& file) {
  if (!file.report.Damaged()) return true;
  Fail(cmd, Quoted(file.path) + " is damaged: " + file.report.damage.front() +
                 " (zoetra info lists all damage)");
  return false;
}

void WarnIfDamaged(const CommandSpec& cmd, const FlicFile& file) {
  if (!file.report.Damaged()) return;
  Warn(cmd, Quoted(file.path) + " is damaged: " + file.report.damage.front() +
                " (zoetra info lists all damage)");
}

bool OpenInPlayer(const CommandSpec& cmd, TZoetra& player, const std::string& path) {
  player.FileName = path;
  try {
    player.Open();
  } catch (const std::exception& e) {
    Fail(cmd, e.what());
    return false;
  }
  if (!player.GetOpened() || player.GetStatus() != ZoetraStatus::Loaded) {
    Fail(cmd, Quoted(path) + ": the control did not open it (error code " +
                   std::to_string(player.ErrorCode) + ")");
    return false;
  }
  return true;
}

bool CheckPictureHeld(const CommandSpec& cmd, const TZoetra& player) {
  const std::string size =
      std::to_string(player.GetFlicWidth()) + " x " + std::to_string(player.GetFlicHeight());
  if (player.GetFlicWidth() == 0 || player.GetFlicHeight() == 0) {
    Fail(cmd, Quoted(player.FileName) + ": a " + size + " picture has no pixels");
    return false;
  }
  if (player.GetSurface().Pixels() == nullptr) {
    Fail(cmd, Quoted(player.FileName) + ": a " + size + " picture is too large for the surface to hold");
    return false;
  }
  return true;
}

bool SayIfAFrameFailed(const CommandSpec& cmd, const TZoetra& player, const std::string& name) {
  if (player.ErrorCode != ZoetraError::FrameFailed) return false;
  Fail(cmd, Quoted(name) + ": a frame of play failed (error code 773), so play ended at frame " +
                std::to_string(player.GetCurrentFrame()) + " loop " +
                std::to_string(player.GetCurrentLoop()));
  return true;
}

bool CheckFormSize(const CommandSpec& cmd, const std::string& path, int width, int height) {
  constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
  if (std::int64_t{width} * height <= kMaxPixels) return true;
  Fail(cmd, Quoted(path) + ": a " + std::to_string(width) + " x " + std::to_string(height) +
                 " window is too large to paint its picture into");
  return false;
}

}  // namespace app
