// The transport: Play, Pause, Resume, Stop and the end of play.
#include "Zoetra/FlicPlayThread.h"
#include "Zoetra/Zoetra.h"
#include "platform/sound.h"
#include "platform/threads.h"
#include "platform/windows.h"

using namespace platform;

void TZoetra::Play() {
  if (!Flic.Opened || Status == ZoetraStatus::Playing ||
      Status == ZoetraStatus::Loading) {
    return;
  }
  // The paused play is left behind for good: it never renders again.
  if (Status == ZoetraStatus::Paused) AbandonPlayThread();
  Status = ZoetraStatus::Playing;
  // These paints run the host's OnPaint, which may let the file go, delete
  // the control or stop play: this play is then over before it started.
  const TFileHold hold = HoldFile();
  const auto playOn = [&] { return !hold.Lost() && Status == ZoetraStatus::Playing; };
  if (Options.HideFlicWindow) {
    SetVisible(true);
    Paint();
  }
  if (playOn() && Options.NoPaintLoad) Paint();
  if (!playOn()) return;
  // The thread deletes itself when it ends.
  Transport.Thread = new TFlicPlayThread(this, Transport.Speed, Transport.PlayFrames,
                                         Transport.PlayLoops, Flic.Header.frames,
                                         Transport.CurrentFrame, Transport.CurrentLoop);
  if (Transport.SoundEnabled) {
    PlaySound(Transport.Sound.c_str(), HMODULE(), SND_ASYNC | SND_NODEFAULT);
  }
}

void TZoetra::Pause() {
  // Without a thread yet (called from Play's own paint) there is nothing
  // to suspend.
  if (!Flic.Opened || Status != ZoetraStatus::Playing || Transport.Thread == nullptr) return;
  Transport.Thread->Suspend();
  Status = ZoetraStatus::Paused;
}

void TZoetra::Resume() {
  if (!Flic.Opened || Status != ZoetraStatus::Paused) return;
  Status = ZoetraStatus::Playing;
  Transport.Thread->Resume();
}

void TZoetra::Stop() {
  if (!Flic.Opened || Status != ZoetraStatus::Playing) return;
  // Called from Play's own paint, before its thread started: play ends at
  // once, through the usual end-of-play steps.
  if (Transport.Thread == nullptr) {
    FlicThreadDone();
    return;
  }
  Transport.Thread->Terminate();
  // Called from a frame of play (a host's OnPaint): that frame cannot end
  // while Stop waits, so play ends right after it, through FlicThreadDone.
  if (Transport.InFrameCall) return;
  // The play thread cannot end before its pending hand-overs (a frame, then
  // FlicThreadDone) have run, so the wait carries them out.
  while (Status == ZoetraStatus::Playing) {
    if (!CheckSynchronize()) Sleep(0);
  }
  Sleep(100);
}

void TZoetra::FlicThreadDone() {
  Status = ZoetraStatus::Loaded;
  Transport.Thread = nullptr;  // it deletes itself once this hand-over returns
  if (Options.StatusMessages && CallbackWindow) {
    PostMessage(CallbackWindow, StopMessage, 0, 0);
  }
  if (Options.HideFlicWindow) SetVisible(false);
}

void TZoetra::AbandonPlayThread() {
  if (Transport.Thread == nullptr) return;
  Transport.Thread->Abandon();
  Transport.Thread = nullptr;
  Transport.InFrameCall = false;  // a frame call under way is no longer this control's
}
