// The Qt display back-end of the stand-in: each ZoetraWidget's stand-in form
// is shown by that widget, and the stand-in's UI work runs on Qt's GUI
// thread, inside Qt's own event loop.
//
//  - Present: the form's widget copies the changed rows of the framebuffer
//    and repaints them.
//  - Wake (from any thread): posts one event to an object on the GUI thread
//    (at most one is pending); handling it runs the hand-overs of threads
//    and the paint cycle of invalidated forms, and lets every widget turn
//    what happened into signals after each round of hand-overs. No timer
//    polls.
//  - PumpEvents (the stand-in's own waits, e.g. GetMessage): waits up to the
//    timeout for a Wake; Qt's events are Qt's to dispatch.
//  - ShowMessageBox: refused, so the text goes to standard error; a widget
//    never opens a modal dialog of its own.
// The stand-in's UI thread is the program's main thread, so Qt's GUI thread
// must be that thread too.
#pragma once

#include "platform/types.h"

namespace zoetra_qt {

// What a widget offers the back-end. Both are called on the GUI thread.
class DisplayClient {
 public:
  // The form's framebuffer changed (the outermost paint is over).
  virtual void Present() = 0;
  // A round of hand-overs and the paint cycle have run.
  virtual void HandOversRan() = 0;

 protected:
  ~DisplayClient() = default;
};

// Installs the back-end (once; later calls only make sure it can be woken).
// Call on the GUI thread with a QCoreApplication in existence, before any
// play starts.
void InstallQtDisplay();
// A form whose Present and hand-overs go to client; Detach before the form
// is destroyed.
void AttachClient(platform::HWND form, DisplayClient* client);
void DetachClient(platform::HWND form);
// Paints the forms and controls that were invalidated (GUI thread).
void PaintInvalidated();

}  // namespace zoetra_qt
