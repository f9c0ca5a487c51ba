// What both players of `zoetra play` (headless and windowed) share: one
// play session around the control, the SDL back-ends loaded when first
// needed, and the UI loop's helpers.
#pragma once

#include <signal.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "apps/zoetra/Commands.h"
#include "platform/types.h"

class TZoetra;

namespace platform {
struct SdlBackends;
}  // namespace platform

namespace zoetra::app {

// While it lives, SIGINT (Ctrl-C), SIGTERM and SIGHUP only set a flag that
// the UI loop reads, so play is stopped through the control, on the UI
// thread, and an export removes its temporary file before it exits.
class InterruptGuard {
 public:
  InterruptGuard();
  ~InterruptGuard();
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  static bool Interrupted();
  // The signal that interrupted (0: none): a program that ends because of
  // it exits with 128 plus this number, as a shell expects.
  static int Signal();

 private:
  static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  struct sigaction previous_[std::size(kSignals)] {};
};

// A message-only window for the control's "Zoetra Notify" and "Zoetra Stop".
class MessageWindow {
 public:
  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;
  platform::HWND Handle() const { return handle_; }

 private:
  platform::HWND handle_;
};

// The SDL back-ends, loaded when a window or a sound is first needed: the
// module beside the program, under the install prefix's lib folder
// (lib/zoetra), or where the build wrote it; the ZOETRA_SDL_MODULE
// environment variable names the one file to load instead. nullptr, with
// one line in *error, when there is none that loads.
const platform::SdlBackends* SdlBackendsForProgram(std::string* error);

// Whether a file can be written at path, found before any work is done:
// false with the cause in *error. Writes nothing: a file that is there is
// left as it is, one that is not is not left behind.
bool CanWriteFile(const std::string& path, std::string* error);

// The delay a file whose own is 0 (often a still picture) plays at when
// --speed does not say: 60 frames a second, in the control's whole ms
// (never faster than 60). Delay 0 would start every frame at once and keep
// a core busy showing the same picture.
constexpr int kZeroDelayFloorMs = 17;

// What `zoetra play` plays and how.
struct PlayOptions {
  std::string path;          // "": the demo animation (windowed only)
  std::int64_t loops = 0;    // 0: no loop limit
  std::int64_t frames = 0;   // 0: no frame limit; wins over loops
  std::int64_t speed = -1;   // -1: the file's own
  std::string sound;         // a wave file started at every play; "": none
  // The delay a file of delay 0 plays at without --speed (0: as fast as
  // it can).
  int zeroDelayFloorMs = kZeroDelayFloorMs;
};

// A file as the session found it before anything is shown.
struct PlayFile {
  std::string path;
  std::string source;  // what the control opens (FlicFile::source)
  std::shared_ptr<const void> copy;
  // The walk of the records found damage, and said it.
  bool damageSaid = false;
  int width = 0;
  int height = 0;
  int frames = 0;
};

// One play of one file through a control, as both players run it: the
// checks before play (the file reads and is a FLIC file, --frames fits it,
// one warning line for its first damage), the options set on the control,
// its stop message read back, and stopping it.
class PlaySession {
 public:
  PlaySession(const CommandDef& cmd, TZoetra& player, const PlayOptions& options);
  PlaySession(const PlaySession&) = delete;
  PlaySession& operator=(const PlaySession&) = delete;

  // Reads and walks the file: std::nullopt after a line that says why
  // when it will not play, and *refused (when given) its exit status:
  // kExitUsage for --frames past the file's frames, else kExitError. A
  // damaged file plays, after one warning line naming its first damage in
  // the words of `zoetra info`. Needs no control, so a player can check
  // before it opens a window.
  static std::optional<PlayFile> Check(const CommandDef& cmd, const PlayOptions& options,
                                       const std::string& path, int* refused = nullptr);
  std::optional<PlayFile> Check(const std::string& path) const {
    return Check(cmd_, options_, path);
  }
  // Whether the --sound wave file can be played at all, before anything
  // plays: false after Fail for one that cannot be read (missing, no
  // permission, a folder or anything but a regular file), is no WAV file,
  // or is one the SDL back-ends cannot load (checked when they load). True
  // without --sound.
  static bool CheckSound(const CommandDef& cmd, const PlayOptions& options);
  // The --sound wave file is heard when a sound device can be had;
  // otherwise one line says why, and play goes on in silence. Before Open,
  // after CheckSound.
  void SetUpSound(const std::string& path);
  // Opens a checked file in the control with the options; false after Fail.
  bool Open(const PlayFile& file);
  // Plays from the current frame; false after Fail when play did not start.
  bool Play();
  // Plays on from the current frame, as after a seek or a change of speed:
  // the sound already started goes on rather than starting again. A paused
  // play is left behind (the control's Play).
  void PlayOn();
  // Ends play whatever its state (a paused play is resumed first: the
  // control stops a playing one only). The stop message this brings is not
  // an end of play for Ended.
  void Stop();
  // Reads the control's messages: true when a play ended by itself since
  // the last call.
  bool Ended();
  // A frame is shown (from the control's OnPaint): the first that met
  // damage the records walk did not see says it, in one warning line.
  void Shown();

 private:
  const CommandDef& cmd_;
  TZoetra& player_;
  PlayOptions options_;
  bool soundHeard_ = false;
  MessageWindow messages_;
  int stopsAsked_ = 0;
  std::optional<DamageWatch> damage_;
};

}  // namespace zoetra::app
