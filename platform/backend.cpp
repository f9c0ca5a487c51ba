// The current display back-end: a slot that starts empty. Which back-end
// fills it is not the stand-in's business (the application object puts the
// headless one there at start-up, a program that wants windows its own).
//
// The back-end pointer is read from any thread (NotifyUIWork wakes it), so
// it is atomic; set the back-end before starting threads, as a replaced one
// is handed back to the caller to destroy. The slot is never destroyed, so
// a thread still running at exit finds it intact.
#include "platform/backend.h"

#include <atomic>
#include <mutex>

namespace platform {
namespace {

struct BackendSlot {
  std::mutex mutex;
  std::unique_ptr<DisplayBackend> owned;
  std::atomic<DisplayBackend*> current{nullptr};
};

BackendSlot& Slot() {
  static BackendSlot* slot = new BackendSlot;
  return *slot;
}

}  // namespace

std::unique_ptr<DisplayBackend> SetDisplayBackend(
    std::unique_ptr<DisplayBackend> backend) {
  BackendSlot& slot = Slot();
  std::lock_guard lock(slot.mutex);
  std::unique_ptr<DisplayBackend> previous = std::move(slot.owned);
  slot.owned = std::move(backend);
  slot.current.store(slot.owned.get(), std::memory_order_release);
  return previous;
}

DisplayBackend* CurrentDisplayBackend() {
  return Slot().current.load(std::memory_order_acquire);
}

}  // namespace platform

// The display and sound back-ends are never shut down: they live as long as
// the process (SDL_Quit at exit would not help, it unloads the libraries
// behind SDL and so leaves more behind). D-Bus, which SDL's video and audio
// threads use, keeps buffers that leak checkers cannot see it still holds.
// Here, in the object every program with windows links (whether it links
// the SDL back-ends or loads them as a module), so there is one definition.
// Weak: a program's own suppressions win. The sanitizer runtime looks the
// hook up by name, so it keeps default visibility.
extern "C" __attribute__((weak, visibility("default"))) const char*
__lsan_default_suppressions() {
  return "leak:libdbus-1.so\n";
}

// Nor does the leak checker list the suppressions it used when the program
// ends: on standard error that list would follow a program's one line.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}
