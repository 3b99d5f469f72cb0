// The child controls the window classes use: push buttons (owner-drawn ones report their
// clicks as WM_COMMAND / BN_CLICKED with their id to the parent), a read-only edit holding a
// text, and a static placeholder. All windowless (see wnd.h); each class carries its own
// default behaviour in its DefWindowProc, as a Windows control class does in its window
// procedure.
//
//  - CButton: a press captures the mouse and shows the button pushed (ODS_SELECTED in
//    DrawItem) while the pointer stays inside; releasing inside sends the command; losing the
//    capture to another window ends the press without a click. With BS_OWNERDRAW it is drawn
//    by the parent's WM_DRAWITEM (reflected to DrawItem); without, a plain grey face with the
//    caption. It answers WM_GETDLGCODE as a push button, so Enter presses it when it has the
//    focus.
//  - CEdit: keeps its text; drawn as a white box with the text when visible; no typing.
//  - CStatic: draws its text (if any) in black on the parent's background; an empty static
//    draws nothing, so it can mark a place where the parent draws. Without SS_NOTIFY it
//    answers WM_NCHITTEST with HTTRANSPARENT: the mouse passes through it to the parent.
// User-interface thread only.
#pragma once

#include <string>

#include "platform/gui/wnd.h"

namespace gui {

class CButton : public CWnd {
 public:
  bool Create(const std::string& ansiCaption, DWORD style, const CRect& rect, CWnd* parent, UINT id);
  DWORD GetButtonStyle() const { return GetStyle() & BS_TYPEMASK; }
  // BM_GETSTATE's pushed bit: pressed with the pointer inside.
  bool IsPushed() const { return pushed_; }

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  void TrackMouse(UINT message, LPARAM lParam);

  bool pushed_ = false;    // pressed and the pointer inside
  bool tracking_ = false;  // pressed, the capture held
};

class CEdit : public CWnd {
 public:
  bool Create(DWORD style, const CRect& rect, CWnd* parent, UINT id);

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CStatic : public CWnd {
 public:
  bool Create(const std::string& ansiText, DWORD style, const CRect& rect, CWnd* parent, UINT id);

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace gui
