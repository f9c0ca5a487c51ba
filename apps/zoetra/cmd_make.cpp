// zoetra make OUT INPUT... : a FLIC file (the smallest exact one the
// encoder finds) from PNG frames, an animated GIF or another FLIC file.
//
// Frames are read one at a time and handed to the encoder (FlicWriter/
// Encoder.h), which writes them at once into a temporary file beside OUT;
// OUT appears, renamed, only when the file is whole. Pictures of colours
// get their indexes from Palettizer, which keeps a colour's index from one
// frame to the next, so that the deltas see only what changed.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <numeric>
#include <optional>
#include <system_error>
#include <thread>

#include "apps/zoetra/Commands.h"
#include "apps/zoetra/PlayerSupport.h"
#include "apps/zoetra/Quantize.h"
#include "apps/zoetra/tools/FrameDigest.h"
#include "apps/zoetra/tools/ImageInput.h"
#include "apps/zoetra/tools/OutputFile.h"
#include "apps/zoetra/tools/Picture.h"
#include "apps/zoetra/tools/Progress.h"
#include "flic/Decode.h"
#include "flic/Encoder.h"

namespace zoetra::app {
namespace {

namespace fs = std::filesystem;
namespace flic = zoetra::flic;
using tools::IndexedPicture;

constexpr int kMaxThreads = 8;

struct MakePlan {
  std::string out;
  std::vector<std::string> inputs;
  std::optional<std::int64_t> speedMs;  // --speed or --fps
  bool fli = false;
  bool quantize = false;
  bool force = false;
  bool stamp = false;
  std::int64_t threads = 1;
  std::optional<FrameRange> range;  // --frames, as given
  int first = 1;                    // the frames taken, once the input's are known
  int last = 0;
};

// Every option of make, read in one place: kParsed, or the exit status
// after a line that says why.
int ReadMakePlan(const CommandDef& cmd, const Arguments& args, MakePlan* plan) {
  plan->out = args.positional[0];
  plan->inputs.assign(args.positional.begin() + 1, args.positional.end());
  plan->fli = args.Has("fli");
  plan->quantize = args.Has("quantize");
  plan->force = args.Has("force");
  plan->stamp = args.Has("stamp");
  plan->threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
  if (!IntOption(cmd, args, "threads", 1, 64, &plan->threads)) return kExitUsage;
  if (args.Has("speed") && args.Has("fps")) {
    return Usage(cmd, "--speed and --fps both set the delay of a frame: give one");
  }
  std::int64_t value = 0;
  if (args.Has("speed")) {
    if (!IntOption(cmd, args, "speed", 1, 65535, &value)) return kExitUsage;
    plan->speedMs = value;
  }
  if (args.Has("fps")) {
    if (!IntOption(cmd, args, "fps", 1, 1000, &value)) return kExitUsage;
    plan->speedMs = (1000 + value / 2) / value;
  }
  if (plan->stamp && plan->fli) {
    return Usage(cmd, "--stamp is for FLC files: the FLI layout has no postage stamp");
  }
  if (!RangeOption(cmd, args, "frames", &plan->range)) return kExitUsage;
  if (std::string why; plan->quantize && !QuantizeAvailable(&why)) {
    return Fail(cmd, "--quantize: " + why);
  }
  return kParsed;
}

// A frame as the encoder takes it, and how many steps of the speed it shows.
struct SourceFrame {
  IndexedPicture picture;
  int steps = 1;
};

// Where the frames come from, one at a time.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int Count() const = 0;
  // The frame's delays in ms, when the input has its own (else empty).
  virtual std::vector<int> DelaysMs() const { return {}; }
  // The input's speed in the output's unit (ms, or 1/70 s for FLI), when it
  // has one.
  virtual std::optional<std::uint32_t> Speed(bool /*fli*/) const { return std::nullopt; }
  // A FLIC of the FLI layout, whose 6-bit colours and speed in 1/70 s only
  // that layout keeps exactly.
  virtual bool FliLayout() const { return false; }
  // The next frame (frame number `frame`, from 1); false after *error.
  virtual bool Next(int frame, bool keep, IndexedPicture* picture, std::string* error) = 0;
};

// Gives pictures of colours (PNG, GIF, hi-colour FLIC) their indexes; more than 256
// colours are reduced with --quantize, else refused.
class Colouring {
 public:
  explicit Colouring(bool quantize) : quantize_(quantize) {}
  bool Convert(std::vector<std::uint8_t>& rgb, int width, int height, const std::string& what,
               IndexedPicture* picture, std::string* error) {
    int colours = 0;
    if (palettizer_.Convert(rgb.data(), width, height, picture, &colours)) return true;
    if (!quantize_) {
      *error = what + " has " + std::to_string(colours) +
               " colours; a FLIC frame holds 256 (--quantize reduces them)";
      return false;
    }
    if (!QuantizeColours(&rgb, width, height, error)) {
      *error = what + ": " + *error;
      return false;
    }
    return palettizer_.Convert(rgb.data(), width, height, picture, &colours);
  }
  void Follow(const tools::Colours& palette) { palettizer_.Follow(palette); }

 private:
  bool quantize_;
  tools::Palettizer palettizer_;
};

// A FLIC file, decoded by the format library as framemd5 decodes it (the
// frames as the control shows them). A hi-colour file's frames are true
// colours, given their indexes as PNG frames are.
class FlicSource : public FrameSource {
 public:
  explicit FlicSource(bool quantize) : colouring_(quantize) {}
  bool Open(const CommandDef& cmd, const std::string& path) {
    file_ = LoadFlic(cmd, path);
    if (!file_) return false;
    const flic::FlicReport& report = file_->report;
    if (report.frames == 0) {
      Fail(cmd, Quoted(file_->path) + " has no frames");
      return false;
    }
    if (!CheckPictureFits(cmd, file_->path, report.width, report.height)) return false;
    damage_.emplace(cmd, *file_);
    damage_->Start();
    decoder_.emplace(file_->block.data(), report.end);
    decoder_->SetPalette(tools::StartingPalette());
    if (decoder_->TrueColour()) {
      rgbPicture_ = flic::RgbImage(report.width, report.height);
    } else {
      picture_ = flic::Image(report.width, report.height);
    }
    return true;
  }
  int Width() const override { return decoder_->Width(); }
  int Height() const override { return decoder_->Height(); }
  int Count() const override { return decoder_->Frames(); }
  bool FliLayout() const override { return decoder_->Header().magic == flic::FliMagic; }
  std::optional<std::uint32_t> Speed(bool fli) const override {
    const flic::FlicHeader& header = decoder_->Header();
    const bool fromFli = header.magic == flic::FliMagic;
    const std::uint32_t raw = static_cast<std::uint32_t>(header.speed) & 0xFFFF;
    if (fli == fromFli) return std::max<std::uint32_t>(raw, 1);
    if (!fli) return std::max<std::uint32_t>(decoder_->PlaySpeed(), 1);  // ms, as play rounds them
    return std::max<std::uint32_t>((raw * 70 + 500) / 1000, 1);
  }
  bool Next(int frame, bool keep, IndexedPicture* picture, std::string* error) override {
    if (decoder_->TrueColour()) {
      damage_->Frame(tools::DecodeFrom(file_->block, *decoder_, rgbPicture_.View()));
      if (!keep) return true;
      std::vector<std::uint8_t> rgb = rgbPicture_.RgbBytes();
      return colouring_.Convert(rgb, Width(), Height(),
                                Quoted(file_->path) + " frame " + std::to_string(frame), picture,
                                error);
    }
    damage_->Frame(tools::DecodeFrom(file_->block, *decoder_, picture_.View()));
    if (keep) *picture = tools::CopyPicture(picture_, decoder_->GetPalette());
    return true;
  }

 private:
  std::optional<FlicFile> file_;
  std::optional<DamageWatch> damage_;
  std::optional<flic::FlicDecoder> decoder_;
  flic::Image picture_;
  flic::RgbImage rgbPicture_;
  Colouring colouring_;
};

// PNG files in order; the first one's size is every one's.
class PngSource : public FrameSource {
 public:
  PngSource(std::vector<std::string> paths, bool quantize)
      : paths_(std::move(paths)), colouring_(quantize) {}
  bool Open(std::string* error) {
    if (!tools::ReadPng(paths_.front(), &first_, error)) return false;
    width_ = first_.width;
    height_ = first_.height;
    return true;
  }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int Count() const override { return static_cast<int>(paths_.size()); }
  bool Next(int frame, bool keep, IndexedPicture* picture, std::string* error) override {
    if (!keep) return true;
    const std::string& path = paths_[static_cast<std::size_t>(frame - 1)];
    tools::InputPicture input;
    if (frame == 1) {
      input = std::move(first_);
    } else if (!tools::ReadPng(path, &input, error)) {
      return false;
    }
    if (input.width != width_ || input.height != height_) {
      *error = Quoted(path) + " is " + std::to_string(input.width) + " x " +
               std::to_string(input.height) + ", the frames before it " + std::to_string(width_) +
               " x " + std::to_string(height_);
      return false;
    }
    if (!input.paletted) {
      return colouring_.Convert(input.pixels, width_, height_, Quoted(path), picture, error);
    }
    // Entries past the file's palette keep the colours before: no pixel
    // shows them.
    picture->width = width_;
    picture->height = height_;
    picture->indexes = std::move(input.pixels);
    std::copy_n(input.palette.begin(), 3 * input.paletteSize, previous_.begin());
    picture->colours = previous_;
    colouring_.Follow(previous_);
    return true;
  }

 private:
  std::vector<std::string> paths_;
  Colouring colouring_;
  tools::InputPicture first_;
  tools::Colours previous_{};
  int width_ = 0;
  int height_ = 0;
};

class GifSource : public FrameSource {
 public:
  GifSource(std::string path, bool quantize) : path_(std::move(path)), colouring_(quantize) {}
  bool Open(std::string* error) { return frames_.Open(path_, error); }
  int Width() const override { return frames_.Width(); }
  int Height() const override { return frames_.Height(); }
  int Count() const override { return static_cast<int>(frames_.DelaysMs().size()); }
  std::vector<int> DelaysMs() const override { return frames_.DelaysMs(); }
  bool Next(int frame, bool keep, IndexedPicture* picture, std::string* error) override {
    std::vector<std::uint8_t> rgb;
    if (!frames_.Next(&rgb, error)) {
      if (error->empty()) *error = Quoted(path_) + " ends before frame " + std::to_string(frame);
      return false;
    }
    if (!keep) return true;
    return colouring_.Convert(rgb, Width(), Height(),
                              Quoted(path_) + " frame " + std::to_string(frame), picture, error);
  }

 private:
  std::string path_;
  tools::GifFrames frames_;
  Colouring colouring_;
};

bool IsPngName(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
    return static_cast<char>(std::tolower(c));
  });
  return ext == ".png";
}

// The inputs as one source: PNG files and folders of them, or one GIF, or
// one FLIC file. Null after Fail.
std::unique_ptr<FrameSource> OpenSource(const CommandDef& cmd, const MakePlan& plan) {
  std::vector<std::string> pngs;
  for (const std::string& input : plan.inputs) {
    std::error_code code;
    if (fs::is_directory(input, code)) {
      std::vector<std::string> found;
      for (const fs::directory_entry& entry : fs::directory_iterator(input, code)) {
        if (entry.is_regular_file(code) && IsPngName(entry.path())) found.push_back(entry.path().string());
      }
      if (code) {
        Fail(cmd, "cannot read the folder " + Quoted(input) + ": " + code.message());
        return nullptr;
      }
      if (found.empty()) {
        Fail(cmd, "the folder " + Quoted(input) + " holds no PNG files");
        return nullptr;
      }
      std::sort(found.begin(), found.end());
      pngs.insert(pngs.end(), found.begin(), found.end());
      continue;
    }
    std::string error;
    // Standard input is read as a FLIC file, once, as the other commands read it.
    const tools::InputKind kind =
        input == "-" ? tools::InputKind::Flic : tools::SniffInput(input, &error);
    if (kind == tools::InputKind::Unreadable || kind == tools::InputKind::Other) {
      Fail(cmd, error);
      return nullptr;
    }
    if (kind == tools::InputKind::Png) {
      pngs.push_back(input);
      continue;
    }
    if (plan.inputs.size() != 1) {
      Fail(cmd, Quoted(input) + ": a GIF or FLIC file is the only input of make");
      return nullptr;
    }
    if (kind == tools::InputKind::Flic) {
      auto source = std::make_unique<FlicSource>(plan.quantize);
      if (!source->Open(cmd, input)) return nullptr;
      return source;
    }
    auto source = std::make_unique<GifSource>(input, plan.quantize);
    if (!source->Open(&error)) {
      Fail(cmd, error);
      return nullptr;
    }
    return source;
  }
  auto source = std::make_unique<PngSource>(pngs, plan.quantize);
  std::string error;
  if (!source->Open(&error)) {
    Fail(cmd, error);
    return nullptr;
  }
  return source;
}

// The header's speed and each frame's steps of it: --speed or --fps, else
// the input's own (a FLIC's speed; a GIF's delays, whose largest common
// step is the speed, a longer frame shown for several steps).
struct Timing {
  std::uint32_t speed = 0;  // 0: the encoder's usual one
  std::vector<int> steps;   // for frames first to last; empty: 1 each
};

std::uint32_t InUnits(std::int64_t ms, bool fli) {
  if (!fli) return static_cast<std::uint32_t>(ms);
  return static_cast<std::uint32_t>(std::max<std::int64_t>((ms * 70 + 500) / 1000, 1));
}

Timing ChooseTiming(const MakePlan& plan, const FrameSource& source) {
  Timing timing;
  if (plan.speedMs) {
    timing.speed = InUnits(*plan.speedMs, plan.fli);
    return timing;
  }
  if (const auto speed = source.Speed(plan.fli)) {
    timing.speed = *speed;
    return timing;
  }
  const std::vector<int> delays = source.DelaysMs();
  if (delays.empty()) return timing;
  std::vector<int> units;
  for (int frame = plan.first; frame <= plan.last; ++frame) {
    units.push_back(static_cast<int>(InUnits(delays[static_cast<std::size_t>(frame - 1)], plan.fli)));
  }
  int step = 0;
  for (int u : units) step = std::gcd(step, u);
  // A speed is a word: a longer common step is split evenly.
  for (int parts = (step + 0xFFFE) / 0xFFFF; step > 0xFFFF; ++parts) {
    if (step % parts == 0) step /= parts;
  }
  timing.speed = static_cast<std::uint32_t>(step);
  for (int u : units) timing.steps.push_back(u / step);
  return timing;
}

// An FLI palette holds 6 bits a component; with --quantize the colours are
// rounded to the nearest it holds. False after *error.
bool FitFliColours(const MakePlan& plan, int frame, IndexedPicture* picture, std::string* error) {
  const flic::Palette palette = flic::PaletteOf(picture->colours.data());
  int entry = 0;
  if (flic::Encoder::RepresentableInFli(palette, &entry)) return true;
  if (!plan.quantize) {
    const std::uint8_t* c = picture->colours.data() + 3 * entry;
    *error = "frame " + std::to_string(frame) + ": colour " + std::to_string(entry) + " (" +
             std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) +
             ") needs 8 bits; an FLI palette holds 6 a component (--quantize rounds them)";
    return false;
  }
  for (std::uint8_t& c : picture->colours) c = static_cast<std::uint8_t>(std::min(252, (c + 2) & ~3));
  return true;
}

// The encoder's output: the temporary file.
class TemporaryOutput : public flic::Output {
 public:
  explicit TemporaryOutput(tools::OutputFile& file) : file_(file) {}
  bool Write(const std::uint8_t* data, std::size_t size) override {
    return file_.Write(data, size, &error_);
  }
  bool WriteAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size) override {
    return file_.WriteAt(static_cast<std::int64_t>(offset), data, size, &error_);
  }
  const std::string& Error() const { return error_; }

 private:
  tools::OutputFile& file_;
  std::string error_;
};

int Make(const CommandDef& cmd, const Arguments& args) {
  MakePlan plan;
  if (const int code = ReadMakePlan(cmd, args, &plan); code != kParsed) return code;
  {
    std::error_code code;
    const fs::file_status status = fs::symlink_status(plan.out, code);
    if (fs::is_directory(status)) return Fail(cmd, Quoted(plan.out) + " is a folder");
    if (fs::exists(status) && !plan.force) return Fail(cmd, Quoted(plan.out) + " exists (--force replaces it)");
  }
  std::unique_ptr<FrameSource> source = OpenSource(cmd, plan);
  if (!source) return kExitError;
  // An FLI file made again stays FLI: its colours and speed as they were.
  if (source->FliLayout()) plan.fli = true;
  FrameRange range = plan.range.value_or(FrameRange{1, source->Count()});
  if (plan.range && !FitRange(cmd, args, "frames", "the input", source->Count(), &range)) return kExitUsage;
  plan.first = range.first;
  plan.last = range.last;
  const Timing timing = ChooseTiming(plan, *source);

  tools::OutputFile file;
  std::string error;
  if (!file.Create(plan.out, &error)) return Fail(cmd, error);
  TemporaryOutput output(file);
  InterruptGuard interruptGuard;
  tools::Progress progress(stderr, isatty(fileno(stderr)) != 0, plan.last - plan.first + 1);
  const auto failed = [&](const std::string& message) {
    progress.Clear();
    return Fail(cmd, message);
  };
  try {
    flic::EncoderOptions options;
    options.width = source->Width();
    options.height = source->Height();
    options.fli = plan.fli;
    options.speed = timing.speed;
    options.postageStamp = plan.stamp;
    options.threads = static_cast<int>(plan.threads);
    flic::Encoder encoder(output, options);
    IndexedPicture picture;
    for (int frame = 1; frame <= plan.last; ++frame) {
      if (InterruptGuard::Interrupted()) {
        progress.Clear();
        Fail(cmd, "interrupted; " + Quoted(plan.out) + " not written");
        return 128 + InterruptGuard::Signal();
      }
      const bool keep = frame >= plan.first;
      if (!source->Next(frame, keep, &picture, &error)) return failed(error);
      if (!keep) continue;
      if (plan.fli && !FitFliColours(plan, frame, &picture, &error)) return failed(error);
      const flic::Palette palette = flic::PaletteOf(picture.colours.data());
      const auto index = static_cast<std::size_t>(frame - plan.first);
      const int steps = timing.steps.empty() ? 1 : timing.steps[index];
      encoder.Add({picture.indexes.data(), picture.width, &palette,
                   static_cast<std::uint32_t>(steps) * timing.speed});
      progress.FrameDone();
    }
    encoder.Finish();
    if (!file.Commit(plan.force, &error)) return failed(error);
    progress.Clear();
    std::fprintf(stderr, "zoetra %s: wrote %s, %s, %s, in %.2f s\n", cmd.name,
                 Quoted(plan.out).c_str(), Counted(encoder.Frames(), "frame").c_str(),
                 Counted(static_cast<std::int64_t>(encoder.Bytes()), "byte").c_str(), progress.Seconds());
  } catch (const flic::EncodeError& e) {
    return failed(output.Error().empty() ? Quoted(plan.out) + ": " + e.what() : output.Error());
  }
  return kExitOk;
}

int RunMake(const CommandDef& cmd, const Arguments& args) {
  try {
    return Make(cmd, args);
  } catch (const std::bad_alloc&) {
    return Fail(cmd, "out of memory making " + Quoted(args.positional[0]));
  } catch (const std::exception& e) {
    return Fail(cmd, e.what());
  }
}

}  // namespace

const Command kMakeCommand = {
    {"make", "a FLIC file from PNG frames, a GIF or another FLIC file",
     "OUT INPUT...",
     "Writes OUT, a FLC file (an FLI with --fli), the smallest exact one the\n"
     "encoder finds: each frame the smallest of its possible chunks, each\n"
     "line's packets split at least cost, palettes only where colours change.\n"
     "INPUT is one of:\n"
     "  PNG files, or folders of them (their .png files in name order): a\n"
     "            paletted PNG keeps its indexes and colours; any other may\n"
     "            have up to 256 colours a frame (alpha is put over black)\n"
     "  a GIF      every frame as a viewer shows it; its delays give the\n"
     "            speed (their largest common step; a longer frame is\n"
     "            repeated as empty frames; 0 or 10 ms show for 100 ms)\n"
     "  a FLIC     its frames, colours and speed, encoded again (- reads one\n"
     "            from standard input)\n"
     "OUT is written under a temporary name and renamed when whole; an\n"
     "existing OUT is not replaced without --force. On a terminal a line\n"
     "shows the progress; a last line says what was written.",
     {{"speed", "MS", 's', "the delay of a frame, in ms (default: the input's,\nelse 70)"},
      {"fps", "N", 0, "N frames a second instead"},
      {"fli", nullptr, 0, "the FLI layout: 6-bit colours (components multiples\n"
                          "of 4; others are refused), the delay in 1/70 s\n"
                          "(rounded)"},
      {"quantize", nullptr, 'q', "reduce a frame of more than 256 colours\n"
                                 "(libimagequant, dithered); with --fli, round\n"
                                 "colours to 6 bits"},
      {"frames", "A-B", 'f', "only frames A to B of the input; A- from A to the\n"
                             "last, -B from 1 to B, N frame N alone"},
      {"force", nullptr, 'F', "replace OUT when it exists"},
      {"stamp", nullptr, 0, "a postage stamp of frame 1 (FLC), for file browsers"},
      {"threads", "N", 'j', "threads coding lines, 1 to 64 (default: the cores,\nup to 8)"}},
     2, 1 << 20, kInterruptibleExitStatus},
    RunMake,
};

}  // namespace zoetra::app
