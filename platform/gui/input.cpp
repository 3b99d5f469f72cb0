#include "platform/gui/input.h"

#include "platform/gui/window_system.h"
#include "platform/gui/wnd.h"

namespace gui {

InputState& Input() {
  static InputState state;
  return state;
}

CWnd* InputState::Focus() const { return FindLiveWindow(focus_); }

CWnd* InputState::Capture() const { return FindLiveWindow(capture_); }

CWnd* InputState::SetFocus(CWnd* wnd) {
  CWnd* old = Focus();
  if (!wnd || !wnd->IsWindow()) return old;
  if (old != wnd) {
    // wParam: the other window, by serial (a reference that cannot dangle).
    const uint64_t oldSerial = WindowEvents::SerialOf(old);
    focus_ = WindowEvents::SerialOf(wnd);
    if (old) old->SendMessage(WM_KILLFOCUS, static_cast<WPARAM>(focus_), 0);
    // The handler may have moved the focus on: only the window that still has it hears of it.
    if (Focus() == wnd) wnd->SendMessage(WM_SETFOCUS, static_cast<WPARAM>(oldSerial), 0);
  }
  // The keyboard goes to a top-level window as a whole: the one holding the focus window must
  // be the active one, or the keys would arrive elsewhere.
  if (wnd->IsWindow() && Focus() == wnd) {
    CWnd* top = wnd->GetTopLevelWindow();
    CWnd* active = ActiveWindow();
    if (active && top != active && top->Native()) top->Native()->Activate();
  }
  return old;
}

void InputState::SetActiveWindow(CWnd* top) { active_ = WindowEvents::SerialOf(top); }

CWnd* InputState::ActiveWindow() const { return FindLiveWindow(active_); }

CWnd* InputState::SetCapture(CWnd* wnd) {
  CWnd* old = Capture();
  if (wnd && wnd->IsWindow()) capture_ = WindowEvents::SerialOf(wnd);
  return old;
}

void InputState::ReleaseCapture() {
  CWnd* old = Capture();
  capture_ = 0;
  if (old) old->SendMessage(WM_CAPTURECHANGED, 0, 0);
}

void InputState::ReleaseCaptureOf(CWnd* wnd) {
  if (wnd && Capture() == wnd) ReleaseCapture();
}

void InputState::DeliverKey(const MSG& msg) {
  if (!msg.hwnd || !msg.hwnd->IsWindow()) return;
  if (msg.hwnd->NativeWidget()) {
    keyHandedBack_ = true;
    return;
  }
  msg.hwnd->SendMessage(msg.message, msg.wParam, msg.lParam);
}

}  // namespace gui
