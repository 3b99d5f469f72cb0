// CWnd: the window object of the window layer, with Windows message semantics. It holds what
// every window has (identity, styles, text, rectangle, relations, timers, the message map and
// its default handling); what a kind of control does is its own class's (controls.h).
//
// Two kinds of window exist:
//  - top-level windows (dialogs, see dialog.h): real windows on the display (the backend of
//    window_system.h), borderless unless their style has WS_CAPTION; a top-level window created
//    with a parent is an owned popup: it stays above its owner and is destroyed with it;
//  - child controls (controls.h, or any CWnd created with CreateControl): windowless objects
//    drawn by their top-level window into its picture and fed mouse messages by hit-testing
//    (WM_NCHITTEST; HTTRANSPARENT lets the mouse through to what lies below), in creation
//    order (the last created is on top). A child may carry a native widget (native.h), e.g.
//    the browser control.
//
// Messages: every event arrives as a Windows message through WindowProc, whose default
// implementation is the message map: it calls the virtual OnXxx handler of the message. A
// handler that wants the default behaviour calls the base class handler, which runs
// Default() = DefWindowProc with the message being handled. SendMessage dispatches at once,
// PostMessage queues (dropped if the window is destroyed before it is delivered). Input goes
// through PreTranslateMessage (the target, then its parents and owners, until one returns
// true) and then the dialog keys (Esc = IDCANCEL, Enter = IDOK) before it is dispatched.
// Drawing objects travel in typed records (messages.h), never through the LRESULT.
//
// Focus and capture (input.h) are held by one owner as weak references: a window that goes is
// simply no longer the focus or the capture. SetFocus on a window of a top-level window that
// does not have the keyboard also asks for the keyboard for that window, as Windows activates
// it.
//
// Painting: each top-level window keeps its content as an Image (its client size). A repaint
// (Invalidate, UpdateWindow, a size change) runs WM_ERASEBKGND (default: fill with the brush
// that WM_CTLCOLORDLG answers, else the light grey dialog colour), WM_PAINT of the window, then
// WM_PAINT of each visible child: an owner-draw button sends WM_DRAWITEM to its parent, whose
// default reflects it to the button's DrawItem. CClientDC draws into the same content outside
// painting (as a window DC does); the window is put on screen after the paint and on each
// CClientDC release. A window with a layered picture (UpdateLayeredWindow) shows that picture
// instead and is not painted.
//
// Life: a window goes one way only, DestroyWindow (also run by the destructor of a window
// object whose window still exists): its children and owned windows first, then WM_DESTROY,
// then its timers, its native widget and its toolkit window. The object stays its owner's.
//
// Threads: the user-interface thread only. Nothing here throws. Failures are results: a
// function on a window that does not exist (never created or destroyed) returns false, 0 or
// does nothing. Objects are owned by the code that made them; destroying a window object
// destroys its window (children's windows too, but not their objects).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/canvas.h"
#include "platform/gui/geometry.h"
#include "platform/gui/image.h"
#include "platform/gui/messages.h"

namespace gui {

class NativeWindow;  // backend object of a top-level window (window_system.h)
class CWnd;

// A solid brush (what OnCtlColor returns).
class CBrush {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  bool CreateSolidBrush(COLORREF color) {
    color_ = color;
    valid_ = true;
    return true;
  }
  void DeleteObject() { valid_ = false; }
  bool IsValid() const { return valid_; }
  COLORREF Color() const { return color_; }

 private:
  COLORREF color_ = 0;
  bool valid_ = false;
};

// Creation parameters (WM_CREATE's lParam).
struct CREATESTRUCT {
  CWnd* hwndParent = nullptr;
  UINT id = 0;
  CRect rect;  // parent client coordinates (children) or screen coordinates (top-level)
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string name;  // ANSI window text
};

class CWnd {
 public:
  CWnd();
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  // ---- creation and destruction
  // Creates a windowless child control of `parent` (which must exist) with the rectangle in
  // the parent's client coordinates. Runs PreSubclassWindow, then WM_CREATE (OnCreate; -1
  // fails the creation). False when the parent does not exist or OnCreate refused.
  bool CreateControl(const std::string& ansiText, DWORD style, const CRect& rect, CWnd* parent,
                     UINT id);
  // WM_DESTROY to this window and (first) its children and owned windows, then the window is
  // gone. The object stays and can be destroyed by its owner. False when there was no window.
  virtual bool DestroyWindow();
  bool IsWindow() const { return created_; }
  // True for windows made by CreateControl.
  bool IsChildControl() const { return (style_ & WS_CHILD) != 0; }

  // ---- relations
  // A child's parent, or a top-level window's owner; nullptr for none.
  CWnd* GetParent() const { return parent_; }
  // The top-level window that draws this window (itself for a top-level window).
  CWnd* GetTopLevelWindow();
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const { return static_cast<int>(id_); }
  const std::vector<CWnd*>& Children() const { return children_; }

  // ---- text (ANSI code page, as the narrow window functions)
  void SetWindowText(const std::string& ansiText);
  std::string GetWindowText() const { return text_; }

  // ---- styles
  DWORD GetStyle() const { return style_; }
  DWORD GetExStyle() const { return exStyle_; }
  bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
  bool ModifyStyleEx(DWORD remove, DWORD add, UINT swpFlags = 0);

  // ---- geometry. Window rectangle: screen coordinates, for top-level windows and children
  // alike (as Windows gives them); a child's place in its parent is GetWindowRect followed by
  // the parent's ScreenToClient. Client rectangle: (0, 0, width, height); the windows have no
  // frame.
  void GetWindowRect(CRect* rect) const;
  void GetClientRect(CRect* rect) const;
  void ClientToScreen(CPoint* point) const;
  void ScreenToClient(CPoint* point) const;
  void ClientToScreen(CRect* rect) const;
  void ScreenToClient(CRect* rect) const;
  // x, y: screen coordinates for a top-level window, parent client coordinates for a child.
  bool MoveWindow(int x, int y, int width, int height, bool repaint = true);
  bool MoveWindow(const CRect& rect, bool repaint = true);
  // insertAfter: nullptr (= top) unless SWP_NOZORDER. Top means: above the other windows, owned
  // popups stay above their owner.
  bool SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  // Centres a top-level window on its owner, or on the screen when it has none.
  void CenterWindow();

  // ---- visibility and state
  bool ShowWindow(int cmdShow);  // returns whether it was visible before
  bool IsWindowVisible() const;  // own WS_VISIBLE and the parent's
  bool IsIconic() const;
  bool IsZoomed() const;
  bool EnableWindow(bool enable = true);  // returns whether it was disabled before
  bool IsWindowEnabled() const { return (style_ & WS_DISABLED) == 0; }
  void BringWindowToTop();

  // ---- painting
  void Invalidate(bool erase = true);
  void InvalidateRect(const CRect* rect, bool erase = true);
  // Runs a pending repaint now.
  void UpdateWindow();
  // Marks the window painted (there is no update region to keep here).
  void ValidateRect(const CRect*) {}
  // Sets the big or small icon (an icon is an Image; nullptr clears). Returns the previous.
  const Image* SetIcon(const Image* icon, bool big);
  const Image* GetIcon(bool big) const { return big ? bigIcon_ : smallIcon_; }

  // ---- layered windows (need WS_EX_LAYERED, else they fail as on Windows)
  // UpdateLayeredWindow: the window becomes `size` big at `dst` (screen; nullptr keeps) and
  // shows the part of `src` from `srcPoint` with per-pixel alpha (ULW_ALPHA; blend constant
  // alpha multiplies). On a compositing screen the picture is really translucent; without a
  // compositor the window takes the outline of the pixels whose alpha is not 0. Pixels with
  // alpha 0 never take the mouse.
  bool UpdateLayeredWindow(const CPoint* dst, const CSize* size, const Image* src,
                           const CPoint* srcPoint, COLORREF key, const BLENDFUNCTION* blend,
                           DWORD flags);
  // SetLayeredWindowAttributes: with LWA_COLORKEY, every pixel that the window's own painting
  // leaves in the key colour is invisible and lets the mouse through (to what lies behind);
  // recomputed whenever the content changes. Native child widgets always count as drawn.
  // LWA_ALPHA sets a constant opacity (on a compositing screen only).
  bool SetLayeredWindowAttributes(COLORREF key, BYTE alpha, DWORD flags);
  bool GetLayeredWindowAttributes(COLORREF* key, BYTE* alpha, DWORD* flags) const;

  // ---- input (input.h holds the state)
  // Gives this window the keyboard focus (WM_KILLFOCUS to the old one, WM_SETFOCUS to this);
  // returns the previous focus window.
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  // Releases the capture (WM_CAPTURECHANGED to the window that had it).
  static bool ReleaseCapture();

  // ---- timers: WM_TIMER (OnTimer) on the user-interface thread every `elapseMs`. Setting an
  // id again restarts it. Returns the id, 0 when the window does not exist.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapseMs);
  bool KillTimer(UINT_PTR id);

  // ---- messages
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual bool PreTranslateMessage(MSG* msg);

  // The backend's object (top-level windows only); nullptr otherwise.
  NativeWindow* Native() const { return native_.get(); }
  // The native widget attached to this control (native.h); nullptr when none.
  void* NativeWidget() const { return nativeWidget_; }

 protected:
  // The message map. Override to handle messages without a handler (e.g. a tray callback);
  // call the base for everything else.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Windows' default handling (see message_map.cpp for what each message does here).
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // DefWindowProc with the message being handled now.
  LRESULT Default();

  // Called before a control gets its window (MFC's hook for adding styles).
  virtual void PreSubclassWindow() {}

  // ---- handlers (the base versions run Default())
  virtual int OnCreate(CREATESTRUCT* cs);
  virtual void OnDestroy();
  virtual void OnPaint();
  virtual bool OnEraseBkgnd(Canvas* dc);
  // The brush `wnd` is painted with; the base answers what the default handling gives.
  virtual CBrush* OnCtlColor(Canvas* dc, CWnd* wnd, UINT ctlColor);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnMove(int x, int y);
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnGetMinMaxInfo(MINMAXINFO* info);
  virtual void OnLButtonDown(UINT flags, CPoint point);
  virtual void OnLButtonUp(UINT flags, CPoint point);
  virtual void OnLButtonDblClk(UINT flags, CPoint point);
  virtual void OnRButtonUp(UINT flags, CPoint point);
  virtual void OnMouseMove(UINT flags, CPoint point);
  virtual LRESULT OnNcHitTest(CPoint screenPoint);
  virtual void OnNcLButtonDown(UINT hitTest, CPoint screenPoint);
  virtual void OnNcLButtonUp(UINT hitTest, CPoint screenPoint);
  virtual void OnSysCommand(UINT id, LPARAM lParam);
  virtual void OnClose();
  virtual void OnShowWindow(bool show, UINT status);
  virtual void OnSetFocus(CWnd* oldFocus);
  virtual void OnKillFocus(CWnd* newFocus);
  // WM_DRAWITEM from child `id`; the default reflects it to the child's DrawItem.
  virtual void OnDrawItem(int id, DRAWITEMSTRUCT* dis);
  // Owner draw of this control (reflected from the parent's OnDrawItem).
  virtual void DrawItem(DRAWITEMSTRUCT* dis);
  // The drag icon of a minimised window (nullptr: none).
  virtual const Image* OnQueryDragIcon();
  // WM_COMMAND; true when handled. The base routes nothing.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam);

  // The message being handled (for Default()).
  struct CurrentMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };

 private:
  friend class CDialog;
  friend class CClientDC;
  friend class CPaintDC;
  friend struct WindowEvents;
  friend bool AttachNativeWidget(CWnd& child, void* widget);

  // Makes the object a window: registers it (serial), links it to its parent or owner.
  void Attach(CWnd* parent, UINT id, DWORD style, DWORD exStyle, const std::string& text,
              const CRect& rect);
  void PaintChildren(Image& content, const CPoint& originInTop);
  CPoint OffsetInTopLevel() const;
  void DetachFromParent();
  void RaiseOwnedWindows();

  bool created_ = false;
  uint64_t serial_ = 0;  // identity for queued messages, timers and weak references
  UINT id_ = 0;
  DWORD style_ = 0;
  DWORD exStyle_ = 0;
  std::string text_;
  CRect rect_;  // screen coordinates (top-level) or parent client coordinates (child)
  CWnd* parent_ = nullptr;
  std::vector<CWnd*> children_;  // controls, creation order
  std::vector<CWnd*> owned_;     // owned top-level windows
  const Image* bigIcon_ = nullptr;
  const Image* smallIcon_ = nullptr;
  std::map<UINT_PTR, unsigned> timers_;  // id -> loop source
  CurrentMessage current_;
  COLORREF layeredKey_ = 0;
  BYTE layeredAlpha_ = 255;
  DWORD layeredFlags_ = 0;
  bool painting_ = false;  // inside the top-level window's paint cycle
  std::unique_ptr<NativeWindow> native_;
  void* nativeWidget_ = nullptr;  // native child widget (native.h)
};

// A canvas on a window's content outside painting (GetDC/ReleaseDC). Origin at the window's
// client (0, 0), clipped to it. Releasing it puts the content on screen. On a window that does
// not exist it draws into a scratch image.
class CClientDC : public Canvas {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC();
  CClientDC(const CClientDC&) = delete;
  CClientDC& operator=(const CClientDC&) = delete;

 private:
  CWnd* wnd_;
};

// The canvas of OnPaint (BeginPaint/EndPaint).
class CPaintDC : public Canvas {
 public:
  explicit CPaintDC(CWnd* wnd);
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;
};

}  // namespace gui
