// CForeDialogBase: the fore dialog of a layered window pair, laid over the back window
// (back_dialog_base.h). Everything it paints in its colour key (black) is invisible and lets
// the mouse through to the back window, so only its controls are seen; every other point of
// its client area counts as caption (a drag handle).
//
// OK and Cancel first ask the parent (the back window) to close, then end the dialog.
// The back window owns the object. User-interface thread only.
#pragma once

#include "platform/gui/dialog.h"

class CForeDialogBase : public gui::CDialog {
 public:
  CForeDialogBase(gui::UINT templateId, gui::CWnd* parent);
  ~CForeDialogBase() override;

  gui::COLORREF ColorKey() const { return m_crKey; }

 protected:
  // The window part of the initialisation: popup without frame, layered with the colour key,
  // background painted in the key.
  bool OnInitDialog() override;
  gui::CBrush* OnCtlColor(gui::Canvas* dc, gui::CWnd* wnd, gui::UINT ctlColor) override;
  gui::LRESULT OnNcHitTest(gui::CPoint screenPoint) override;
  void OnOK() override;
  void OnCancel() override;

  gui::COLORREF m_crKey;

 private:
  gui::CBrush m_brKey;
};
