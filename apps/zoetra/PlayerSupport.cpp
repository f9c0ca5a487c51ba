#include "apps/zoetra/PlayerSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "Zoetra/Zoetra.h"
#include "platform/backends/sdl/SdlBackends.h"
#include "platform/windows.h"

// Where an installed module lies, relative to the install prefix.
#ifndef ZOETRA_SDL_MODULE_LIBDIR
#define ZOETRA_SDL_MODULE_LIBDIR "lib/zoetra"
#endif

namespace zoetra::app {
namespace {

std::atomic<int> g_signal{0};
// A signal handler may touch an atomic only if it is lock-free; a hidden lock could deadlock with
// the code it interrupted.
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnInterrupt(int signal) { g_signal.store(signal); }

extern "C" void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// alsa-lib prints its own diagnostics on standard error when it finds no
// sound card (eight lines), before SDL reports the failure, which we say in
// one line. Its error handler quiets only those: the library is the one SDL
// loads (the same soname is the same instance), and it stays loaded so the
// handler holds. Without alsa-lib there is nothing to quiet.
void QuietAlsa() {
  static const bool quieted = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    const auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"));
    return set && set(QuietAlsaMessage) == 0;
  }();
  (void)quieted;
}

// Whether path is a regular file that starts as every WAV file does
// ("RIFF", a size, "WAVE"); false with the cause in *error. O_NONBLOCK: a
// pipe or a device must not make the check wait.
bool LooksLikeWav(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  unsigned char head[12] = {};
  std::size_t got = 0;
  bool ok = ::fstat(fd, &info) == 0;
  if (!ok) *error = std::strerror(errno);
  if (ok && !S_ISREG(info.st_mode)) {
    ok = false;
    *error = S_ISDIR(info.st_mode) ? "it is a folder" : "not a regular file";
  }
  while (ok && got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      *error = std::strerror(errno);
    }
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (ok && (got < sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
             std::memcmp(head + 8, "WAVE", 4) != 0)) {
    ok = false;
    *error = "not a WAV file";
  }
  return ok;
}

// Where the module may be, in the order tried.
std::vector<std::string> SdlModuleFiles() {
  const char* chosen = std::getenv("ZOETRA_SDL_MODULE");
  // A chosen file is the sole candidate, so a wrong path fails instead of falling back to another
  // module. An empty variable counts as unset.
  if (chosen && *chosen) return {chosen};
  std::vector<std::string> files;
  std::error_code ignored;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ignored);
  if (!program.empty()) {
    const std::filesystem::path dir = program.parent_path();
    files.push_back((dir / platform::kSdlModuleFileName).string());
    // For a program at /opt/z/bin/zoetra and the default folder, this looks in /opt/z/lib/zoetra,
    // after /opt/z/bin.
    files.push_back(
        (dir.parent_path() / ZOETRA_SDL_MODULE_LIBDIR / platform::kSdlModuleFileName).string());
  }
#ifdef ZOETRA_SDL_MODULE_BUILD_FILE
  files.push_back(ZOETRA_SDL_MODULE_BUILD_FILE);
#endif
  return files;
}

}  // namespace

InterruptGuard::InterruptGuard() {
  // Cleared before the handlers go in: a signal left from an earlier guard is forgotten, and one
  // arriving during the set-up is kept.
  g_signal.store(0);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

InterruptGuard::~InterruptGuard() {
  // The flag is left as it is, so Signal() still answers after the guard has gone.
  for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

bool InterruptGuard::Interrupted() { return g_signal.load() != 0; }

int InterruptGuard::Signal() { return g_signal.load(); }

MessageWindow::MessageWindow() : handle_(platform::CreateMessageWindow()) {}

MessageWindow::~MessageWindow() { platform::DestroyWindow(handle_); }

const platform::SdlBackends* SdlBackendsForProgram(std::string* error) {
  return platform::LoadSdlBackends(SdlModuleFiles(), error);
}

bool CanWriteFile(const std::string& path, std::string* error) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    *error = "it is a folder";
    return false;
  }
  // A file made here is ours to remove; one that was there is only opened.
  // O_NONBLOCK: opening a pipe that nobody reads must not wait.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
  const bool made = fd >= 0;
  // Without O_TRUNC the existing contents survive the test. Only EEXIST leads here; other errors,
  // such as a missing folder, go straight to the report below.
  if (!made && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  ::close(fd);
  if (made) ::unlink(path.c_str());
  return true;
}

PlaySession::PlaySession(const CommandDef& cmd, TZoetra& player, const PlayOptions& options)
    : cmd_(cmd), player_(player), options_(options) {}

std::optional<PlayFile> PlaySession::Check(const CommandDef& cmd, const PlayOptions& options,
                                           const std::string& path, int* refused) {
  if (refused) *refused = kExitError;
  // The records only: play starts at the cost of its first frame, and the
  // damage inside chunks is said when play meets it (Shown).
  // The bytes are let go after the walk: the control reads them again,
  // and the damage said later is looked for in the control's.
  const std::optional<FlicFile> file = LoadFlic(cmd, path, zoetra::flic::FlicCheckDepth::Records);
  if (!file) return std::nullopt;
  const zoetra::flic::FlicReport& report = file->report;
  if (options.frames > report.frames) {
    Usage(cmd, "--frames " + std::to_string(options.frames) + ": " + Quoted(path) + " has " +
                   (report.frames == 1 ? std::string("only frame 1")
                                       : "frames 1 to " + std::to_string(report.frames)));
    if (refused) *refused = kExitUsage;
    return std::nullopt;
  }
  // Damage of the records is said at once, as the first damage info lists.
  const bool said = DamageWatch(cmd, *file).Start();
  return PlayFile{file->path, file->source, file->copy, said, report.width, report.height,
                  report.frames};
}

bool PlaySession::CheckSound(const CommandDef& cmd, const PlayOptions& options) {
  const std::string& wav = options.sound;
  if (wav.empty()) return true;
  std::string why;
  if (!LooksLikeWav(wav, &why)) {
    Fail(cmd, "--sound " + Quoted(wav) + ": " + why);
    return false;
  }
  // Without the SDL back-ends there is no sound to play (SetUpSound says
  // so); with them, the whole file must load as it will at every play.
  std::string noSdl;
  const platform::SdlBackends* sdl = SdlBackendsForProgram(&noSdl);
  if (sdl && !sdl->CanPlayWav(wav, &why)) {
    Fail(cmd, "--sound " + Quoted(wav) + ": a WAV file SDL cannot play (" + why + ")");
    return false;
  }
  return true;
}

void PlaySession::SetUpSound(const std::string& path) {
  soundHeard_ = false;
  const std::string& wav = options_.sound;
  if (wav.empty()) return;
  std::string why;
  const platform::SdlBackends* sdl = SdlBackendsForProgram(&why);
  if (sdl) {
    QuietAlsa();
    soundHeard_ = sdl->InstallSound();
    if (!soundHeard_) why = std::string("no sound device (") + sdl->SoundError() + ")";
  }
  if (!soundHeard_)
    Warn(cmd_, "--sound " + Quoted(wav) + ": " + why + "; playing " + Quoted(path) +
                   " without sound");
}

bool PlaySession::Open(const PlayFile& file) {
  damage_.reset();
  if (!OpenInPlayer(cmd_, player_, file.source) || !CheckPictureHeld(cmd_, player_)) return false;
  damage_.emplace(cmd_, file.path, player_.GetFileBlock(), file.damageSaid);
  Shown();  // frame 1
  player_.SetPlayLoops(static_cast<std::int32_t>(options_.loops));
  player_.SetPlayFrames(static_cast<std::int32_t>(options_.frames));
  if (options_.speed >= 0)
    player_.SetSpeed(static_cast<std::uint16_t>(options_.speed));
  else if (player_.GetSpeed() == 0 && options_.zeroDelayFloorMs > 0)
    player_.SetSpeed(static_cast<std::uint16_t>(options_.zeroDelayFloorMs));
  if (soundHeard_) player_.SetSound(options_.sound);
  player_.SetCallbackWindow(messages_.Handle());
  return true;
}

void PlaySession::Shown() {
  if (damage_ && player_.GetFrameDamaged()) damage_->Frame(true);
}

bool PlaySession::Play() {
  player_.Play();
  // Success is read from the status straight after the call, so the control must already report
  // Playing by then.
  if (player_.GetStatus() == ZoetraStatus::Playing) return true;
  Fail(cmd_, Quoted(player_.FileName) + ": the control did not start playing");
  return false;
}

void PlaySession::PlayOn() {
  if (soundHeard_) player_.SetSound("");
  player_.Play();
  if (soundHeard_) player_.SetSound(options_.sound);
}

void PlaySession::Stop() {
  if (player_.GetStatus() == ZoetraStatus::Paused) player_.Resume();
  // A play that has already ended is not counted, or its count would swallow the stop message of a
  // later play.
  if (player_.GetStatus() != ZoetraStatus::Playing) return;
  player_.Stop();  // returns once "Zoetra Stop" is posted
  stopsAsked_ += 1;
}

bool PlaySession::Ended() {
  bool ended = false;
  platform::MSG msg;
  while (platform::PeekMessage(&msg, messages_.Handle(), 0, 0, platform::PM_REMOVE)) {
    if (msg.message != player_.StopMessage) continue;
    // With one stop asked and two stop messages queued, the first brings the count to 0 and the
    // second reports an end. The queue is emptied either way.
    if (stopsAsked_ > 0)
      stopsAsked_ -= 1;
    else
      ended = true;
  }
  return ended;
}

}  // namespace zoetra::app
