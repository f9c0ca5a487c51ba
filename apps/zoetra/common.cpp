// What the commands share: reading and checking a file, opening it in a
// control, checked output and error lines.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Zoetra/Zoetra.h"
#include "flic/Format.h"
#include "apps/zoetra/Commands.h"
#include "platform/system.h"

namespace zoetra::app {
namespace {

// Reads the file through the stand-in's stream, so a file that cannot be
// opened is refused in the same words as the control uses: a regular file
// whole (the report tells of bytes past the header's size), a stream as
// the control reads it.
platform::TFileBlock ReadFlicBytes(platform::TFileStream& stream) {
  std::int64_t limit = INT64_MAX;
  if (stream.IsStream()) {
    std::uint8_t header[flic::FlicHeaderSize] = {};
    // Bytes that a short stream does not fill stay zero from the initialiser. The position goes
    // back to 0 so that ReadBlock returns the header again with what follows it.
    stream.Read(header, flic::FlicHeaderSize);
    stream.SetPosition(0);
    // No more than the header of a stream that is no FLIC file.
    const flic::FlicHeader read = flic::ReadFlicHeader(header, sizeof header);
    limit = flic::FlicHeaderIsFlic(read) ? flic::FlicReadLimit(read.size) : flic::FlicHeaderSize;
  }
  return stream.ReadBlock(limit);
}

// The cause of the first write to standard output that failed; 0 while
// every one went through.
int g_writeError = 0;

// Keeps the first cause only. An errno of 0 is stored as EIO, because a zero g_writeError means
// that nothing has failed; callers clear errno before the write so that an old value is not taken
// for the cause.
void NoteWriteError() {
  if (g_writeError == 0) g_writeError = errno != 0 ? errno : EIO;
}

}  // namespace

// Once a write has failed, later calls return false without writing. True means only that stdio
// took the text: it may still sit in the buffer, and a full disk may first show in FlushOutput.
bool Print(const char* format, ...) {
  if (g_writeError != 0) return false;
  std::va_list args;
  va_start(args, format);
  errno = 0;
  const int written = std::vprintf(format, args);
  va_end(args);
  if (written >= 0) return true;
  NoteWriteError();
  return false;
}

bool FlushOutput() {
  if (g_writeError != 0) return false;
  errno = 0;
  // ferror also catches a failure flagged earlier on the stream by output that did not go through
  // Print, even when this flush has nothing left to write.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  NoteWriteError();
  return false;
}

// Lost standard output gives kExitError whatever the command's own code was; lost standard error
// changes only kExitOk, so a usage error keeps its status.
int EndOutput(const CommandDef& cmd, int code) {
  if (!FlushOutput()) {
    return Fail(cmd, std::string("cannot write to standard output: ") + std::strerror(g_writeError));
  }
  // What a command says on standard error (its closing line, a warning) is
  // output too: one that could not be written is no success.
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) return code == kExitOk ? kExitError : code;
  return code;
}

std::string InputPath(const std::string& file) { return file == "-" ? "/dev/stdin" : file; }

MemoryCopy::MemoryCopy(const std::string& of, const std::uint8_t* bytes, std::size_t size)
    : fd_(memfd_create("zoetra-input", MFD_CLOEXEC)) {
  if (fd_ < 0) throw platform::EReadError("Cannot read file \"" + of + "\": " + std::strerror(errno));
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = write(fd_, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes sets no errno and would be repeated for ever, so it counts as ENOSPC.
      // The descriptor is closed by hand, since the destructor does not run for an object whose
      // constructor throws.
      const int error = n < 0 ? errno : ENOSPC;
      close(fd_);
      throw platform::EOutOfMemory("Out of memory reading \"" + of + "\": " + std::strerror(error));
    }
    done += static_cast<std::size_t>(n);
  }
}

MemoryCopy::~MemoryCopy() { close(fd_); }

// Good only while this object lives, and within this process. Opening it gives a new file
// description at offset 0, so the offset that the constructor's writes left at the end does not
// matter.
std::string MemoryCopy::Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

int Fail(const CommandDef& cmd, const std::string& message) {
  std::fprintf(stderr, "zoetra %s: %s\n", cmd.name, message.c_str());
  return kExitError;
}

void Warn(const CommandDef& cmd, const std::string& message) {
  std::fprintf(stderr, "zoetra %s: warning: %s\n", cmd.name, message.c_str());
}

// A mapped file can be shortened by another process during the check, and touching the lost pages
// faults; GuardedRead then returns false and the check runs again over the bytes still held. The
// report is assigned only when a check runs to its end.
zoetra::flic::FlicReport CheckFile(const platform::TFileBlock& block,
                                   zoetra::flic::FlicCheckDepth depth) {
  zoetra::flic::FlicReport report;
  const auto check = [&](std::int64_t size) {
    report = zoetra::flic::CheckFlicFile(block.data(), static_cast<std::size_t>(size), depth);
  };
  if (!block.Mapped()) {
    check(block.size);
  } else if (!platform::GuardedRead([&] { check(block.size); })) {
    platform::GuardedRead([&] { check(block.StillHeld()); });
  }
  return report;
}

bool DamageWatch::Start() {
  if (records_ && records_->Damaged()) Say();
  return said_;
}

void DamageWatch::Say() {
  // Set before the check and whatever it finds: the packet check may report no damage, and then no
  // warning is printed though said_ is true.
  said_ = true;
  const zoetra::flic::FlicReport report = CheckFile(block_, zoetra::flic::FlicCheckDepth::Packets);
  if (report.Damaged()) WarnIfDamaged(cmd_, path_, report);
}

// path is the name used in messages, source the one to open the bytes by. They differ for a
// stream: "-" gives the path /dev/stdin and a source such as /proc/self/fd/5. A file that cannot
// be read or is not FLIC is refused; a damaged one is returned with its damage in the report, for
// the caller to judge.
std::optional<FlicFile> ReadFlic(const std::string& name, std::string* error,
                                 zoetra::flic::FlicCheckDepth depth) {
  FlicFile file;
  file.path = InputPath(name);
  file.source = file.path;
  try {
    platform::TFileStream stream(file.path, platform::fmOpenRead);
    file.block = stream.IsStream() ? ReadFlicBytes(stream) : stream.MapBlock(INT64_MAX);
    if (stream.IsStream()) {
      auto copy = std::make_shared<const MemoryCopy>(
          file.path, file.block.bytes.get(), static_cast<std::size_t>(file.block.size));
      file.source = copy->Path();
      // The shared copy owns the descriptor that source names, so source stays good as long as
      // some copy of this FlicFile does.
      file.copy = copy;
    }
  } catch (const std::bad_alloc&) {
    *error = "Out of memory reading " + Quoted(file.path);
    return std::nullopt;
  } catch (const std::exception& e) {
    *error = e.what();
    return std::nullopt;
  }
  file.report = CheckFile(file.block, depth);
  if (!file.report.isFlic) {
    *error = Quoted(file.path) + ": " + file.report.notFlic;
    return std::nullopt;
  }
  return file;
}

std::optional<FlicFile> LoadFlic(const CommandDef& cmd, const std::string& path,
                                 zoetra::flic::FlicCheckDepth depth) {
  std::string error;
  std::optional<FlicFile> file = ReadFlic(path, &error, depth);
  if (!file) Fail(cmd, error);
  return file;
}

// Refuses where WarnIfDamaged lets the command go on. front() relies on Damaged() meaning a list
// that is not empty.
bool AcceptUndamaged(const CommandDef& cmd, const FlicFile& file) {
  if (!file.report.Damaged()) return true;
  Fail(cmd, Quoted(file.path) + " is damaged: " + file.report.damage.front() +
                 " (zoetra info lists all damage)");
  return false;
}

void WarnIfDamaged(const CommandDef& cmd, const FlicFile& file) {
  WarnIfDamaged(cmd, file.path, file.report);
}

void WarnIfDamaged(const CommandDef& cmd, const std::string& path, const zoetra::flic::FlicReport& report) {
  if (!report.Damaged()) return;
  Warn(cmd, Quoted(path) + " is damaged: " + report.damage.front() +
                " (zoetra info lists all damage)");
}

// Open can fail by throwing, or return and leave the failure in ErrorCode or the status, so all of
// them are looked at. NotFlic is tested before the general case to get plain words instead of an
// error number.
bool OpenInPlayer(const CommandDef& cmd, TZoetra& player, const std::string& path) {
  player.FileName = path;
  try {
    player.Open();
  } catch (const std::exception& e) {
    Fail(cmd, e.what());
    return false;
  }
  if (player.ErrorCode == ZoetraError::NotFlic) {
    Fail(cmd, Quoted(path) + ": not a FLIC file");
    return false;
  }
  if (!player.GetOpened() || player.GetStatus() != ZoetraStatus::Loaded) {
    Fail(cmd, Quoted(path) + ": the control did not open it (error code " +
                   std::to_string(player.ErrorCode) + ")");
    return false;
  }
  return true;
}

namespace {

std::string PictureSize(const TZoetra& player) {
  return std::to_string(player.GetFlicWidth()) + " x " + std::to_string(player.GetFlicHeight());
}

}  // namespace

bool CheckPictureHeld(const CommandDef& cmd, const TZoetra& player) {
  // Pictures with a zero side must be refused first, because CheckSurfaceHolds lets them pass.
  if (player.GetFlicWidth() == 0 || player.GetFlicHeight() == 0) {
    Fail(cmd, Quoted(player.FileName) + ": a " + PictureSize(player) + " picture has no pixels");
    return false;
  }
  return CheckSurfaceHolds(cmd, player);
}

// Open raises the stand-in's error when memory for the picture cannot be
// had, so a picture with pixels and no bitmap is one the surface refuses.
bool CheckSurfaceHolds(const CommandDef& cmd, const TZoetra& player) {
  if (player.GetFlicWidth() == 0 || player.GetFlicHeight() == 0 ||
      player.GetSurface().Pixels() != nullptr) {
    return true;
  }
  Fail(cmd, Quoted(player.FileName) + ": a " + PictureSize(player) +
                " picture is too large for the surface to hold");
  return false;
}

// True means failure here, the opposite of the Check functions around it.
bool SayIfAFrameFailed(const CommandDef& cmd, const TZoetra& player, const std::string& name) {
  if (player.ErrorCode != ZoetraError::FrameFailed) return false;
  Fail(cmd, Quoted(name) + ": a frame of play failed (error code 773), so play ended at frame " +
                std::to_string(player.GetCurrentFrame()) + " loop " +
                std::to_string(player.GetCurrentLoop()));
  return true;
}

bool CheckPictureFits(const CommandDef& cmd, const std::string& path, int width, int height) {
  if (TFlicSurface::SizeHoldsBitmap(width, height)) return true;
  Fail(cmd, Quoted(path) + ": a " + std::to_string(width) + " x " + std::to_string(height) +
                " picture is too large for the surface to hold");
  return false;
}

std::string PictureOutOfMemory(const std::string& path, int width, int height) {
  return "Out of memory for the " + std::to_string(width) + " x " + std::to_string(height) +
         " picture of " + Quoted(path);
}

bool CheckFormSize(const CommandDef& cmd, const std::string& path, int width, int height) {
  // 2^26 is 67,108,864 pixels: 8192 x 8192 just passes, 8193 x 8192 is refused. The product is
  // taken in 64 bits, since 65535 x 65535 would overflow an int.
  constexpr std::int64_t kMaxPixels = std::int64_t{1} << 26;
  if (std::int64_t{width} * height <= kMaxPixels) return true;
  Fail(cmd, Quoted(path) + ": a " + std::to_string(width) + " x " + std::to_string(height) +
                 " window is too large to paint its picture into");
  return false;
}

}  // namespace zoetra::app
