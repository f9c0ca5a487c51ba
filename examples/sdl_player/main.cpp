// sdl_player FILE: plays a FLIC file twice in a window, then keeps its
// picture on show until the window is closed.
#include <cstdio>

#include "Zoetra/Zoetra.h"
#include "platform/application.h"
#include "platform/backends/sdl/SdlDisplay.h"
#include "platform/backends/sdl/SdlSound.h"
#include "platform/system.h"
#include "platform/windows.h"

using namespace platform;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sdl_player FILE\n");
    return 2;
  }
  // Windows are real only with the SDL display back-end installed; without
  // it they stay in memory and nothing shows. Sound is for SetSound.
  if (!InstallSdlDisplay()) {
    std::fprintf(stderr, "sdl_player: no window: %s\n", SdlDisplayError());
    return 1;
  }
  InstallSdlSound();  // no audio device: play goes on in silence

  TForm form(nullptr, 320, 200, "sdl_player");
  auto* player = new TZoetra(&form);  // the form owns it
  player->SetParent(&form);
  player->FileName = argv[1];
  try {
    player->Open();  // sizes the control to the animation, shows frame 1
  } catch (const Exception& e) {  // a file that exists but cannot be read
    std::fprintf(stderr, "sdl_player: %s\n", e.what());
    return 1;
  }
  if (player->GetStatus() != ZoetraStatus::Loaded) {  // ErrorCode tells why
    std::fprintf(stderr, "sdl_player: %s does not open (error %d)\n", argv[1], player->ErrorCode);
    return 1;
  }
  form.SetClientSize(player->GetFlicWidth(), player->GetFlicHeight());
  form.Show();

  bool closed = false;
  form.OnClose = [&](TObject*) {  // the window's close button
    closed = true;
    player->Stop();
  };

  HWND inbox = CreateMessageWindow();  // receives the control's messages
  player->SetCallbackWindow(inbox);
  player->Notify(1, player->GetFlicFrames(), 42);  // loop 1, last frame: lParam 42
  player->SetPlayLoops(2);
  player->Play();

  MSG msg;
  while (GetMessage(&msg, inbox, 0, 0)) {  // runs the window and the play's hand-overs
    if (msg.message == player->NotifyMessage)
      std::printf("notified %ld at frame %d\n", static_cast<long>(msg.lParam),
                  player->GetCurrentFrame());
    if (msg.message == player->StopMessage) break;  // play ended, or was stopped
  }
  std::printf("stopped at frame %d loop %d\n", player->GetCurrentFrame(),
              player->GetCurrentLoop());
  std::fflush(stdout);

  while (!closed) Application->HandleMessage();  // the picture stays on show
  DestroyWindow(inbox);
}
