// The input state of the user-interface thread, in one owner: the keyboard focus, the mouse
// capture and the route of the key press being handled.
//
// Focus and capture are weak references (window serials): a window that goes simply stops
// being the focus or the capture; nobody has to clear them, and no stale pointer can be
// handed out. The key route lives for one key press from the toolkit: WindowEvents::Key starts
// it (BeginKey, the one place it is reset), whoever delivers the key calls DeliverKey, and at
// the end the toolkit learns whether the key is its own to deliver (KeyHandedBack): a window
// that carries a native widget (the browser) gets its keys from the toolkit, as if nobody had
// looked at them.
// User-interface thread only. Used by the window logic (CWnd, the controls, the toolkit event
// entry points); window classes use CWnd::SetFocus and friends.
#pragma once

#include <cstdint>

#include "platform/gui/messages.h"

namespace gui {

class CWnd;

class InputState {
 public:
  CWnd* Focus() const;
  CWnd* Capture() const;

  // Makes `wnd` (a window that exists) the focus window: WM_KILLFOCUS to the old one, then
  // WM_SETFOCUS to it. When another of our top-level windows has the keyboard, the one holding
  // `wnd` is asked to take it, as Windows activates it (never while another program has it:
  // that would steal the keyboard). Returns the previous focus window (nullptr when none or
  // gone).
  CWnd* SetFocus(CWnd* wnd);
  // The toolkit gave the keyboard to this top-level window, or took it away (nullptr: none of
  // ours has it).
  void SetActiveWindow(CWnd* top);
  CWnd* ActiveWindow() const;
  // Gives the mouse to `wnd`; returns the previous capture window.
  CWnd* SetCapture(CWnd* wnd);
  // Takes the mouse from whoever holds it (WM_CAPTURECHANGED to that window).
  void ReleaseCapture();
  // Releases the capture when `wnd` holds it (a window that hides or is disabled).
  void ReleaseCaptureOf(CWnd* wnd);

  // ---- the key press being routed
  void BeginKey() { keyHandedBack_ = false; }
  // Delivers a key message to its window: one with a native widget through the toolkit (the
  // key is handed back), any other through its message map.
  void DeliverKey(const MSG& msg);
  bool KeyHandedBack() const { return keyHandedBack_; }

 private:
  uint64_t focus_ = 0;
  uint64_t capture_ = 0;
  uint64_t active_ = 0;
  bool keyHandedBack_ = false;
};

// The one input state of the user-interface thread.
InputState& Input();

}  // namespace gui
