// zoetra export FILE OUT [--frames A-B] ...: every frame of one loop as PNG
// files in the folder OUT, or as one animated GIF when OUT ends in ".gif".
//
// The format library's decoder decodes on this thread, as the control
// shows the frames; each frame's colour indexes and colours are copied and
// handed to a small pool of encoder threads.
// Results come back in frame order and are written here, each file under a
// temporary name and renamed when complete. A frame that changed nothing
// is not encoded again.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <deque>
#include <map>
#include <stdexcept>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "apps/zoetra/Commands.h"
#include "apps/zoetra/PlayerSupport.h"
#include "apps/zoetra/Quantize.h"
#include "apps/zoetra/tools/EncoderPool.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/FrameNames.h"
#include "apps/zoetra/tools/Gif.h"
#include "apps/zoetra/tools/OutputFile.h"
#include "apps/zoetra/tools/Picture.h"
#include "apps/zoetra/tools/Png.h"
#include "apps/zoetra/tools/Progress.h"
#include "flic/Decode.h"

namespace zoetra::app {
namespace {

namespace fs = std::filesystem;
using tools::IndexedPicture;
using Picture = std::shared_ptr<const IndexedPicture>;

// Frames held in the pool at once: enough to keep every thread busy, and no
// more than about this many bytes of copies.
constexpr std::int64_t kHeldBytes = std::int64_t{256} << 20;
constexpr int kMaxThreads = 8;

struct FrameRange {
  int first = 1;
  int last = 0;
};

struct Plan {
  std::string path;
  std::string out;
  bool gif = false;
  std::optional<tools::FrameNames> names;
  tools::PngColours colours = tools::PngColours::Paletted;
  std::int64_t loops = 0;
  std::int64_t threads = 1;
  bool force = false;
  bool rangeGiven = false;
  FrameRange range;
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

bool EndsWithGif(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return tail == ".gif";
}

int DefaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxThreads);
}

bool ReadPlan(const CommandSpec& cmd, const Arguments& args, Plan* plan) {
  plan->path = args.positional[0];
  plan->out = args.positional[1];
  plan->gif = EndsWithGif(plan->out);
  plan->force = args.Has("force");
  plan->threads = DefaultThreads();
  if (!IntOption(cmd, args, "threads", 1, 64, &plan->threads) ||
      !IntOption(cmd, args, "loops", 0, 65536, &plan->loops)) {
    return false;
  }
  if (plan->gif && (args.Has("rgb") || args.Has("name"))) {
    Fail(cmd, std::string(args.Has("rgb") ? "--rgb" : "--name") +
                  " is for PNG frames; a GIF is one file of 256-colour pictures");
    return false;
  }
  if (!plan->gif && args.Has("loops")) {
    Fail(cmd, "--loops is for a GIF (OUT ending in .gif)");
    return false;
  }
  if (args.Has("rgb")) plan->colours = tools::PngColours::Rgb;
  const std::string pattern = args.Has("name") ? args.options.at("name") : "frame-%04d.png";
  std::string error;
  plan->names = tools::FrameNames::Parse(pattern, &error);
  if (!plan->names) {
    Fail(cmd, "--name " + Quoted(pattern) + ": " + error);
    return false;
  }
  plan->rangeGiven = args.Has("frames");
  if (plan->rangeGiven && !ParseRange(args.options.at("frames"), &plan->range)) {
    Fail(cmd, "--frames " + Quoted(args.options.at("frames")) + ": not a range A-B or a frame number");
    return false;
  }
  if (plan->rangeGiven && plan->range.first > plan->range.last) {
    Fail(cmd, "--frames " + args.options.at("frames") + ": the first frame (" +
                  std::to_string(plan->range.first) + ") comes after the last (" +
                  std::to_string(plan->range.last) + ")");
    return false;
  }
  if (plan->gif ? !tools::GifAvailable() : !tools::PngAvailable()) {
    Fail(cmd, plan->gif ? "this build cannot write GIF files (giflib was not found)"
                        : "this build cannot write PNG files (libpng was not found)");
    return false;
  }
  return true;
}

// The frames to write, within the file's.
bool ResolveRange(const CommandSpec& cmd, const Arguments& args, int frames, Plan* plan) {
  if (!plan->rangeGiven) plan->range = {1, frames};
  if (plan->range.first >= 1 && plan->range.last <= frames) return true;
  Fail(cmd, "--frames " + args.options.at("frames") + ": " + Quoted(plan->path) +
                " has frames 1 to " + std::to_string(frames));
  return false;
}

// Makes the folder (and those on the way); false after Fail.
bool MakeFolder(const CommandSpec& cmd, const fs::path& dir) {
  if (dir.empty()) return true;
  std::error_code error;
  if (fs::exists(dir, error) && !fs::is_directory(dir, error)) {
    Fail(cmd, Quoted(dir.string()) + " is a file, not a folder");
    return false;
  }
  fs::create_directories(dir, error);
  if (!error && fs::is_directory(dir, error)) return true;
  Fail(cmd, "cannot make the folder " + Quoted(dir.string()) + ": " +
                (error ? error.message() : "a file on the way has that name"));
  return false;
}

// A target that exists is refused unless --force; a folder in its place
// always. False after Fail.
bool CheckTarget(const CommandSpec& cmd, const Plan& plan, const fs::path& target) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(target, error);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) {
    Fail(cmd, Quoted(target.string()) + " is a folder");
    return false;
  }
  if (plan.force) return true;
  Fail(cmd, Quoted(target.string()) + " exists (--force replaces it)");
  return false;
}

std::vector<std::string> Targets(const Plan& plan) {
  if (plan.gif) return {plan.out};
  std::vector<std::string> targets;
  for (int frame = plan.range.first; frame <= plan.range.last; ++frame) {
    targets.push_back((fs::path(plan.out) / plan.names->Name(frame)).string());
  }
  return targets;
}

// Everything about the output that can be known before the work: folders
// made, no target in the way, and a file can be created where the first
// goes. False after Fail.
bool PrepareOutput(const CommandSpec& cmd, const Plan& plan, const std::vector<std::string>& targets) {
  if (plan.gif && fs::is_directory(plan.out)) {
    Fail(cmd, Quoted(plan.out) + " is a folder");
    return false;
  }
  const fs::path folder = plan.gif ? fs::path(plan.out).parent_path() : fs::path(plan.out);
  if (!MakeFolder(cmd, folder)) return false;
  for (const std::string& target : targets) {
    if (!CheckTarget(cmd, plan, target)) return false;
  }
  tools::OutputFile probe;
  std::string error;
  if (!probe.Create(targets.front(), &error)) {
    Fail(cmd, error);
    return false;
  }
  return true;
}

std::string FrameCount(int frames) {
  return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

// A frame handed to the pool, in frame order.
struct Job {
  int frame = 0;
  bool unchanged = false;  // the same indexes and colours as the frame before
  Picture picture;
};

// The encoder-side work and the in-order writing of one output kind.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual tools::EncoderPool::Task Encode(const Job& job, const Picture& previous) = 0;
  // Writes the job's result; false with *error on failure.
  virtual bool Write(const Job& job, tools::Encoded encoded, std::string* error) = 0;
  virtual bool Finish(std::string* error) = 0;
  virtual std::int64_t Bytes() const = 0;
  virtual std::string Written(int frames) const = 0;
};

class PngSink : public Sink {
 public:
  PngSink(const Plan& plan, std::vector<std::string> targets)
      : plan_(plan), targets_(std::move(targets)) {}

  tools::EncoderPool::Task Encode(const Job& job, const Picture&) override {
    if (job.unchanged) return [] { return tools::Encoded{}; };
    return [picture = job.picture, colours = plan_.colours] {
      tools::Encoded encoded;
      tools::EncodePng(*picture, colours, &encoded.bytes, &encoded.error);
      return encoded;
    };
  }

  bool Write(const Job& job, tools::Encoded encoded, std::string* error) override {
    if (!job.unchanged) last_ = std::move(encoded.bytes);
    const std::string& target = targets_[static_cast<std::size_t>(job.frame - plan_.range.first)];
    if (!tools::WriteWholeFile(target, last_, plan_.force, error)) return false;
    bytes_ += static_cast<std::int64_t>(last_.size());
    return true;
  }

  bool Finish(std::string*) override { return true; }
  std::int64_t Bytes() const override { return bytes_; }
  std::string Written(int frames) const override {
    return FrameCount(frames) + " as PNG files in " + Quoted(plan_.out);
  }

 private:
  const Plan& plan_;
  std::vector<std::string> targets_;
  std::vector<std::uint8_t> last_;  // the last frame encoded
  std::int64_t bytes_ = 0;
};

class GifSink : public Sink {
 public:
  GifSink(const Plan& plan, int speedMs) : plan_(plan), speedMs_(speedMs), gif_(&file_) {}

  bool Create(std::string* error) { return file_.Create(plan_.out, error); }

  tools::EncoderPool::Task Encode(const Job& job, const Picture& previous) override {
    // The global colours are the first frame's.
    if (!previous) global_ = job.picture->colours;
    if (job.unchanged) return [] { return tools::Encoded{}; };
    return [picture = job.picture, previous, global = global_] {
      const tools::GifRegion region =
          previous ? tools::ChangedRegion(*previous, *picture)
                   : tools::GifRegion{0, 0, picture->width, picture->height};
      tools::Encoded encoded;
      // An empty region (only unused colours changed) is an unchanged frame.
      if (!region.Empty()) tools::EncodeGifImage(*picture, region, global, &encoded.bytes, &encoded.error);
      return encoded;
    };
  }

  bool Write(const Job& job, tools::Encoded encoded, std::string* error) override {
    if (!started_) {
      started_ = true;
      const IndexedPicture& first = *job.picture;
      if (!gif_.Start(first.width, first.height, global_, static_cast<int>(plan_.loops), error)) {
        return false;
      }
    }
    if (encoded.bytes.empty()) {
      gif_.AddUnchangedFrame(speedMs_);
      return true;
    }
    return gif_.AddFrame(std::move(encoded.bytes), job.picture, speedMs_, error);
  }

  bool Finish(std::string* error) override {
    return gif_.Finish(error) && file_.Commit(plan_.force, error);
  }
  std::int64_t Bytes() const override { return file_.Size(); }
  std::string Written(int frames) const override {
    return FrameCount(frames) + " as " + Quoted(plan_.out);
  }

 private:
  const Plan& plan_;
  int speedMs_;
  tools::OutputFile file_;
  tools::GifAnimation gif_;
  tools::Colours global_{};
  bool started_ = false;
};

// A hi-colour frame as a GIF takes it: its colours reduced to 256 at most
// (libimagequant, dithered), then indexed. Throws std::runtime_error when
// the reduction fails.
IndexedPicture Reduced(IndexedPicture picture) {
  std::string error;
  if (!QuantizeColours(&picture.rgb, picture.width, picture.height, &error)) {
    throw std::runtime_error(error);
  }
  std::map<std::uint32_t, std::uint8_t> index;
  picture.indexes.resize(picture.rgb.size() / 3);
  for (std::size_t i = 0; i < picture.indexes.size(); ++i) {
    const std::uint8_t* c = picture.rgb.data() + 3 * i;
    const std::uint32_t key = std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
    const auto [at, added] = index.emplace(key, static_cast<std::uint8_t>(index.size()));
    if (added) std::copy_n(c, 3, picture.colours.begin() + 3 * at->second);
    picture.indexes[i] = at->second;
  }
  picture.rgb.clear();
  return picture;
}

// Decodes frames first to last on this thread, encodes them on the pool's
// and writes them in order. Returns the exit status, after Fail if need be.
class Exporter {
 public:
  Exporter(const CommandSpec& cmd, const Plan& plan, const FlicFile& file,
           flic::FlicDecoder& decoder, DamageWatch& damage, Sink& sink)
      : cmd_(cmd),
        plan_(plan),
        file_(file),
        decoder_(decoder),
        damage_(damage),
        trueColour_(decoder.TrueColour()),
        picture_(trueColour_ ? 0 : decoder.Width(), trueColour_ ? 0 : decoder.Height()),
        rgbPicture_(trueColour_ ? decoder.Width() : 0, trueColour_ ? decoder.Height() : 0),
        sink_(sink),
        pool_(static_cast<int>(plan.threads), Capacity(plan, decoder)),
        progress_(stderr, isatty(fileno(stderr)) != 0, plan.range.last - plan.range.first + 1) {}

  int Run() {
    Picture previous;
    for (int frame = 1; frame <= plan_.range.last; ++frame) {
      const flic::FlicFrameInfo info = trueColour_
                                           ? tools::DecodeFrom(file_.block, decoder_, rgbPicture_.View())
                                           : tools::DecodeFrom(file_.block, decoder_, picture_.View());
      damage_.Frame(info);
      if (frame < plan_.range.first) continue;
      if (InterruptGuard::Interrupted()) return Interrupted();
      // A frame that drew no line and changed no colour is the one before,
      // known without copying the picture; one that drew is compared.
      const bool untouched = previous && info.lines.Empty() && !info.paletteChanged;
      Job job = untouched ? Job{frame, true, previous}
                          : Job{frame, false, std::make_shared<const IndexedPicture>(
                                                  trueColour_ ? TrueColourPicture()
                                                              : tools::CopyPicture(picture_, decoder_.GetPalette()))};
      if (!untouched && previous && *job.picture == *previous) job = Job{frame, true, previous};
      if (!TakeResults(false)) return kExitError;
      pool_.Submit(sink_.Encode(job, frame == plan_.range.first ? Picture{} : previous));
      jobs_.push_back(job);
      previous = job.picture;
    }
    if (!TakeResults(true)) return kExitError;
    if (InterruptGuard::Interrupted()) return Interrupted();
    std::string error;
    if (!sink_.Finish(&error)) return Failed(error);
    progress_.Clear();
    std::fprintf(stderr, "zoetra %s: wrote %s, %lld bytes, in %.2f s\n", cmd_.name,
                 sink_.Written(progress_.Done()).c_str(), static_cast<long long>(sink_.Bytes()),
                 progress_.Seconds());
    return kExitOk;
  }

 private:
  // A hi-colour frame: its true colours, reduced for a GIF.
  IndexedPicture TrueColourPicture() const {
    IndexedPicture picture = tools::CopyPicture(rgbPicture_);
    return plan_.gif ? Reduced(std::move(picture)) : picture;
  }

  static int Capacity(const Plan& plan, const flic::FlicDecoder& decoder) {
    const std::int64_t frameBytes = std::max<std::int64_t>(
        std::int64_t{decoder.Width()} * decoder.Height() * (decoder.TrueColour() ? 3 : 1), 1);
    const std::int64_t byMemory = std::max<std::int64_t>(kHeldBytes / frameBytes, 1);
    return static_cast<int>(std::min<std::int64_t>(plan.threads * 2 + 2, byMemory));
  }

  // Writes the results that are ready, and waits for more while the pool
  // is full; with all, every one left.
  bool TakeResults(bool all) {
    while (pool_.Pending() > 0 && (all || pool_.Full() || pool_.NextReady())) {
      tools::Encoded encoded = pool_.TakeNext();
      const Job job = std::move(jobs_.front());
      jobs_.pop_front();
      if (!encoded.error.empty()) {
        Failed("frame " + std::to_string(job.frame) + ": " + encoded.error);
        return false;
      }
      std::string error;  // names the file
      if (!sink_.Write(job, std::move(encoded), &error)) {
        Failed(error);
        return false;
      }
      progress_.FrameDone();
      if (InterruptGuard::Interrupted()) return true;
    }
    return true;
  }

  int Failed(const std::string& error) {
    progress_.Clear();
    return Fail(cmd_, error);
  }

  int Interrupted() {
    progress_.Clear();
    const std::string kept = plan_.gif ? Quoted(plan_.out) + " not written"
                                       : FrameCount(progress_.Done()) + " written in " +
                                             Quoted(plan_.out) + ", each whole";
    Fail(cmd_, "interrupted; " + kept);
    return 128 + InterruptGuard::Signal();
  }

  const CommandSpec& cmd_;
  const Plan& plan_;
  const FlicFile& file_;
  flic::FlicDecoder& decoder_;
  DamageWatch& damage_;
  bool trueColour_;
  flic::Image picture_;
  flic::RgbImage rgbPicture_;
  Sink& sink_;
  tools::EncoderPool pool_;
  tools::Progress progress_;
  std::deque<Job> jobs_;
};

int Export(const CommandSpec& cmd, const Arguments& args) {
  Plan plan;
  if (!ReadPlan(cmd, args, &plan)) return kExitError;
  const std::optional<FlicFile> file = LoadFlic(cmd, plan.path);
  if (!file) return kExitError;
  plan.path = file->path;  // standard input as /dev/stdin, as every command names it
  const int frames = file->report.frames;
  if (frames == 0) return Fail(cmd, Quoted(plan.path) + " has no frames");
  if (!ResolveRange(cmd, args, frames, &plan)) return kExitError;

  const flic::FlicReport& report = file->report;
  if (!CheckPictureFits(cmd, plan.path, report.width, report.height)) return kExitError;
  // The frames as a new control shows them: its colours to start from.
  flic::FlicDecoder decoder(file->block.data(), report.end);
  decoder.SetPalette(tools::StartingPalette());
  // A GIF's pictures are of 256 colours at most; a hi-colour file's are
  // not: they are reduced, where this build can, else refused.
  if (plan.gif && decoder.TrueColour() && !QuantizeAvailable()) {
    return Fail(cmd, Quoted(plan.path) + ": a hi-colour file (" +
                         flic::PixelsName(decoder.Pixels()) +
                         ") has more than 256 colours, which a GIF cannot hold, and this build "
                         "cannot reduce them (libimagequant was not found); export PNG frames "
                         "instead");
  }
  const std::vector<std::string> targets = Targets(plan);
  if (!PrepareOutput(cmd, plan, targets)) return kExitError;
  DamageWatch damage(cmd, *file);
  damage.Start();  // after the refusals, so each is one line
  if (plan.gif && decoder.TrueColour()) {
    Warn(cmd, Quoted(plan.path) + " is a hi-colour file (" + flic::PixelsName(decoder.Pixels()) +
                  "): each frame's colours are reduced to 256 (dithered) for the GIF");
  }

  // Ctrl-C stops the export between frames, leaving only whole files.
  InterruptGuard interruptGuard;
  try {
    if (!plan.gif) {
      PngSink sink(plan, targets);
      return Exporter(cmd, plan, *file, decoder, damage, sink).Run();
    }
    GifSink sink(plan, decoder.PlaySpeed());
    std::string error;
    if (!sink.Create(&error)) return Fail(cmd, error);
    return Exporter(cmd, plan, *file, decoder, damage, sink).Run();
  } catch (const std::bad_alloc&) {
    return Fail(cmd, PictureOutOfMemory(plan.path, report.width, report.height));
  }
}

int RunExport(const CommandSpec& cmd, const Arguments& args) {
  try {
    return Export(cmd, args);
  } catch (const std::bad_alloc&) {  // a frame's copy, say
    return Fail(cmd, Quoted(args.positional[0]) + ": out of memory");
  } catch (const std::exception& e) {
    return Fail(cmd, e.what());
  }
}

}  // namespace

const Command kExportCommand = {
    {"export", "every frame of one loop as PNG files or one animated GIF",
     "FILE OUT [--frames A-B] [--rgb] [--name PATTERN] [--loops N] [--force] [--threads N]",
     "Writes frames 1 to the file's last (or A to B), each the picture as the\n"
     "control paints it:\n"
     "  OUT a folder   one PNG file a frame, OUT/frame-0001.png, ..., named by\n"
     "                 frame number; 8-bit paletted with the frame's colours\n"
     "  OUT.gif        one animated GIF: every frame exact, the changed area\n"
     "                 of each, the delays play uses, looping forever (a\n"
     "                 hi-colour file's frames reduced to 256 colours each)\n"
     "Folders on the way are made. An existing file is not replaced without\n"
     "--force; each file is written under a temporary name and renamed when\n"
     "complete. A damaged file is exported as the control plays it, after a\n"
     "warning (zoetra info tells more). On a terminal a line shows the\n"
     "progress; a last line says what was written.\n\n"
     "options:\n"
     "  --frames A-B     only frames A to B (or --frames N: frame N alone)\n"
     "  --rgb            24-bit RGB PNG files instead of paletted ones\n"
     "  --name PATTERN   PNG file names, with one frame number as %d, %4d or\n"
     "                   %04d (default frame-%04d.png)\n"
     "  --loops N        a GIF plays N times (default 0: forever)\n"
     "  --force          replace files that exist\n"
     "  --threads N      encoder threads (default: the cores, up to 8)",
     {{"frames", "A-B"},
      {"rgb", nullptr},
      {"name", "PATTERN"},
      {"loops", "N"},
      {"force", nullptr},
      {"threads", "N"}},
     2, 2},
    RunExport,
};

}  // namespace zoetra::app
