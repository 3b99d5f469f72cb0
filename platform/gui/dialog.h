// CDialog: top-level windows made from dialog templates, modeless or modal.
//
// A template (resources.h registers them by id) gives position and size in dialog units
// (converted with the base units of the usual dialog font: x * 6 / 4, y * 13 / 8 pixels,
// rounded), styles, a caption and optional controls. Creation, as on Windows: the window is
// made hidden, WM_CREATE (OnCreate; -1 fails), the template's controls are created, then
// WM_INITDIALOG (OnInitDialog), then the window is shown when the template has WS_VISIBLE.
// A window with WS_CAPTION gets a title bar from the window manager; all others are
// borderless. WS_EX_APPWINDOW or an unowned window gets a taskbar entry; owned ones do not.
//
// Modal run: DoModal creates the window without an owner-disabling (the loader and launcher
// have no other windows), runs the message loop until EndDialog or PostQuitMessage, destroys
// the window and returns the EndDialog result (-1 after a quit message, which is posted again
// so enclosing loops end too; -1 also when creation failed).
// Dialog keys: Esc sends IDCANCEL, Enter sends IDOK (unless PreTranslateMessage took them).
// IDOK runs OnOK, IDCANCEL runs OnCancel; both end the dialog (EndDialog), and WM_CLOSE is
// IDCANCEL. EndDialog on a modeless dialog hides it.
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gui/wnd.h"

namespace gui {

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Modeless creation from a template; false when the template is unknown or creation failed.
  bool Create(UINT templateId, CWnd* parent = nullptr);
  virtual intptr_t DoModal();
  void EndDialog(intptr_t result);
  UINT TemplateId() const { return templateId_; }
  bool IsModalRunning() const { return modalRunning_; }

  // The dialog keys (Esc, Enter) for a key message aimed at this dialog or one of its
  // controls; true when the message was used.
  bool IsDialogMessage(MSG* msg);

 protected:
  virtual bool OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  CWnd* m_pParentWnd = nullptr;

 private:
  UINT templateId_ = 0;
  bool modalRunning_ = false;
  bool modalEnded_ = false;
  intptr_t modalResult_ = -1;
  std::vector<std::unique_ptr<CWnd>> templateControls_;  // controls made from the template
};

// Dialog units to pixels with the base units above.
CRect MapDialogRect(const CRect& dialogUnits);

}  // namespace gui
