// zoetra export FILE OUTDIR [--frames A-B]: every frame of one loop as a
// PNG file, the picture as the control paints it.
//
// The control sits on a window of the picture's size (in memory); each
// frame is painted and read back from the window's framebuffer, so the
// PNG holds what Paint shows: the colour indexes through the surface's
// colour table.
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "apps/zoetra/Commands.h"
#include "apps/zoetra/tools/Png.h"
#include "platform/controls.h"
#include "platform/windows.h"

namespace app {
namespace {

struct FrameRange {
  int first = 1;
  int last = 0;  // 0: the last frame of the file
};

bool ParseNumber(const std::string& text, int* value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, *value);
  return error == std::errc() && stop == end;
}

// "A-B" or "N".
bool ParseRange(const std::string& text, FrameRange* range) {
  const std::size_t dash = text.find('-');
  if (dash == std::string::npos) {
    if (!ParseNumber(text, &range->first)) return false;
    range->last = range->first;
    return true;
  }
  return ParseNumber(text.substr(0, dash), &range->first) &&
         ParseNumber(text.substr(dash + 1), &range->last);
}

std::string FramePath(const std::filesystem::path& dir, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%04d.png", frame);
  return (dir / name).string();
}

// The control's picture as the window shows it, R, G, B a pixel.
bool ReadPicture(const TZoetra& player, const platform::TForm& form,
                 std::vector<std::uint8_t>* rgb) {
  platform::Framebuffer fb;
  const int width = player.GetFlicWidth();
  const int height = player.GetFlicHeight();
  if (!platform::GetFramebuffer(form.Handle(), &fb) || fb.width < width ||
      fb.height < height) {
    return false;
  }
  rgb->resize(static_cast<std::size_t>(width) * height * 3);
  std::uint8_t* out = rgb->data();
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = fb.pixels + static_cast<std::size_t>(y) * fb.pitch;
    for (int x = 0; x < width; ++x) {
      *out++ = static_cast<std::uint8_t>(row[x] >> 16);
      *out++ = static_cast<std::uint8_t>(row[x] >> 8);
      *out++ = static_cast<std::uint8_t>(row[x]);
    }
  }
  return true;
}

bool MakeDirectory(const CommandSpec& cmd, const std::filesystem::path& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (!error && std::filesystem::is_directory(dir, error)) return true;
  Fail(cmd, "cannot create the folder " + Quoted(dir.string()) + ": " +
                 (error ? error.message() : "a file of that name is in the way"));
  return false;
}

int RunExport(const CommandSpec& cmd, const Arguments& args) {
  const std::string& path = args.positional[0];
  const std::filesystem::path dir = args.positional[1];
  FrameRange range;
  if (args.Has("frames") && !ParseRange(args.options.at("frames"), &range)) {
    return Fail(cmd, "--frames " + Quoted(args.options.at("frames")) +
                          ": not a range A-B or a frame number");
  }
  if (!tools::PngAvailable()) {
    return Fail(cmd, "this build cannot write PNG files (libpng was not found)");
  }
  const std::optional<FlicFile> file = LoadFlic(cmd, path);
  if (!file || !AcceptUndamaged(cmd, *file)) return kExitError;
  const tools::FileReport& report = file->report;
  const int frames = report.frames;
  if (frames == 0) return Fail(cmd, Quoted(path) + " has no frames");
  if (range.last == 0 && !args.Has("frames")) range.last = frames;
  if (range.first < 1 || range.first > range.last || range.last > frames) {
    return Fail(cmd, "--frames " + std::to_string(range.first) + "-" +
                          std::to_string(range.last) + ": " + Quoted(path) + " has frames 1 to " +
                          std::to_string(frames));
  }
  if (!CheckFormSize(cmd, report.width, report.height)) return kExitError;
  if (!MakeDirectory(cmd, dir)) return kExitError;

  platform::TForm form(nullptr, report.width, report.height, "zoetra export");
  TZoetra player(nullptr);
  player.SetParent(&form);
  form.Show();
  if (!OpenInPlayer(cmd, player, path)) return kExitError;

  const bool progress = isatty(fileno(stderr)) != 0;
  const int count = range.last - range.first + 1;
  std::vector<std::uint8_t> rgb;
  for (int frame = 1; frame <= range.last; ++frame) {
    if (frame > 1) player.Step();
    if (frame < range.first) continue;
    player.Paint();
    if (!ReadPicture(player, form, &rgb)) {
      return Fail(cmd, "frame " + std::to_string(frame) + ": the window holds no picture");
    }
    std::string error;
    if (!tools::WritePng(FramePath(dir, frame), report.width, report.height, rgb.data(),
                         &error)) {
      if (progress) std::fputc('\n', stderr);
      return Fail(cmd, error);
    }
    if (progress) std::fprintf(stderr, "\rexporting frame %d/%d", frame - range.first + 1, count);
  }
  if (progress) std::fputc('\n', stderr);
  return kExitOk;
}

}  // namespace

const Command kExportCommand = {
    {"export", "every frame of one loop as PNG files", "FILE OUTDIR [--frames A-B]",
     "Writes frames 1 to the file's last (or A to B) as OUTDIR/frame-0001.png,\n"
     "..., named by frame number, each the picture as the control paints it.\n"
     "OUTDIR is created when missing. A damaged file is refused (zoetra info\n"
     "tells why).\n\n"
     "options:\n"
     "  --frames A-B   only frames A to B (or --frames N: frame N alone)",
     {{"frames", "A-B"}}, 2, 2},
    RunExport,
};

}  // namespace app
