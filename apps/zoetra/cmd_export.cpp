// zoetra export FILE OUT [--frames A-B] ...: every frame of one loop as PNG
// files in the folder OUT, one frame as the PNG file OUT when it ends in
// ".png", or as one animated GIF when OUT ends in ".gif".
//
// The format library's decoder decodes on this thread, as the control
// shows the frames; each frame's colour indexes and colours are copied and
// handed to a small pool of encoder threads.
// Results come back in frame order and are written here, each file under a
// temporary name and renamed when complete. A frame that changed nothing
// is not encoded again. A GIF's global colour table comes from a walk of
// the frames before any is encoded (CountColours).
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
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

// Memory that does not grow with the file: the frames held in the pool at
// once are enough to keep every thread busy and no more than about
// kHeldBytes of copies, and the threads no more than share kWorkBytes of
// what encoding a frame takes (a GIF's forms of a frame tried side by side
// take about four pictures; a PNG's about one). Pictures of the usual sizes
// get every thread asked for; a 3840 x 2160 GIF two.
constexpr std::int64_t kHeldBytes = std::int64_t{24} << 20;
constexpr std::int64_t kWorkBytes = std::int64_t{96} << 20;
constexpr int kMaxThreads = 8;

struct Plan {
  std::string path;
  std::string out;
  bool gif = false;
  bool png = false;  // OUT.png: one frame, one file
  std::optional<tools::FrameNames> names;
  tools::PngColours colours = tools::PngColours::Paletted;
  std::int64_t loops = 0;
  std::int64_t threads = 1;
  bool force = false;
  bool rangeGiven = false;
  FrameRange range;
};

bool EndsWithGif(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return tail == ".gif";
}

// The extension of the path's last name, in lower case ("" for none).
std::string Extension(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  std::string extension = name.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

// Extensions of pictures and animations export does not write: an OUT
// that ends in one is refused, not made a folder.
bool OtherPictureExtension(const std::string& extension) {
  static const char* const kOthers[] = {
      ".jpg", ".jpeg", ".jpe", ".jfif", ".bmp", ".webp", ".tif", ".tiff", ".tga", ".ppm",
      ".pgm", ".pbm", ".pnm", ".pam", ".ico", ".avif", ".heic", ".heif", ".jxl", ".jp2",
      ".apng", ".mng", ".svg", ".xpm", ".pcx", ".qoi", ".exr", ".psd", ".fli", ".flc"};
  return std::find(std::begin(kOthers), std::end(kOthers), extension) != std::end(kOthers);
}

int DefaultThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores, 1, kMaxThreads);
}

bool ReadPlan(const CommandDef& cmd, const Arguments& args, Plan* plan) {
  plan->path = args.positional[0];
  plan->out = args.positional[1];
  plan->gif = EndsWithGif(plan->out);
  plan->png = Extension(plan->out) == ".png";
  if (OtherPictureExtension(Extension(plan->out))) {
    Usage(cmd, Quoted(plan->out) + ": export writes PNG files (OUT.png, or a folder OUT) or a GIF "
               "(OUT.gif), not " + Extension(plan->out));
    return false;
  }
  plan->force = args.Has("force");
  plan->threads = DefaultThreads();
  if (!IntOption(cmd, args, "threads", 1, 64, &plan->threads) ||
      !IntOption(cmd, args, "loops", 0, 65536, &plan->loops)) {
    return false;
  }
  if (plan->gif && (args.Has("rgb") || args.Has("name"))) {
    Usage(cmd, std::string(args.Has("rgb") ? "--rgb" : "--name") +
                   " is for PNG frames; a GIF is one file of 256-colour pictures");
    return false;
  }
  if (!plan->gif && args.Has("loops")) {
    Usage(cmd, "--loops is for a GIF (OUT ending in .gif)");
    return false;
  }
  if (plan->png && args.Has("name")) {
    Usage(cmd, "--name is for a folder of PNG files; " + Quoted(plan->out) + " is one file");
    return false;
  }
  if (args.Has("rgb")) plan->colours = tools::PngColours::Rgb;
  const std::string pattern = args.Has("name") ? args.options.at("name") : "frame-%04d.png";
  std::string error;
  plan->names = tools::FrameNames::Parse(pattern, &error);
  if (!plan->names) {
    Usage(cmd, "--name " + Quoted(pattern) + ": " + error);
    return false;
  }
  std::optional<FrameRange> range;
  if (!RangeOption(cmd, args, "frames", &range)) return false;
  plan->rangeGiven = range.has_value();
  plan->range = range.value_or(FrameRange{});
  return true;
}

// The frames to write, within the file's.
bool ResolveRange(const CommandDef& cmd, const Arguments& args, int frames, Plan* plan) {
  if (!plan->rangeGiven) plan->range = {1, frames};
  if (!FitRange(cmd, args, "frames", Quoted(plan->path), frames, &plan->range)) return false;
  if (!plan->png || plan->range.first == plan->range.last) return true;
  const int count = plan->range.last - plan->range.first + 1;
  const std::string asked =
      plan->rangeGiven ? "--frames " + Quoted(args.options.at("frames")) + " asks for " + Counted(count, "frame")
                       : Quoted(plan->path) + " has " + Counted(frames, "frame");
  Usage(cmd, Quoted(plan->out) + " is one PNG file, and " + asked +
                 ": --frames N picks one, a folder OUT takes several");
  return false;
}

// Makes the folder (and those on the way); false after Fail.
bool MakeFolder(const CommandDef& cmd, const fs::path& dir) {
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
bool CheckTarget(const CommandDef& cmd, const Plan& plan, const fs::path& target) {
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
  if (plan.gif || plan.png) return {plan.out};
  std::vector<std::string> targets;
  for (int frame = plan.range.first; frame <= plan.range.last; ++frame) {
    targets.push_back((fs::path(plan.out) / plan.names->Name(frame)).string());
  }
  return targets;
}

// Everything about the output that can be known before the work: folders
// made, no target in the way, and a file can be created where the first
// goes. False after Fail.
bool PrepareOutput(const CommandDef& cmd, const Plan& plan, const std::vector<std::string>& targets) {
  if ((plan.gif || plan.png) && fs::is_directory(plan.out)) {
    Fail(cmd, Quoted(plan.out) + " is a folder");
    return false;
  }
  const fs::path folder = plan.gif || plan.png ? fs::path(plan.out).parent_path() : fs::path(plan.out);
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
    if (plan_.png) return "frame " + std::to_string(plan_.range.first) + " as " + Quoted(plan_.out);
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
  GifSink(const Plan& plan, int speedMs, tools::GifColourTable global)
      : plan_(plan), speedMs_(speedMs), global_(std::move(global)), gif_(&file_) {}

  bool Create(std::string* error) { return file_.Create(plan_.out, error); }

  tools::EncoderPool::Task Encode(const Job& job, const Picture& previous) override {
    if (job.unchanged) return [] { return tools::Encoded{}; };
    return [picture = job.picture, previous, global = &global_] {
      tools::GifFrame frame;
      tools::Encoded encoded;
      // No bytes: only unused colours changed, an unchanged frame.
      if (tools::EncodeGifFrame(previous.get(), *picture, *global, &frame, &encoded.error)) {
        encoded.bytes = std::move(frame.bytes);
        encoded.mark = frame.delayAt;
      }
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
    return gif_.AddFrame({std::move(encoded.bytes), encoded.mark}, speedMs_, error);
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
  const tools::GifColourTable global_;  // read by the encoder threads
  tools::OutputFile file_;
  tools::GifAnimation gif_;
  bool started_ = false;
};

// The colours frames first to last show, for the GIF's global table,
// counted on a decoder of their own over the file's bytes, from frame 1
// (the export's decoder then walks them again): every pixel of the first
// frame and of each frame that sets colours, and of the lines each other
// frame drew where they hold an index not seen since the colours last
// changed (else the frame counts once in each index between its lines'
// least and greatest, all seen). The counts order the table; every colour
// shown is in it. False when interrupted.
bool CountColours(const FlicFile& file, const Plan& plan, DamageWatch& damage,
                  tools::GifColourTable* table) {
  flic::FlicDecoder decoder(file.block.data(), file.report.end);
  decoder.SetPalette(tools::StartingPalette());
  flic::Image picture(decoder.Width(), decoder.Height());
  const flic::LineRange all{0, picture.height - 1};
  tools::GifColourCount count;
  // Since the colours last changed: the frames and pixels of each index,
  // handed to count with those colours when they change and at the end;
  // the indexes seen; whether the colours are 256 different ones.
  tools::IndexCounts frames{}, pixels{};
  tools::Colours colours{};
  std::array<bool, 256> seen{};
  bool allDifferent = false;
  const auto hand = [&] {
    count.Add(colours, frames, pixels);
    frames.fill(0);
    pixels.fill(0);
  };
  // Once a frame's lines hold every one of 256 different colours, the
  // frame before is kept, to find the frames whose changed pixels show
  // them all.
  std::optional<IndexedPicture> before;
  for (int frame = 1; frame <= plan.range.last; ++frame) {
    const flic::FlicFrameInfo& info = tools::DecodeFrom(file.block, decoder, picture.View());
    damage.Frame(info);
    if (frame < plan.range.first) continue;
    if (InterruptGuard::Interrupted()) return false;
    const bool whole = frame == plan.range.first || info.paletteChanged;
    if (!whole && info.lines.Empty()) continue;
    if (whole) {
      if (frame > plan.range.first) hand();
      colours = tools::ColoursOf(decoder.GetPalette());
      allDifferent = tools::DistinctColours(colours) == 256;
      seen.fill(false);
    }
    const flic::LineRange lines = whole ? all : info.lines;
    const auto [least, most] = tools::IndexRange(picture, lines);
    if (before || (least == 0 && most == 255 && allDifferent)) {
      IndexedPicture shown = tools::CopyPicture(picture, decoder.GetPalette());
      if (before) count.AddChanges(*before, shown);
      before = std::move(shown);
    }
    bool known = !whole;
    for (int i = least; known && i <= most; ++i) known = seen[static_cast<std::size_t>(i)];
    if (known) {
      // The frame is in each index it may show, a pixel each.
      for (int i = least; i <= most; ++i) {
        frames[static_cast<std::size_t>(i)] += 1;
        pixels[static_cast<std::size_t>(i)] += 1;
      }
      continue;
    }
    tools::IndexCounts counts{};
    tools::CountIndexes(picture, lines, &counts);
    for (std::size_t i = 0; i < 256; ++i) {
      if (counts[i] == 0) continue;
      seen[i] = true;
      frames[i] += 1;
      pixels[i] += counts[i];
    }
  }
  hand();
  *table = count.Table();
  return true;
}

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
  Exporter(const CommandDef& cmd, const Plan& plan, const FlicFile& file,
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
        pool_(Threads(plan, decoder), Capacity(plan, decoder)),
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

  static std::int64_t FrameBytes(const flic::FlicDecoder& decoder) {
    return std::max<std::int64_t>(
        std::int64_t{decoder.Width()} * decoder.Height() * (decoder.TrueColour() ? 3 : 1), 1);
  }
  static int Threads(const Plan& plan, const flic::FlicDecoder& decoder) {
    const std::int64_t work = FrameBytes(decoder) * (plan.gif ? 4 : 1);
    return static_cast<int>(std::clamp<std::int64_t>(kWorkBytes / work, 1, plan.threads));
  }
  static int Capacity(const Plan& plan, const flic::FlicDecoder& decoder) {
    const std::int64_t byMemory = std::max<std::int64_t>(kHeldBytes / FrameBytes(decoder), 1);
    const std::int64_t threads = Threads(plan, decoder);
    return static_cast<int>(std::max(threads, std::min(threads * 8 + 2, byMemory)));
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
    const std::string kept = plan_.gif || plan_.png ? Quoted(plan_.out) + " not written"
                                       : FrameCount(progress_.Done()) + " written in " +
                                             Quoted(plan_.out) + ", each whole";
    Fail(cmd_, "interrupted; " + kept);
    return 128 + InterruptGuard::Signal();
  }

  const CommandDef& cmd_;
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

int Export(const CommandDef& cmd, const Arguments& args) {
  Plan plan;
  if (!ReadPlan(cmd, args, &plan)) return kExitUsage;
  if (plan.gif ? !tools::GifAvailable() : !tools::PngAvailable()) {
    return Fail(cmd, plan.gif ? "this build cannot write GIF files (giflib was not found)"
                              : "this build cannot write PNG files (libpng was not found)");
  }
  // The encoders' buffers of a large picture are mapped and given back
  // when freed: otherwise the C library's threshold for that grows with
  // the first one freed, and each thread's heap keeps the frames' buffers
  // it has had, so memory would follow the threads, not the frames held.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const std::optional<FlicFile> file = LoadFlic(cmd, plan.path);
  if (!file) return kExitError;
  plan.path = file->path;  // standard input as /dev/stdin, as every command names it
  // One loop of the frames the file holds: a header that claims more than
  // its records only repeats them (FlicFramesHeld), and writing its claim
  // would cost what the claim says, not what the file holds.
  const int frames = file->report.frames == 0
                         ? 0
                         : flic::FlicFramesHeld(file->report.frames,
                                                static_cast<std::int32_t>(file->report.records.size()));
  if (frames == 0) return Fail(cmd, Quoted(plan.path) + " has no frames");
  if (!ResolveRange(cmd, args, frames, &plan)) return kExitUsage;

  const flic::FlicReport& report = file->report;
  if (!CheckPictureFits(cmd, plan.path, report.width, report.height)) return kExitError;
  // The frames as a new control shows them: its colours to start from.
  flic::FlicDecoder decoder(file->block.data(), report.end);
  decoder.SetPalette(tools::StartingPalette());
  // A GIF's pictures are of 256 colours at most; a hi-colour file's are
  // not: they are reduced, where this build can, else refused.
  if (std::string why; plan.gif && decoder.TrueColour() && !QuantizeAvailable(&why)) {
    return Fail(cmd, Quoted(plan.path) + ": a hi-colour file (" +
                         flic::PixelsName(decoder.Pixels()) +
                         ") has more than 256 colours, which a GIF cannot hold, and they "
                         "cannot be reduced here (" + why + "); export PNG frames instead");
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
    // A hi-colour file's frames are reduced each to colours of their own,
    // so each has its own table, and the global one is left empty.
    tools::GifColourTable global;
    if (!decoder.TrueColour() && !CountColours(*file, plan, damage, &global)) {
      Fail(cmd, "interrupted; " + Quoted(plan.out) + " not written");
      return 128 + InterruptGuard::Signal();
    }
    GifSink sink(plan, decoder.PlaySpeed(), std::move(global));
    std::string error;
    if (!sink.Create(&error)) return Fail(cmd, error);
    return Exporter(cmd, plan, *file, decoder, damage, sink).Run();
  } catch (const std::bad_alloc&) {
    return Fail(cmd, PictureOutOfMemory(plan.path, report.width, report.height));
  }
}

int RunExport(const CommandDef& cmd, const Arguments& args) {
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
    {"export", "frames of one loop as PNG files, one PNG or one animated GIF", "FILE OUT",
     "Writes frames 1 to the file's last (or those of --frames), each the picture\n"
     "as the control paints it:\n"
     "  OUT a folder   one PNG file a frame, OUT/frame-0001.png, ..., named by\n"
     "                 frame number; 8-bit paletted with the frame's colours\n"
     "  OUT.png        one PNG file of one frame: --frames N, or a file of one\n"
     "                 frame\n"
     "  OUT.gif        one animated GIF: every frame exact, the boxes of what\n"
     "                 changed in each, the delays play uses, looping forever\n"
     "                 (a hi-colour file's frames reduced to 256 colours each)\n"
     "OUT is a folder unless it ends in .png or .gif; other picture names (.jpg,\n"
     "...) are refused. Folders on the way are made. An existing file is not\n"
     "replaced without --force; each file is written under a temporary name and\n"
     "renamed when complete. A damaged file is exported as the control plays\n"
     "it, after a warning (zoetra info tells more). On a terminal a line shows\n"
     "the progress; a last line says what was written.",
     {{"frames", "A-B", 'f', "only frames A to B; A- from A to the last, -B from\n"
                             "1 to B, N frame N alone"},
      {"rgb", nullptr, 0, "24-bit RGB PNG files instead of paletted ones"},
      {"name", "PATTERN", 0, "PNG file names in the folder, with one frame number\n"
                             "as %d, %4d or %04d (default frame-%04d.png)"},
      {"loops", "N", 'l', "a GIF plays N times (default 0: forever)"},
      {"force", nullptr, 'F', "replace files that exist"},
      {"threads", "N", 'j', "encoder threads, 1 to 64 (default: the cores, up\nto 8)"}},
     2, 2, kInterruptibleExitStatus},
    RunExport,
};

}  // namespace zoetra::app
